/*
 * Checks how the records behind order notifications turn raw values into what is shown or decided:
 * the order number, the line label, a source's label, icon and colour, the auto-accepted flag and
 * the copy marked as read. It needs no server, socket or event loop; records are filled by hand,
 * mostly from tables of inputs and expected results. The order number rule is run through two
 * functions, the notification's own and a free one, which must give the same answer for each row.
 */
#include "core/orderprinting/waiter/WaiterOrderDetails.h"
#include "core/orders/IncomingNotifications.h"
#include "theme/AppIcons.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::pos;
using namespace velmora::theme;

// The rows fix the order of the steps. Outer blanks go first, so " #17 " still loses its "#"; then
// a single "#" is removed, so "##5" keeps one. What is left empty, the text "null" and zero, as
// number or text, all mean "no number" and give an empty string.
TEST(NotificationRecords, OrderNumbersAreNormalisedOneWayEverywhere)
{
    const struct
    {
        QJsonValue value;
        QString expected;
    } cases[] = {
            {QJsonValue(QJsonValue::Undefined), QString()},
            {QJsonValue(QJsonValue::Null), QString()},
            {QJsonValue(QStringLiteral("   ")), QString()},
            {QJsonValue(QStringLiteral("null")), QString()},
            {QJsonValue(QStringLiteral("0")), QString()},
            {QJsonValue(QStringLiteral(" 0 ")), QString()},
            {QJsonValue(0), QString()},
            {QJsonValue(42), QStringLiteral("42")},
            {QJsonValue(QStringLiteral("#17")), QStringLiteral("17")},
            {QJsonValue(QStringLiteral(" #17 ")), QStringLiteral("17")},
            {QJsonValue(QStringLiteral("##5")), QStringLiteral("#5")},
            {QJsonValue(QStringLiteral("A-12")), QStringLiteral("A-12")},
            {QJsonValue(QStringLiteral("#")), QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QrOrderNotification::normalizeOrderNumber(c.value), c.expected)
                << c.value.toVariant().toString().toStdString();
        // The waiter ticket's reference reads order numbers by the same rule.
        EXPECT_EQ(normalizeOrderNumber(c.value), c.expected);
    }
}

// A whole quantity is written bare, zero included; others get exactly two decimals, so 1.5 reads
// 1.50.
TEST(NotificationRecords, LineLabelsWriteWholeQuantitiesWithoutDecimals)
{
    EXPECT_EQ((OrderNotificationItem{QStringLiteral("Çay"), 2.0}.displayLabel()),
              QStringLiteral("Çay ×2"));
    EXPECT_EQ((OrderNotificationItem{QStringLiteral("Şorba"), 1.5}.displayLabel()),
              QStringLiteral("Şorba ×1.50"));
    // 0.125 is exact in binary and so a true tie between 0.12 and 0.13. The label rounds it up; a
    // formatter that rounds ties to even would give 0.12 and fail here.
    EXPECT_EQ((OrderNotificationItem{QStringLiteral("Su"), 0.125}.displayLabel()),
              QStringLiteral("Su ×0.13"));
    EXPECT_EQ((OrderNotificationItem{QStringLiteral("Kofe"), 0}.displayLabel()),
              QStringLiteral("Kofe ×0"));
}

// A source without an entry of its own, such as KIOSK, shows its raw code as the label, with the
// restaurant icon and the green colour, and is no delivery.
TEST(NotificationRecords, SourcesHaveTheirLabelIconAndColour)
{
    const struct
    {
        const char *source;
        const char *label;
        const char *icon;
        // Written as red, green and blue with no alpha byte. QColor::fromRgb ignores alpha and
        // gives an opaque colour; reading the same number with fromRgba would give a fully
        // transparent one.
        QRgb colour;
        bool delivery;
    } cases[] = {
            {"QR_MENU", "QR Menyu", "qr_code", 0x7C4DFF, false},
            {"WAITER", "Ofisiant", "room_service", 0x2D7FF9, false},
            {"WOLT", "Wolt", "delivery_dining", 0x009DE0, true},
            {"BOLT_FOOD", "Bolt Food", "delivery_dining", 0x34D186, true},
            {"YANDEX_FOOD", "Yandex Eda", "delivery_dining", 0xFC3F1D, true},
            {"API", "API", "restaurant", 0x27AE60, false},
            {"KIOSK", "KIOSK", "restaurant", 0x27AE60, false},
            {"UNKNOWN", "UNKNOWN", "restaurant", 0x27AE60, false},
    };
    for (const auto &c : cases) {
        QrOrderNotification order;
        order.source = QString::fromLatin1(c.source);
        EXPECT_EQ(order.sourceLabel(), QString::fromUtf8(c.label)) << c.source;
        EXPECT_EQ(order.sourceIcon(), QString::fromLatin1(c.icon)) << c.source;
        EXPECT_EQ(order.sourceColor(), QColor::fromRgb(c.colour)) << c.source;
        EXPECT_EQ(order.sourceColor().alpha(), 255) << c.source;
        EXPECT_EQ(order.isDelivery(), c.delivery) << c.source;
        // Every icon name is one the icon font draws.
        EXPECT_NE(quint32(AppIcons::named(order.sourceIcon()).codepoint), 0u) << c.icon;
    }
}

// Kind and status both count. PREPARING, READY and SERVED are accepted, while OPEN and PAID are
// not. The bill request and the manager call are refused despite a status that would pass for an
// order, yet the unknown kind "something_new" passes, so a check for kind "order" alone would
// break the last row.
TEST(NotificationRecords, OnlyAcceptedOrdersCountAsAutoAccepted)
{
    const struct
    {
        const char *kind;
        const char *status;
        bool accepted;
    } cases[] = {
            {"order", "OPEN", false},          {"order", "PREPARING", true},
            {"order", "READY", true},          {"order", "SERVED", true},
            {"order", "PAID", false},          {"bill_request", "PREPARING", false},
            {"manager_call", "SERVED", false}, {"something_new", "READY", true},
    };
    for (const auto &c : cases) {
        QrOrderNotification order;
        order.kind = QString::fromLatin1(c.kind);
        order.status = QString::fromLatin1(c.status);
        EXPECT_EQ(order.isAutoAccepted(), c.accepted) << c.kind << " " << c.status;
    }
}

TEST(NotificationRecords, CopyWithMarksReadAndKeepsEverythingElse)
{
    // The fields filled here get values that differ from one another, so one that is lost or
    // swapped in the copy shows up below. A field added to the record needs a line both here and
    // among the checks.
    QrOrderNotification order;
    order.id = QStringLiteral("ord-1");
    order.orderNumber = QStringLiteral("17");
    order.tableId = QStringLiteral("t-4");
    order.totalAmount = 12.5;
    // The 250 milliseconds matter: a copy that went through a text form with whole seconds would
    // no longer be equal.
    order.receivedAt = QDateTime(QDate(2026, 3, 1), QTime(12, 30, 15, 250));
    order.source = QStringLiteral("WOLT");
    order.items = {{QStringLiteral("Plov"), 2}};
    order.status = QStringLiteral("PREPARING");
    order.platformOrderId = QStringLiteral("W-9");
    order.deliveryAddress = QStringLiteral("Nizami 1");
    order.deliveryPhone = QStringLiteral("+994");
    order.kind = QStringLiteral("bill_request");
    order.tableNumber = QStringLiteral("4");
    order.waiterId = QStringLiteral("w-1");
    order.waiterName = QStringLiteral("Aysel");
    order.note = QStringLiteral("su");

    // Without arguments the copy comes back marked as read, and the original must stay unread.
    const QrOrderNotification read = order.copyWith();
    EXPECT_TRUE(read.isRead);
    EXPECT_FALSE(order.isRead);
    QrOrderNotification expected = order;
    expected.isRead = true;
    EXPECT_EQ(read.receivedAt, order.receivedAt);
    EXPECT_EQ(read.id, expected.id);
    EXPECT_EQ(read.orderNumber, expected.orderNumber);
    EXPECT_EQ(read.tableId, expected.tableId);
    EXPECT_EQ(read.totalAmount, expected.totalAmount);
    EXPECT_EQ(read.source, expected.source);
    // Stops the test here if the items were lost, because the next lines index into them.
    ASSERT_EQ(read.items.size(), 1);
    EXPECT_EQ(read.items[0].productName, QStringLiteral("Plov"));
    EXPECT_EQ(read.items[0].quantity, 2);
    EXPECT_EQ(read.status, expected.status);
    EXPECT_EQ(read.platformOrderId, expected.platformOrderId);
    EXPECT_EQ(read.deliveryAddress, expected.deliveryAddress);
    EXPECT_EQ(read.deliveryPhone, expected.deliveryPhone);
    EXPECT_EQ(read.kind, expected.kind);
    EXPECT_EQ(read.tableNumber, expected.tableNumber);
    EXPECT_EQ(read.waiterId, expected.waiterId);
    EXPECT_EQ(read.waiterName, expected.waiterName);
    EXPECT_EQ(read.note, expected.note);
}
