/*
 * Checks the rules behind the order detail: grouping lines into kitchen batches, the waiting time,
 * the money rows, the labels, the allowed actions, merging deleted lines and the choice made
 * before a payment. The rules are plain functions whose inputs, including the current time where
 * it matters, are passed in, so no widget or database is needed. Small helpers build the orders,
 * lines and sign-in states, and table-driven cases feed them through. The language is Azerbaijani
 * at the start of each test, and a test that expects English texts switches it first.
 */
#include "platform/i18n/TranslationsProvider.h"
#include "core/orders/OrderDetailRules.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {
// The present moment for the waiting time cases. It is fixed so that limits such as 29:59 against
// 30:00 can be hit exactly.
const QDateTime kDetailNow(QDate(2024, 6, 1), QTime(13, 0, 0));

// A time on the same day as kDetailNow, so differences between the two stay within one day.
QDateTime at(int h, int m, int s)
{
    return QDateTime(QDate(2024, 6, 1), QTime(h, m, s));
}

// Status and sent time are set independently, which allows a line marked SENT that has no sent
// time.
OrderItemEntity detailLine(const char *id, QDateTime created, std::optional<QDateTime> sent,
                           const char *status = "NEW")
{
    return OrderItemEntity(OrderItemEntity::Data{.id = QString::fromUtf8(id),
                                                 .orderId = QStringLiteral("o"),
                                                 .productId = QStringLiteral("p"),
                                                 .productName = QStringLiteral("Plov"),
                                                 .quantity = 1,
                                                 .unitPrice = 5,
                                                 .totalAmount = 5,
                                                 .status = QString::fromUtf8(status),
                                                 .createdAt = created,
                                                 .sentAt = sent});
}

// The cases fill this by position, in the order status, total, paid, subtotal, discount, VAT,
// service, fee. Moving a field would silently shift the numbers of every such case.
struct DetailOrder
{
    const char *status = "OPEN";
    double total = 20;
    double paid = 0;
    double subtotal = 20;
    double discount = 0;
    double vat = 0;
    double service = 0;
    double fee = 0;
    // Null gives an order without any number, not one with an empty number.
    const char *number = nullptr;
    // Longer than the eight characters a title takes, so the shortening can be seen.
    const char *id = "a1b2c3d4e5f6";
};

// The amounts are copied as given. Nothing checks that the total agrees with its parts, so a case
// may hold any combination.
OrderEntity detailOrder(const DetailOrder &row)
{
    return OrderEntity(OrderEntity::Data{
            .id = QString::fromUtf8(row.id),
            .tenantId = QStringLiteral("tenant"),
            .orderNumber = row.number ? std::optional<QString>(QString::fromUtf8(row.number))
                                      : std::nullopt,
            .orderType = QStringLiteral("DINE_IN"),
            .status = QString::fromUtf8(row.status),
            .subtotal = row.subtotal,
            .discountAmount = row.discount,
            .vatAmount = row.vat,
            .serviceCharge = row.service,
            .totalAmount = row.total,
            .paidAmount = row.paid,
            .deliveryFee = row.fee});
}

// mayPay sets the personal grant to accept payments, apart from what the role itself allows.
AuthState signedInAs(const char *role, bool mayPay = true)
{
    AuthState auth;
    auth.status = AuthStatus::authenticated;
    auth.tenantId = QStringLiteral("tenant");
    auth.role = QString::fromUtf8(role);
    auth.canAcceptPaymentGrant = mayPay;
    return auth;
}

class DetailRulesTest : public ::testing::Test
{
protected:
    // Runs before every test, so a switch to English in one test does not reach the next.
    void SetUp() override { translationsProvider().setLanguage(QStringLiteral("az")); }
};

TEST_F(DetailRulesTest, BatchesGroupLinesByTheMinuteTheyWentToTheKitchen)
{
    // "a" and "b" were sent 49 seconds apart but within 12:05, so they belong together. "c" went
    // only one second after "b", yet in a new minute, and its sent time counts rather than its
    // creation at 12:05:50.
    const QList<OrderItemEntity> lines = {
            detailLine("a", at(12, 4, 0), at(12, 5, 10)),
            detailLine("b", at(12, 4, 30), at(12, 5, 59)),
            detailLine("c", at(12, 5, 50), at(12, 6, 0)),
            detailLine("d", at(12, 6, 20), std::nullopt),
    };
    const QList<KitchenBatch> batches = kitchenBatches(lines);
    // Label and line ids are joined into one text per batch, so a single comparison covers the
    // number, the time, the members and their order.
    QStringList seen;
    for (const KitchenBatch &batch : batches) {
        QStringList ids;
        for (const OrderItemEntity &line : batch.lines)
            ids << line.id();
        seen << kitchenBatchLabel(batch) + QStringLiteral(" [") + ids.join(QLatin1Char(' '))
                        + QStringLiteral("]");
    }
    // "d" was never sent: its creation minute (12:06) joins the batch of "c".
    EXPECT_EQ(
            seen,
            QStringList({QStringLiteral("1-ci sifariş  ·  12:05 göndərilib  ·  2 məhsul [a b]"),
                         QStringLiteral("2-ci sifariş  ·  12:06 göndərilib  ·  2 məhsul [c d]")}));
    EXPECT_TRUE(kitchenBatches({}).isEmpty());
}

TEST_F(DetailRulesTest, ABatchWhoseFirstLineWasNotSentIsUnsent)
{
    // Both lines in 12:05; the first created has no sent time.
    const QList<KitchenBatch> batches =
            kitchenBatches({detailLine("first", at(12, 5, 1), std::nullopt),
                            detailLine("second", at(12, 5, 2), at(12, 5, 40), "SENT")});
    ASSERT_EQ(batches.size(), 1);
    // The first line decides for the whole batch, although the second one was sent at 12:05:40.
    EXPECT_FALSE(batches[0].sent);
    // An unsent batch leaves the time out of its label but keeps its number and count.
    EXPECT_EQ(kitchenBatchLabel(batches[0]), QStringLiteral("1-ci sifariş  ·  2 məhsul"));
}

TEST_F(DetailRulesTest, SentInfoCountsTheMinutesWaitedWhileTheOrderIsOpen)
{
    struct Case
    {
        const char *name;
        OrderItemEntity line;
        const char *orderStatus;
        const char *text; // nullptr: no time line
        bool late;
    };
    // This is 12:30:01. Only full minutes count, so the line has waited 29 and is not late; a line
    // sent one second earlier reaches 30 and is.
    const QDateTime sent = kDetailNow.addSecs(-(29 * 60 + 59));
    // Waiting is counted for the open, preparing, ready and served orders. A paid or void order
    // shows the plain sent time, 11:02 rather than the creation at 11:00, and is not late however
    // long ago that was.
    const Case cases[] = {
            {"29:59 ago", detailLine("a", sent, sent), "OPEN", "🕐 12:30 · 29 dəq gözləyir", false},
            {"30 minutes ago", detailLine("a", at(12, 30, 0), at(12, 30, 0)), "PREPARING",
             "🕐 12:30 · 30 dəq gözləyir", true},
            {"40 seconds ago", detailLine("a", at(12, 59, 20), at(12, 59, 20)), "READY",
             "🕐 12:59 · indicə", false},
            {"SENT without a sent time uses the creation time",
             detailLine("a", at(12, 50, 0), std::nullopt, "SENT"), "SERVED",
             "🕐 12:50 · 10 dəq gözləyir", false},
            {"neither sent nor SENT", detailLine("a", at(12, 0, 0), std::nullopt), "OPEN", nullptr,
             false},
            {"a paid order says when", detailLine("a", at(11, 0, 0), at(11, 2, 0)), "PAID",
             "🕐 Göndərilib: 11:02", false},
            {"a void order too", detailLine("a", at(11, 0, 0), at(11, 2, 0)), "VOID",
             "🕐 Göndərilib: 11:02", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SentInfo> info =
                sentInfo(c.line, QString::fromUtf8(c.orderStatus), kDetailNow);
        // No text means that no result may come back at all, and the round ends here because there
        // is nothing further to compare.
        if (!c.text) {
            EXPECT_FALSE(info.has_value());
            continue;
        }
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->text, QString::fromUtf8(c.text));
        EXPECT_EQ(info->late, c.late);
    }
}

TEST_F(DetailRulesTest, MoneyRowsShowOnlyWhatApplies)
{
    translationsProvider().setLanguage(QStringLiteral("en"));
    struct Case
    {
        const char *name;
        DetailOrder order;
        QStringList rows;
    };
    // Stands for the divider row in the expected lists; the kind of the row is compared there, not
    // its label or amount.
    const QString divider = QStringLiteral("—");
    // In "every row" the total of 21 is 20 less 1 plus 2; the VAT of 3 is listed but not added on
    // top. Amounts of zero get no row, and the void order shows no remainder although 10.50 of it
    // was never paid.
    const Case cases[] = {
            {"nothing paid",
             {"OPEN", 20, 0, 20},
             {"Subtotal 20.00 ₼", divider, "TOTAL 20.00 ₼", "Remaining 20.00 ₼"}},
            {"every row",
             {"SERVED", 21, 5, 20, 1, 3, 2},
             {"Subtotal 20.00 ₼", "Discount -1.00 ₼", "VAT 3.00 ₼", "Service charge 2.00 ₼",
              divider, "TOTAL 21.00 ₼", "Paid 5.00 ₼", "Remaining 16.00 ₼"}},
            {"a delivery's fee is a row of its own",
             {"SERVED", 15, 0, 12, 0, 0, 0, 3},
             {"Subtotal 12.00 ₼", "Delivery 3.00 ₼", divider, "TOTAL 15.00 ₼",
              "Remaining 15.00 ₼"}},
            {"paid equals total: no remainder",
             {"SERVED", 12.5, 12.5, 12.5},
             {"Subtotal 12.50 ₼", divider, "TOTAL 12.50 ₼", "Paid 12.50 ₼"}},
            {"void: no remainder",
             {"VOID", 12.5, 2, 12.5},
             {"Subtotal 12.50 ₼", divider, "TOTAL 12.50 ₼", "Paid 2.00 ₼"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList rows;
        for (const MoneyRow &row : moneyRows(detailOrder(c.order)))
            rows << (row.kind == MoneyRow::Kind::divider
                             ? divider
                             : row.label + QLatin1Char(' ') + row.amount);
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(DetailRulesTest, MethodAndTitleLabels)
{
    translationsProvider().setLanguage(QStringLiteral("en"));
    // Codes are matched exactly: an unknown code and the lower-case "cash" both come back
    // unchanged instead of giving an empty label.
    const std::pair<const char *, const char *> methods[] = {
            {"CASH", "💵 Cash"},
            {"CARD", "💳 Card"},
            {"AZSMART", "🏪 AzSmart"},
            {"M10", "📱 m10"},
            {"MILLION", "💸 Million"},
            {"BIRKART", "🏦 BirKart"},
            {"KAPITAL_PAY", "🅿️ Kapital Pay"},
            {"APPLE_PAY", "🍎 Apple Pay"},
            {"GOOGLE_PAY", "G Google Pay"},
            {"PASHABANK", "PASHABANK"},
            {"cash", "cash"},
    };
    for (const auto &[code, label] : methods) {
        SCOPED_TRACE(code);
        EXPECT_EQ(paymentMethodLabel(QString::fromUtf8(code)), QString::fromUtf8(label));
    }
    // The order number wins when there is one. Otherwise the title takes the first eight
    // characters of the id in capitals, or the whole id if it is shorter.
    EXPECT_EQ(orderDetailTitle(detailOrder({.number = "17"})), QStringLiteral("Order 17"));
    EXPECT_EQ(orderDetailTitle(detailOrder({})), QStringLiteral("Order A1B2C3D4"));
    EXPECT_EQ(orderDetailTitle(detailOrder({.id = "ab"})), QStringLiteral("Order AB"));
    // An attached order is named with six characters of its id, two fewer than in the title.
    EXPECT_EQ(attachedOrderLabel(detailOrder({})), QStringLiteral("#A1B2C3 · Dine-in"));
}

TEST_F(DetailRulesTest, ActionsByStatusAndRole)
{
    struct Case
    {
        const char *status;
        const char *role;
        int payments;
        double paid;
        // type, pay area, ready, served, add, refund, void
        const char *expected;
    };
    // The manager's pay area goes away once 20 of 20 is paid, and refund appears with the recorded
    // payment. For a paid order refund needs such a payment too: the owner's case has none and
    // gets no action.
    const Case cases[] = {
            {"OPEN", "CASHIER", 0, 0, "type pay add"},
            {"PREPARING", "CASHIER", 0, 0, "type pay ready add"},
            {"READY", "WAITER", 0, 0, "type pay served add"},
            {"SERVED", "MANAGER", 0, 0, "type pay add void"},
            {"SERVED", "MANAGER", 1, 20, "type add refund void"},
            {"SERVED", "CASHIER", 1, 5, "type pay add"},
            {"PAID", "MANAGER", 1, 20, "refund"},
            {"PAID", "OWNER", 0, 20, ""},
            {"PAID", "CASHIER", 1, 20, ""},
            {"VOID", "OWNER", 0, 0, ""},
            {"VOID", "CASHIER", 1, 5, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + c.role);
        const DetailActions a =
                detailActions(detailOrder({c.status, 20, c.paid}), c.payments, signedInAs(c.role));
        // The words are added in a fixed order, so the expected texts have to list them in that
        // same order.
        QStringList on;
        if (a.typeChange)
            on << QStringLiteral("type");
        if (a.payArea)
            on << QStringLiteral("pay");
        if (a.ready)
            on << QStringLiteral("ready");
        if (a.served)
            on << QStringLiteral("served");
        if (a.addItems)
            on << QStringLiteral("add");
        if (a.refund)
            on << QStringLiteral("refund");
        if (a.voidOrder)
            on << QStringLiteral("void");
        EXPECT_EQ(on.join(QLatin1Char(' ')), QString::fromUtf8(c.expected));
        // Both reprints are always there.
        EXPECT_TRUE(a.receipt && a.kitchenTicket);
    }
    // Whether the pay area is shown and whether the user may pay are separate answers. Without the
    // grant a waiter may not pay, while a manager still may.
    EXPECT_FALSE(detailActions(detailOrder({}), 0, signedInAs("WAITER", false)).payAllowed);
    EXPECT_TRUE(detailActions(detailOrder({}), 0, signedInAs("MANAGER", false)).payAllowed);
}

TEST_F(DetailRulesTest, ServerDeletedLinesFollowTheLocalOnesOnce)
{
    const QList<QJsonObject> local = {QJsonObject{{"itemId", "line-1"}, {"productName", "Plov"}}};
    // The record with the known id "line-1" is skipped and the local wording stays. The bare text
    // is ignored and the numeric id 7 is accepted. Of the two records without an id only the first
    // is kept, as they count as the same line.
    const QJsonObject server{
            {"deletedItems",
             QJsonArray{QJsonObject{{"itemId", "line-1"}, {"productName", "Plov (server)"}},
                        QStringLiteral("not an object"),
                        QJsonObject{{"itemId", 7}, {"productName", "Ayran"}},
                        QJsonObject{{"productName", "Çay"}},
                        QJsonObject{{"productName", "Çay again"}}}}};
    const QList<QJsonObject> merged = mergeDeletedLines(local, server);
    QStringList names;
    for (const QJsonObject &record : merged)
        names << record.value(QStringLiteral("productName")).toString();
    EXPECT_EQ(names, QStringList({"Plov", "Ayran", "Çay"}));
    // A value that is not a list adds nothing, so the one local record is all that remains.
    EXPECT_EQ(mergeDeletedLines(local, QJsonObject{{"deletedItems", "x"}}).size(), 1);
}

TEST_F(DetailRulesTest, PayStepReadsTheServersCopy)
{
    // All cases are measured against this local copy, with 5 of 20 paid.
    const OrderEntity local = detailOrder({"SERVED", 20, 5});
    struct Case
    {
        const char *name;
        std::optional<QJsonObject> server;
        PayStep step;
    };
    // In the 19.995 case the total arrives as text and must still be read as a number, and a gap
    // of half a cent counts as paid in full. With 8 paid the server is ahead of the local 5, so a
    // pull is needed; with 0 it is behind, and the local copy is used.
    const Case cases[] = {
            {"no answer", std::nullopt, PayStep::openOnLocal},
            {"same paid", QJsonObject{{"status", "SERVED"}, {"totalAmount", 20}, {"paidAmount", 5}},
             PayStep::openOnLocal},
            {"server paid",
             QJsonObject{{"status", "PAID"}, {"totalAmount", 20}, {"paidAmount", 20}},
             PayStep::paidElsewhere},
            {"server void", QJsonObject{{"status", "VOID"}, {"totalAmount", 20}, {"paidAmount", 0}},
             PayStep::paidElsewhere},
            {"paid up to the total, status not yet",
             QJsonObject{{"status", "SERVED"}, {"totalAmount", "20.00"}, {"paidAmount", 19.995}},
             PayStep::paidElsewhere},
            {"more paid there",
             QJsonObject{{"status", "SERVED"}, {"totalAmount", 20}, {"paidAmount", 8}},
             PayStep::pullThenOpen},
            {"less paid there (not yet pushed)",
             QJsonObject{{"status", "OPEN"}, {"totalAmount", 20}, {"paidAmount", 0}},
             PayStep::openOnLocal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(payStepFor(local, c.server), c.step);
    }
}

} // namespace
