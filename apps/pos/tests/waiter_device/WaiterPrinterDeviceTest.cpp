// The waiter-printer terminal: the remembered choice, the refresh from the
// server at start and on every tick, choosing on the server, and whether the
// chosen terminal is this one.
#include "WaiterDeviceSupport.h"

#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "core/orderprinting/waiter/WaiterPrinterDeviceService.h"
#include "core/app/StandInServices.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/InMemorySecureStore.h"
#include "platform/storage/SecureStoreKeys.h"
#include "fixtures/ProgramServices.h"

#include <QJsonObject>

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using Choice = std::optional<QString>;

const QString kPath = QStringLiteral("/api/v1/tenants/me/waiter-printer-device");

QJsonObject answer(const Choice &deviceId)
{
    return {{"deviceId", deviceId ? QJsonValue(*deviceId) : QJsonValue(QJsonValue::Null)}};
}

// A service over its own fake back end, in-memory store and manual ticks;
// signed in (a session token stored) unless told otherwise.
struct World
{
    // Nobody signs in or out unless `session` is given (it outlives the world).
    explicit World(bool signedIn = true, SessionInterface *session = nullptr)
    {
        if (signedIn)
            QCoro::waitFor(storage.write(SecureStoreKeys::kAccessToken, QStringLiteral("a1")));
        auto manual = std::make_unique<ManualTicker>();
        ticker = manual.get();
        service = std::make_unique<WaiterPrinterDeviceService>(
                api, storage, lan, session ? *session : signedOut,
                WaiterPrinterDeviceService::Options{std::move(manual)});
        QObject::connect(service.get(), &WaiterPrinterDeviceService::changes,
                         [this](const Choice &deviceId) { signalled.append(deviceId); });
    }

    FakeBackend backend;
    ApiClient api{backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage()};
    AppSecureStorage storage{terminalStoreOver(std::make_unique<InMemorySecureStore>())};
    ManualTicker *ticker = nullptr;
    StandaloneLanSync lan; // this terminal on its own
    SignedOutSession signedOut;
    std::unique_ptr<WaiterPrinterDeviceService> service;
    QList<Choice> signalled;
};

class WaiterPrinterDeviceTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        fresh();
    }
    void TearDown() override
    {
        w.reset();
        TempHomeTest::TearDown();
    }

    // A new world for the next case of a table.
    void fresh(bool signedIn = true, SessionInterface *session = nullptr)
    {
        w.reset();
        w = std::make_unique<World>(signedIn, session);
    }

    void serverAnswers(const Choice &deviceId)
    {
        w->backend.onJson("GET", kPath, 200, answer(deviceId));
    }
    void serverFails(int status = 503)
    {
        w->backend.onJson("GET", kPath, status, QJsonObject{{"message", "unavailable"}});
    }
    void remember(const QString &text)
    {
        QCoro::waitFor(w->storage.write(SecureStoreKeys::kWaiterPrinterDeviceCache, text));
    }
    Choice cached()
    {
        return QCoro::waitFor(w->storage.read(SecureStoreKeys::kWaiterPrinterDeviceCache));
    }
    qsizetype gets() const { return w->backend.countOf("GET", kPath); }

    // A tick's refresh runs on its own; waits until the server was asked
    // `total` times in all and the refresh has ended.
    void tickAndWait(qsizetype total)
    {
        w->ticker->fire();
        ASSERT_TRUE(settle([&] { return gets() >= total && detachedTasksRunning() == 0; }));
    }

    std::unique_ptr<World> w;
};

TEST_F(WaiterPrinterDeviceTest, StartTakesTheRememberedChoiceThenTheServers)
{
    struct Case
    {
        const char *name;
        Choice remembered;            // the cache's text; none: nothing cached
        std::optional<Choice> server; // none: the server fails
        Choice expected;
        QList<Choice> signals_;
        Choice cacheAfter;
    };
    const Choice none;
    const Choice p3 = QStringLiteral("pos-3");
    const Choice p7 = QStringLiteral("pos-7");
    const Choice nullText = QStringLiteral("<null>");
    const QList<Case> cases = {
            {"nothing anywhere", none, none, none, {}, nullText},
            {"cached none, the server names one", nullText, p7, p7, {p7}, p7},
            {"cached and the server agree", p3, p3, p3, {p3}, p3},
            {"the server went back to automatic", p3, none, none, {p3, none}, nullText},
            {"the server fails: the cached choice stays", p3, std::nullopt, p3, {p3}, p3},
            {"cached none and the server fails", nullText, std::nullopt, none, {}, nullText},
            {"nothing cached and the server fails", none, std::nullopt, none, {}, none},
            {"an empty cache is no choice", QString(), p7, p7, {p7}, p7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (c.remembered)
            remember(*c.remembered);
        if (c.server)
            serverAnswers(*c.server);
        else
            serverFails();

        QCoro::waitFor(w->service->start());

        EXPECT_EQ(w->service->deviceId(), c.expected);
        EXPECT_EQ(w->signalled, c.signals_);
        EXPECT_EQ(cached(), c.cacheAfter);
        EXPECT_EQ(gets(), 1);
        EXPECT_TRUE(w->ticker->started) << "the periodic refresh starts even when the first failed";
    }
}

TEST_F(WaiterPrinterDeviceTest, AnswersOfAnotherFormKeepTheChoiceAndTheCache)
{
    for (const QJsonValue &body :
         {QJsonValue(QJsonObject{{"deviceId", 5}}), QJsonValue(QJsonObject{{"deviceId", true}}),
          QJsonValue(QJsonObject{}),
          QJsonValue(QJsonObject{{"data", answer(QStringLiteral("pos-9"))}}),
          QJsonValue(QJsonArray{}), QJsonValue(QStringLiteral("pos-9"))}) {
        SCOPED_TRACE(QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact).toStdString());
        fresh();
        remember(QStringLiteral("pos-3"));
        w->backend.onJson("GET", kPath, 200, body);
        QCoro::waitFor(w->service->start());
        EXPECT_EQ(w->service->deviceId(), QStringLiteral("pos-3"));
        EXPECT_EQ(cached(), QStringLiteral("pos-3"));
    }
}

TEST_F(WaiterPrinterDeviceTest, EveryTickRefreshesAndRewritesTheCache)
{
    serverAnswers(QStringLiteral("pos-1"));
    QCoro::waitFor(w->service->start());
    ASSERT_EQ(w->service->deviceId(), QStringLiteral("pos-1"));

    // A new choice on the server arrives with the next tick.
    serverAnswers(QStringLiteral("pos-2"));
    tickAndWait(2);
    EXPECT_EQ(w->service->deviceId(), QStringLiteral("pos-2"));
    EXPECT_EQ(cached(), QStringLiteral("pos-2"));

    // An unchanged answer signals nothing but is written again.
    QCoro::waitFor(w->storage.remove(SecureStoreKeys::kWaiterPrinterDeviceCache));
    tickAndWait(3);
    EXPECT_EQ(cached(), QStringLiteral("pos-2"));

    // A failed refresh keeps both; the one after it goes on.
    serverFails(401);
    tickAndWait(4);
    EXPECT_EQ(w->service->deviceId(), QStringLiteral("pos-2"));
    EXPECT_EQ(cached(), QStringLiteral("pos-2"));
    serverAnswers(std::nullopt);
    tickAndWait(5);
    EXPECT_EQ(w->service->deviceId(), std::nullopt);
    EXPECT_EQ(cached(), QStringLiteral("<null>"));

    EXPECT_EQ(w->signalled,
              (QList<Choice>{QStringLiteral("pos-1"), QStringLiteral("pos-2"), Choice()}));
}

TEST_F(WaiterPrinterDeviceTest, ATickWhileARefreshWaitsAsksOnce)
{
    serverAnswers(QStringLiteral("pos-1"));
    QCoro::waitFor(w->service->start());
    w->backend.onJson("GET", kPath, 200, answer(QStringLiteral("pos-2")), 300);
    w->ticker->fire();
    w->ticker->fire();
    ASSERT_TRUE(settle([&] { return detachedTasksRunning() == 0; }));
    EXPECT_EQ(gets(), 2);
    EXPECT_EQ(w->service->deviceId(), QStringLiteral("pos-2"));
}

TEST_F(WaiterPrinterDeviceTest, DisposedItRefreshesNoMore)
{
    serverAnswers(QStringLiteral("pos-1"));
    w->service->dispose();
    QCoro::waitFor(w->service->start());
    EXPECT_FALSE(w->ticker->started);
    w->ticker->fire();
    ASSERT_TRUE(settle([&] { return detachedTasksRunning() == 0; }));
    EXPECT_EQ(gets(), 0);
}

namespace {
// The sign-in session as the frame reports it, switched by the test.
class SwitchedSession : public SessionInterface
{
public:
    QCoro::Task<> restore() override { co_return; }
    RouterSession current() const override { return m_now; }
    void switchTo(bool signedIn)
    {
        const RouterSession before = m_now;
        m_now.signedIn = signedIn;
        emit changed(before, m_now);
    }

private:
    RouterSession m_now;
};
} // namespace

// A first start has no session: the server would refuse the request, so none
// is made, neither at start nor on a tick, until a staff member signs in.
TEST_F(WaiterPrinterDeviceTest, WithoutASessionNothingIsAskedUntilSomeoneSignsIn)
{
    SwitchedSession session;
    fresh(false, &session);
    remember(QStringLiteral("pos-3"));
    serverAnswers(QStringLiteral("pos-7"));

    QCoro::waitFor(w->service->start());
    w->ticker->fire();
    ASSERT_TRUE(settle([&] { return detachedTasksRunning() == 0; }));
    EXPECT_EQ(gets(), 0);
    EXPECT_EQ(w->service->deviceId(), QStringLiteral("pos-3")) << "the remembered choice holds";
    EXPECT_TRUE(w->ticker->started);

    // The sign-in stores the token before the session reports it.
    QCoro::waitFor(w->storage.write(SecureStoreKeys::kAccessToken, QStringLiteral("a1")));
    session.switchTo(true);
    ASSERT_TRUE(settle([&] { return gets() == 1 && detachedTasksRunning() == 0; }));
    EXPECT_EQ(w->service->deviceId(), QStringLiteral("pos-7"));

    // A sign-out removes the token: the next ticks ask nothing, the choice stays.
    QCoro::waitFor(w->storage.remove(SecureStoreKeys::kAccessToken));
    session.switchTo(false);
    w->ticker->fire();
    ASSERT_TRUE(settle([&] { return detachedTasksRunning() == 0; }));
    EXPECT_EQ(gets(), 1);
    EXPECT_EQ(w->service->deviceId(), QStringLiteral("pos-7"));

    w.reset();
}

TEST_F(WaiterPrinterDeviceTest, ChoosingTakesEffectOnlyWhenTheServerTookIt)
{
    w->backend.onJson("PATCH", kPath, 200, answer(QStringLiteral("pos-9")));
    const Result<> chosen = QCoro::waitFor(w->service->setSelected(QStringLiteral("pos-9")));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(w->service->deviceId(), QStringLiteral("pos-9"));
    EXPECT_EQ(w->backend.requestsTo(kPath).value(0).body, R"({"deviceId":"pos-9"})");

    w->backend.onJson("PATCH", kPath, 200, answer(std::nullopt));
    ASSERT_TRUE(QCoro::waitFor(w->service->setSelected(std::nullopt)));
    EXPECT_EQ(w->service->deviceId(), std::nullopt);
    EXPECT_EQ(w->backend.requestsTo(kPath).value(1).body, R"({"deviceId":null})");
    EXPECT_EQ(w->signalled, (QList<Choice>{QStringLiteral("pos-9"), Choice()}));

    // Refused and unreachable: the choice stays, the screen gets the reason.
    w->backend.onJson("PATCH", kPath, 400, QJsonObject{{"message", "unknown device"}});
    const Result<> refused = QCoro::waitFor(w->service->setSelected(QStringLiteral("pos-1")));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().kind, FailureKind::refused);
    EXPECT_EQ(refused.failure().message, QStringLiteral("unknown device"));
    w->backend.onJson("PATCH", kPath, 503, QJsonObject{});
    const Result<> unreachable = QCoro::waitFor(w->service->setSelected(QStringLiteral("pos-1")));
    ASSERT_FALSE(unreachable);
    EXPECT_EQ(unreachable.failure().kind, FailureKind::unreachable);
    EXPECT_EQ(w->service->deviceId(), std::nullopt);
    EXPECT_EQ(w->signalled.size(), 2);
    // The cache follows the server's answer, not a choice made here.
    EXPECT_EQ(cached(), std::nullopt);
}

TEST_F(WaiterPrinterDeviceTest, IsMeComparesTheChoiceWithThisTerminalsLocalNetworkId)
{
    struct Case
    {
        const char *name;
        QString discoveredAs; // empty: discovery has not started
        Choice chosen;
        bool isMe;
    };
    const QList<Case> cases = {
            {"chosen, discovery not started", QString(), QStringLiteral("pos-1"), false},
            {"this terminal chosen", QStringLiteral("pos-1"), QStringLiteral("pos-1"), true},
            {"another terminal chosen", QStringLiteral("pos-1"), QStringLiteral("pos-2"), false},
            {"ids differ in case", QStringLiteral("pos-a"), QStringLiteral("POS-A"), false},
            {"automatic", QStringLiteral("pos-1"), std::nullopt, false},
            {"an empty id chosen before discovery", QString(), QString(), false},
    };
    w->backend.on("PATCH", kPath, [](const RecordedRequest &request) {
        return FakeResponse::json(200, request.json());
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QCoro::waitFor(w->lan.start(c.discoveredAs));
        ASSERT_TRUE(QCoro::waitFor(w->service->setSelected(c.chosen)));
        EXPECT_EQ(w->service->isMe(), c.isMe);
    }
}

} // namespace
