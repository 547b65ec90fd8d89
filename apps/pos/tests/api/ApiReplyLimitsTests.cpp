#include "platform/api/ApiAnswer.h"
#include "platform/api/ApiClient.h"
#include "platform/api/ReplyLimits.h"
#include "platform/storage/AppSecureStorage.h"

#include "EndlessServer.h"
#include "FakeBackend.h"
#include "ResidentMemory.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/ProgramServices.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include <QCoroTask>

#include <cstdio>

using namespace velmora::platform;

// What one answer may cost the terminal: its size, its time, and the event
// loop's time while it is decoded.
namespace {

class ApiReplyLimitsTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        client = std::make_unique<ApiClient>(
                backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage());
    }

    ApiException failureOf(QCoro::Task<QJsonValue> task)
    {
        try {
            waitOrThrow(std::move(task));
        } catch (const ApiException &error) {
            return error;
        }
        ADD_FAILURE() << "the call succeeded";
        return ApiException(ApiErrorKind::unknown, {}, {}, {});
    }

    FakeBackend backend;
    std::unique_ptr<ApiClient> client;
};

// A JSON list of `bytes` bytes or a little more.
QByteArray jsonListOf(qsizetype bytes)
{
    QByteArray list = "[";
    while (list.size() < bytes)
        list += R"({"id":"ord-0000000001","status":"OPEN"},)";
    list.chop(1);
    return list + "]";
}

// Measured figures on the landed code: chunked 12 MiB, without a length 19 MiB,
// a drip 1 MiB over an 8 MiB limit; before the reply's buffer was bounded, a
// server faster than the main thread took hundreds of MiB.
TEST_F(ApiReplyLimitsTest, AnEndlessAnswerKeepsMemoryWithin24MiBOfTheLimit)
{
    const struct
    {
        const char *name;
        EndlessServer::Shape shape;
        ApiErrorKind kind;
        // The endless answers must end on their size, however slowly a busy
        // machine reads them, so their time-outs are far away; the drip ends
        // on its time-outs, which are short to keep the case short.
        int connectMs;
        int receiveMs;
    } cases[] = {
            {"chunked", EndlessServer::Shape::chunked, ApiErrorKind::replyTooLarge, 30000, 30000},
            {"without a length or chunks", EndlessServer::Shape::unchunked,
             ApiErrorKind::replyTooLarge, 30000, 30000},
            {"a slow drip", EndlessServer::Shape::drip, ApiErrorKind::receiveTimeout, 2000, 1500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EndlessServer server(c.shape);
        ApiClient endless(server.url() + QStringLiteral("/api/v1"), programSecureStorage());
        endless.setTimeouts(c.connectMs, c.receiveMs);
        PeakResidentGrowth growth;
        const ApiException failure =
                failureOf(endless.get("/orders/open", {}, ApiRequestOptions{.silent = true}));
        const qint64 grown = growth.bytes();
        std::printf("peak growth, API client, %s: %.1f MiB\n", c.name, grown / 1048576.0);
        EXPECT_EQ(failure.kind(), c.kind);
        EXPECT_LT(grown, ApiClient::kDefaultMaxReplyBytes + 24 * 1024 * 1024 + sanitizerSlack())
                << grown / (1024 * 1024) << " MiB";
    }
}

TEST_F(ApiReplyLimitsTest, AnAnswerOverTheLimitFailsTheCall)
{
    const QByteArray large = jsonListOf(256 * 1024);
    const struct
    {
        const char *name;
        bool announceLength;
    } shapes[] = {
            {"length announced", true},
            {"no length, the connection closes after it", false},
    };
    client->setMaxReplyBytes(64 * 1024);
    for (const auto &shape : shapes) {
        SCOPED_TRACE(shape.name);
        FakeResponse response;
        response.body = large;
        response.announceLength = shape.announceLength;
        backend.on("GET", "/api/v1/orders/open", response);

        const ApiException failure =
                failureOf(client->get("/orders/open", {}, ApiRequestOptions{.silent = true}));
        EXPECT_EQ(failure.kind(), ApiErrorKind::replyTooLarge);
        EXPECT_FALSE(failure.status().has_value());
        EXPECT_EQ(failure.friendlyMessage().value_or(QString()),
                  "⚠ Server cavabı oxunmaq üçün çox böyükdür. Orvanta-ə xəbər verin.");

        // A request that allows more reads the same answer whole.
        const QJsonValue whole = waitOrThrow(
                client->get("/orders/open", {}, ApiRequestOptions{.maxReplyBytes = 1024 * 1024}));
        EXPECT_EQ(QJsonDocument(whole.toArray()).toJson(QJsonDocument::Compact), large);
    }

    // Without a limit of its own, a request reads up to the client's default.
    ApiClient plain(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                    programSecureStorage());
    FakeResponse overDefault;
    overDefault.body = QByteArray(ApiClient::kDefaultMaxReplyBytes + 1, ' ');
    backend.on("GET", "/api/v1/huge", overDefault);
    EXPECT_EQ(failureOf(plain.get("/huge")).kind(), ApiErrorKind::replyTooLarge);
}

TEST_F(ApiReplyLimitsTest, AServerDrippingBytesCannotHoldARequestPastItsTimeOuts)
{
    // One byte every 100 ms never lets the 300 ms receive time-out run out; the
    // request still ends once connect and receive time-out have passed in all.
    client->setTimeouts(500, 300);
    FakeResponse drip = FakeResponse::json(200, QJsonObject{{"ok", true}, {"pad", "..........."}});
    drip.dripIntervalMs = 100;
    const struct
    {
        const char *name;
        std::function<QCoro::Task<QJsonValue>()> call;
    } calls[] = {
            {"read", [&] { return client->get("/slow", {}, {.silent = true}); }},
            {"push",
             [&] { return client->postJsonText("/slow", R"({"items":[]})", {.silent = true}); }},
    };
    backend.on("*", "/api/v1/slow", drip);
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        QElapsedTimer elapsed;
        elapsed.start();
        const ApiException failure = failureOf(c.call());
        EXPECT_EQ(failure.kind(), ApiErrorKind::receiveTimeout);
        EXPECT_LT(elapsed.elapsed(), 2500);
    }
}

// The same limits on the program's other network accesses (pictures, update,
// print bridge), which use ReplyLimits on their own replies.
TEST_F(ApiReplyLimitsTest, ReplyLimitsEndAnyReplyTooLargeOrPastItsDeadline)
{
    const struct
    {
        const char *name;
        QByteArray body;
        bool announceLength;
        int dripIntervalMs;
        bool tooLarge;
        bool overDeadline;
    } cases[] = {
            {"within both", QByteArray(1000, 'x'), true, 0, false, false},
            {"announced over the limit", QByteArray(5000, 'x'), true, 0, true, false},
            {"unannounced over the limit", QByteArray(5000, 'x'), false, 0, true, false},
            {"trickling past the deadline", QByteArray(100, 'x'), true, 50, false, true},
    };
    QNetworkAccessManager manager;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeResponse response;
        response.body = c.body;
        response.announceLength = c.announceLength;
        response.dripIntervalMs = c.dripIntervalMs;
        backend.on("GET", "/file", response);
        std::unique_ptr<QNetworkReply> reply(
                manager.get(QNetworkRequest(QUrl(backend.baseUrl().toString() + "/file"))));
        const ReplyLimits limits(reply.get(), 4096, std::chrono::milliseconds(1000));
        QElapsedTimer elapsed;
        elapsed.start();
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_EQ(limits.tooLarge(), c.tooLarge);
        EXPECT_EQ(limits.overDeadline(), c.overDeadline);
        EXPECT_LT(elapsed.elapsed(), 3000);
    }
}

TEST(ApiAnswerDecoding, LargeAnswersAreDecodedOffTheEventLoop)
{
    const QByteArray large = jsonListOf(kDecodeOnWorkerBytes);
    const struct
    {
        const char *name;
        QByteArray body;
        QJsonValue expected;
        bool atOnce;
    } cases[] = {
            {"empty", "  ", QJsonValue(QJsonValue::Null), true},
            {"object", R"({"a":1})", QJsonObject{{"a", 1}}, true},
            {"bare scalar", "42", 42, true},
            {"text", "plain words", "plain words", true},
            {"large list", large, QJsonDocument::fromJson(large).array(), false},
            {"large text", QByteArray(kDecodeOnWorkerBytes, 'x'),
             QString(kDecodeOnWorkerBytes, QLatin1Char('x')), false},
    };
    // The worker pool is held busy while each decoding starts: a large answer
    // could then be ready at once only if it were decoded here, on the
    // caller's thread. (Left free, a quick worker may finish before the task
    // first looks, and the task is ready at once without blocking anyone.)
    QThreadPool &pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    // Outside the loop: a holder may still be leaving `acquire` when the next
    // case begins.
    QSemaphore started;
    QSemaphore release;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pool.start([&] {
            started.release();
            release.acquire();
        });
        started.acquire();
        QCoro::Task<QJsonValue> decoding = decodeApiAnswer(c.body);
        // A large one hands the event loop back before it is decoded.
        EXPECT_EQ(decoding.isReady(), c.atOnce);
        release.release();
        EXPECT_EQ(waitOrThrow(std::move(decoding)), c.expected);
    }
    pool.setMaxThreadCount(threads);
}

} // namespace
