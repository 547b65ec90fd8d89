#pragma once

#include "platform/i18n/LanguageCase.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace velmora::pos {

// A card read by the NFC reader. The UID is always upper case.
struct NfcCard
{
    QString uid;
};

// One event of the NFC poll stream; exactly one of the three is meaningful.
struct NfcEvent
{
    std::optional<QString> error; // text of a read failure
    std::optional<NfcCard> card;  // the card just read
    bool unavailable = false;     // the reader reported itself unavailable

    static NfcEvent ofCard(const QString &uid)
    {
        return NfcEvent{std::nullopt, NfcCard{velmora::platform::upperAscii(uid)}, false};
    }
    static NfcEvent ofError(const QString &text) { return NfcEvent{text, std::nullopt, false}; }
    static NfcEvent ofUnavailable() { return NfcEvent{std::nullopt, std::nullopt, true}; }
};

} // namespace velmora::pos

Q_DECLARE_METATYPE(velmora::pos::NfcEvent)
