#pragma once

#include "platform/connectivity/ConnectionStatusNotifier.h"
#include "platform/i18n/Translations.h"

#include <QColor>

namespace velmora::pos {

// What the connection icon shows for one server state and waiting count.
struct ConnectionBanner
{
    enum class Symbol { wifiOff, cloudOff, cloudDone, cloudSync, locked };
    QColor color;
    Symbol symbol;
    QString tag;   // "🟢", "🟠", "🔴", "📡", "🔒"
    QString label; // tooltip

    static ConnectionBanner resolve(velmora::platform::ConnectionStatus status, int waiting,
                                    const velmora::platform::Translations &t);
    // The server refuses the terminal's session: whatever the connection, nothing
    // reaches the server until a new sign-in, so this outranks every other state.
    static ConnectionBanner sessionExpired(const velmora::platform::Translations &t);
    static QString badgeText(int waiting); // "" for 0, "9+" from 10
    static QString titleFor(const QString &tag, const velmora::platform::Translations &t);
    static QString descriptionFor(const QString &tag, const velmora::platform::Translations &t);
};

} // namespace velmora::pos
