#pragma once

#include "platform/result/Result.h"

#include <QMap>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::pos {

class NfcEnrollmentStore;

// The staff screens' side of this terminal's card links, as values a widget
// can take through QCoro::connect: the store's failures come back as results.

// Staff id → the UID of its card; with several cards of one member, the one
// that comes last in the stored map. A store that cannot be read gives none.
QCoro::Task<QMap<QString, QString>> staffCardsById(NfcEnrollmentStore &cards);

// Links the card to the member with the PIN card sign-in will send.
QCoro::Task<velmora::platform::Result<>> linkStaffCard(NfcEnrollmentStore &cards, QString uid,
                                                       QString staffId, QString pin);

// Removes the member's first link (in the map's order) and the card's stored
// PIN: the UID removed, none when the member has no card here.
QCoro::Task<velmora::platform::Result<std::optional<QString>>>
unlinkFirstStaffCard(NfcEnrollmentStore &cards, QString staffId);

} // namespace velmora::pos
