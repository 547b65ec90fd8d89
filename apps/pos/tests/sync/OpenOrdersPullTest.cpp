/*
 * Runs pullOpenOrders() against a fake back end and a local database, and checks what it leaves in
 * the orders, lines, payments, tables and the sync queue. A test first writes the local side, then
 * sets the server's answers with list() and single(), then calls pull() and reads the store back.
 * The pull merges the listed orders first and afterwards settles local ones that the list leaves
 * open to doubt, asking for some of them by id. Time comes from the fixture's clock, which moves
 * only when a test moves it. Tests that loop over cases call resetWorld() and then prepare()
 * before each case, because rows and answers would otherwise carry over.
 */
#include "fixtures/SyncFixture.h"

#include "fixtures/PathIdCases.h"

#include "core/sync/OrderPayloads.h"
#include "orders/ServerOrder.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;

// The open-orders pull against a fake back end: what each disagreement
// between the server's list and the local store does to an order.
namespace {

// Local rows and server orders share it, so a case differs by tenant only where it changes the
// field itself.
const QString kTenant = QStringLiteral("tnt-1");
const QString kOpenPath = QStringLiteral("/api/v1/orders/open");
// This void reason marks an order voided by the automatic cleanup. The pull may reopen or settle
// such an order, whereas a void with another reason is a decision made here and is sent to the
// server. The text has to equal the one the pull looks for, or the cleanup cases would test
// ordinary voids.
const QString kMarker = QStringLiteral("Avtomatik sinxron təmizləmə (offline)");

// Joins the id as it is, without encoding, which fits the decoded paths the fake back end records.
QString orderPath(const QString &serverId)
{
    return QStringLiteral("/api/v1/orders/") + serverId;
}

// Quantity 2 at 1.5 gives the total 3 that serverOrder() uses as well. There is no "clientItemId",
// so a test that wants the line matched to a local one has to add it.
QJsonObject serverLine(const QString &id, const QString &productId = QStringLiteral("prd-1"))
{
    return QJsonObject{{"id", id},
                       {"productId", productId},
                       {"productName", "Çay"},
                       {"quantity", 2},
                       {"unitPrice", 1.5},
                       {"totalAmount", 3},
                       {"status", "NEW"},
                       {"createdAt", "2025-03-07T10:00:00.250Z"}};
}

// Carries neither "clientPaymentId" nor "refundedAt"; a refund, or a payment first taken here, is
// made by inserting them.
QJsonObject serverPayment(const QString &id, double amount)
{
    return QJsonObject{{"id", id}, {"amount", amount}, {"method", "CARD"}};
}

// An open order as the server lists it, with one line and no payment.
QJsonObject serverOrder(const QString &id, const QJsonObject &changes = {})
{
    // The line's id is made from the order's, "srv-1" giving "srv-1-l1", so a check on line ids
    // also shows which order the lines came from. Without a "clientOrderId" the order can be
    // matched by its server id only.
    QJsonObject order{{"id", id},
                      {"tenantId", kTenant},
                      {"status", "OPEN"},
                      {"tableId", "tbl-1"},
                      {"orderType", "DINE_IN"},
                      {"orderNumber", "17"},
                      {"subtotal", 3},
                      {"totalAmount", 3},
                      {"paidAmount", 0},
                      {"openedAt", "2025-03-07T10:00:00Z"},
                      {"items", QJsonArray{serverLine(id + "-l1")}},
                      {"payments", QJsonArray()}};
    // Replaces whole keys: "items" or "payments" given here take the place of the default list and
    // are not added to it.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        order.insert(it.key(), it.value());
    return order;
}

// The defaults describe an open order at tbl-1 that never reached the server. Its total of 10
// differs from the 3 of serverOrder(), so a check of the total shows which side won. At an hour
// old it is past the ten minutes after which an order without a server id is queued again.
struct LocalOrder
{
    QString id;
    // Without a value the order cannot be asked for by id, and the pull has to decide from local
    // data and the queue.
    std::optional<QString> serverId;
    QString status = QStringLiteral("OPEN");
    std::optional<QString> tableId = QStringLiteral("tbl-1");
    std::optional<QString> voidReason;
    double totalAmount = 10;
    // Counted back from the fixture's clock, not from real time, so that the limits can be hit to
    // the second.
    qint64 ageSeconds = 3600;
};

class OpenOrdersPullTest : public SyncFixture
{
protected:
    // The base goes first because prepare() already writes to the database and sets answers. The
    // preparation is a method of its own so that looping tests can repeat it after resetWorld().
    void SetUp() override
    {
        SyncFixture::SetUp();
        prepare();
    }

    // Signed in and offline, so queued entries wait in the queue for the test.
    void prepare()
    {
        signIn();
        network.kinds = {QStringLiteral("none")};
        // Sync errors are reported to this address. Answering it keeps a report from becoming a
        // failure of its own, and lets tests count the reports.
        backend.onJson("POST", "/api/v1/alerts/pos-event", 200, QJsonObject{});
        // Both tables start occupied, so a table found "FREE" after a pull was freed by it. Cases
        // that expect a table to be taken again set it to "FREE" first.
        table("tbl-1", "OCCUPIED");
        table("tbl-2", "OCCUPIED");
    }

    // Sets the full answer for the open orders; a later call replaces the earlier one.
    void list(const QJsonArray &orders)
    {
        backend.onJson("GET", kOpenPath, 200, QJsonObject{{"data", orders}});
    }
    // The reply may be as short as a status. That is enough to close an order, while its amounts,
    // lines and payments are taken over only from a full record.
    void single(const QString &serverId, const QJsonObject &reply)
    {
        backend.onJson("GET", orderPath(serverId), 200, QJsonObject{{"data", reply}});
    }
    // Waits for the run to end, so the checks after it see its writes. A failed list request does
    // not throw here, as the pull reports it and ends normally.
    void pull() { waitOrThrow(service->pullOpenOrders()); }

    // Inserts or overwrites, so a test can change the tables that prepare() has already made.
    void table(const QString &id, const QString &status)
    {
        waitOrThrow(db->restaurantTables().insertOnConflictUpdate(
                RestaurantTablesCompanion::insert(id, kTenant, id, {.status = status})));
    }
    // Reads through the result without checking it, so the table must exist.
    QString tableStatus(const QString &id)
    {
        return waitOrThrow(db->restaurantTables().getSingleOrNull(
                                   db->restaurantTables().col("id").eq(id)))
                ->status();
    }

    // Writes straight to the table and puts nothing in the queue, so the order counts as having no
    // unsent changes unless the test adds a queue row. The paid amount is not set either, and
    // cases that need one update it afterwards.
    void local(const LocalOrder &o)
    {
        waitOrThrow(db->orders().insert(
                OrdersCompanion::insert(o.id, kTenant, QStringLiteral("DINE_IN"),
                                        {.serverId = o.serverId,
                                         .status = o.status,
                                         .tableId = o.tableId,
                                         .subtotal = o.totalAmount,
                                         .totalAmount = o.totalAmount,
                                         .voidReason = o.voidReason,
                                         .openedAt = clock.addSecs(-o.ageSeconds)})));
    }
    // One piece at 10 matches the default total of a local order. The product differs from the one
    // in serverLine(), and the client item id stays empty unless a test is about matching lines.
    void localLine(const QString &orderId, const QString &lineId, const QString &status = "NEW",
                   const std::optional<QString> &clientItemId = std::nullopt)
    {
        waitOrThrow(db->orderItems().insert(OrderItemsCompanion::insert(
                lineId, orderId, QStringLiteral("prd-9"), QStringLiteral("Kabab"), 1, 10, 10,
                {.clientItemId = clientItemId, .status = status})));
    }
    // The amount goes into the payment row alone; the order's own paid amount is left as it was.
    // The cleanup cases rely on this, since they decide from the payment rows.
    void localPayment(const QString &orderId, const QString &id, double amount)
    {
        waitOrThrow(db->payments().insert(
                PaymentsCompanion::insert(id, orderId, QStringLiteral("CASH"), amount)));
    }

    // Gives no value when there is no such row, which the checks use to show that no second order
    // was inserted under the server's id.
    std::optional<OrderEntity> order(const QString &id)
    {
        return waitOrThrow(db->orders().getSingleOrNull(db->orders().col("id").eq(id)));
    }
    // Sorted, so that comparisons do not depend on the order in which the database returns rows.
    QStringList lineIds(const QString &orderId)
    {
        QStringList ids;
        for (const OrderItemEntity &line : waitOrThrow(db->getOrderItems(orderId)))
            ids << line.id();
        ids.sort();
        return ids;
    }
    QList<PaymentEntity> payments(const QString &orderId)
    {
        return waitOrThrow(db->payments().select(Query{db->payments().col("order_id").eq(orderId),
                                                       {db->payments().col("id").asc()}}));
    }
    // "entity operation clientId payload" of every queue row, oldest first.
    QStringList entries()
    {
        QStringList out;
        for (const SyncQueueEntity &row : rows())
            out << row.entityType() + ' ' + row.operation() + ' ' + row.clientId() + ' '
                            + row.payload();
        return out;
    }
    // Counts requests by path, so it also shows that an order was not asked for at all.
    qsizetype fetchesOf(const QString &serverId) const
    {
        return backend.countOf("GET", orderPath(serverId));
    }
};

// Each situation of an order, local state against the server's, and what the
// pull makes of it.
TEST_F(OpenOrdersPullTest, EachDisagreementEndsAsItsRuleSays)
{
    // A case is a pair of functions around one pull: arrange sets both sides and check reads the
    // result.
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        std::function<void()> check;
    };
    // Building the list runs none of the functions. The loop at the end calls them after the world
    // has been reset, so a case may rely on prepare() but not on the case before it.
    const QList<Case> cases = {
            {"unknown here, listed: inserted with its lines and payments",
             [&] {
                 list({serverOrder(
                         "srv-1",
                         {{"payments",
                           QJsonArray{serverPayment("pay-1", 1.5), serverPayment("pay-0", 0)}},
                          {"waiterName", "Aysel"},
                          {"guestCount", 3}})});
             },
             [&] {
                 const auto o = order("srv-1");
                 // Inside a check function a failed ASSERT leaves only that function, so the
                 // remaining cases still run.
                 ASSERT_TRUE(o);
                 // A new order takes the server's id both as its local id and as its server id,
                 // which is why lines and payments are looked up under "srv-1" here.
                 EXPECT_EQ(o->serverId(), "srv-1");
                 EXPECT_EQ(o->tenantId(), kTenant);
                 EXPECT_EQ(o->orderNumber(), "17");
                 EXPECT_EQ(o->waiterName(), "Aysel");
                 EXPECT_EQ(o->guestCount(), 3);
                 EXPECT_EQ(o->totalAmount(), 3);
                 EXPECT_TRUE(o->isSynced());
                 EXPECT_EQ(o->openedAt(),
                           QDateTime::fromString("2025-03-07T10:00:00Z", Qt::ISODate));
                 EXPECT_EQ(lineIds("srv-1"), QStringList{"srv-1-l1"});
                 const QList<PaymentEntity> paid = payments("srv-1");
                 ASSERT_EQ(paid.size(), 1); // the payment of 0 is not stored
                 // The server gave no "clientPaymentId", so the payment's own id fills that
                 // column.
                 EXPECT_EQ(paid.first().clientPaymentId(), "pay-1");
                 EXPECT_EQ(paid.first().method(), "CARD");
                 EXPECT_TRUE(entries().isEmpty());
             }},
            {"open here, listed: header, lines and payments follow the server",
             [&] {
                 local({.id = "loc-1", .serverId = "srv-1"});
                 // Nothing waits in the queue for this order, so the server's lines replace the
                 // local ones as a whole and this one has to be gone afterwards. The tip comes as
                 // the text "1.50" to show that amounts may be text.
                 localLine("loc-1", "old-line");
                 list({serverOrder("srv-1",
                                   {{"status", "SERVED"},
                                    {"tableId", "tbl-2"},
                                    {"tipAmount", "1.50"},
                                    {"payments", QJsonArray{serverPayment("pay-1", 3)}}})});
             },
             [&] {
                 const auto o = order("loc-1");
                 EXPECT_EQ(o->status(), "SERVED");
                 EXPECT_EQ(o->tableId(), "tbl-2");
                 EXPECT_EQ(o->totalAmount(), 3);
                 EXPECT_EQ(o->tipAmount(), 1.5);
                 EXPECT_TRUE(o->isSynced());
                 EXPECT_EQ(lineIds("loc-1"), QStringList{"srv-1-l1"});
                 EXPECT_EQ(payments("loc-1").size(), 1);
                 EXPECT_FALSE(order("srv-1")); // no second order
             }},
            {"paid here, listed as paid: the header follows the server",
             [&] {
                 // Both sides agree on the status, so there is nothing to send back, and the paid
                 // amount of 3 replaces the local 0.
                 local({.id = "loc-1", .serverId = "srv-1", .status = "PAID"});
                 list({serverOrder("srv-1", {{"status", "PAID"}, {"paidAmount", 3}})});
             },
             [&] {
                 EXPECT_EQ(order("loc-1")->paidAmount(), 3);
                 EXPECT_EQ(lineIds("loc-1"), QStringList{"srv-1-l1"});
                 EXPECT_TRUE(entries().isEmpty());
             }},
            {"voided here, listed open: the closing status is queued once",
             [&] {
                 // The reason is not the cleanup's marker, so the void was made here and the
                 // server has yet to hear of it. The local state wins, and the server's open
                 // status must not reopen the order.
                 local({.id = "loc-1",
                        .serverId = "srv-1",
                        .status = "VOID",
                        .voidReason = "Səhv sifariş"});
                 localLine("loc-1", "old-line");
                 list({serverOrder("srv-1")});
             },
             [&] {
                 const QStringList queued{
                         R"(order_status update srv-1 {"status":"VOID","voidReason":"Səhv sifariş"})"};
                 EXPECT_EQ(entries(), queued);
                 EXPECT_EQ(order("loc-1")->status(), "VOID");
                 // A closed order whose status still has to be sent is not merged, so its own line
                 // stays.
                 EXPECT_EQ(lineIds("loc-1"), QStringList{"old-line"});
                 pull(); // still waiting: not queued again
                 EXPECT_EQ(entries(), queued);
             }},
            {"paid here, listed open with its payment refunded: open again, the payment gone",
             [&] {
                 local({.id = "loc-1", .serverId = "srv-1", .status = "PAID"});
                 // local() sets neither field. Both need a value beforehand, or the checks that
                 // the amount follows the server and the time is cleared would prove nothing.
                 waitOrThrow(
                         db->orders().update(OrdersCompanion{.paidAmount = 3.0, .paidAt = clock},
                                             db->orders().col("id").eq("loc-1")));
                 // Taken here, so stored under this terminal's own id.
                 localPayment("loc-1", "loc-pay-1", 3);
                 localPayment("loc-1", "pay-2", 1);
                 table("tbl-1", "FREE");
                 // The refund is what tells this case from the one above: an order paid here and
                 // listed open without a refund has its "PAID" queued. The server's "pay-1" is the
                 // local "loc-pay-1", tied by the client payment id, so that row has to go,
                 // although no local row bears the id "pay-1".
                 QJsonObject refunded = serverPayment("pay-1", 3);
                 refunded.insert("clientPaymentId", "loc-pay-1");
                 refunded.insert("refundedAt", "2025-03-07T11:00:00Z");
                 list({serverOrder("srv-1",
                                   {{"status", "SERVED"},
                                    {"payments", QJsonArray{refunded, serverPayment("pay-2", 1)}},
                                    {"paidAmount", 1}})});
             },
             [&] {
                 const auto o = order("loc-1");
                 EXPECT_EQ(o->status(), "SERVED");
                 // What is left after the refund of 3 is the payment of 1.
                 EXPECT_EQ(o->paidAmount(), 1);
                 EXPECT_FALSE(o->paidAt());
                 EXPECT_EQ(tableStatus("tbl-1"), "OCCUPIED");
                 const QList<PaymentEntity> kept = payments("loc-1");
                 ASSERT_EQ(kept.size(), 1);
                 EXPECT_EQ(kept.first().id(), "pay-2");
                 EXPECT_TRUE(entries().isEmpty()) << "no closing status sent back";
             }},
            {"paid again here after a refund there: its closing status still waits",
             [&] {
                 local({.id = "loc-1", .serverId = "srv-1", .status = "PAID"});
                 // The entry is filed under the server id, as a closing status is. Since it still
                 // waits, the local payment is taken as the newer fact and the refund in the list
                 // does not reopen the order.
                 waitOrThrow(service->enqueue("srv-1", SyncEntity::orderStatus,
                                              SyncOperation::update,
                                              SyncJson().text("status", "PAID")));
                 QJsonObject refunded = serverPayment("pay-1", 3);
                 refunded.insert("refundedAt", "2025-03-07T11:00:00Z");
                 list({serverOrder("srv-1",
                                   {{"status", "SERVED"}, {"payments", QJsonArray{refunded}}})});
             },
             [&] {
                 EXPECT_EQ(order("loc-1")->status(), "PAID");
                 EXPECT_EQ(entries(),
                           QStringList{R"(order_status update srv-1 {"status":"PAID"})"});
             }},
            {"cleanup-voided with a server id, listed open: reopened from the server",
             [&] {
                 local({.id = "loc-1",
                        .serverId = "srv-1",
                        .status = "VOID",
                        .voidReason = kMarker});
                 table("tbl-1", "FREE");
                 // The listed order has a line, yet the order ends up with none: the merge passes
                 // over a cleanup-voided order, and the step after the merge reopens the header
                 // without bringing lines.
                 list({serverOrder("srv-1")});
                 single("srv-1", QJsonObject{{"status", "OPEN"}});
             },
             [&] {
                 const auto o = order("loc-1");
                 EXPECT_EQ(o->status(), "OPEN");
                 EXPECT_FALSE(o->voidReason());
                 EXPECT_EQ(tableStatus("tbl-1"), "OCCUPIED");
                 EXPECT_EQ(lineIds("loc-1"), QStringList()); // the merge left it alone
                 EXPECT_TRUE(entries().isEmpty());
             }},
            {"open here, no longer listed, paid on the server: closed, table freed",
             [&] {
                 local({.id = "loc-1", .serverId = "srv-1"});
                 list({});
                 // A bare status without a record: the order is closed and its table freed, while
                 // amounts and lines have nothing to follow.
                 single("srv-1", QJsonObject{{"status", "PAID"}});
             },
             [&] {
                 const auto o = order("loc-1");
                 EXPECT_EQ(o->status(), "PAID");
                 // The reply names no time of payment, so the pull uses the clock. The exact
                 // comparison works because that clock stands still during a run.
                 EXPECT_EQ(o->paidAt(), clock);
                 EXPECT_TRUE(o->isSynced());
                 EXPECT_EQ(tableStatus("tbl-1"), "FREE");
             }},
            {"open here, no longer listed, paid on another terminal: paid as it is there",
             [&] {
                 local({.id = "loc-1", .serverId = "srv-1"});
                 localLine("loc-1", "old-line");
                 list({});
                 single("srv-1",
                        serverOrder("srv-1",
                                    {{"status", "PAID"},
                                     {"paidAmount", 3},
                                     {"tipAmount", 0.5},
                                     {"payments", QJsonArray{serverPayment("pay-1", 3)}}}));
             },
             [&] {
                 const auto o = order("loc-1");
                 EXPECT_EQ(o->status(), "PAID");
                 EXPECT_EQ(o->paidAt(), clock);
                 EXPECT_EQ(o->paidAmount(), 3);
                 EXPECT_EQ(o->tipAmount(), 0.5);
                 EXPECT_EQ(o->totalAmount(), 3);
                 EXPECT_EQ(lineIds("loc-1"), QStringList{"srv-1-l1"});
                 const QList<PaymentEntity> paid = payments("loc-1");
                 ASSERT_EQ(paid.size(), 1);
                 EXPECT_EQ(paid.first().id(), "pay-1");
                 EXPECT_EQ(paid.first().amount(), 3);
                 EXPECT_EQ(tableStatus("tbl-1"), "FREE");
                 EXPECT_FALSE(order("srv-1")); // no second order
                 EXPECT_TRUE(entries().isEmpty());
             }},
            {"paid on the server, its record naming another order: closed without it",
             [&] {
                 local({.id = "loc-1", .serverId = "srv-1"});
                 list({});
                 single("srv-1",
                        serverOrder("srv-9",
                                    {{"status", "PAID"},
                                     {"paidAmount", 3},
                                     {"payments", QJsonArray{serverPayment("pay-1", 3)}}}));
             },
             [&] {
                 const auto o = order("loc-1");
                 EXPECT_EQ(o->status(), "PAID");
                 EXPECT_EQ(o->paidAmount(), 0);
                 EXPECT_TRUE(payments("loc-1").isEmpty());
                 EXPECT_FALSE(order("srv-9"));
             }},
            {"voided on the server while another open order sits at the table",
             [&] {
                 local({.id = "loc-1", .serverId = "srv-1"});
                 // Both orders sit at tbl-1 by default. Closing the first may free the table only
                 // if no other open order is left at it, and here the second one is.
                 local({.id = "loc-2", .serverId = "srv-2"});
                 list({serverOrder("srv-2")});
                 single("srv-1", QJsonObject{{"status", "VOID"}, {"voidReason", "Qonaq getdi"}});
             },
             [&] {
                 const auto o = order("loc-1");
                 EXPECT_EQ(o->status(), "VOID");
                 EXPECT_EQ(o->voidReason(), "Qonaq getdi");
                 EXPECT_EQ(o->voidedAt(), clock);
                 EXPECT_EQ(tableStatus("tbl-1"), "OCCUPIED");
             }},
            {"open here, no longer listed, still open there: unchanged",
             [&] {
                 local({.id = "loc-1", .serverId = "srv-1"});
                 list({});
                 // "READY" is still an open status, so there is nothing to close. The local "OPEN"
                 // is not replaced by it: this step settles closed orders and does not merge
                 // headers.
                 single("srv-1", QJsonObject{{"status", "READY"}});
             },
             [&] {
                 EXPECT_EQ(order("loc-1")->status(), "OPEN");
                 EXPECT_EQ(tableStatus("tbl-1"), "OCCUPIED");
             }},
            {"open here, the server does not know it: order and table untouched",
             [&] {
                 local({.id = "loc-1", .serverId = "srv-1"});
                 list({});
                 // A 404 does not say how an order ended, so nothing is closed and no table is
                 // freed. The id is remembered and a diagnostics entry names the local order.
                 backend.onJson("GET", orderPath("srv-1"), 404, QJsonObject{{"message", "gone"}});
             },
             [&] {
                 EXPECT_EQ(order("loc-1")->status(), "OPEN");
                 EXPECT_EQ(tableStatus("tbl-1"), "OCCUPIED");
                 EXPECT_TRUE(service->notFoundOrderIds().contains("srv-1"));
                 // Has to stop here when the list is empty, since first() needs an element.
                 ASSERT_FALSE(diagnostics->entries().isEmpty());
                 EXPECT_TRUE(diagnostics->entries().first().details->contains("loc-1"));
             }},
            {"open here, never reached the server, ten minutes old: queued again",
             [&] {
                 // Exactly at the limit of 600 seconds. Without a table the queued payload has no
                 // "tableId"; the unpaid cleanup case further down shows the same payload with
                 // one.
                 local({.id = "loc-1", .tableId = std::nullopt, .ageSeconds = 600});
                 list({});
             },
             [&] {
                 EXPECT_EQ(
                         entries(),
                         QStringList{
                                 R"(order create loc-1 {"id":"loc-1","orderType":"DINE_IN","status":"OPEN"})"});
                 // An order without a server id gives no path to ask, so the list stays the only
                 // request.
                 EXPECT_EQ(backend.requests().size(), 1); // only the list
             }},
            {"cleanup-voided with a server id, paid there without money: open again",
             [&] {
                 local({.id = "loc-1",
                        .serverId = "srv-1",
                        .status = "VOID",
                        .voidReason = kMarker});
                 table("tbl-1", "FREE");
                 list({});
                 // "PAID" with a paid amount of 0 is not taken as a real payment, so the order is
                 // opened again instead of being closed without money.
                 single("srv-1", QJsonObject{{"status", "PAID"}, {"paidAmount", 0}});
             },
             [&] {
                 EXPECT_EQ(order("loc-1")->status(), "OPEN");
                 EXPECT_FALSE(order("loc-1")->paidAt());
                 EXPECT_EQ(tableStatus("tbl-1"), "OCCUPIED");
             }},
            {"cleanup-voided with a server id, paid there: paid here",
             [&] {
                 local({.id = "loc-1",
                        .serverId = "srv-1",
                        .status = "VOID",
                        .voidReason = kMarker});
                 table("tbl-1", "FREE");
                 list({});
                 // The amount is text here and is read as 10. Being above 0, it makes the server's
                 // "PAID" count, in contrast to the case before.
                 single("srv-1", QJsonObject{{"status", "PAID"}, {"paidAmount", "10.00"}});
             },
             [&] {
                 const auto o = order("loc-1");
                 EXPECT_EQ(o->status(), "PAID");
                 EXPECT_EQ(o->paidAt(), clock);
                 // An order must not be paid and voided at once, so the void time goes when the
                 // payment time is set.
                 EXPECT_FALSE(o->voidedAt());
                 EXPECT_EQ(tableStatus("tbl-1"), "FREE");
             }},
            {"cleanup-voided with a server id, void there too: unchanged",
             [&] {
                 local({.id = "loc-1",
                        .serverId = "srv-1",
                        .status = "VOID",
                        .voidReason = kMarker});
                 list({});
                 // Both sides are void, so there is nothing to repair, and the marker has to
                 // survive the pull.
                 single("srv-1", QJsonObject{{"status", "VOID"}});
             },
             [&] { EXPECT_EQ(order("loc-1")->voidReason(), kMarker); }},
            {"cleanup-voided, never reached the server, paid in full here: paid and queued",
             [&] {
                 local({.id = "loc-1", .status = "VOID", .voidReason = kMarker});
                 // The payments add up to 6 + 3.995 = 9.995, which is 0.005 short of the total of
                 // 10. That still counts as paid in full, and the stored paid amount is 10, not
                 // 9.995.
                 localPayment("loc-1", "p-1", 6);
                 localPayment("loc-1", "p-2", 3.995);
                 list({});
             },
             [&] {
                 const auto o = order("loc-1");
                 EXPECT_EQ(o->status(), "PAID");
                 EXPECT_EQ(o->paidAmount(), 10);
                 EXPECT_EQ(o->paidAt(), clock);
                 EXPECT_FALSE(o->voidReason());
                 // The create has only been queued, so the order must not pass for one the server
                 // already knows.
                 EXPECT_FALSE(o->isSynced());
                 EXPECT_EQ(tableStatus("tbl-1"), "FREE");
                 EXPECT_EQ(
                         entries(),
                         QStringList{
                                 R"(order create loc-1 {"id":"loc-1","orderType":"DINE_IN","status":"PAID","totalAmount":10.0,"paidAmount":10.0,"tableId":"tbl-1"})"});
             }},
            {"cleanup-voided, never reached the server, not paid: open again, never a paid amount",
             [&] {
                 local({.id = "loc-1", .status = "VOID", .voidReason = kMarker});
                 // 4 of 10 is not full payment, so the order is opened again. Its paid amount
                 // stays 0 even though the payment row exists, and the queued create carries no
                 // amounts.
                 localPayment("loc-1", "p-1", 4);
                 table("tbl-1", "FREE");
                 list({});
             },
             [&] {
                 const auto o = order("loc-1");
                 EXPECT_EQ(o->status(), "OPEN");
                 EXPECT_EQ(o->paidAmount(), 0);
                 EXPECT_FALSE(o->paidAt());
                 EXPECT_EQ(tableStatus("tbl-1"), "OCCUPIED");
                 EXPECT_EQ(
                         entries(),
                         QStringList{
                                 R"(order create loc-1 {"id":"loc-1","orderType":"DINE_IN","status":"OPEN","tableId":"tbl-1"})"});
             }},
            {"cleanup-voided found through its client id: left to the local repair",
             [&] {
                 // With a total of 0 there is nothing left to pay, so the local repair ends in
                 // "PAID" without a payment. The listed order names this one as its client order,
                 // yet it must neither lend it a server id nor be inserted as a second order.
                 local({.id = "loc-1", .status = "VOID", .voidReason = kMarker, .totalAmount = 0});
                 list({serverOrder("srv-1", {{"clientOrderId", "loc-1"}})});
             },
             [&] {
                 const auto o = order("loc-1");
                 EXPECT_FALSE(o->serverId());
                 EXPECT_EQ(o->status(), "PAID");
                 EXPECT_FALSE(order("srv-1"));
             }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reset has to come before prepare(), which signs in and makes the tables anew.
        resetWorld();
        prepare();
        c.arrange();
        pull();
        c.check();
    }
}

// An order opened here that never got a server id is queued again only from
// its tenth minute, and only when nothing about it waits or was accepted.
TEST_F(OpenOrdersPullTest, AnOrphanIsQueuedAfterTenMinutesWhenNothingWaitsOrWasAccepted)
{
    struct Case
    {
        const char *name;
        qint64 age;
        std::optional<QString> entryStatus; // of an "order" entry for it
        // Together with the status "failed", 15 tries make an entry that is parked and no longer
        // sent.
        qint64 retries;
        bool queued;
    };
    // The first two rows stand on both sides of the limit: 599 seconds is too young and 600 is old
    // enough. The last three are an hour old, so only their queue entry can hold them back,
    // whether it waits, is parked or was processed.
    const QList<Case> cases = {
            {"599 s old", 599, std::nullopt, 0, false},
            {"600 s old", 600, std::nullopt, 0, true},
            {"an hour old", 3600, std::nullopt, 0, true},
            {"its create waits", 3600, "pending", 0, false},
            {"its create was refused and parked", 3600, "failed", 15, false},
            {"its create was accepted", 3600, "processed", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetWorld();
        prepare();
        local({.id = "loc-1", .tableId = std::nullopt, .ageSeconds = c.age});
        // The entry is as old as the order, as it would be had the order been queued when it was
        // opened.
        if (c.entryStatus)
            queueRow("loc-1", "order", clock.addSecs(-c.age), c.retries, *c.entryStatus);
        list({});
        pull();
        const QList<SyncQueueEntity> queue = rows();
        // Counts the entry put in by the test plus the one the pull may add: an order with an
        // accepted create has to end with 1 row, an orphan of 600 seconds with 1 as well, but a
        // new one.
        EXPECT_EQ(queue.size(), (c.entryStatus ? 1 : 0) + (c.queued ? 1 : 0));
    }
}

TEST_F(OpenOrdersPullTest, AnOrderItemsEntryAlsoKeepsAnOrderFromBeingAnOrphan)
{
    // An hour old and without a server id, so it would be queued if nothing else spoke for it.
    local({.id = "loc-1", .tableId = std::nullopt});
    // The entry's client id says nothing about the order; the link is the "orderId" in its
    // payload. It counts although the entry is parked.
    queueRow("x-1", "order_items", std::nullopt, 15, "failed", R"({"orderId":"loc-1","items":[]})");
    // This payload and the next name no order that can be read. They must neither stop the run nor
    // be taken as a link.
    queueRow("x-2", "order_items", std::nullopt, 0, "pending", R"({"orderId":7})");
    queueRow("x-3", "order_items", std::nullopt, 0, "pending", "not json");
    list({});
    pull();
    // The three rows put in above, and no create for the order.
    EXPECT_EQ(rows().size(), 3);
}

// A server id the server answered 404 for is not asked again while the
// program runs; after a wipe of the local data it is.
TEST_F(OpenOrdersPullTest, ANotFoundOrderIsAskedForOncePerRun)
{
    const QString path = QStringLiteral("/api/v1/orders/srv/1?x #2");
    // The characters / ? # and the blank would each change the request's address if they were not
    // encoded.
    local({.id = "loc-1", .serverId = "srv/1?x #2"});
    list({});
    backend.onJson("GET", path, 404, QJsonObject{});
    pull();
    pull();
    EXPECT_EQ(backend.requestsTo(kOpenPath).size(), 2);
    // The id is one path segment: none of its characters starts a query or
    // a fragment (the fake back end records the path decoded).
    ASSERT_EQ(backend.requestsTo(path).size(), 1);
    EXPECT_TRUE(backend.requestsTo(path).first().query.isEmpty());
    EXPECT_EQ(order("loc-1")->status(), "OPEN");
    EXPECT_TRUE(service->notFoundOrderIds().contains("srv/1?x #2"));

    // Clears the remembered 404s, so the next pull asks for the order once more.
    service->forgetServerState();
    pull();
    EXPECT_EQ(backend.requestsTo(path).size(), 2);
}

TEST_F(OpenOrdersPullTest, AFailedOrderFetchIsTriedAgainAtTheNextRun)
{
    local({.id = "loc-1", .serverId = "srv-1"});
    list({});
    backend.onJson("GET", orderPath("srv-1"), 500, QJsonObject{});
    pull();
    // A successful reply that holds a list instead of an order. Like the 500 before it, it says
    // nothing about the order, so the order stays open and its id is not remembered as unknown.
    backend.onJson("GET", orderPath("srv-1"), 200, QJsonValue(QJsonArray()));
    pull();
    single("srv-1", QJsonObject{{"status", "VOID"}});
    pull();
    // One request in each of the three runs: only a 404 keeps an id from being asked for again.
    EXPECT_EQ(fetchesOf("srv-1"), 3);
    EXPECT_EQ(order("loc-1")->status(), "VOID");
    EXPECT_FALSE(service->notFoundOrderIds().contains("srv-1"));
}

// An order whose changes wait in the queue, even one parked for good, keeps
// its money totals, lines and payments, but takes the server's status, table,
// paid and tip amounts and notes.
TEST_F(OpenOrdersPullTest, AnOrderWithUnsentChangesKeepsWhatItHasNotSent)
{
    struct Case
    {
        const char *name;
        QString clientId;
        QString entityType;
        QString status;
        qint64 retries;
        QString payload;
    };
    // The three rows show the three ways in which an entry belongs to an order: its client id is
    // the local id, its payload names the local id, or its client id is the server id. An entry
    // that waits and ones that have failed count alike.
    const QList<Case> cases = {
            {"a pending create", "loc-1", "order", "pending", 0, "{}"},
            {"a parked line entry", "x-9", "order_items", "failed", 15, R"({"orderId":"loc-1"})"},
            {"a status entry under its server id", "srv-1", "order_status", "failed", 3, "{}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetWorld();
        prepare();
        local({.id = "loc-1", .serverId = "srv-1", .totalAmount = 10});
        localLine("loc-1", "mine");
        localPayment("loc-1", "p-mine", 2);
        queueRow(c.clientId, c.entityType, std::nullopt, c.retries, c.status, c.payload);
        // The total stays at the 3 of serverOrder() while the local one is 10, and line and
        // payment ids differ too, so each check shows which side the value came from. The null
        // table has to clear the local one.
        list({serverOrder("srv-1",
                          {{"status", "READY"},
                           {"tableId", QJsonValue::Null},
                           {"paidAmount", 1},
                           {"tipAmount", 0.5},
                           {"notes", "Acı olmasın"},
                           {"payments", QJsonArray{serverPayment("p-srv", 1)}}})});
        pull();
        const auto o = order("loc-1");
        EXPECT_EQ(o->status(), "READY");
        EXPECT_FALSE(o->tableId());
        EXPECT_EQ(o->paidAmount(), 1);
        EXPECT_EQ(o->tipAmount(), 0.5);
        EXPECT_EQ(o->notes(), "Acı olmasın");
        EXPECT_EQ(o->totalAmount(), 10);
        // The header was merged in part only, and the order still has something to send, so it
        // must not be marked as synced.
        EXPECT_FALSE(o->isSynced());
        EXPECT_EQ(lineIds("loc-1"), QStringList{"mine"});
        ASSERT_EQ(payments("loc-1").size(), 1);
        EXPECT_EQ(payments("loc-1").first().id(), "p-mine");
    }
}

// The local lines are kept in order not to lose unsent ones. With none stored there is nothing to
// lose, and without the server's lines the order would show up empty.
TEST_F(OpenOrdersPullTest, AnOrderWithUnsentChangesButNoLinesTakesTheServersLines)
{
    local({.id = "loc-1", .serverId = "srv-1"});
    queueRow("loc-1");
    list({serverOrder("srv-1")});
    pull();
    EXPECT_EQ(lineIds("loc-1"), QStringList{"srv-1-l1"});
}

// "modifiers" wins over "modifiersData"; text is kept as it is, a list or a
// map as its JSON text, anything else stores nothing.
TEST_F(OpenOrdersPullTest, ModifiersAreStoredFromTheFirstKeyThatHoldsThem)
{
    const QJsonArray listed{QJsonObject{{"id", "m-1"}, {"name", "Limon"}, {"price", 0.5}}};
    struct Case
    {
        const char *name;
        QJsonObject keys;
        std::optional<QString> stored;
    };
    // Text is not checked for being JSON, as "[not json" shows. A null under "modifiers" counts as
    // absent and lets "modifiersData" through, while a number under it stores nothing.
    const QList<Case> cases = {
            {"a list", {{"modifiers", listed}}, R"([{"id":"m-1","name":"Limon","price":0.5}])"},
            {"text as it is", {{"modifiers", "[not json"}}, "[not json"},
            {"a map", {{"modifiers", QJsonObject{{"a", 1}}}}, R"({"a":1})"},
            {"null modifiers, data given",
             {{"modifiers", QJsonValue::Null}, {"modifiersData", listed}},
             R"([{"id":"m-1","name":"Limon","price":0.5}])"},
            {"both given", {{"modifiers", "x"}, {"modifiersData", "y"}}, "x"},
            {"neither", {}, std::nullopt},
            {"a number", {{"modifiers", 5}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetWorld();
        prepare();
        QJsonObject line = serverLine("l-1");
        for (auto it = c.keys.begin(); it != c.keys.end(); ++it)
            line.insert(it.key(), it.value());
        // The order is not known here, so it is inserted and its lines are found under the
        // server's id.
        list({serverOrder("srv-1", {{"items", QJsonArray{line}}})});
        pull();
        const QList<OrderItemEntity> lines = waitOrThrow(db->getOrderItems("srv-1"));
        ASSERT_EQ(lines.size(), 1);
        // Compares optionals, so storing nothing and storing an empty text are told apart.
        EXPECT_EQ(lines.first().modifiersJson(), c.stored);
    }
}

// A line whose kitchen ticket printed here stays "SENT" when the server still
// says "NEW"; a line the server gives without a client item id keeps its status.
TEST_F(OpenOrdersPullTest, LinesPrintedHereStaySent)
{
    local({.id = "loc-1", .serverId = "srv-1"});
    // This line and the next differ in status as well as client id, so the "SENT" expected below
    // can only come from the line with the same client item id.
    localLine("loc-1", "a", "SENT", "cli-a");
    localLine("loc-1", "b", "NEW", "cli-b");
    QJsonObject printed = serverLine("s-a");
    printed.insert("clientItemId", "cli-a");
    QJsonObject notPrinted = serverLine("s-b");
    notPrinted.insert("clientItemId", "cli-b");
    QJsonObject foreign = serverLine("s-c");
    QJsonObject ready = serverLine("s-d");
    // Shares "cli-a" with the first line on purpose: the local "SENT" replaces a "NEW" from the
    // server but does not pull a "READY" back.
    ready.insert("clientItemId", "cli-a");
    ready.insert("status", "READY");
    list({serverOrder("srv-1", {{"items", QJsonArray{printed, notPrinted, foreign, ready}}})});
    pull();
    QHash<QString, QString> statuses;
    for (const OrderItemEntity &line : waitOrThrow(db->getOrderItems("loc-1")))
        statuses.insert(line.id(), line.status());
    const QHash<QString, QString> expected{
            {"s-a", "SENT"}, {"s-b", "NEW"}, {"s-c", "NEW"}, {"s-d", "READY"}};
    EXPECT_EQ(statuses, expected);
}

// Another terminal sent lines to the kitchen and told the server: pulled here,
// into an order known here or new here, each such line is "SENT" with the
// server's send time (so deleting it prints a chit), and a line never sent
// stays "NEW".
TEST_F(OpenOrdersPullTest, ALineTheServerSaysWentToTheKitchenIsSentHere)
{
    local({.id = "loc-1", .serverId = "srv-1"});
    // Not sent here, but sent according to the server under the same client item id, so the local
    // "NEW" must not hold the server's "SENT" back.
    localLine("loc-1", "mine", "NEW", "cli-a");
    const auto line = [](const QString &id, const QString &clientItemId, bool sent) {
        QJsonObject l = serverLine(id);
        l.insert("clientItemId", clientItemId);
        if (sent) {
            l.insert("status", "SENT");
            l.insert("sentAt", "2025-03-07T10:05:00Z");
        }
        return l;
    };
    // srv-1 meets a local order and is merged into it, srv-2 has none and is inserted. Both ways
    // of writing lines have to keep the send time.
    list({serverOrder(
                  "srv-1",
                  {{"items", QJsonArray{line("s-a", "cli-a", true), line("s-b", "cli-b", false)}}}),
          serverOrder("srv-2", {{"items", QJsonArray{line("s-c", "cli-c", true)}}})});
    const auto states = [this] {
        QStringList out;
        // The merged order keeps its local id, the inserted one goes by the server's.
        for (const QString &orderId : {QStringLiteral("loc-1"), QStringLiteral("srv-2")})
            for (const OrderItemEntity &l : waitOrThrow(db->getOrderItems(orderId)))
                out << l.id() + ' ' + l.status() + ' '
                                + (l.sentAt() ? l.sentAt()->toUTC().toString(Qt::ISODate) : "-");
        out.sort();
        return out;
    };
    pull();
    const QStringList expected{"s-a SENT 2025-03-07T10:05:00Z", "s-b NEW -",
                               "s-c SENT 2025-03-07T10:05:00Z"};
    EXPECT_EQ(states(), expected);
    // The second run starts from lines stored as "SENT" and must come to the same states.
    pull();
    EXPECT_EQ(states(), expected);
}

// A combo line went to the server as its parts, each under an id made from
// the line's id and the part's place. Brought back by the pull, each part is
// what its line was here: "SENT" at the time of the line's send, or "NEW"; a
// plain line printed here keeps its send time too. What the server says of a
// part itself (here "READY") still wins.
TEST_F(OpenOrdersPullTest, APulledComboLineIsItsPartsInTheStateTheLineHadHere)
{
    local({.id = "loc-1", .serverId = "srv-1"});
    // 2025-03-07T10:00:00Z, a whole second, so that its ISO text equals the one read back from the
    // store.
    const QDateTime sentAt = QDateTime::fromSecsSinceEpoch(1741341600, Qt::UTC);
    // Stores a line under a client item id equal to its own id, from which the ids of the parts
    // are then made. The "combo:" at the start of the product id sets the combo lines apart from
    // the plain one.
    const auto stored = [&](const QString &id, const QString &productId, bool sent) {
        waitOrThrow(db->orderItems().insert(OrderItemsCompanion::insert(
                id, "loc-1", productId, "X", 1, 17, 17,
                {.clientItemId = id,
                 .status = sent ? "SENT" : "NEW",
                 .sentAt = sent ? std::optional<QDateTime>(sentAt) : std::nullopt})));
    };
    stored("combo-sent", "combo:cmb-1", true);
    stored("combo-new", "combo:cmb-2", false);
    stored("plain", "prd-1", true);
    // The status given here is the server's word on the part. It defaults to "NEW", which leaves
    // room for the local state to show.
    const auto part = [](const QString &id, const QString &clientItemId,
                         const QString &status = "NEW") {
        QJsonObject line = serverLine(id);
        line.insert("clientItemId", clientItemId);
        line.insert("status", status);
        return line;
    };
    using OrderPayloads::comboComponentItemId;
    // No part bears the client item id of a line stored here. The pull has to recompute the part
    // ids, such as those for "combo-sent" at places 0, 1 and 2, to find the line they came from.
    list({serverOrder("srv-1",
                      {{"items",
                        QJsonArray{part("s-plain", "plain"),
                                   part("s-sent-0", comboComponentItemId("combo-sent", 0)),
                                   part("s-sent-1", comboComponentItemId("combo-sent", 1)),
                                   part("s-sent-2", comboComponentItemId("combo-sent", 2), "READY"),
                                   part("s-new-0", comboComponentItemId("combo-new", 0)),
                                   part("s-new-1", comboComponentItemId("combo-new", 1))}}})});
    pull();

    // "id status sent-time" of each stored line.
    const auto states = [this] {
        QStringList out;
        for (const OrderItemEntity &line : waitOrThrow(db->getOrderItems("loc-1")))
            out << line.id() + ' ' + line.status() + ' '
                            + (line.sentAt() ? line.sentAt()->toUTC().toString(Qt::ISODate) : "-");
        out.sort();
        return out;
    };
    const QStringList lines = states();
    const QString at = sentAt.toString(Qt::ISODate);
    // "s-sent-2" has no send time: its "READY" came from the server, which gave none, and the
    // line's time is only handed on together with "SENT".
    EXPECT_EQ(lines,
              (QStringList{"s-new-0 NEW -", "s-new-1 NEW -", "s-plain SENT " + at,
                           "s-sent-0 SENT " + at, "s-sent-1 SENT " + at, "s-sent-2 READY -"}));

    // Pulled again unchanged: the parts are stored as the server has them now.
    pull();
    // The combo lines are gone after the first run, so now the state has to come from the stored
    // parts themselves.
    EXPECT_EQ(states(), lines);
}

// One bad order in the list costs only that order: the others are merged, and
// its id still counts as listed (its local copy is not asked for by id).
TEST_F(OpenOrdersPullTest, AnOrderThatCannotBeReadOrMatchesTwiceIsSkippedAlone)
{
    local({.id = "loc-bad", .serverId = "srv-bad"});
    // Together with the next row this sets up the double match: the server order "srv-two" fits
    // loc-a by its server id and loc-b by its client order id.
    local({.id = "loc-a", .serverId = "srv-two"});
    local({.id = "loc-b", .tableId = "tbl-2"});
    // The broken entries stand before "srv-good", so that one is stored only if the run goes on
    // after them. In "srv-line" the fault sits in a payment, after a readable line, and still no
    // part of the order may be stored.
    list({serverOrder("srv-bad", {{"tenantId", 7}}),
          serverOrder("srv-kind", {{"notes", QJsonArray()}}),
          serverOrder("srv-line",
                      {{"items", QJsonArray{serverLine("l", "p")}},
                       {"payments", QJsonArray{QJsonObject{{"id", "p"}, {"method", 1}}}}}),
          QJsonValue(42), serverOrder("srv-two", {{"clientOrderId", "loc-b"}}),
          serverOrder("srv-nodate", {{"openedAt", "yesterday"}}), serverOrder(""),
          serverOrder("srv-good")});
    pull();
    EXPECT_TRUE(order("srv-good"));
    EXPECT_FALSE(order("srv-kind"));
    EXPECT_FALSE(order("srv-line"));
    EXPECT_FALSE(order("srv-nodate"));
    EXPECT_FALSE(order(""));
    EXPECT_EQ(order("loc-bad")->status(), "OPEN");
    // Had its id not counted as listed, the pull would ask for the order and might close it on the
    // strength of one unreadable entry.
    EXPECT_EQ(fetchesOf("srv-bad"), 0);
    EXPECT_EQ(fetchesOf("srv-two"), 0);
    // With two candidates neither is chosen, so the server id is not handed to loc-b.
    EXPECT_FALSE(order("loc-b")->serverId());
    // Skipping an order is not reported as a failed sync.
    EXPECT_EQ(backend.countOf("POST", "/api/v1/alerts/pos-event"), 0);
}

// A line without "id" or "productId" keeps the order's local lines for the
// run instead of silently dropping one; the header still follows the server.
TEST_F(OpenOrdersPullTest, AnIncompleteLineListKeepsTheLocalLines)
{
    QJsonObject noProduct = serverLine("l-2");
    noProduct.remove("productId");
    QJsonObject noId = serverLine("l-3");
    noId.remove("id");
    // The ways in which an entry can be incomplete: no product, no id, or not an object at all.
    for (const QJsonValue &bad : {QJsonValue(noProduct), QJsonValue(noId), QJsonValue("l-4")}) {
        resetWorld();
        prepare();
        local({.id = "loc-1", .serverId = "srv-1"});
        localLine("loc-1", "mine");
        // "l-1" is readable, yet it is not stored either: a list is taken whole or not at all.
        list({serverOrder("srv-1",
                          {{"status", "READY"}, {"items", QJsonArray{serverLine("l-1"), bad}}})});
        pull();
        EXPECT_EQ(lineIds("loc-1"), QStringList{"mine"});
        EXPECT_EQ(order("loc-1")->status(), "READY");
    }
}

// A second run over the same list writes nothing: the watchers of the tables
// hear of no change.
TEST_F(OpenOrdersPullTest, AnUnchangedListCostsNoWrite)
{
    local({.id = "loc-1", .serverId = "srv-1"});
    // Without "createdAt" a time has to be found elsewhere. Were it the current time, it would
    // differ at the second run and cause a write.
    QJsonObject untimed = serverLine("l-2");
    untimed.remove("createdAt");
    list({serverOrder("srv-1",
                      {{"items", QJsonArray{serverLine("l-1"), untimed}},
                       {"payments", QJsonArray{serverPayment("p-1", 3)}},
                       {"waiterName", "Aysel"}}),
          serverOrder("srv-2", {{"tableId", QJsonValue::Null}, {"items", QJsonArray()}})});
    pull();
    // Declared before the receiver and so destroyed after it: the connection ends with the
    // receiver, and the function can no longer reach a set that is gone.
    QSet<QString> written;
    QObject receiver;
    // Connected only after the first pull, whose writes are expected.
    QObject::connect(db->connection(), &DatabaseConnection::tablesUpdated, &receiver,
                     [&written](const QSet<QString> &tables) { written += tables; });
    // Moves the time on, so that a column filled from the clock at each run would show up as a
    // write.
    clock = clock.addSecs(5);
    pull();
    // Gives late change notices time to arrive before the set is checked.
    pump(50);
    EXPECT_TRUE(written.isEmpty())
            << QStringList(written.begin(), written.end()).join(", ").toStdString();
    EXPECT_EQ(lineIds("loc-1"), (QStringList{"l-1", "l-2"}));
}

// The same answer again is not merged again, but only while nothing was
// written here since: a local change between two equal answers is settled.
TEST_F(OpenOrdersPullTest, TheSameAnswerAfterALocalChangeIsMergedAgain)
{
    local({.id = "loc-1", .serverId = "srv-1"});
    list({serverOrder("srv-1")});
    pull();
    pull(); // nothing to change: the next equal answer would be skipped
    EXPECT_TRUE(rows().isEmpty());

    // Goes through the store, which therefore notices the change. The server's answer stays equal,
    // so only this change can make the next run merge again.
    waitOrThrow(db->orders().update(OrdersCompanion{.status = QStringLiteral("PAID")},
                                    db->orders().col("id").eq("loc-1")));
    // Lets the event loop run so that a pending change notice is handled before the pull.
    pump(20);
    pull();
    QStringList kinds;
    for (const SyncQueueEntity &row : rows())
        kinds << row.entityType() + ' ' + row.clientId();
    // The order is now paid here and listed as open, so its closing status is queued.
    EXPECT_EQ(kinds, QStringList{"order_status srv-1"});
}

// Two runs at once (a realtime event during a cycle) each decide inside their
// own transaction: the new order is inserted once and nothing is queued twice.
TEST_F(OpenOrdersPullTest, OverlappingRunsInsertAndQueueOnce)
{
    // Paid here but listed open, so each run on its own would queue the closing status; the orphan
    // below would likewise be queued by each.
    local({.id = "loc-paid", .serverId = "srv-paid", .status = "PAID"});
    local({.id = "loc-orphan", .tableId = std::nullopt});
    backend.onJson(
            "GET", kOpenPath, 200,
            QJsonObject{{"data", QJsonArray{serverOrder("srv-new"), serverOrder("srv-paid")}}}, 30);
    // Both runs are started before either is waited for, so they overlap.
    QCoro::Task<> first = service->pullOpenOrders();
    QCoro::Task<> second = service->pullOpenOrders();
    waitOrThrow(std::move(first));
    waitOrThrow(std::move(second));
    EXPECT_EQ(backend.requestsTo(kOpenPath).size(), 2);
    // The two local orders and one "srv-new"; 4 would mean that both runs had inserted it.
    EXPECT_EQ(waitOrThrow(db->orders().count()), 3);
    EXPECT_EQ(lineIds("srv-new"), QStringList{"srv-new-l1"});
    QStringList kinds;
    for (const SyncQueueEntity &row : rows())
        kinds << row.entityType() + ' ' + row.clientId();
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList{"order loc-orphan", "order_status srv-paid"}));
}

// A failure outside the per-order guards ends the run: logged, reported as a
// sync error, and the caller sees a normal end.
TEST_F(OpenOrdersPullTest, AFailedListRequestIsReportedAndChangesNothing)
{
    // This order shows the difference between a failed list and an empty one: an empty list would
    // make the pull ask for it by id.
    local({.id = "loc-1", .serverId = "srv-1"});
    backend.onJson("GET", kOpenPath, 503, QJsonObject{{"message", "down"}});
    pull();
    // The report may still be on its way when the pull ends, so the event loop runs on before
    // requests are counted.
    pump(100);
    EXPECT_EQ(fetchesOf("srv-1"), 0);
    const QList<RecordedRequest> alerts = backend.requestsTo("/api/v1/alerts/pos-event");
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().body.contains("Açıq sifarişlər çəkilmədi"));
}

// A reply that is neither a list nor an object with a list under "data" is no
// open orders: every local open order with a server id is asked for.
TEST_F(OpenOrdersPullTest, AReplyWithoutAListIsNoOpenOrders)
{
    // An object under "data", a bare text and an empty list. The request itself succeeded, so
    // these are not treated as failures.
    for (const QJsonValue &reply : {QJsonValue(QJsonObject{{"data", QJsonObject()}}),
                                    QJsonValue("x"), QJsonValue(QJsonArray())}) {
        resetWorld();
        prepare();
        local({.id = "loc-1", .serverId = "srv-1"});
        backend.onJson("GET", kOpenPath, 200, reply);
        // An open status, so asking for the order changes nothing and the number of requests is
        // all that matters.
        single("srv-1", QJsonObject{{"status", "READY"}});
        pull();
        EXPECT_EQ(fetchesOf("srv-1"), 1);
    }
    // The bare list is read as well.
    resetWorld();
    prepare();
    backend.onJson("GET", kOpenPath, 200, QJsonArray{serverOrder("srv-1")});
    pull();
    EXPECT_TRUE(order("srv-1"));
}

// Wherever the pull asks for one order, its server id is one segment of the
// path, or, when it cannot be one, nothing is asked at all (".." once asked
// for the API's root).
TEST_F(OpenOrdersPullTest, AServerIdIsOneSegmentOfTheOrderPathOrNotSentAtAll)
{
    // The two steps that ask for a single order: closing one that is no longer listed, and
    // settling one voided by the cleanup.
    const struct
    {
        const char *name;
        LocalOrder order;
    } places[] = {
            {"an open order the list no longer has", {.id = "loc-1"}},
            {"an order voided by the cleanup",
             {.id = "loc-1", .status = "VOID", .voidReason = kMarker}},
    };
    // Requests that may occur in each case and say nothing about the id; they are left out of the
    // comparison.
    const QStringList always{kOpenPath, QStringLiteral("/api/v1/alerts/pos-event")};
    for (const auto &place : places) {
        for (const PathIdCase &c : pathIdCases()) {
            SCOPED_TRACE(place.name + (" / id \"" + c.id + "\"").toStdString());
            resetWorld();
            prepare();
            list({});
            // A copy, since the place is used again with the next id.
            LocalOrder order = place.order;
            order.serverId = c.id;
            local(order);
            pull();
            // Compares whole lists of paths, so an extra request to a wrong address fails the case
            // too, and an id that cannot be a segment expects none.
            EXPECT_EQ(pathsSentBesides(backend.requests(), always),
                      pathFor(c, QStringLiteral("/api/v1/orders/")));
        }
    }
}

// The full list grows with the restaurant: one larger than any single record
// may be is still read whole.
TEST_F(OpenOrdersPullTest, AListLargerThanOneRecordMayBeIsReadWhole)
{
    QJsonArray orders;
    for (int n = 0; n < 3; ++n) {
        QJsonObject line = serverLine(QStringLiteral("srv-%1-l1").arg(n));
        // 3 × 1024 × 1024 = 3,145,728 characters in one note, so the three orders come to more
        // than 9 million bytes.
        line.insert("notes", QString(3 * 1024 * 1024, QLatin1Char('n')));
        orders.append(serverOrder(QStringLiteral("srv-%1").arg(n), {{"items", QJsonArray{line}}}));
    }
    list(orders);
    // Guards the premise: if the default limit grew past this list, the test would fail here
    // instead of passing without testing anything.
    ASSERT_GT(QJsonDocument(orders).toJson(QJsonDocument::Compact).size(),
              ApiClient::kDefaultMaxReplyBytes);
    pull();
    for (int n = 0; n < 3; ++n)
        EXPECT_TRUE(order(QStringLiteral("srv-%1").arg(n))) << n;
}

TEST(ServerAmount, FollowsTheNumberRule)
{
    // Text is trimmed and must be a finite number with a decimal point, so " 7 " is 7 but "12,50"
    // is 0, not 12. "inf" and "nan" would pass a plain text-to-number conversion and then spoil
    // sums. A negative number is kept.
    const QList<QPair<QJsonValue, double>> cases = {
            {QJsonValue(12.5), 12.5}, {QJsonValue(3), 3},       {QJsonValue("12.50"), 12.5},
            {QJsonValue(" 7 "), 7},   {QJsonValue("12,50"), 0}, {QJsonValue(""), 0},
            {QJsonValue("abc"), 0},   {QJsonValue(), 0},        {QJsonValue(true), 0},
            {QJsonValue("inf"), 0},   {QJsonValue("nan"), 0},   {QJsonValue(-2), -2},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(serverAmount(value), expected)
                << QJsonDocument(QJsonArray{value}).toJson().toStdString();
}

} // namespace

// An equal answer over a store nobody wrote to skips the steps after the
// merge: a cleanup-voided order slipped into the file behind the store's back
// stays as it is. A changed answer, or a change written through the store,
// runs them again, and the order is repaired.
TEST_F(OpenOrdersPullTest, AnEqualAnswerOverAnUnchangedStoreSkipsTheStepsAfterTheMerge)
{
    // One row changes the server's answer and the other the local store. Either alone has to be
    // enough to run the steps again.
    const QList<std::pair<const char *, std::function<void()>>> cases{
            {"the answer changed",
             [this] {
                 list({serverOrder("srv-1"), serverOrder("srv-2", {{"tableId", "tbl-2"}})});
             }},
            {"a change written here", [this] { table("tbl-3", "AVAILABLE"); }},
    };
    for (const auto &[name, change] : cases) {
        resetWorld();
        prepare();
        local({.id = "loc-1", .serverId = "srv-1"});
        list({serverOrder("srv-1")});
        pull();
        pull(); // wrote nothing, asked nothing: the next equal answer skips the steps
        // Raw SQL does not tell the store which table changed, so the pull cannot know of this
        // row. The same insert through local() would count as a local change.
        waitOrThrow(db->customStatement(
                QStringLiteral("INSERT INTO orders (id, tenant_id, order_type, status, "
                               "void_reason, total_amount) VALUES ('loc-v', ?, 'DINE_IN', "
                               "'VOID', ?, 10)"),
                {kTenant, kMarker}));
        pull();
        EXPECT_EQ(order("loc-v")->status(), "VOID") << name;
        // The list is still asked for at each pull; only the work after the answer is skipped.
        EXPECT_EQ(backend.requestsTo(kOpenPath).size(), 3) << name;

        change();
        pull();
        // The order has a total of 10 and no payments, so the repair opens it again.
        EXPECT_EQ(order("loc-v")->status(), "OPEN") << name;
    }
}

// Steps that asked the server about an order run again with every pull (its
// answer may change while the list does not), and an orphan that comes of
// age between two equal answers is queued.
TEST_F(OpenOrdersPullTest, AnEqualAnswerStillRunsTheStepsThatAskedOrWhoseOrphanCameOfAge)
{
    local({.id = "loc-1", .serverId = "srv-1"});
    single("srv-1", QJsonObject{{"status", "READY"}});
    list({});
    // More runs than it takes for an equal answer to be skipped, so the later ones show that an
    // order asked about is asked about again.
    for (int n = 0; n < 4; ++n)
        pull();
    EXPECT_EQ(fetchesOf("srv-1"), 4);

    resetWorld();
    prepare();
    local({.id = "loc-new", .tableId = std::nullopt, .ageSeconds = 100});
    list({});
    pull();
    // Wrote nothing, like the one before, so from here on an equal answer alone gives no reason to
    // run the steps.
    pull();
    // 100 + 400 = 500 seconds, still under the limit of 600.
    clock = clock.addSecs(400);
    pull();
    EXPECT_TRUE(rows().isEmpty());
    // Now exactly 600. Neither the answer nor the store has changed, so only the order's age can
    // bring the steps back.
    clock = clock.addSecs(100);
    pull();
    QStringList kinds;
    for (const SyncQueueEntity &row : rows())
        kinds << row.entityType() + ' ' + row.clientId();
    EXPECT_EQ(kinds, QStringList{"order loc-new"});
}
