// The server print-job poll against a fake back end: the claim's reply forms,
// each job's acknowledgement with its outcome, the terminal that claims
// nothing, and polls that never overlap.
#include "FakeBackend.h"
#include "EventWait.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "platform/async/Detached.h"
#include "core/realtime/PrintJobsClient.h"
#include "platform/storage/AppSecureStorage.h"
#include "core/sync/SyncTicker.h"

#include "fixtures/PathIdCases.h"
#include "fixtures/ManualTicker.h"
#include "fixtures/ProgramServices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Spelled with the /api/v1 prefix that SetUp puts into the client's base URL, because the fake
// back end registers replies and records requests by whole path.
const QString kClaim = QStringLiteral("/api/v1/print-jobs/claim");

// Takes the job id unencoded, as in "a?b#c": the recorded request paths it is compared with are
// already decoded.
QString ackPath(const QString &segment)
{
    return QStringLiteral("/api/v1/print-jobs/") + segment + QStringLiteral("/ack");
}

// The notification holder as the poll sees it: whether it claims, and how
// each job ends (by order id: a result, or a failure text to throw).
class FakeJobs : public QObject, public PrintJobHandler
{
public:
    // The arguments of one handleQueueJob call exactly as they arrived, so a test can see what the
    // client made of the JSON, for instance that order number 42 came as text.
    struct Handled
    {
        QString kind, orderId, orderNumber;
        QJsonObject payload;
    };
    bool claims = true;
    QHash<QString, bool> results;   // default true
    QHash<QString, QString> throws; // order id → failure text
    QList<Handled> handled;

    QCoro::Task<bool> canClaimPrintJobs() override { co_return claims; }
    // Records the job first and settles its outcome afterwards, so a job that throws still counts
    // in handled. The exception is stored in the task and reaches the client when it awaits the
    // result.
    QCoro::Task<bool> handleQueueJob(QString kind, QString orderId, QString orderNumber,
                                     QJsonObject payload) override
    {
        handled.append({kind, orderId, orderNumber, payload});
        if (throws.contains(orderId))
            throw std::runtime_error(throws.value(orderId).toStdString());
        co_return results.value(orderId, true);
    }
};

// Wires a real PrintJobsClient and ApiClient to a fake HTTP back end, with a ticker that moves
// when a test fires it. Nothing polls until a test calls start.
class PrintJobsClientTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Has to come before programSecureStorage() is handed to the ApiClient, so that the test's
        // tokens stay in memory.
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        auto ownTicker = std::make_unique<ManualTicker>();
        // The raw pointer is taken before the move: the options, and then the client, own the
        // ticker, while the tests still need to fire it and read its counters.
        ticker = ownTicker.get();
        PrintJobsClient::Options options;
        options.ticker = std::move(ownTicker);
        options.deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("pos-1001"); };
        client = std::make_unique<PrintJobsClient>(*api, std::move(options));
    }
    void TearDown() override
    {
        // Detached coroutines may still be using the client, the api or the handler, so they are
        // given time to finish before anything is destroyed.
        settle([] { return detachedTasksRunning() == 0; });
        // The client goes before the api because it was built on a reference to it. From here on
        // the ticker pointer dangles.
        client.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Runs the event loop in short rounds until the condition holds or the time is up, and returns
    // the condition's final value. Callers mostly ignore the result: after a timeout their own
    // expectations fail on the state reached.
    static bool settle(const std::function<bool()> &done, int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            processOrAwaitEvents(10);
        return done();
    }
    // A delay keeps the claim unanswered for that long, which is how a test holds a poll in
    // flight.
    void claimReply(const QJsonValue &reply, int delayMs = 0)
    {
        backend.on("POST", kClaim, FakeResponse::json(200, reply, delayMs));
    }
    void acceptAck(const QString &segment)
    {
        backend.onJson("POST", ackPath(segment), 200, QJsonObject{{"ok", true}});
    }
    // Relies on start() polling at once, without a tick. It waits for both signs of rest: no
    // detached task running and the client no longer busy.
    void pollOnce()
    {
        client->start([this] { return &jobs; });
        settle([this] { return detachedTasksRunning() == 0 && !client->isBusy(); });
    }
    // Gives an empty object when no acknowledgement was sent, so the comparison fails readably
    // where first() on an empty list would abort. With several, the earliest one is returned.
    QJsonObject ackBody(const QString &segment) const
    {
        const QList<RecordedRequest> acks = backend.requestsTo(ackPath(segment));
        return acks.isEmpty() ? QJsonObject{} : acks.first().json();
    }

    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    // Borrowed from the client, and valid for as long as the client lives.
    ManualTicker *ticker = nullptr;
    std::unique_ptr<PrintJobsClient> client;
    FakeJobs jobs;
};

// Leaves out orderNumber and payload, so tests using it also cover jobs that lack both.
QJsonObject job(const QJsonValue &id, const QString &orderId,
                const QString &kind = QStringLiteral("ITEMS_ADDED"))
{
    return QJsonObject{{"id", id}, {"orderId", orderId}, {"kind", kind}};
}

TEST_F(PrintJobsClientTest, TheClaimReplyIsAListOrAListUnderData)
{
    struct Case
    {
        const char *name;
        QJsonValue reply;
        int handled;
    };
    const QJsonArray one{job("j1", "o1")};
    const QList<Case> cases = {
            {"the body itself", one, 1},
            {"under data", QJsonObject{{"data", one}}, 1},
            {"data null, no list", QJsonObject{{"data", QJsonValue::Null}}, 0},
            {"data an object", QJsonObject{{"data", QJsonObject{{"id", "j1"}}}}, 0},
            {"another key", QJsonObject{{"jobs", one}}, 0},
            {"empty list", QJsonArray{}, 0},
            {"a text", QStringLiteral("none"), 0},
    };
    acceptAck(QStringLiteral("j1"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearRequests();
        jobs.handled.clear();
        claimReply(c.reply);
        // The client is still started from the previous round, and a repeated start does not count
        // as a new one. Stopping first makes the start in pollOnce poll again.
        client->stop();
        pollOnce();
        // Fatal on purpose, since the next line takes the first recorded claim.
        ASSERT_EQ(backend.countOf("POST", kClaim), 1);
        EXPECT_EQ(backend.requestsTo(kClaim).first().json(),
                  (QJsonObject{{"deviceId", "pos-1001"}}));
        EXPECT_EQ(jobs.handled.size(), c.handled);
        // A reply without a usable list is no error here: it leads to no handler call and to no
        // acknowledgement.
        EXPECT_EQ(backend.countOf("POST", ackPath(QStringLiteral("j1"))), c.handled);
    }
}

// Nine entries are claimed. Six reach the handler, and seven are acknowledged: those six and the
// job without an order id, which is refused with a note.
TEST_F(PrintJobsClientTest, EachJobIsAcknowledgedWithItsOutcome)
{
    // The two texts sit on either side of the 250-character limit for a note. The 250 e's pass
    // whole; "f" followed by 250 g's is cut to "f" and 249 g's, and the leading "f" proves that
    // the end is dropped, not the start.
    const QString failure250(250, QLatin1Char('e'));
    const QString failure251 = QStringLiteral("f") + QString(250, QLatin1Char('g'));
    jobs.results.insert(QStringLiteral("o-false"), false);
    jobs.throws.insert(QStringLiteral("o-250"), failure250);
    jobs.throws.insert(QStringLiteral("o-251"), failure251);
    // The first job carries its id, order id and order number as JSON numbers. The client is
    // expected to turn them into the texts "7", "12" and "42".
    claimReply(QJsonArray{
            QJsonObject{{"id", 7},
                        {"orderId", 12},
                        {"kind", "ITEM_DELETED"},
                        {"orderNumber", 42},
                        {"payload", QJsonObject{{"productId", "p1"}}}},
            QJsonObject{{"id", "a?b#c"}, {"orderId", "o2"}, {"payload", "not an object"}},
            job("j-false", "o-false"),
            job("j-250", "o-250"),
            job("j-251", "o-251"),
            QJsonObject{{"id", "j-no-order"}, {"kind", "ITEM_DELETED"}},
            QJsonObject{{"orderId", "o-no-id"}},
            QStringLiteral("not a job"),
            job("j-odd", "o-odd", QStringLiteral("SOMETHING_ELSE")),
    });
    for (const char *segment : {"7", "a?b#c", "j-false", "j-250", "j-251", "j-no-order", "j-odd"})
        acceptAck(QString::fromLatin1(segment));
    pollOnce();

    ASSERT_EQ(jobs.handled.size(), 6); // neither the job without order id nor the one without id
    EXPECT_EQ(jobs.handled[0].kind, QStringLiteral("ITEM_DELETED"));
    EXPECT_EQ(jobs.handled[0].orderId, QStringLiteral("12"));
    EXPECT_EQ(jobs.handled[0].orderNumber, QStringLiteral("42"));
    EXPECT_EQ(jobs.handled[0].payload, (QJsonObject{{"productId", "p1"}}));
    // A missing kind arrives as an empty text, and a payload that is not an object as an empty
    // object; neither stops the job.
    EXPECT_EQ(jobs.handled[1].kind, QString());
    EXPECT_EQ(jobs.handled[1].payload, QJsonObject{});
    // Index 5 is j-odd, because the job without an order id never reached the handler. A kind the
    // client does not know is passed on unchanged.
    EXPECT_EQ(jobs.handled[5].kind, QStringLiteral("SOMETHING_ELSE"));

    // Leaves the note key out entirely when there is none, so a client sending a null or empty
    // note would fail the comparison.
    const auto ack = [](bool success, std::optional<QString> note = std::nullopt) {
        QJsonObject body{{"deviceId", "pos-1001"}, {"success", success}};
        if (note)
            body.insert(QStringLiteral("note"), *note);
        return body;
    };
    EXPECT_EQ(ackBody(QStringLiteral("7")), ack(true));
    // The id stays one path segment: sent as is, "?" and "#" would end the path.
    EXPECT_EQ(ackBody(QStringLiteral("a?b#c")), ack(true));
    EXPECT_EQ(ackBody(QStringLiteral("j-false")), ack(false));
    EXPECT_EQ(ackBody(QStringLiteral("j-250")), ack(false, failure250));
    EXPECT_EQ(ackBody(QStringLiteral("j-251")), ack(false, failure251.left(250)));
    EXPECT_EQ(ackBody(QStringLiteral("j-no-order")), ack(false, QStringLiteral("orderId missing")));
    EXPECT_EQ(ackBody(QStringLiteral("j-odd")), ack(true));

    // Acknowledged in the order claimed, each once.
    QStringList acked;
    // Cutting this prefix and the four characters of "/ack" leaves the id:
    // "/api/v1/print-jobs/j-250/ack" gives "j-250".
    const QString prefix = QStringLiteral("/api/v1/print-jobs/");
    for (const RecordedRequest &request : backend.requests())
        if (request.path.endsWith(QLatin1String("/ack")))
            acked << request.path.mid(prefix.size()).chopped(4); // the path as decoded
    EXPECT_EQ(acked,
              (QStringList{"7", "a?b#c", "j-false", "j-250", "j-251", "j-no-order", "j-odd"}));
}

TEST_F(PrintJobsClientTest, AJobIdIsOneSegmentOfTheAcknowledgementPathOrNothingIsSent)
{
    for (const PathIdCase &c : pathIdCases()) {
        SCOPED_TRACE(("id \"" + c.id + "\"").toStdString());
        backend.clearRequests();
        claimReply(QJsonArray{job(c.id, "o1")});
        client->stop();
        pollOnce();
        // Compares everything sent apart from the claim, so an id without a valid segment must
        // yield an empty text, and a valid one exactly its own path.
        EXPECT_EQ(pathsSentBesides(backend.requests(), {kClaim}),
                  c.segment ? ackPath(*c.segment).toStdString() : std::string());
    }
}

TEST_F(PrintJobsClientTest, AFailedAcknowledgementIsNotRepeatedAndTheNextJobGoesOn)
{
    claimReply(QJsonArray{job("j1", "o1"), job("j2", "o2")});
    backend.onJson("POST", ackPath(QStringLiteral("j1")), 500, QJsonObject{{"message", "down"}});
    acceptAck(QStringLiteral("j2"));
    pollOnce();
    EXPECT_EQ(jobs.handled.size(), 2);
    EXPECT_EQ(backend.countOf("POST", ackPath(QStringLiteral("j1"))), 1);
    EXPECT_EQ(backend.countOf("POST", ackPath(QStringLiteral("j2"))), 1);
    EXPECT_FALSE(client->isBusy());
}

TEST_F(PrintJobsClientTest, ATerminalThatPrintsNothingClaimsNothing)
{
    jobs.claims = false;
    claimReply(QJsonArray{job("j1", "o1")});
    pollOnce();
    // The ticker runs even on a terminal that may not claim; permission is asked again on each
    // poll, which is why a later tick can succeed.
    ticker->fire();
    settle([] { return detachedTasksRunning() == 0; });
    EXPECT_EQ(backend.countOf("POST", kClaim), 0);
    EXPECT_FALSE(client->isBusy());

    // A failing claim ends the poll quietly; the next tick claims again.
    jobs.claims = true;
    backend.onJson("POST", kClaim, 503, QJsonObject{{"message", "busy"}});
    ticker->fire();
    settle([] { return detachedTasksRunning() == 0; });
    // Requests were not cleared in this test, so the count of 1 also confirms that the two earlier
    // polls sent nothing.
    EXPECT_EQ(backend.countOf("POST", kClaim), 1);
    EXPECT_FALSE(client->isBusy());
}

TEST_F(PrintJobsClientTest, PollsNeverOverlapAndStopEndsTheTicks)
{
    // The 300 ms delay keeps the first poll running while a second start, a tick and a direct
    // poll() arrive.
    claimReply(QJsonArray{job("j1", "o1")}, 300);
    acceptAck(QStringLiteral("j1"));
    client->start([this] { return &jobs; });
    client->start([this] { return &jobs; }); // a second start while the first poll runs
    EXPECT_EQ(ticker->starts, 1);
    ASSERT_TRUE(client->isBusy());
    ticker->fire();
    waitOrThrow(client->poll());
    // Waits until the claim has reached the back end, so that stop() falls between the request and
    // its delayed reply.
    settle([this] { return backend.countOf("POST", kClaim) > 0; });

    // Stopped mid-poll: that poll still acknowledges its job.
    client->stop();
    EXPECT_FALSE(ticker->started);
    settle([this] { return !client->isBusy(); });
    EXPECT_EQ(backend.countOf("POST", kClaim), 1);
    EXPECT_EQ(backend.countOf("POST", ackPath(QStringLiteral("j1"))), 1);

    // After stop nothing polls until the next start.
    waitOrThrow(client->poll());
    settle([] { return detachedTasksRunning() == 0; });
    EXPECT_EQ(backend.countOf("POST", kClaim), 1);
    client->start([this] { return &jobs; });
    settle([this] { return detachedTasksRunning() == 0 && !client->isBusy(); });
    // One claim from before the stop and one from the new start.
    EXPECT_EQ(backend.countOf("POST", kClaim), 2);
}

} // namespace
