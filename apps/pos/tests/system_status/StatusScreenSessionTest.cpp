// The status screen of a terminal whose session the server refused: the
// server row says so, the queue row counts the refused entries apart, and the
// screen asks for a PIN while it is open.
#include "fixtures/DialogOnScreen.h"
#include "core/app/TerminalServices.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "core/auth/AuthService.h"
#include "core/auth/StaffCredentialsCache.h"
#include "platform/connectivity/ConnectionStatusNotifier.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/realtime/RealtimeListeners.h"
#include "core/realtime/SocketStatusNotifier.h"
#include "platform/storage/AppSecureStorage.h"
#include "features/status/StatusScreen.h"
#include "platform/i18n/keys/st.h"
#include "uikit/DataLabel.h"

#include "FakeBackend.h"
#include "fixtures/ProgramServices.h"

#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// A realtime client that stays offline: isConnected() answers false and the callbacks handed to it
// are dropped, so the notifier built on it hears of no change. One handle value serves for all
// listeners because removing them does nothing.
class DisconnectedRealtime final : public RealtimeListeners
{
public:
    Handle addOrderListener(OrderCallback) override { return 1; }
    void removeOrderListener(Handle) override { }
    Handle addItemsAddedListener(ItemsAddedCallback) override { return 1; }
    void removeItemsAddedListener(Handle) override { }
    Handle addItemDeletedListener(ItemDeletedCallback) override { return 1; }
    void removeItemDeletedListener(Handle) override { }
    Handle addLowStockListener(LowStockCallback) override { return 1; }
    void removeLowStockListener(Handle) override { }
    Handle addStatusListener(StatusCallback) override { return 1; }
    void removeStatusListener(Handle) override { }
    bool isConnected() const override { return false; }
};

// Reports a wired network, so that the connection can come online through the backend's health
// answer.
class WiredNetwork : public NetworkMonitor
{
public:
    QCoro::Task<QStringList> activeKinds() override { co_return QStringList{"ethernet"}; }
};

class StatusScreenSessionTest : public TempHomeTest
{
protected:
    // The in-memory store is chosen before the test body runs, because the body builds its API
    // client and auth service on programSecureStorage().
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
    }
};

TEST_F(StatusScreenSessionTest, ARefusedSessionShowsOnTheServerRowAndAsksForAPin)
{
    // Declared first and so destroyed last: the clients below talk to its address until they are
    // gone.
    FakeBackend backend;
    backend.onJson("GET", "/api/v1/health/live", 200, QJsonObject{{"status", "ok"}});
    backend.onJson(
            "POST", "/api/v1/auth/login", 200,
            QJsonObject{{"data",
                         QJsonObject{{"tenant", QJsonObject{{"id", "t1"}, {"name", "Nərgiz"}}},
                                     {"user", QJsonObject{{"id", "c1"}, {"fullName", "Leyla"}}},
                                     {"tokens",
                                      QJsonObject{{"accessToken", "a"}, {"refreshToken", "r"}}}}}});
    ApiClient api(backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage());
    StaffCredentialsCache staff(api, programSecureStorage());
    AuthService auth(api, programSecureStorage(), staff);
    // The slug stored here is the one the login passes; the renewal at the end is given a PIN and
    // no slug.
    waitOrThrow(
            programSecureStorage().write(QStringLiteral("brand_slug"), QStringLiteral("nergiz")));
    ASSERT_TRUE(waitOrThrow(auth.loginWithPin(QStringLiteral("3333"), QStringLiteral("nergiz"))));
    WiredNetwork network;
    // The next periodic check is a minute away, far beyond the waits in this test, so the state
    // reached here is the one the server row builds on.
    ConnectionStatusNotifier connection(api, network,
                                        {.checkIntervalMs = 60'000, .healthTimeoutMs = 1000});
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return connection.state() == ConnectionStatus::online; }, 3000));
    DisconnectedRealtime socket;
    SocketStatusNotifier realtime(socket);
    // The unsent count includes the refused entries: 3 unsent with 1 refused must read as 2
    // waiting and 1 refused.
    StatusScreen screen(StatusScreenSources{
            .connection = connection,
            .socket = realtime,
            .hardware = TerminalServices::current().hardwareConfig(),
            .routing = TerminalServices::current().printRouting(),
            .lan = TerminalServices::current().lanSync(),
            .version = QStringLiteral("1.0.0"),
            .unsentCount = []() -> QCoro::Task<std::optional<qint64>> { co_return 3; },
            .checkPrinter = [](QString) -> QCoro::Task<std::optional<bool>> { co_return true; },
            .back = {},
            .failedCount = []() -> QCoro::Task<std::optional<qint64>> { co_return 1; },
            .auth = &auth});
    screen.resize(1366, 768);
    screen.show();
    // Finds the text of a row by its object name plus "_detail". The result of findChild() is used
    // at once, so the row has to exist already.
    const auto detail = [&](const char *row) {
        return screen.findChild<DataLabel *>(QLatin1String(row) + QStringLiteral("_detail"))
                ->text();
    };
    const Translations &t = translationsProvider().state();
    // Both conditions are needed: the queue row may have its answer while other parts of the
    // refresh still run.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return detail("statusQueue") != t.t(tr::stChecking) && !screen.isRefreshing(); },
            5000));
    EXPECT_EQ(detail("statusServer"), t.t(tr::stWorking));
    EXPECT_EQ(detail("statusQueue"),
              QStringLiteral("2 ") + t.t(tr::stQueuePendingSuffix) + QStringLiteral(" · 1 ")
                      + t.t(tr::stQueueFailedSuffix));
    // No dialog may be open yet, so the one found later can be put down to the refusal.
    EXPECT_FALSE(visibleDialog());

    // The signal is raised by hand, without a refused request. The server row is read on the next
    // line with no event loop in between, so the screen has to update it directly; the dialog is
    // given up to three seconds.
    emit api.sessionRefused();
    EXPECT_EQ(detail("statusServer"), t.t(tr::stSessionExpired));
    ASSERT_TRUE(dialogOnScreen(3000, QStringLiteral("sessionRenewalDialog")));

    // Renewed, the row is the connection's again.
    ASSERT_TRUE(waitOrThrow(auth.renewSession(QStringLiteral("3333"))));
    // The connection was online throughout, so once the refusal is lifted the row returns to the
    // words it had before.
    EXPECT_EQ(detail("statusServer"), t.t(tr::stWorking));
}

} // namespace
