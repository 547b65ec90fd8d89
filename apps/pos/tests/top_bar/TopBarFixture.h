/*
 * Builds the surroundings a top bar test runs in and takes them down again. SetUp creates the
 * services, the client for the fake back end and the two notifiers; a test then calls signIn and
 * openBar, in whichever order it needs, and drives the bar through tap, find and the dialog
 * helpers. Results come back through shared members: navigation lands in pushed and replaced, the
 * clock reads now, and the cart is a single shared instance. The helpers that store data wait for
 * their work to finish, so the next line of a test can rely on it.
 */
#pragma once

#include "../DialogOnScreen.h"
#include "../FakeLowStockSocket.h"
#include "../ManualTicker.h"
#include "../RecordingTones.h"

#include "core/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/async/Detached.h"
#include "core/auth/AuthService.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/cart/CartNotifier.h"
#include "core/database/AppDatabase.h"
#include "core/featureflags/FeatureFlagsService.h"
#include "core/payments/SalesChannelService.h"
#include "core/realtime/LowStockNotifier.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/realtime/RealtimeListeners.h"
#include "core/settings/SettingsService.h"
#include "core/storage/AppSecureStorage.h"
#include "core/storage/InMemorySecureStore.h"
#include "core/storage/PreferenceKeys.h"
#include "core/storage/PreferenceStore.h"
#include "core/theme/AppFonts.h"
#include "core/theme/AppTheme.h"
#include "features/pos/topbar/TopNavBar.h"
#include "ui/kit/AppDialog.h"
#include "ui/theme/ThemeApplication.h"

#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>

// A fresh home and services per test, a sign-in service over a fake back end,
// the bar at the top of a 1366 × 768 window with its clock and lists in the
// test's hands. Texts in English.
class TopBarTest : public TempHomeTest
{
protected:
    // The services come first, because the settings, storage and provider calls that follow work
    // on them. The English locale is stored before a bar exists, since the tests compare whole
    // English sentences.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        realtime.connected = true;
        AppFonts::loadInter();
        applyThemeToApplication(AppTheme::current());
        TerminalServices::Options options;
        options.secureStore = std::make_unique<InMemorySecureStore>();
        m_services = std::make_unique<TerminalServices>(std::move(options));
        SettingsService &settings = settingsProvider();
        QCoro::waitFor(
                settings.update(settings.state().copyWith({.locale = QStringLiteral("en")})));

        // The prefix matches the paths registered on the back end, so a login request arrives as
        // "/api/v1/auth/login".
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"));
        staffCache = std::make_unique<StaffCredentialsCache>(*api, AppSecureStorage::instance());
        auth = std::make_unique<AuthService>(*api, AppSecureStorage::instance(), *staffCache);
        // An empty staff list answers a refresh of the credentials cache, which TearDown also
        // waits for.
        backend.onJson("GET", "/api/v1/sync/staff-credentials", 200,
                       QJsonObject{{"users", QJsonArray{}}});
        backend.onJson("POST", "/api/v1/auth/logout", 200, QJsonObject{});
        waitOrThrow(AppSecureStorage::instance().write(QStringLiteral("brand_slug"),
                                                       QStringLiteral("harbour")));

        notifications = std::make_unique<NotificationNotifier>(NotificationNotifier::Deps{});
        // Listens to the fake socket, so a test's realtime.warn(...) reaches the bar through this
        // notifier.
        lowStock = std::make_unique<LowStockNotifier>(realtime, *api);
        window.resize(1366, 768);
    }

    // Undoes SetUp from the top down. The bar goes first because it was given raw pointers to both
    // notifiers and a reference to the sign-in service; that service goes before the cache and the
    // client it was built on.
    void TearDown() override
    {
        bar.reset();
        // Background tasks may still use the objects reset below, so they get up to 10 seconds to
        // end. EXPECT reports a timeout and still lets the remaining resets run.
        EXPECT_TRUE(QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 10000));
        (void)QTest::qWaitFor([this] { return !staffCache->isRefreshing(); }, 5000);
        lowStock.reset();
        notifications.reset();
        auth.reset();
        staffCache.reset();
        api.reset();
        m_services.reset();
        TempHomeTest::TearDown();
    }

    // Signs in through the sign-in service as the back end answers.
    void signIn(const QString &role, const QString &name = QStringLiteral("Aysel"),
                const QString &tenantName = QStringLiteral("Nərgiz Restoran"))
    {
        // User and tenant ids are the same for each sign-in; only the names and the role vary.
        const QJsonObject tenant{{"id", "t1"}, {"name", tenantName}};
        backend.onJson(
                "POST", "/api/v1/auth/login", 200,
                QJsonObject{
                        {"data",
                         QJsonObject{
                                 {"tenant", tenant},
                                 {"user",
                                  QJsonObject{{"id", "u1"}, {"fullName", name}, {"role", role}}},
                                 {"tokens",
                                  QJsonObject{{"accessToken", "a1"}, {"refreshToken", "r1"}}}}}});
        // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
        // line.
        const Result<> signedIn = waitOrThrow(auth->loginWithPin(QStringLiteral("1234")));
        ASSERT_TRUE(signedIn);
        ASSERT_TRUE(auth->state().isSignedIn());
    }

    // Call it again only after bar.reset() if the old bar must be gone before new data is set up.
    // The callbacks capture the fixture, so a test can change now after the bar is built and the
    // next reading sees it.
    void openBar()
    {
        TopNavBarDeps deps;
        deps.go = [this](const QString &location) { replaced << location; };
        deps.push = [this](const QString &location) { pushed << location; };
        deps.now = [this] { return now; };
        deps.makeClockTicker = [this] {
            auto ticker = std::make_unique<ManualTicker>();
            // The raw pointer is taken before ownership moves to the bar. Being a QPointer, it
            // turns null when the ticker is destroyed.
            clockTicker = ticker.get();
            return std::unique_ptr<SyncTicker>(std::move(ticker));
        };
        deps.notifications = notifications.get();
        deps.lowStock = lowStock.get();
        bar = std::make_unique<TopNavBar>(*auth, std::move(deps), &window);
        // No layout places the bar: it starts 56 pixels in, so a 1366 wide window leaves it 1310.
        bar->setGeometry(56, 0, window.width() - 56, bar->height());
        window.show();
        bar->show();
        QCoreApplication::processEvents();
    }

    // The channels the server would give, through the cache the offline
    // fetch falls back to (this test program's server never answers).
    static void setChannels(const QJsonArray &channels)
    {
        // The cache has to be written before the reload that reads it. The same order holds in
        // setSwitches.
        PreferenceStore::setValue(PreferenceKeys::kSalesChannelsCache,
                                  QString::fromUtf8(QJsonDocument(channels).toJson()));
        QCoro::waitFor(salesChannelsProvider().reload());
    }

    static void setSwitches(bool takeaway, bool delivery)
    {
        const QJsonObject flags{{"takeaway", QJsonObject{{"enabled", takeaway}}},
                                {"delivery", QJsonObject{{"enabled", delivery}}}};
        PreferenceStore::setValue(PreferenceKeys::kFeatureFlags,
                                  QString::fromUtf8(QJsonDocument(flags).toJson()));
        QCoro::waitFor(featureFlagsProvider().loadCache());
    }

    static void addTable(const QString &id, const QString &number, bool active = true)
    {
        // Waits for the insert and throws if it fails, so a test does not go on without its table.
        waitOrThrow(
                AppDatabase::instance().restaurantTables().insert(RestaurantTablesCompanion::insert(
                        id, QStringLiteral("t1"), number, {.isActive = active})));
    }

    static CartNotifier &cart() { return CartNotifier::instance(); }

    // Searches the window's whole tree by object name and gives null when nothing matches. Tests
    // pass the result to tap, which reports null as a failure.
    template<class W = QWidget>
    W *find(const QString &name) const
    {
        return window.findChild<W *>(name);
    }

    // Clicks at the given point in the widget's own coordinates, or at its centre. A null QPoint
    // means "centre", so (0, 0) cannot be aimed at. The events are processed before returning, so
    // direct effects can be checked on the next line.
    static void tap(QWidget *widget, QPoint at = {})
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
        QCoreApplication::processEvents();
    }

    // The dialog on screen once its opening transition has run, or null.
    static AppDialog *dialogOnScreen(int timeoutMs = 3000) { return ::dialogOnScreen(timeoutMs); }

    // Presses a button of the open dialog and waits for the dialog to go.
    static void answer(const QString &button)
    {
        AppDialog *dialog = dialogOnScreen();
        ASSERT_NE(dialog, nullptr);
        // Turns null when the dialog is destroyed, so the wait below is for its end and not just
        // for it to be hidden. Pointers to the dialog or its children must not be used afterwards.
        QPointer<AppDialog> open = dialog;
        tap(dialog->findChild<QAbstractButton *>(button));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !open; }, 3000)) << button.toStdString();
    }

    // A tap on the dialog's barrier, away from its card.
    static void tapOutsideDialog()
    {
        AppDialog *dialog = dialogOnScreen();
        ASSERT_NE(dialog, nullptr);
        QPointer<AppDialog> open = dialog;
        // Near the lower left corner: (4, 764) in a dialog 768 high.
        tap(dialog, QPoint(4, dialog->height() - 4));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !open; }, 3000));
    }

    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<StaffCredentialsCache> staffCache;
    std::unique_ptr<AuthService> auth;
    RecordingTones tones;
    FakeLowStockSocket realtime;
    std::unique_ptr<NotificationNotifier> notifications;
    std::unique_ptr<LowStockNotifier> lowStock;

    QWidget window;
    // Must stay declared after window, its parent. Members are destroyed in reverse order, so the
    // bar leaves the window before the window deletes its remaining children.
    std::unique_ptr<TopNavBar> bar;
    QTime now{9, 5};
    QPointer<ManualTicker> clockTicker;
    QStringList pushed;
    QStringList replaced;

private:
    std::unique_ptr<TerminalServices> m_services;
};
