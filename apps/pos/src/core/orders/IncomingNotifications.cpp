/*
 * Turns the raw fields of an incoming notification into what the terminal shows: quantity text, a
 * bare order number, and the label, icon and colour of its source. The answers are worked out from
 * the fields on each call, by exact, case-sensitive comparison with fixed words. A source outside
 * the known set falls through to a default instead of failing.
 */
#include "IncomingNotifications.h"

#include "platform/utils/JsonText.h"

#include <cmath>

using namespace velmora::platform;

namespace velmora::pos {

QString OrderNotificationItem::displayLabel() const
{
    // The finite check guards the cast: floor(infinity) equals infinity, and converting that to
    // qint64 is undefined. NaN already fails the equality, so both take the decimal branch.
    const QString amount = std::floor(quantity) == quantity && std::isfinite(quantity)
            ? QString::number(qint64(quantity))
            : QString::number(quantity, 'f', 2);
    return productName + QStringLiteral(" ×") + amount;
}

QrOrderNotification QrOrderNotification::copyWith() const
{
    QrOrderNotification copy = *this;
    copy.isRead = true;
    return copy;
}

QString QrOrderNotification::normalizeOrderNumber(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return {};
    // Trimming comes before the tests, so " #12 " becomes "#12" here and "12" at the end.
    const QString text = jsonValueText(value).trimmed();
    if (text.isEmpty() || text == QLatin1String("null") || text == QLatin1String("0"))
        return {};
    return text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
}

QString QrOrderNotification::sourceLabel() const
{
    if (source == QLatin1String("QR_MENU"))
        return QStringLiteral("QR Menyu");
    if (source == QLatin1String("WAITER"))
        return QStringLiteral("Ofisiant");
    if (source == QLatin1String("WOLT"))
        return QStringLiteral("Wolt");
    if (source == QLatin1String("BOLT_FOOD"))
        return QStringLiteral("Bolt Food");
    if (source == QLatin1String("YANDEX_FOOD"))
        return QStringLiteral("Yandex Eda");
    return source; // "API" and any word the server sends, as it is
}

QString QrOrderNotification::sourceIcon() const
{
    // Tested first so that the three delivery platforms share one icon.
    if (isDelivery())
        return QStringLiteral("delivery_dining");
    if (source == QLatin1String("QR_MENU"))
        return QStringLiteral("qr_code");
    if (source == QLatin1String("WAITER"))
        return QStringLiteral("room_service");
    return QStringLiteral("restaurant");
}

QColor QrOrderNotification::sourceColor() const
{
    if (source == QLatin1String("WOLT"))
        return QColor(0x009DE0);
    if (source == QLatin1String("BOLT_FOOD"))
        return QColor(0x34D186);
    if (source == QLatin1String("YANDEX_FOOD"))
        return QColor(0xFC3F1D);
    if (source == QLatin1String("QR_MENU"))
        return QColor(0x7C4DFF);
    if (source == QLatin1String("WAITER"))
        return QColor(0x2D7FF9);
    return QColor(0x27AE60);
}

bool QrOrderNotification::isDelivery() const
{
    return source == QLatin1String("WOLT") || source == QLatin1String("BOLT_FOOD")
            || source == QLatin1String("YANDEX_FOOD");
}

bool QrOrderNotification::isAutoAccepted() const
{
    // The kind outranks the status: a bill request that carries "SERVED" still answers false.
    if (kind == QLatin1String("bill_request") || kind == QLatin1String("manager_call"))
        return false;
    return status == QLatin1String("PREPARING") || status == QLatin1String("READY")
            || status == QLatin1String("SERVED");
}

} // namespace velmora::pos
