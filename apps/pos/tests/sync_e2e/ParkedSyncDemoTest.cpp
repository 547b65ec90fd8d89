/*
 * Puts a fake backend with various bad answers between a terminal and its server, then lets the
 * same store sync with the real demo server. Each case runs with 1, 10 and 20 sales, each sale
 * being three queue entries. After the fake phase only an entry refused for a stated reason may be
 * parked. After the real phase the entries the fake accepted and those the server received are
 * added together and must match the queued ones exactly.
 */
#include "fixtures/DemoSync.h"

#include "FakeBackend.h"
#include "core/sync/ParkedEntries.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::pos;

// A terminal whose pushes meet something that is not the server (a captive
// portal, a proxy, a server in trouble) and then the real server again: no
// sale is parked for what was not the server's word about it, and every sale
// reaches a server exactly once.
namespace {

// Replaces the pulls with ones that finish at once, so a sync cycle is down to its push and the
// fake backend needs to answer only the push path.
class PullsLeftOut : public SyncPulls
{
public:
    QCoro::Task<> pullMasterData() override { co_return; }
    QCoro::Task<> pullOpenOrders() override { co_return; }
};

// Builds new options for each terminal, because the pulls are held by a unique_ptr and cannot be
// shared between two services.
SyncService::Options optionsWithoutPulls()
{
    SyncService::Options options;
    options.pulls = std::make_unique<PullsLeftOut>();
    return options;
}

// "entityType clientId" of a push item: an order's create and its status
// change share the client id.
QString pushKeyOf(const QJsonObject &item)
{
    return item.value("entityType").toString() + QLatin1Char(' ')
            + item.value("clientId").toString();
}

// One sale as the terminal queues it: the order, its payment, its closing.
QStringList queueSale(DemoSync &terminal, const QString &orderId)
{
    // The payment gets an id of its own, while the closing status uses the order's id. Entity type
    // and id together therefore tell the three entries apart.
    const QString paymentId = QStringLiteral("pay-") + orderId;
    // One transaction, so the sale's entries are queued together or not at all.
    waitOrThrow(terminal.db.transaction([&](Session &s) {
        writeOrder(s, terminal.db, *terminal.service, orderId, 1);
        terminal.service->enqueueIn(s, paymentId, SyncEntity::payment, SyncOperation::create,
                                    SyncJson()
                                            .text(QStringLiteral("orderId"), orderId)
                                            .text(QStringLiteral("method"), QStringLiteral("CASH"))
                                            .amount(QStringLiteral("amount"), 5.0));
        terminal.service->enqueueIn(
                s, orderId, SyncEntity::orderStatus, SyncOperation::update,
                SyncJson().text(QStringLiteral("status"), QStringLiteral("PAID")));
    }));
    // The same form as pushKeyOf gives, so these keys can be compared directly with what arrives.
    return {"order " + orderId, "payment " + paymentId, "order_status " + orderId};
}

// Counts what the terminal would still send: pending rows, and failed ones below the refusal
// limit. A row that has reached kMaxRefusals is left out, so it does not keep the sync loop below
// running.
int unsentRows(AppDatabase &db)
{
    const SyncQueueTable &queue = db.syncQueue();
    const Col status = queue.col("status");
    return waitOrThrow(queue.count(
            status.eq("pending")
            || (status.eq("failed") && queue.col("retry_count").lt(SyncService::kMaxRefusals))));
}

// What stands between the terminal and its server for a while. `accepted`
// collects the entries it answered "success" for (they reached a server).
using Between = std::function<FakeResponse(const RecordedRequest &, QStringList &accepted)>;

// Acts as a working server: notes each entry as arrived and answers "success" for each client id.
FakeResponse acceptEachEntry(const RecordedRequest &request, QStringList &accepted)
{
    QJsonArray results;
    for (const QJsonValue &item : request.json().value("items").toArray()) {
        accepted << pushKeyOf(item.toObject());
        results << QJsonObject{{"clientId", item.toObject().value("clientId")},
                               {"status", "success"}};
    }
    return FakeResponse::json(200, QJsonObject{{"data", results}});
}

// Does not touch the accepted list, so even an answer with status 200 does not count as an
// arrival. The response is captured by value because the returned function outlives the parameter.
Between alwaysAnswer(FakeResponse response)
{
    return [response](const RecordedRequest &, QStringList &) { return response; };
}

} // namespace

TEST(ParkedSyncDemo, OnlyTheServersOwnRefusalParksAndEverySaleArrivesOnceWhenTheServerIsBack)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    const QString token = demo.signIn();
    ASSERT_FALSE(token.isEmpty());

    const QByteArray portal =
            "<!DOCTYPE html><html><body>Guest Wi-Fi: accept the terms</body></html>";
    // The order the server refuses with its reason; set per run.
    QString poison;
    const struct
    {
        const char *name;
        Between answer;
        bool refusesPoison;
    } answers[] = {
            {"a captive portal's page answered 200",
             alwaysAnswer({.status = 200, .body = portal, .contentType = "text/html"}), false},
            {"an empty success", alwaysAnswer({.status = 200}), false},
            {"a cut answer",
             alwaysAnswer({.status = 200,
                           .body = R"({"data":[{"clientId":)",
                           .contentType = "application/json"}),
             false},
            {"JSON of another shape",
             alwaysAnswer(FakeResponse::json(200, QJsonObject{{"ok", true}})), false},
            {"a proxy's refusal page",
             alwaysAnswer({.status = 403, .body = portal, .contentType = "text/html"}), false},
            {"a server error",
             alwaysAnswer(FakeResponse::json(500, QJsonObject{{"message", "down"}})), false},
            {"no answer", alwaysAnswer({.hangUp = true}), false},
            {"a body limit of one entry",
             [](const RecordedRequest &request, QStringList &accepted) {
                 // A batch of two or more is turned away as a whole, so entries get through only
                 // when sent one per request. The limit says nothing about any one entry, so
                 // nothing may be parked for it.
                 if (request.json().value("items").toArray().size() > 1)
                     return FakeResponse::json(
                             413,
                             QJsonObject{{"statusCode", 413},
                                         {"message", "Request body is too large"}});
                 return acceptEachEntry(request, accepted);
             },
             false},
            {"a refusal whose reason names one entry",
             [&poison](const RecordedRequest &request, QStringList &accepted) {
                 // One bad entry refuses the whole batch, so its neighbours are accepted only in a
                 // request without it. The "order " prefix matches the create alone, not the
                 // payment or status of the same sale. The variable is captured by reference
                 // because this table is built before the first run sets it.
                 for (const QJsonValue &item : request.json().value("items").toArray())
                     if (pushKeyOf(item.toObject()) == "order " + poison)
                         return FakeResponse::json(
                                 400,
                                 QJsonObject{{"statusCode", 400},
                                             {"message",
                                              "item " + poison + ": totalAmount is not a number"}});
                 return acceptEachEntry(request, accepted);
             },
             true},
    };
    int run = 0;
    for (const auto &answer : answers) {
        for (const int sales : {1, 10, 20}) { // 3, 30 and 60 entries: one batch, more than one
            SCOPED_TRACE(answer.name);
            SCOPED_TRACE(sales);
            // 9 answers with 3 sizes make 27 runs against one demo server. The number goes into
            // the ids, so the runs do not mix there.
            ++run;
            QTemporaryDir dir;
            const QString store = dir.filePath("velmora.sqlite");
            QStringList queued;
            QStringList accepted;
            // Picks a sale from the middle of the queue: index 0 of 1, 5 of 10, 10 of 20. It has
            // to be set before the first sync.
            poison = QStringLiteral("r%1-o%2").arg(run).arg(sales / 2);
            {
                // At the end of this scope the first terminal and the fake backend are gone, and
                // the next terminal can open the same store.
                FakeBackend between;
                between.on("POST", "/api/v1/sync/push",
                           [&, respond = answer.answer](const RecordedRequest &request) {
                               return respond(request, accepted);
                           });
                DemoSync terminal(between.baseUrl().toString() + "/api/v1", token, store,
                                  optionsWithoutPulls());
                for (int i = 0; i < sales; ++i)
                    queued += queueSale(terminal, QStringLiteral("r%1-o%2").arg(run).arg(i));
                // Repeats the trouble, so that an entry wrongly counted as refused has several
                // cycles in which to become parked.
                for (int cycle = 0; cycle < 3; ++cycle)
                    QCoro::waitFor(terminal.service->syncNow());

                const QList<ParkedEntry> parked = *waitOrThrow(ParkedEntries::list(terminal.db));
                QStringList parkedKeys;
                for (const ParkedEntry &entry : parked)
                    parkedKeys << entry.entityType + ' ' + entry.clientId;
                // Exactly the one order create may be parked. The payment and the status of that
                // sale must not be dragged along with it.
                EXPECT_EQ(parkedKeys,
                          answer.refusesPoison ? QStringList{"order " + poison} : QStringList{});
                if (answer.refusesPoison && !parked.isEmpty())
                    EXPECT_TRUE(parked.first().reason.contains("totalAmount is not a number"))
                            << parked.first().reason.toStdString();
            }

            // The real server is back (as the same terminal's next run against it).
            DemoSync terminal(demo.baseUrl(), token, store, optionsWithoutPulls());
            // Stops as soon as nothing is left to send, and after five cycles at the latest, so a
            // stuck entry fails the checks below instead of hanging the test.
            for (int cycle = 0; cycle < 5 && unsentRows(terminal.db) > 0; ++cycle)
                QCoro::waitFor(terminal.service->syncNow());
            if (answer.refusesPoison) {
                // What the server refused waits for a manager's "send again".
                EXPECT_EQ(waitOrThrow(terminal.service->sendParkedAgain()), 1);
                // Sending again goes on after the call returns, so the test waits until the queue
                // is empty and the service idle.
                DemoSync::settle(
                        [&] { return unsentRows(terminal.db) == 0 && !terminal.service->isBusy(); },
                        10000);
            }
            // Parked rows are not part of this count, which is why the parked list is checked as
            // well.
            EXPECT_EQ(unsentRows(terminal.db), 0);
            EXPECT_TRUE(waitOrThrow(ParkedEntries::list(terminal.db))->isEmpty());

            // An entry may have arrived at either side: the fake accepted some in the body limit
            // and named refusal cases, and the real server got the rest.
            QStringList arrived = accepted;
            // The server's list covers all runs so far, so it is filtered by the run's prefix. The
            // dash keeps "r1-" from matching ids of run 11.
            for (const QJsonValue &item : demo.received())
                if (item.toObject()
                            .value("clientId")
                            .toString()
                            .contains(QStringLiteral("r%1-").arg(run)))
                    arrived << pushKeyOf(item.toObject());
            // Both lists are sorted because arrival order does not matter here, but duplicates
            // stay: 10 sales must give exactly 30 keys, and an entry sent to both sides would make
            // 31.
            QStringList expected = queued;
            std::sort(expected.begin(), expected.end());
            std::sort(arrived.begin(), arrived.end());
            EXPECT_EQ(arrived, expected) << "not every sale arrived exactly once";
        }
    }
}
