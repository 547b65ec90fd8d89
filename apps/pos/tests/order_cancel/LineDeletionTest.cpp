/*
 * Tests single line deletion against a fake back end inside the test process, where each answer
 * can be scripted. Most tests store an order with a plov and a tea line, set the server's answer,
 * delete a line and then look at four things: the requests sent, the lines and totals stored, the
 * deletion log and the chits printed. Table tests build a fresh world for each case so that the
 * counts start again. The last test needs no order at all: it feeds JSON straight to the two
 * functions that read server messages and line ids.
 */
#include "CancelFixture.h"

#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "platform/i18n/keys/ops.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;

// One line of an open order deleted with its reason: the server first, then
// the line, the totals, the queue and the log here in one go, and a chit only
// for what the kitchen had.
namespace {

using Kind = OrderCancellations::Outcome::Kind;

// One server behaviour and everything that must follow from it on the terminal.
struct ServerCase
{
    const char *name;
    // Scripts the fake back end. It runs after the world has been rebuilt and just before the
    // deletion, so the answers belong to that case alone.
    std::function<void(FakeBackend &)> answer;
    QString line;
    Kind kind;
    QString message;    // of a refusal
    bool removedHere;   // the line left the store
    int deleteRequests; // DELETEs the server received (-1: one, or two with Qt's own retry)
    bool chit;          // a cancellation chit printed
};

} // namespace

// Adds nothing to CancelFixture; it gives these tests a suite name of their own.
class LineDeletionTest : public CancelFixture
{
};

TEST_F(LineDeletionTest, TheServerDecidesWhetherTheLineGoesHere)
{
    const QString plovPath = kDeletePath + QStringLiteral("line_plov");
    // The inner function keeps its own copy of the path, because it is called later, from the
    // loop, when the argument is gone.
    const auto ok = [](const QString &path) {
        return [path](FakeBackend &b) { b.onJson("DELETE", path, 200, QJsonObject{{"data", 1}}); };
    };
    const QList<ServerCase> cases{
            {"a sent line: one chit", ok(plovPath), "line_plov", Kind::deleted, {}, true, 1, true},
            {"a line not sent: no chit",
             ok(kDeletePath + QStringLiteral("line_tea")),
             "line_tea",
             Kind::deleted,
             {},
             true,
             1,
             false},
            {"refusal with an error object",
             [&](FakeBackend &b) {
                 // Both texts are present and the one inside the error object wins; the outer one
                 // must not reach the user.
                 b.onJson("DELETE", plovPath, 400,
                          QJsonObject{{"error", QJsonObject{{"message", "Sifariş bağlıdır"}}},
                                      {"message", "outer"}});
             },
             "line_plov", Kind::serverRefused, "Sifariş bağlıdır", false, 1, false},
            {"refusal with a message",
             [&](FakeBackend &b) {
                 // Here error is a plain text, so the message next to it is used, not the word
                 // Forbidden.
                 b.onJson("DELETE", plovPath, 403,
                          QJsonObject{{"error", "Forbidden"}, {"message", "Rol icazə vermir"}});
             },
             "line_plov", Kind::serverRefused, "Rol icazə vermir", false, 1, false},
            {"refusal with neither",
             [&](FakeBackend &b) {
                 // Nothing in the body can be shown, so the outcome falls back to the fixed
                 // translated text.
                 b.onJson("DELETE", plovPath, 500, QJsonObject{{"x", 1}});
             },
             "line_plov", Kind::serverRefused, t(tr::opsDeleteFailed), false, 1, false},
            {"no answer",
             [&](FakeBackend &b) {
                 FakeResponse lost;
                 // The connection closes without a reply. The terminal cannot tell whether the
                 // server deleted the line, so it keeps the line and reports a failure.
                 lost.hangUp = true;
                 b.on("DELETE", plovPath, lost);
             },
             "line_plov", Kind::serverRefused, t(tr::opsDeleteFailed), false, -1, false},
            {"the server knows the line by its own id",
             [&](FakeBackend &b) {
                 // A 404 is not yet the end. The terminal fetches the order, finds the entry whose
                 // clientItemId is ci_plov and sends a second DELETE with that entry's id,
                 // srv_plov, hence two requests. The text entry and the one without an id lie in
                 // front of it to show that they are passed over.
                 b.onJson("DELETE", plovPath, 404,
                          QJsonObject{{"message", "Order item not found"}});
                 b.onJson("GET", kOrderPath, 200,
                          QJsonObject{{"data",
                                       QJsonObject{{"id", kOrderId},
                                                   {"items",
                                                    QJsonArray{"junk",
                                                               QJsonObject{{"clientItemId", "x"}},
                                                               QJsonObject{{"id", "srv_plov"},
                                                                           {"clientItemId",
                                                                            "ci_plov"}}}}}}});
                 b.onJson("DELETE", kDeletePath + QStringLiteral("srv_plov"), 200, QJsonObject{});
             },
             "line_plov",
             Kind::deleted,
             {},
             true,
             2,
             true},
            {"already gone there (404, not in its copy)",
             [&](FakeBackend &b) {
                 b.onJson("DELETE", plovPath, 404,
                          QJsonObject{{"message", "Order item not found"}});
                 // The copy has no such line, so there is no id for a second DELETE. The line
                 // counts as gone and is removed here after one request.
                 b.onJson("GET", kOrderPath, 200,
                          QJsonObject{{"data", QJsonObject{{"items", QJsonArray{}}}}});
             },
             "line_plov",
             Kind::deleted,
             {},
             true,
             1,
             true},
            {"gone there on the second try too",
             [&](FakeBackend &b) {
                 b.onJson("DELETE", plovPath, 404, QJsonObject{});
                 // This order comes without the data wrapper used in the cases above; both shapes
                 // are read.
                 b.onJson("GET", kOrderPath, 200,
                          QJsonObject{{"items",
                                       QJsonArray{QJsonObject{{"id", "srv_plov"},
                                                              {"clientItemId", "ci_plov"}}}}});
                 // A second 404 also counts as gone, and no third attempt follows.
                 b.onJson("DELETE", kDeletePath + QStringLiteral("srv_plov"), 404, QJsonObject{});
             },
             "line_plov",
             Kind::deleted,
             {},
             true,
             2,
             true},
    };
    for (const ServerCase &c : cases) {
        SCOPED_TRACE(c.name);
        freshWorld();
        storeOrder();
        c.answer(backend);
        // Reset by hand for every case, since the check at the end expects exactly one report or
        // none.
        chitsReported = 0;
        const OrderCancellations::Outcome outcome = remove(c.line);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.message, c.message);
        if (c.deleteRequests >= 0)
            EXPECT_EQ(deletes().size(), c.deleteRequests);
        else // a connection closed without an answer is retried once by Qt itself
            EXPECT_GE(deletes().size(), 1);
        EXPECT_EQ(!lineIds().contains(c.line), c.removedHere);
        // The order holds plov for 10 and tea for 2. Deleting the plov leaves 2, deleting the tea
        // leaves 10, and a refusal leaves all 12.
        const double left = c.removedHere ? (c.line == "line_plov" ? 2.0 : 10.0) : 12.0;
        EXPECT_TRUE(Money::equal(stored().totalAmount(), left)) << stored().totalAmount();
        // The log follows the line: a row exists exactly when the line was removed, so a refused
        // deletion leaves no trace in it.
        EXPECT_EQ(logRows().size(), c.removedHere ? 1 : 0);
        EXPECT_EQ(chitConnections() > 0, c.chit);
        EXPECT_EQ(chitsReported, c.chit ? 1 : 0);
    }
}

TEST_F(LineDeletionTest, TheRequestNamesTheLineAndThisTerminalInAFixedOrder)
{
    storeOrder();
    backend.onJson("DELETE", kDeletePath + QStringLiteral("line_plov"), 200, QJsonObject{});
    ASSERT_EQ(remove(QStringLiteral("line_plov")).kind, Kind::deleted);
    ASSERT_EQ(deletes().size(), 1);
    const QString deviceId = waitOrThrow(service->getDeviceId());
    // The device id is read from the service because it is not fixed. No actor is sent; the
    // terminal's name for the cashier is kept in the local log, checked below.
    EXPECT_EQ(QString::fromUtf8(deletes().at(0).body),
              QStringLiteral("{\"reason\":\"Səhvən əlavə edildi\",\"productName\":\"Şah plov\","
                             "\"quantity\":1.0,\"unitPrice\":10.0,\"totalAmount\":10.0,"
                             "\"orderNumber\":\"42\",\"productId\":\"prd_plov\",\"wasSent\":true,"
                             "\"deviceId\":\"")
                      + deviceId + QStringLiteral("\"}"));
    const QList<OrderItemDeletion> log = logRows();
    ASSERT_EQ(log.size(), 1);
    // The log row takes over the id of the deleted line, which is what makes it possible to tell a
    // logged line from a stored one.
    EXPECT_EQ(log.at(0).id(), QStringLiteral("line_plov"));
    EXPECT_EQ(log.at(0).orderId(), kLocal);
    EXPECT_EQ(log.at(0).reason(), QStringLiteral("Səhvən əlavə edildi"));
    EXPECT_EQ(log.at(0).actorName(), std::optional<QString>(QStringLiteral("Leyla")));
    EXPECT_DOUBLE_EQ(log.at(0).totalAmount(), 10.0);
}

TEST_F(LineDeletionTest, PathIdsAreOneSegmentEach)
{
    storeOrder();
    // An id with slashes and dots. Put into the path as it stands, it would split into several
    // segments and name another resource; encoded, each slash becomes %2F.
    waitOrThrow(db->orders().update(OrdersCompanion{.serverId = QStringLiteral("a/../b")},
                                    db->orders().col(QStringLiteral("id")).eq(kLocal)));
    const OrderCancellations::Outcome outcome = remove(QStringLiteral("line_plov"));
    // Either refused before sending or sent with the id as one segment.
    for (const RecordedRequest &request : deletes())
        EXPECT_TRUE(
                request.encodedPath.startsWith(QStringLiteral("/api/v1/orders/a%2F..%2Fb/items/")))
                << request.encodedPath.toStdString();
    // If nothing was sent, the outcome must still say so: a silent success would remove the line
    // here while the server keeps it.
    if (deletes().isEmpty())
        EXPECT_EQ(outcome.kind, Kind::serverRefused);
}

TEST_F(LineDeletionTest, WhoMayDeleteAndWhatThePaymentsAllow)
{
    struct Case
    {
        const char *name;
        QString role;
        double paid;
        QString line;
        Kind kind;
        QString status; // of the order afterwards
        int deleteRequests;
    };
    // With 10 and 2 in the order, deleting the plov leaves 2. Paid 5 is more than that, so the
    // deletion is refused; paid 2 matches and closes the order as PAID; paid 1 leaves 1 owing and
    // the order stays SERVED. Refusals by role or by payment send no request at all.
    const QList<Case> cases{
            {"kitchen account", "KITCHEN", 0, "line_plov", Kind::notAllowed, "SERVED", 0},
            {"unknown role", "", 0, "line_plov", Kind::notAllowed, "SERVED", 0},
            {"waiter", "WAITER", 0, "line_tea", Kind::deleted, "SERVED", 1},
            {"below what is paid", "CASHIER", 5, "line_plov", Kind::belowPaid, "SERVED", 0},
            {"exactly what is paid", "CASHIER", 2, "line_plov", Kind::deleted, "PAID", 1},
            {"more than paid stays open", "CASHIER", 1, "line_plov", Kind::deleted, "SERVED", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshWorld();
        storeOrder(c.paid);
        // The server would agree in every case, so a count of zero shows that the terminal stopped
        // by itself before asking.
        backend.onJson("DELETE", kDeletePath + c.line, 200, QJsonObject{});
        const OrderCancellations::Outcome outcome = remove(c.line, c.role);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(deletes().size(), c.deleteRequests);
        EXPECT_EQ(stored().status(), c.status);
        if (c.kind == Kind::belowPaid)
            EXPECT_EQ(outcome.message, t(tr::opsDeleteBelowPaid));
        const SyncQueueTable &queue = db->syncQueue();
        // Becoming PAID through a deletion has to reach the server as well, so exactly one status
        // entry is queued then. A deletion that leaves the order open queues none.
        const qsizetype statusEntries = waitOrThrow(queue.count(
                queue.col(QStringLiteral("entity_type")).eq(QStringLiteral("order_status"))));
        EXPECT_EQ(statusEntries, c.status == "PAID" ? 1 : 0);
        if (c.status == "PAID")
            EXPECT_TRUE(stored().paidAt().has_value());
    }
}

TEST_F(LineDeletionTest, ADoublePressSendsOneDeletion)
{
    storeOrder();
    FakeResponse held = FakeResponse::json(200, QJsonObject{});
    // The fake server keeps this answer back until releaseHeld, which holds the first deletion
    // open for as long as the test needs.
    held.held = true;
    backend.on("DELETE", kDeletePath + QStringLiteral("line_plov"), held);
    const AuthState auth = member();
    QCoro::Task<OrderCancellations::Outcome> first = cancellations->deleteLine(
            {kLocal, QStringLiteral("line_plov"), QStringLiteral("r"), auth});
    // Waits until the request has reached the server, so the second press surely falls in the
    // middle of the first.
    ASSERT_TRUE(settle([&] { return backend.heldCount() == 1; }, 10000));
    // The running state is asked for by order, not by line. It must be cleared once the first
    // deletion ends, as checked further down, or the order would stay blocked.
    EXPECT_TRUE(cancellations->isDeleting(kLocal));
    const OrderCancellations::Outcome second = waitOrThrow(cancellations->deleteLine(
            {kLocal, QStringLiteral("line_plov"), QStringLiteral("r"), auth}));
    EXPECT_EQ(second.kind, Kind::busy);
    backend.releaseHeld();
    EXPECT_EQ(waitOrThrow(std::move(first)).kind, Kind::deleted);
    EXPECT_FALSE(cancellations->isDeleting(kLocal));
    // Pressed again once it is gone: nothing is asked of the server.
    EXPECT_EQ(remove(QStringLiteral("line_plov")).kind, Kind::lineGone);
    EXPECT_EQ(deletes().size(), 1);
    EXPECT_EQ(logRows().size(), 1);
}

TEST_F(LineDeletionTest, ALineTheOpenOrdersPullRenamedIsStillTheOneDeleted)
{
    // Pushed and pulled back: the line is stored under the server's id and the
    // id the screen read before the pull is its client item id.
    storeOrder();
    // Does to the row what a pull does: the server's id becomes the row's id and the old one moves
    // to the client item id.
    waitOrThrow(db->orderItems().update(
            OrderItemsCompanion{.id = QStringLiteral("srv_plov"),
                                .clientItemId = QStringLiteral("line_plov")},
            db->orderItems().col(QStringLiteral("id")).eq(QStringLiteral("line_plov"))));
    // An answer is set for the server's id alone, so the deletion goes through at the first
    // request only if the new id is the one sent.
    backend.onJson("DELETE", kDeletePath + QStringLiteral("srv_plov"), 200, QJsonObject{});
    EXPECT_EQ(remove(QStringLiteral("line_plov")).kind, Kind::deleted);
    EXPECT_EQ(lineIds(), QStringList{QStringLiteral("line_tea")});
    ASSERT_EQ(deletes().size(), 1);
    EXPECT_TRUE(deletes().at(0).encodedPath.endsWith(QStringLiteral("/items/srv_plov")));
    // The kitchen state belongs to the renamed row, so the chit must still be reported under the
    // old id.
    EXPECT_EQ(chitsReported, 1);
    // Asked again by either id: gone, nothing more sent.
    EXPECT_EQ(remove(QStringLiteral("line_plov")).kind, Kind::lineGone);
    EXPECT_EQ(remove(QStringLiteral("srv_plov")).kind, Kind::lineGone);
    EXPECT_EQ(deletes().size(), 1);
}

TEST_F(LineDeletionTest, NoChitWhileKitchenTicketsAreNotPrintedAutomatically)
{
    storeOrder();
    restaurant.autoPrintKot = false;
    backend.onJson("DELETE", kDeletePath + QStringLiteral("line_plov"), 200, QJsonObject{});
    EXPECT_EQ(remove(QStringLiteral("line_plov")).kind, Kind::deleted);
    // The setting silences the printer and nothing else: the deletion itself is carried out and
    // logged as usual.
    EXPECT_EQ(logRows().size(), 1);
    EXPECT_EQ(chitConnections(), 0);
    EXPECT_EQ(chitsReported, 0);
}

TEST_F(LineDeletionTest, AClosedOrderKeepsItsLines)
{
    for (const QString &status : {QStringLiteral("PAID"), QStringLiteral("VOID")}) {
        SCOPED_TRACE(status.toStdString());
        freshWorld();
        storeOrder(0, status);
        EXPECT_EQ(remove(QStringLiteral("line_plov")).kind, Kind::closed);
        EXPECT_EQ(lineIds().size(), 2);
        // Not a single request of any kind: the closed state is found in the local store before
        // the server is asked.
        EXPECT_TRUE(backend.requests().isEmpty());
    }
}

TEST(ServerRecordsOfDeletion, MessagesAndLineIdsAreReadOnlyWhereTheyHaveTheRightShape)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        // Empty when the body offers no usable text; the caller then shows its own fixed message,
        // as in the refusal cases above.
        std::optional<QString> message;
    };
    // The message inside an error object comes first, then the outer one. An empty text and a
    // number both count as no message, so the user does not get a blank or a bare 5.
    const QList<Case> cases{
            {"error object", R"({"error":{"message":"A"},"message":"B"})", "A"},
            {"error text", R"({"error":"Bad Request","message":"B"})", "B"},
            {"error object without message", R"({"error":{"code":1},"message":"B"})", "B"},
            {"empty message", R"({"message":""})", std::nullopt},
            {"message not a text", R"({"message":5})", std::nullopt},
            {"not an object", R"(["A"])", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonDocument body = QJsonDocument::fromJson(c.body);
        // A list cannot be passed as an object, so it goes in as an array value; this is how the
        // last case reaches the function with the wrong shape.
        EXPECT_EQ(OrderCancellations::serverMessageOf(body.isObject() ? QJsonValue(body.object())
                                                                      : QJsonValue(body.array())),
                  c.message);
    }

    // The local id and the client item id differ on purpose, so each case shows which of the two
    // made the match.
    const OrderItemEntity line(OrderItemEntity::Data{.id = QStringLiteral("loc_9"),
                                                     .clientItemId = QStringLiteral("ci_9")});
    struct IdCase
    {
        const char *name;
        QJsonArray items;
        std::optional<QString> id;
    };
    // An entry matches by its clientItemId or by having the local id as its own id, and must carry
    // a text id to be usable. In the skipping case the number 1 and the entry without an id are
    // passed over and s3 is returned; a numeric 7 is not turned into text.
    const QList<IdCase> idCases{
            {"by client item id", QJsonArray{QJsonObject{{"id", "s1"}, {"clientItemId", "ci_9"}}},
             "s1"},
            {"by the local id", QJsonArray{QJsonObject{{"id", "loc_9"}}}, "loc_9"},
            {"first match wins",
             QJsonArray{QJsonObject{{"id", "s1"}, {"clientItemId", "ci_9"}},
                        QJsonObject{{"id", "s2"}, {"clientItemId", "ci_9"}}},
             "s1"},
            {"entries without id are skipped",
             QJsonArray{1, QJsonObject{{"clientItemId", "ci_9"}},
                        QJsonObject{{"id", "s3"}, {"clientItemId", "ci_9"}}},
             "s3"},
            {"a numeric id is none", QJsonArray{QJsonObject{{"id", 7}, {"clientItemId", "ci_9"}}},
             std::nullopt},
            {"no match", QJsonArray{QJsonObject{{"id", "s4"}, {"clientItemId", "zz"}}},
             std::nullopt},
    };
    for (const IdCase &c : idCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OrderCancellations::serverLineIdIn(QJsonObject{{"items", c.items}}, line), c.id);
    }
    // Items that are not a list are treated as holding no lines, the same as no match.
    EXPECT_EQ(OrderCancellations::serverLineIdIn(QJsonObject{{"items", "x"}}, line), std::nullopt);
}
