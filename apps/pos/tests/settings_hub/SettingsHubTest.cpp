// The owner's settings hub driven like a user: who gets it, its rows, the
// language save, the switches and the wipe.
#include "fixtures/DialogOnScreen.h"

#include "core/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/orders/WaiterDeleteLockNotifier.h"
#include "core/realtime/AutoAcceptNotifier.h"
#include "core/settings/SettingsService.h"
#include "core/storage/AppSecureStorage.h"
#include "core/storage/InMemorySecureStore.h"
#include "core/theme/AppFonts.h"
#include "core/theme/AppTheme.h"
#include "features/settings/GeneralSettingsScreen.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/kit/TopToast.h"
#include "ui/theme/ThemeApplication.h"

#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "TestPaths.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kFeatures = QStringLiteral("/api/v1/tenants/me/features");

class SettingsHubTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        AppFonts::loadInter();
        AppTheme::setVariant(ThemeVariant::orvanta);
        applyThemeToApplication(AppTheme::current());
        TerminalServices::Options options;
        options.secureStore = std::make_unique<InMemorySecureStore>();
        services = std::make_unique<TerminalServices>(std::move(options));
        SettingsService &settings = settingsProvider();
        QCoro::waitFor(
                settings.update(settings.state().copyWith({.locale = QStringLiteral("en")})));

        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"));
        staffCache = std::make_unique<StaffCredentialsCache>(*api, AppSecureStorage::instance());
        auth = std::make_unique<AuthService>(*api, AppSecureStorage::instance(), *staffCache);
        autoAccept = std::make_unique<AutoAcceptNotifier>(*api);
        backend.onJson("GET", "/api/v1/sync/staff-credentials", 200,
                       QJsonObject{{"users", QJsonArray{}}});
        backend.onJson("POST", "/api/v1/auth/logout", 200, QJsonObject{});
        backend.onJson(
                "GET", kFeatures, 200,
                QJsonObject{{"data",
                             QJsonObject{{"autoAccept",
                                          QJsonObject{{"qrMenu", false}, {"waiter", true}}}}}});
        waitOrThrow(AppSecureStorage::instance().write(QStringLiteral("brand_slug"),
                                                       QStringLiteral("harbour")));
        window.resize(1366, 768);
    }

    void TearDown() override
    {
        hub.reset();
        (void)QTest::qWaitFor([this] { return !staffCache->isBusy(); }, 5000);
        autoAccept.reset();
        auth.reset();
        staffCache.reset();
        api.reset();
        services.reset();
        TempHomeTest::TearDown();
    }

    void signIn(const QString &role)
    {
        backend.onJson(
                "POST", "/api/v1/auth/login", 200,
                QJsonObject{
                        {"data",
                         QJsonObject{
                                 {"tenant", QJsonObject{{"id", "t1"}, {"name", "Harbour"}}},
                                 {"user",
                                  QJsonObject{{"id", "u1"}, {"fullName", "Aysel"}, {"role", role}}},
                                 {"tokens",
                                  QJsonObject{{"accessToken", "a1"}, {"refreshToken", "r1"}}}}}});
        const Result<> signedIn = waitOrThrow(auth->loginWithPin(QStringLiteral("1234")));
        ASSERT_TRUE(signedIn);
    }

    GeneralSettingsScreen *openHub()
    {
        hub = std::make_unique<GeneralSettingsScreen>(
                GeneralSettingsSources{.auth = *auth,
                                       .deleteLock = waiterDeleteLockProvider(),
                                       .autoAccept = *autoAccept,
                                       .settings = settingsProvider(),
                                       .rows = [this] { return rows; },
                                       .go = [this](const QString &location) { went << location; },
                                       .wipeLocalData = [this]() -> QCoro::Task<Result<>> {
                                           ++wipes;
                                           co_return wipeAnswer;
                                       }},
                &window);
        hub->setGeometry(window.rect());
        window.show();
        hub->show();
        QCoreApplication::processEvents();
        return hub.get();
    }

    template<typename T>
    T *find(const QString &name)
    {
        return hub->findChild<T *>(name);
    }

    void click(const QString &name)
    {
        auto *button = find<QAbstractButton>(name);
        ASSERT_TRUE(button) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    void render(const QString &name)
    {
        QDir().mkpath(testOutputPath(QStringLiteral("settings_hub")));
        EXPECT_TRUE(window.grab().save(testOutputPath(QStringLiteral("settings_hub/") + name)));
    }

    FakeBackend backend;
    std::unique_ptr<TerminalServices> services;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<StaffCredentialsCache> staffCache;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<AutoAcceptNotifier> autoAccept;
    std::unique_ptr<GeneralSettingsScreen> hub;
    QWidget window;
    std::vector<SettingsHubRow> rows;
    QStringList went;
    int wipes = 0;
    Result<> wipeAnswer;
};

TEST_F(SettingsHubTest, OnlyOwnersAndAdministratorsGetTheHub)
{
    struct Case
    {
        const char *role;
        bool admitted;
    };
    for (const Case &c :
         {Case{"OWNER", true}, Case{"owner", true}, Case{"ADMIN", true}, Case{"SUPER_ADMIN", true},
          Case{"MANAGER", false}, Case{"CASHIER", false}, Case{"WAITER", false},
          Case{"KITCHEN", false}, Case{"RECEPTION", false}, Case{"", false}}) {
        SCOPED_TRACE(c.role);
        signIn(QString::fromLatin1(c.role));
        openHub();
        EXPECT_EQ(find<QWidget>(QStringLiteral("settingsHub")) != nullptr, c.admitted);
        EXPECT_EQ(find<QWidget>(QStringLiteral("settingsRefused")) != nullptr, !c.admitted);
        if (!c.admitted) {
            EXPECT_FALSE(find<QWidget>(QStringLiteral("deleteLockSwitch")));
            if (QString::fromLatin1(c.role) == QLatin1String("MANAGER"))
                render(QStringLiteral("refused.png"));
            click(QStringLiteral("settingsBack"));
            EXPECT_EQ(went.last(), QStringLiteral("/pos"));
        }
        hub.reset();
    }
    EXPECT_EQ(backend.countOf("GET", kFeatures), 1)
            << "the switches are read once a run, and only for an admitted member";
}

TEST_F(SettingsHubTest, RowsStandInTheirSectionsByRankAndOpenWhatTheyName)
{
    signIn(QStringLiteral("OWNER"));
    QStringList opened;
    const auto row = [&opened](QString id, SettingsSection section, int rank) {
        return SettingsHubRow{.id = id,
                              .section = section,
                              .rank = rank,
                              .title = id,
                              .subtitle = QStringLiteral("about ") + id,
                              .icon = QStringLiteral("people"),
                              .isNew = rank % 2 == 1,
                              .open = [&opened, id](QWidget *) { opened << id; }};
    };
    rows = {row("eod", SettingsSection::restaurant, 9),
            row("print", SettingsSection::hardwareReceipt, 1),
            row("staff", SettingsSection::restaurant, 3),
            row("info", SettingsSection::restaurant, 1)};
    openHub();
    auto *restaurant = find<QWidget>(QStringLiteral("rowsSection0"));
    ASSERT_TRUE(restaurant);
    QStringList order;
    for (QAbstractButton *button : restaurant->findChildren<QAbstractButton *>())
        if (button->objectName().startsWith(QStringLiteral("settingsRow_")))
            order << button->objectName().mid(12);
    EXPECT_EQ(order, (QStringList{"info", "staff", "eod"}));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("rowsSection1")))
            << "a section without rows is absent";
    EXPECT_TRUE(find<QWidget>(QStringLiteral("rowsSection2")));
    render(QStringLiteral("hub.png"));
    click(QStringLiteral("settingsRow_staff"));
    EXPECT_EQ(opened, (QStringList{"staff"}));
}

TEST_F(SettingsHubTest, SavingTheLanguageKeepsWhatAnotherScreenChangedMeanwhile)
{
    signIn(QStringLiteral("ADMIN"));
    openHub();
    click(QStringLiteral("language_ru"));
    EXPECT_EQ(settingsProvider().state().locale, QStringLiteral("en"))
            << "nothing changes before Save";
    // Another screen changes a setting while the hub is open.
    SettingsService &settings = settingsProvider();
    const bool kitchenAuto = settings.state().autoPrintKot;
    QCoro::waitFor(settings.update(settings.state().copyWith({.autoPrintKot = !kitchenAuto})));
    click(QStringLiteral("settingsSaveBottom"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return hub && !hub->saving(); }, 5000));
    EXPECT_EQ(settings.state().locale, QStringLiteral("ru"));
    EXPECT_EQ(settings.state().autoPrintKot, !kitchenAuto);
    ASSERT_TRUE(TopToast::current());
    // Leaving without saving drops a pending choice.
    hub.reset();
    openHub();
    click(QStringLiteral("language_tr"));
    hub.reset();
    openHub();
    EXPECT_EQ(hub->pendingLocale(), QStringLiteral("ru"));
    QCoro::waitFor(settings.update(settings.state().copyWith({.locale = QStringLiteral("en")})));
}

TEST_F(SettingsHubTest, TheSwitchesTakeEffectAtOnceAndARefusalPutsOneBack)
{
    signIn(QStringLiteral("OWNER"));
    openHub();
    auto *waiter = find<ToggleSwitch>(QStringLiteral("autoAcceptWaiterSwitch"));
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return autoAccept->isLoaded() && waiter->isEnabled(); }, 5000));
    EXPECT_TRUE(waiter->isChecked());

    backend.onJson("PATCH", kFeatures, 403, QJsonObject{{"message", "Forbidden"}});
    click(QStringLiteral("autoAcceptWaiterSwitch"));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return backend.countOf("PATCH", kFeatures) == 1 && waiter->isEnabled(); }, 5000));
    EXPECT_TRUE(waiter->isChecked()) << "a refused change puts the switch back";
    EXPECT_TRUE(find<QWidget>(QStringLiteral("autoAcceptError"))->isVisible());

    const bool lockBefore = waiterDeleteLockProvider().state();
    click(QStringLiteral("deleteLockSwitch"));
    EXPECT_EQ(waiterDeleteLockProvider().state(), !lockBefore);
    auto *bar = find<DataLabel>(QStringLiteral("settingsMessageBar"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->text().startsWith(lockBefore ? QStringLiteral("Qadağa SÖNDÜRÜLDÜ")
                                                  : QStringLiteral("Qadağa AÇILDI")));
    click(QStringLiteral("deleteLockSwitch"));
    EXPECT_EQ(waiterDeleteLockProvider().state(), lockBefore);
}

TEST_F(SettingsHubTest, TheWipeRunsOnlyOnYesAndItsFailureIsShown)
{
    signIn(QStringLiteral("OWNER"));
    openHub();
    // Cancelled, then dismissed by a tap outside: nothing wiped.
    click(QStringLiteral("settingsRow_wipeLocalDb"));
    AppDialog *confirm = dialogOnScreen(3000, QStringLiteral("wipeConfirm"));
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("wipeCancel")),
                      Qt::LeftButton);
    QTest::qWait(400);
    click(QStringLiteral("settingsRow_wipeLocalDb"));
    confirm = dialogOnScreen(3000, QStringLiteral("wipeConfirm"));
    ASSERT_TRUE(confirm);
    confirm->reject();
    QTest::qWait(400);
    EXPECT_EQ(wipes, 0);

    wipeAnswer = Failure{FailureKind::refused, QStringLiteral("3 unsent")};
    click(QStringLiteral("settingsRow_wipeLocalDb"));
    confirm = dialogOnScreen(3000, QStringLiteral("wipeConfirm"));
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("wipeConfirmYes")),
                      Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return wipes == 1; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([] { return TopToast::current() != nullptr; }, 3000));
    EXPECT_TRUE(TopToast::current()->findChild<QLabel *>() != nullptr);
}

TEST_F(SettingsHubTest, SignOutEndsOnTheSignInPage)
{
    signIn(QStringLiteral("OWNER"));
    openHub();
    click(QStringLiteral("settingsRow_logout"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !went.isEmpty(); }, 5000));
    EXPECT_EQ(went.last(), QStringLiteral("/login"));
    EXPECT_FALSE(auth->state().isSignedIn());
}

TEST_F(SettingsHubTest, TheHubReadsInEveryTheme)
{
    signIn(QStringLiteral("OWNER"));
    rows = {SettingsHubRow{.id = QStringLiteral("staff_settings"),
                           .rank = 3,
                           .title = QStringLiteral("Restaurant staff"),
                           .subtitle = QStringLiteral("Manager, Cashier"),
                           .icon = QStringLiteral("people"),
                           .isNew = true}};
    for (ThemeVariant variant : kAllThemeVariants) {
        SCOPED_TRACE(toString(variant).toStdString());
        AppTheme::setVariant(variant);
        applyThemeToApplication(AppTheme::current());
        openHub();
        render(themeVariantId(variant) + QStringLiteral(".png"));
        hub.reset();
    }
    AppTheme::setVariant(ThemeVariant::orvanta);
    applyThemeToApplication(AppTheme::current());
}

} // namespace
