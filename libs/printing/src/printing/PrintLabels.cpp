/*
 * Supplies the buzzer bytes and picks the order label for the paper, where a sales channel's name
 * wins over the order type.
 */
#include "PrintLabels.h"

#include "platform/i18n/LanguageCase.h"

using namespace velmora::platform;

namespace velmora::printing {

QByteArray xprinterBeep()
{
    return QByteArray("\x1B\x42\x03\x03", 4);
}

QByteArray xprinterBeepFor()
{
    return xprinterBeep();
}

QString kotOrderTypeLabel(const QString &orderType)
{
    if (orderType == QLatin1String("DINE_IN"))
        return QStringLiteral("RESTORANDA");
    if (orderType == QLatin1String("TAKEAWAY"))
        return QStringLiteral("AL APAR");
    if (orderType == QLatin1String("DELIVERY"))
        return QStringLiteral("CATDIRILMA");
    if (orderType == QLatin1String("EXPRESS"))
        return QStringLiteral("EKSPRES");
    // The comparisons are case-sensitive, so "dine_in" comes back as it stands.
    return orderType;
}

QString salesTypeLabel(const QString &orderType, const std::optional<QString> &salesChannelName)
{
    // A blank name counts as absent: "  " with "TAKEAWAY" gives "AL APAR", while " vip " gives
    // "VİP".
    if (salesChannelName) {
        const QString trimmed = salesChannelName->trimmed();
        if (!trimmed.isEmpty())
            return upperInLanguage(kPaperLanguage, trimmed);
    }
    return kotOrderTypeLabel(orderType);
}

} // namespace velmora::printing
