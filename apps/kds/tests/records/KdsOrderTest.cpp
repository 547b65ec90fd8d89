/*
 * Checks how orders and kitchens are read from the server's JSON, and what is then worked out from
 * an order: time waited, urgency, delay and whether it belongs to a kitchen. Most cases pass
 * through parse(), which reads a literal against the fixed time kNow, so that defaults and waiting
 * times come out exact. Two kinds of field show in the cases: identity and text fields of the
 * wrong type fail the whole order with OrderParseError, while quantity, pendingAccept and openedAt
 * fall back to a default. Where only status and time matter, the order is filled in by hand.
 */
#include "core/models/KdsOrder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::orders;

namespace {

using namespace velmora::kds;

// Times in the cases are measured from this noon in UTC: 11:50Z is 600 seconds earlier. It is also
// the opening time of an order that brings no readable one.
const QDateTime kNow = QDateTime(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);

// Text that is not a JSON object becomes an empty object, so a typo in a literal shows up as an
// order without an id, not as a syntax error.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

KdsOrder parse(const char *text)
{
    return KdsOrder::fromJson(json(text), kNow);
}

TEST(KdsOrderRecord, ReadsEveryFieldOfAServerOrder)
{
    const KdsOrder order = parse(R"({"id":"o1","orderNumber":"A-7","status":"OPEN",
        "orderType":"TAKEAWAY","openedAt":"2026-03-04T11:50:00.000Z",
        "preparedAt":"2026-03-04T11:55:00+01:00",
        "items":[{"id":"l1","productName":"Plov","kitchenId":"kitchen","categoryName":"Isti",
                  "quantity":"2.5","status":"SENT","modifiers":[{"name":"Acı"},"Az duz"],"notes":"tez"},
                 7],
        "table":{"id":"t1","number":"12"},"waiterName":"Aysel","notes":"qonaq","guestCount":3.9,
        "pendingAccept":true})");
    EXPECT_EQ(order.id, "o1");
    EXPECT_EQ(order.orderNumber, "A-7");
    EXPECT_EQ(order.orderType, OrderType::takeaway);
    EXPECT_EQ(order.openedAt, kNow.addSecs(-600));
    // 11:55 at +01:00 is 10:55 in UTC: the offset is applied, not dropped.
    EXPECT_EQ(order.preparedAt, QDateTime(QDate(2026, 3, 4), QTime(10, 55), Qt::UTC));
    ASSERT_EQ(order.items.size(), 1) << "entries that are not maps are skipped";
    const KdsOrderItem &line = order.items.first();
    EXPECT_EQ(line.productName, "Plov");
    EXPECT_EQ(line.kitchenId, "kitchen");
    EXPECT_EQ(line.categoryName, "Isti");
    // The quantity came as the text "2.5"; numbers written as text are read too.
    EXPECT_DOUBLE_EQ(line.quantity, 2.5);
    EXPECT_EQ(line.status, "SENT");
    // A modifier may be a map with a name or a bare text; both end up as plain texts in their
    // original order.
    EXPECT_EQ(line.modifiers, (QStringList{"Acı", "Az duz"}));
    EXPECT_EQ(line.notes, "tez");
    EXPECT_EQ(order.tableNumber, "12");
    EXPECT_EQ(order.tableId, "t1");
    EXPECT_EQ(order.waiterName, "Aysel");
    EXPECT_EQ(order.notes, "qonaq");
    // 3.9 is cut to whole guests, not rounded up to 4.
    EXPECT_EQ(order.guestCount, 3);
    EXPECT_TRUE(order.pendingAccept);
}

TEST(KdsOrderRecord, ABareOrderTakesItsDefaults)
{
    const KdsOrder order = parse(R"({"id":"o1","status":"OPEN","items":[{}]})");
    EXPECT_EQ(order.orderNumber, "");
    EXPECT_EQ(order.orderType, OrderType::dineIn);
    // Without an opening time the order counts as opened at the time passed to fromJson, so its
    // wait starts from zero.
    EXPECT_EQ(order.openedAt, kNow);
    EXPECT_FALSE(order.preparedAt);
    EXPECT_FALSE(order.tableNumber);
    EXPECT_FALSE(order.guestCount);
    EXPECT_FALSE(order.pendingAccept);
    // An empty map is still a line and takes defaults of its own, whereas an entry that is not a
    // map is skipped.
    ASSERT_EQ(order.items.size(), 1);
    EXPECT_EQ(order.items[0].productName, "");
    EXPECT_DOUBLE_EQ(order.items[0].quantity, 1);
    EXPECT_EQ(order.items[0].status, "NEW");
    EXPECT_TRUE(order.items[0].modifiers.isEmpty());
}

TEST(KdsOrderRecord, AFieldOfTheWrongTypeFailsTheWholeOrder)
{
    // The first two lack the required id or status. The others hold one value of the wrong type,
    // in the order, a line or the table; a single bad field in a line is enough to lose the order.
    const char *broken[] = {
            R"({"status":"OPEN"})",
            R"({"id":"o1"})",
            R"({"id":7,"status":"OPEN"})",
            R"({"id":"o1","status":"OPEN","orderNumber":12})",
            R"({"id":"o1","status":"OPEN","items":[{"id":5}]})",
            R"({"id":"o1","status":"OPEN","items":[{"productName":3}]})",
            R"({"id":"o1","status":"OPEN","items":{"a":1}})",
            R"({"id":"o1","status":"OPEN","table":{"number":12}})",
            R"({"id":"o1","status":"OPEN","table":"12"})",
            R"({"id":"o1","status":"OPEN","guestCount":"3"})",
            R"({"id":"o1","status":"OPEN","waiterName":false})",
    };
    for (const char *text : broken) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parse(text), OrderParseError);
    }
}

TEST(KdsOrderRecord, LenientFieldsReadAsTheKitchenNeedsThem)
{
    struct Case
    {
        const char *order;
        double quantity;
        bool pendingAccept;
        // Whether the opening time fell back to kNow.
        bool openedNow;
    };
    // Quantity: unreadable text and null give 1, the number 0 stays 0, and the text "3" gives 3.
    // Pending: the text "true" and the number 1 both read as false. Opening time: a number, a word
    // that is no date and null all fall back to now.
    const Case cases[] = {
            {R"({"id":"o","status":"OPEN","items":[{"quantity":"çox"}]})", 1, false, true},
            {R"({"id":"o","status":"OPEN","items":[{"quantity":0}]})", 0, false, true},
            {R"({"id":"o","status":"OPEN","items":[{"quantity":null}]})", 1, false, true},
            {R"({"id":"o","status":"OPEN","items":[{"quantity":"3"}],"pendingAccept":"true"})", 3,
             false, true},
            {R"({"id":"o","status":"OPEN","items":[{}],"pendingAccept":1,"openedAt":123})", 1,
             false, true},
            {R"({"id":"o","status":"OPEN","items":[{}],"openedAt":"dünən"})", 1, false, true},
            {R"({"id":"o","status":"OPEN","items":[{}],"openedAt":null})", 1, false, true},
            {R"({"id":"o","status":"OPEN","items":[{}],"openedAt":"2026-03-04T11:00:00Z"})", 1,
             false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order);
        const KdsOrder order = parse(c.order);
        EXPECT_DOUBLE_EQ(order.items.value(0).quantity, c.quantity);
        EXPECT_EQ(order.pendingAccept, c.pendingAccept);
        EXPECT_EQ(order.openedAt == kNow, c.openedNow);
        // A fallen-back time means no wait at all, hence normal. The last case, opened an hour
        // earlier, is left out.
        if (c.openedNow)
            EXPECT_EQ(order.urgency(kNow), UrgencyLevel::normal);
    }
}

// The server writes its words in capitals; any other spelling, and a word this
// display does not know, is read as no status or type rather than guessed at.
TEST(KdsOrderRecord, ReadsStatusAndTypeWordsExactly)
{
    struct Case
    {
        const char *status;
        const char *type; // nullptr: no "orderType" key
        std::optional<OrderStatus> readStatus;
        std::optional<OrderType> readType;
    };
    // The first seven pair each known status with a type or with none. The later ones differ by
    // case, a stray space or an unknown word and must read as nothing, without failing the order.
    const Case cases[] = {
            {"OPEN", "DINE_IN", OrderStatus::open, OrderType::dineIn},
            {"PREPARING", "TAKEAWAY", OrderStatus::preparing, OrderType::takeaway},
            {"READY", "DELIVERY", OrderStatus::ready, OrderType::delivery},
            {"SERVED", "EXPRESS", OrderStatus::served, OrderType::express},
            {"VOID", nullptr, OrderStatus::voided, OrderType::dineIn},
            {"CANCELLED", nullptr, OrderStatus::cancelled, OrderType::dineIn},
            {"PAID", nullptr, OrderStatus::paid, OrderType::dineIn},
            {"preparing", "takeaway", std::nullopt, std::nullopt},
            {"Ready", "Delivery", std::nullopt, std::nullopt},
            {" OPEN", "DINE_IN ", std::nullopt, std::nullopt},
            {"ON_HOLD", "CATERING", std::nullopt, std::nullopt},
            {"", "", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.status) + " / " + (c.type ? c.type : "(none)"));
        QJsonObject body{{"id", "o"}, {"status", c.status}};
        // The key is left out altogether for a nullptr, which is what brings the dine-in default;
        // a type word that is present but unknown gives no type instead.
        if (c.type)
            body.insert("orderType", c.type);
        const KdsOrder order = KdsOrder::fromJson(body, kNow);
        EXPECT_EQ(order.status, c.readStatus);
        EXPECT_EQ(order.orderType, c.readType);
        // These bodies carry no kitchen stage, so a PAID order keeps paid as its status as well as
        // setting the flag.
        EXPECT_EQ(order.paid, c.readStatus == OrderStatus::paid);
    }
    // A null type is no type: the dine-in default, as when the key is absent.
    EXPECT_EQ(parse(R"({"id":"o","status":"OPEN","orderType":null})").orderType, OrderType::dineIn);
}

// A paid order is still the kitchen's until served: its stage is the
// kitchen's own, and only a paid order reads it.
TEST(KdsOrderRecord, APaidOrderKeepsItsKitchenStage)
{
    struct Case
    {
        const char *body;
        // The status after the kitchen's stage, where it is usable, has taken the place of PAID.
        std::optional<OrderStatus> status;
        bool paid;
    };
    // PAID with the stage PREPARING reads as preparing and stays flagged as paid. A stage that is
    // absent, VOID or in small letters leaves the status at paid. For READY and VOID orders the
    // stage is ignored.
    const Case cases[] = {
            {R"({"id":"a","status":"PAID","kitchenStatus":"PREPARING"})", OrderStatus::preparing,
             true},
            {R"({"id":"a","status":"PAID","kitchenStatus":"SERVED"})", OrderStatus::served, true},
            {R"({"id":"a","status":"PAID"})", OrderStatus::paid, true},
            {R"({"id":"a","status":"PAID","kitchenStatus":"VOID"})", OrderStatus::paid, true},
            {R"({"id":"a","status":"PAID","kitchenStatus":"preparing"})", OrderStatus::paid, true},
            {R"({"id":"a","status":"READY","kitchenStatus":"OPEN"})", OrderStatus::ready, false},
            {R"({"id":"a","status":"VOID","kitchenStatus":"PREPARING"})", OrderStatus::voided,
             false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        const KdsOrder order = parse(c.body);
        EXPECT_EQ(order.status, c.status);
        EXPECT_EQ(order.paid, c.paid);
    }
    // An unknown word is tolerated, but a stage that is not text fails the order like other text
    // fields.
    EXPECT_THROW(parse(R"({"id":"a","status":"PAID","kitchenStatus":3})"), OrderParseError);
}

TEST(KdsOrderRecord, ModifiersKeepNamedMapsAndTexts)
{
    // Maps without a usable name and the number 4 are dropped, while bare texts are kept as they
    // come.
    const KdsOrder order = parse(R"({"id":"o","status":"OPEN","items":[{"modifiers":
        [{"name":"Pendirli"},{"name":""},{"price":1},"Soğansız",4,""]}]})");
    EXPECT_EQ(order.items[0].modifiers, (QStringList{"Pendirli", "Soğansız", ""}));
    // Modifiers that are not a list read as none; "items" of the wrong type, by contrast, fails
    // the order.
    EXPECT_TRUE(parse(R"({"id":"o","status":"OPEN","items":[{"modifiers":"x"}]})")
                        .items[0]
                        .modifiers.isEmpty());
}

TEST(KdsOrderRecord, UrgencyFollowsWholeMinutesUnlessReadyOrServed)
{
    struct Case
    {
        // Negative for an order opened after the clock's time, as when two clocks disagree.
        int secondsAgo;
        const char *status;
        UrgencyLevel urgency;
        bool delayed;
    };
    // Seconds are cut to whole minutes: 4:59 counts as 4 and is normal, 5:00 is a warning, 10:00
    // is critical. Delay is separate: it is off at 14:59 and on at 15:00 even for a READY order,
    // whose urgency is none. PAID without a kitchen stage still ages like open work.
    const Case cases[] = {
            {0, "OPEN", UrgencyLevel::normal, false},
            {4 * 60 + 59, "OPEN", UrgencyLevel::normal, false},
            {5 * 60, "PREPARING", UrgencyLevel::warning, false},
            {9 * 60 + 59, "OPEN", UrgencyLevel::warning, false},
            {10 * 60, "OPEN", UrgencyLevel::critical, false},
            {15 * 60, "READY", UrgencyLevel::none, true},
            {14 * 60 + 59, "OPEN", UrgencyLevel::critical, false},
            {3600, "SERVED", UrgencyLevel::none, true},
            {3600, "PAID", UrgencyLevel::critical, true},
            {-120, "OPEN", UrgencyLevel::normal, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 s, %2").arg(c.secondsAgo).arg(c.status).toStdString());
        // Built by hand, so only the status and the opening time play a part.
        KdsOrder order;
        order.status = orderStatusFromWord(QString::fromLatin1(c.status));
        order.openedAt = kNow.addSecs(-c.secondsAgo);
        EXPECT_EQ(order.urgency(kNow), c.urgency);
        EXPECT_EQ(order.isDelayed(kNow), c.delayed);
        // The time waited keeps its seconds and its sign: an opening 120 seconds ahead gives
        // -120000 ms, which urgency then treats as normal.
        EXPECT_EQ(order.elapsed(kNow).count(), c.secondsAgo * 1000LL);
    }
}

TEST(KdsOrderRecord, MatchesAKitchenOnlyThroughItsLines)
{
    // One line in the kitchen is enough, so this order belongs to both "bar" and "kitchen".
    const KdsOrder mixed = parse(
            R"({"id":"o","status":"OPEN","items":[{"kitchenId":"bar"},{"kitchenId":"kitchen"}]})");
    const KdsOrder unassigned = parse(R"({"id":"o","status":"OPEN","items":[{}]})");
    const KdsOrder empty = parse(R"({"id":"o","status":"OPEN"})");
    EXPECT_TRUE(mixed.matchesKitchen(QStringLiteral("bar")));
    EXPECT_FALSE(mixed.matchesKitchen(QStringLiteral("pastry")));
    EXPECT_FALSE(unassigned.matchesKitchen(QStringLiteral("bar")));
    EXPECT_FALSE(empty.matchesKitchen(QStringLiteral("bar")));
    // With no kitchen chosen every order matches, even one with no lines or with a line assigned
    // nowhere.
    for (const KdsOrder *order : {&mixed, &unassigned, &empty})
        EXPECT_TRUE(order->matchesKitchen(std::nullopt));
}

TEST(KdsOrderRecord, CopyWithChangesOnlyWhatItIsGiven)
{
    const KdsOrder order = parse(R"({"id":"o","status":"OPEN","items":[{"productName":"Çay"}]})");
    // The items come first and the status second; nullopt keeps what the order has.
    const KdsOrder moved = order.copyWith(std::nullopt, OrderStatus::preparing);
    EXPECT_EQ(moved.status, OrderStatus::preparing);
    EXPECT_EQ(moved.items, order.items);
    // An empty list is a value given, not an absence: the lines are cleared while the status
    // stays.
    const KdsOrder emptied = order.copyWith(QList<KdsOrderItem>{});
    EXPECT_EQ(emptied.status, OrderStatus::open);
    EXPECT_TRUE(emptied.items.isEmpty());
}

// An opening time is the instant it names: with a zone, an offset or none (local
// time), and the time waited is the same against a clock in UTC or local time.
TEST(KdsOrderRecord, AnOpeningTimeIsItsInstantWhateverItsZone)
{
    // Written below without a zone, this is read back as local time, so the case holds in whatever
    // zone the test runs.
    const QDateTime tenAgoLocal = kNow.addSecs(-600).toLocalTime();
    const struct
    {
        QString openedAt;
    } cases[] = {
            {QStringLiteral("2026-03-04T11:50:00Z")},
            {QStringLiteral("2026-03-04T11:50:00.000Z")},
            {QStringLiteral("2026-03-04T15:50:00+04:00")},
            {tenAgoLocal.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.openedAt.toStdString());
        const std::optional<QDateTime> opened = KdsOrder::parseDate(c.openedAt);
        ASSERT_TRUE(opened);
        // Compared as milliseconds since the epoch, so only the instant counts: 15:50 at +04:00
        // and 11:50Z are equal.
        EXPECT_EQ(opened->toMSecsSinceEpoch(), kNow.addSecs(-600).toMSecsSinceEpoch());
        KdsOrder order;
        order.status = OrderStatus::preparing;
        order.openedAt = *opened;
        EXPECT_EQ(order.elapsed(kNow), std::chrono::minutes(10));
        EXPECT_EQ(order.elapsed(kNow.toLocalTime()), std::chrono::minutes(10));
        // Ten whole minutes is the first critical minute, so a reading off by even one minute too
        // few would show here.
        EXPECT_EQ(order.urgency(kNow.toLocalTime()), UrgencyLevel::critical);
    }
    // The board's own clock tells the same instant as the local one.
    const QDateTime local = QDateTime::currentDateTime();
    const QDateTime board = systemClock()();
    // The minute of slack covers the gap between the two readings; a zone offset counted by
    // mistake would be far larger.
    EXPECT_LT(std::abs(local.msecsTo(board)), 60000);
}

// A missing name is only a label and gets a dash, but a kitchen without a text id fails, as an
// order does.
TEST(KdsKitchenRecord, NeedsATextIdAndNamesAKitchenWithoutNameWithADash)
{
    EXPECT_EQ(Kitchen::fromJson(json(R"({"id":"bar"})")).name, "—");
    EXPECT_EQ(Kitchen::fromJson(json(R"({"id":"bar","name":"Bar"})")).name, "Bar");
    EXPECT_THROW(Kitchen::fromJson(json(R"({"id":3})")), OrderParseError);
    EXPECT_THROW(Kitchen::fromJson(json(R"({"name":"Bar"})")), OrderParseError);
}

} // namespace
