#pragma once

#include "platform/result/Result.h"

#include <QString>

#include <QCoroTask>

namespace velmora::pos {

class AuthService;
class NfcEnrollmentStore;

// Signs in the staff member a card is linked to on this terminal, with the
// PIN stored for the card, and only that member (AuthService::signInAsCardOwner).
// A card without a link or without a PIN fails `refused` with
// "flow.login.cardNotLinked", as does a PIN that signs in someone else.
QCoro::Task<velmora::platform::Result<>>
signInWithCard(AuthService &auth, NfcEnrollmentStore &cards, QString uid, bool online);

} // namespace velmora::pos
