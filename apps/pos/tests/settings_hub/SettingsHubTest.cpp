// The owner's settings hub driven like a user: who gets it, its rows, the
// language save, the switches and the wipe.
#include "fixtures/DialogOnScreen.h"

#include "platform/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/orders/WaiterDeleteLockNotifier.h"
#include "core/realtime/AutoAcceptNotifier.h"
#include "core/settings/SettingsService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/InMemorySecureStore.h"
#include "platform/theme/AppFonts.h"
#include "theme/AppTheme.h"
#include "core/auth/AuthSession.h"
#include "core/settings/EndOfDayHour.h"
#include "features/app/FeatureModules.h"
#include "features/module/FeatureRegistry.h"
#include "features/settings/GeneralSettingsScreen.h"
#include "features/settings/SettingsModule.h"
#include "fixtures/StandInFrame.h"
#include "uikit/DataLabel.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/TopToast.h"
#include "uikit/ThemeApplication.h"

#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "TestPaths.h"
#include "fixtures/ProgramServices.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// Opens the settings hub against a local fake server and drives it with mouse clicks, finding
// widgets by object name. A test signs in with a role, fills the rows where it needs some, then
// calls openHub, because the role held by auth decides what the hub builds. The hub works on the
// fixture's services by reference and reports back through lambdas, so the places it goes to and
// the wipes it starts end up in plain members the tests read. Teardown follows the same
// dependencies backwards, with the hub first.
const QString kFeatures = QStringLiteral("/api/v1/tenants/me/features");

// Holds the fake server, the real services that talk to it and the hub under test. The tests share
// the theme and little else, since SetUp builds the services anew for each one.
class SettingsHubTest : public TempHomeTest
{
protected:
    // Builds from the bottom up: theme, terminal services, the API client, then the staff cache,
    // sign-in and switches that take the client by reference. The fake routes are registered
    // before anything can ask for them.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        AppFonts::loadInter();
        AppTheme::setVariant(ThemeVariant::orvanta);
        applyThemeToApplication(AppTheme::current());
        TerminalServices::Options options;
        // An in-memory secure store is moved into the options before TerminalServices is built, so
        // tokens are not written to a keyring of the machine.
        options.secureStore = std::make_unique<InMemorySecureStore>();
        services = std::make_unique<TerminalServices>(std::move(options));
        SettingsService &settings = TerminalServices::current().settings();
        // English is the known starting language; the language test compares against "en" before
        // it presses Save.
        QCoro::waitFor(
                settings.update(settings.state().copyWith({.locale = QStringLiteral("en")})));

        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        staffCache = std::make_unique<StaffCredentialsCache>(*api, programSecureStorage());
        auth = std::make_unique<AuthService>(*api, programSecureStorage(), *staffCache);
        autoAccept = std::make_unique<AutoAcceptNotifier>(*api);
        backend.onJson("GET", "/api/v1/sync/staff-credentials", 200,
                       QJsonObject{{"users", QJsonArray{}}});
        backend.onJson("POST", "/api/v1/auth/logout", 200, QJsonObject{});
        // The two switches start out different, qrMenu off and waiter on, so the switch test can
        // tell that the waiter value came from this answer.
        backend.onJson(
                "GET", kFeatures, 200,
                QJsonObject{{"data",
                             QJsonObject{{"autoAccept",
                                          QJsonObject{{"qrMenu", false}, {"waiter", true}}}}}});
        waitOrThrow(programSecureStorage().write(QStringLiteral("brand_slug"),
                                                 QStringLiteral("harbour")));
        // openHub copies this size to the hub, and the pictures are taken at it unless a test
        // resizes the window.
        window.resize(1366, 768);
    }

    // Waits up to five seconds for the staff cache to finish, because its request runs on the API
    // client destroyed just below. The result of the wait is dropped, so a timeout does not stop
    // the teardown.
    void TearDown() override
    {
        // The hub is both a child of window and owned by this pointer. window is declared later
        // and so is destroyed earlier; without this reset it would delete the hub, and the pointer
        // would then delete it again. The hub also refers to the services reset below.
        hub.reset();
        (void)QTest::qWaitFor([this] { return !staffCache->isBusy(); }, 5000);
        // Reverse order of creation: auth refers to the staff cache, and these three refer to api,
        // so api has to outlive them.
        autoAccept.reset();
        auth.reset();
        staffCache.reset();
        api.reset();
        services.reset();
        TempHomeTest::TearDown();
    }

    // Registers a login answer carrying the given role and signs in by PIN, so one test can go
    // through several roles in turn. Tenant and user stay the same.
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
        // The assertion leaves only this helper when it fails; the calling test carries on with
        // its next line.
        const Result<> signedIn = waitOrThrow(auth->loginWithPin(QStringLiteral("1234")));
        ASSERT_TRUE(signedIn);
    }

    // Makes the hub as a child of window and shows it. The rows lambda hands out the member rows,
    // so a test fills them before calling this. Tests that open the hub again reset the old one
    // first, so two hubs never stand in the window together.
    GeneralSettingsScreen *openHub()
    {
        hub = std::make_unique<GeneralSettingsScreen>(
                GeneralSettingsSources{.auth = *auth,
                                       .deleteLock = TerminalServices::current().waiterDeleteLock(),
                                       .autoAccept = *autoAccept,
                                       .settings = TerminalServices::current().settings(),
                                       .rows = [this] { return rows; },
                                       .go = [this](const QString &location) { went << location; },
                                       .wipeLocalData = [this]() -> QCoro::Task<Result<>> {
                                           // Counts the call before answering, so a wipe that ends
                                           // in a failure is counted too.
                                           ++wipes;
                                           co_return wipeAnswer;
                                       }},
                &window);
        hub->setGeometry(window.rect());
        window.show();
        hub->show();
        // Lets the pending show and layout events run, so that positions and visibility are
        // settled before the first click or picture.
        QCoreApplication::processEvents();
        return hub.get();
    }

    // Searches the hub's whole widget tree and gives nullptr when nothing of that type has that
    // name; the tests use this to check that a part is absent. The pointer is valid only until hub
    // is reset.
    template<typename T>
    T *find(const QString &name)
    {
        return hub->findChild<T *>(name);
    }

    // Presses the middle of a button with a simulated mouse, so the widget's own event handling
    // runs. It also serves the toggle switches, which it finds as buttons.
    void click(const QString &name)
    {
        auto *button = find<QAbstractButton>(name);
        ASSERT_TRUE(button) << name.toStdString();
        // A disabled widget would swallow the click, and the test would then fail later with a
        // less telling message.
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // Saves a picture of the window for people to look at. Only a failed save fails the test; the
    // picture is not compared with anything.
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
    // Parent of the hub, and the widget that render grabs.
    QWidget window;
    // What the hub gets when it asks for its rows. Empty unless a test fills it.
    std::vector<SettingsHubRow> rows;
    // Locations the hub asked to go to, oldest first; nothing really navigates.
    QStringList went;
    int wipes = 0;
    // The wipe's answer, read when the wipe runs, so a test may set it after the hub is open.
    Result<> wipeAnswer;
};

// Goes through eleven roles, including lower-case spellings and an empty one, and checks that
// accessOf and the widgets really built agree. Lower case counts like upper case, and an empty
// role is refused like any role that is not let in.
TEST_F(SettingsHubTest, OwnersGetTheWholeHubManagersTheirRowsOthersTheRefusal)
{
    using Access = GeneralSettingsScreen::Access;
    struct Case
    {
        const char *role;
        Access access;
    };
    // What only an owner or administrator may change: the restaurant-wide
    // switches, the language, the wipe and the end-of-day row.
    const QStringList ownersOnly = {"securitySection", "autoAcceptSection", "languageSection",
                                    "dangerSection",   "settingsSaveTop",   "settingsSaveBottom"};
    // One row is enough to tell rowsOnly from refused: a manager sees it, a cashier does not.
    rows = {SettingsHubRow{.id = QStringLiteral("print_center"),
                           .section = SettingsSection::hardwareReceipt,
                           .title = QStringLiteral("Print centre")}};
    for (const Case &c :
         {Case{"OWNER", Access::everything}, Case{"owner", Access::everything},
          Case{"ADMIN", Access::everything}, Case{"SUPER_ADMIN", Access::everything},
          Case{"MANAGER", Access::rowsOnly}, Case{"manager", Access::rowsOnly},
          Case{"CASHIER", Access::refused}, Case{"WAITER", Access::refused},
          Case{"KITCHEN", Access::refused}, Case{"RECEPTION", Access::refused},
          Case{"", Access::refused}}) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(GeneralSettingsScreen::accessOf(QString::fromLatin1(c.role)), c.access);
        signIn(QString::fromLatin1(c.role));
        openHub();
        // Exactly one of the hub and the refusal page may exist, so both are checked for each
        // role.
        EXPECT_EQ(find<QWidget>(QStringLiteral("settingsHub")) != nullptr,
                  c.access != Access::refused);
        EXPECT_EQ(find<QWidget>(QStringLiteral("settingsRefused")) != nullptr,
                  c.access == Access::refused);
        // These parts must be missing from the widget tree for a manager, not merely hidden,
        // because find also returns hidden widgets.
        for (const QString &name : ownersOnly)
            EXPECT_EQ(find<QWidget>(name) != nullptr, c.access == Access::everything)
                    << name.toStdString();
        EXPECT_EQ(find<QWidget>(QStringLiteral("settingsRow_print_center")) != nullptr,
                  c.access != Access::refused);
        EXPECT_EQ(find<QWidget>(QStringLiteral("accountSection")) != nullptr,
                  c.access != Access::refused);
        if (QString::fromLatin1(c.role) == QLatin1String("CASHIER"))
            render(QStringLiteral("refused.png"));
        // Managers and refused roles are also sent through the back button, which has to work on
        // the refusal page as well as on the hub.
        if (c.access != Access::everything) {
            click(QStringLiteral("settingsBack"));
            EXPECT_EQ(went.last(), QStringLiteral("/pos"));
        }
        hub.reset();
    }
    // autoAccept belongs to the fixture and outlives each hub, so the four openings with full
    // access share one loaded state and add up to a single GET.
    EXPECT_EQ(backend.countOf("GET", kFeatures), 1)
            << "the switches are read once a run, and only for an owner or administrator";
}

// Gives the rows in a mixed order and with a section left empty, to show that sorting and grouping
// are the hub's work and not the caller's.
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
    // The restaurant ranks arrive as 9, 3, 1 and must come out as 1, 3, 9, which is info, staff,
    // eod.
    rows = {row("eod", SettingsSection::restaurant, 9),
            row("print", SettingsSection::hardwareReceipt, 1),
            row("staff", SettingsSection::restaurant, 3),
            row("info", SettingsSection::restaurant, 1)};
    openHub();
    // The number in the name stands for the section: 0 is restaurant, 1 is system and 2 is
    // hardware and receipt.
    auto *restaurant = find<QWidget>(QStringLiteral("rowsSection0"));
    ASSERT_TRUE(restaurant);
    QStringList order;
    // The order comes from the tree of child widgets. The prefix "settingsRow_" is 12 characters
    // long, so mid(12) turns "settingsRow_eod" into "eod".
    for (QAbstractButton *button : restaurant->findChildren<QAbstractButton *>())
        if (button->objectName().startsWith(QStringLiteral("settingsRow_")))
            order << button->objectName().mid(12);
    EXPECT_EQ(order, (QStringList{"info", "staff", "eod"}));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("rowsSection1")))
            << "a section without rows is absent";
    EXPECT_TRUE(find<QWidget>(QStringLiteral("rowsSection2")));
    render(QStringLiteral("hub.png"));
    click(QStringLiteral("settingsRow_staff"));
    // Comparing the whole list also shows that no other row's open ran.
    EXPECT_EQ(opened, (QStringList{"staff"}));
}

// One shown row as the tests read it: its route, title, subtitle and marks.
struct ShownRow
{
    // The row button's object name without its "settingsRow_" prefix.
    QString id;
    QString title;
    QString subtitle;
    bool isNew = false;
    // True when the row has a padlock widget; like isNew, it is read from the presence of a child
    // and not from its look.
    bool locked = false;
    // Compares all five fields, so comparing two lists checks order, texts and marks in one go.
    bool operator==(const ShownRow &) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it when a comparison fails, so it
// has to stay in the namespace of ShownRow. Without it a mismatch would be printed as raw bytes.
void PrintTo(const ShownRow &row, std::ostream *out)
{
    *out << row.id.toStdString() << " \"" << row.title.toStdString() << "\" \""
         << row.subtitle.toStdString() << "\"" << (row.isNew ? " new" : "")
         << (row.locked ? " locked" : "");
}

// Builds the rows from the program's own feature modules instead of by hand and compares them with
// the full table, once as owner and once as manager. A row added, renamed, moved or re-marked in a
// module has to be changed here too.
TEST_F(SettingsHubTest, TheProgramsRowsStandAsTheHubTableListsThem)
{
    // The expected texts are Azerbaijani, so the language changes before any row or hub is built.
    ASSERT_TRUE(
            waitOrThrow(TerminalServices::current().settings().changeLocale(QStringLiteral("az"))));
    StandInFrame frame;
    FeatureRegistry registry;
    registry.install(featureModules(frame.services(), services->featureServices(), frame.pictures,
                                    frame.pictureLoader));
    EndOfDayHour endOfDay(*api);

    // Reads one section back from the widgets. A section that is not there gives an empty list, so
    // the comparison reports missing rows instead of crashing.
    const auto shown = [this](int section) {
        std::vector<ShownRow> list;
        auto *card = find<QWidget>(QStringLiteral("rowsSection%1").arg(section));
        if (!card)
            return list;
        for (QAbstractButton *button : card->findChildren<QAbstractButton *>()) {
            if (!button->objectName().startsWith(QStringLiteral("settingsRow_")))
                continue;
            const auto *title = button->findChild<QLabel *>(QStringLiteral("rowTitle"));
            const auto *subtitle = button->findChild<QLabel *>(QStringLiteral("rowSubtitle"));
            // A missing label reads as an empty text. That is why the "receipt_settings" row is
            // expected with "" as its subtitle.
            list.push_back({.id = button->objectName().mid(12),
                            .title = title ? title->text() : QString(),
                            .subtitle = subtitle ? subtitle->text() : QString(),
                            .isNew = button->findChild<QWidget *>(QStringLiteral("rowNewBadge"))
                                    != nullptr,
                            .locked = button->findChild<QWidget *>(QStringLiteral("rowPadlock"))
                                    != nullptr});
        }
        return list;
    };
    // Titles and subtitles go through fromUtf8 because they hold letters outside Latin-1; the ids
    // are plain ASCII. The result is unlocked unless the caller changes it.
    const auto row = [](const char *id, const char *title, const char *subtitle, bool isNew) {
        return ShownRow{.id = QString::fromLatin1(id),
                        .title = QString::fromUtf8(title),
                        .subtitle = QString::fromUtf8(subtitle),
                        .isNew = isNew};
    };
    const std::vector<ShownRow> restaurant = {
            row("restaurant_info", "Restoran Məlumatları",
                "Ad, ünvan, telefon, VÖEN, ƏDV, xidmət haqqı, valyuta", false),
            row("table_status", "Masa statuslarını dəyiş",
                "Boş/Dolu/Rezerv/Təmizlik — manual tənzimləmə", true),
            row("staff_settings", "Restoran Personalı",
                "Menecer, Kassir, Ofisiant, Mətbəx — yarat və redaktə et + NFC kart", true),
            row("modifiers_settings", "Məhsul əlavələri",
                "Buzlu, Zero, limonlu — qiymətli əlavələr", true),
            row("sales_channels_settings", "Satış üsulları",
                "Bolt, Wolt, öz kuryerin — çekdə və hesabatda görünür", true),
            row("loyalty_settings", "Loyallıq Proqramı",
                "Konfiqurasiya, müştərilər və bal tarixçəsi", true),
            row("inventory", "Anbar (Stok)",
                "Məhsul stoku, az qalan xəbərdarlıq, alış/itki/düzəliş", true),
            row("recipes", "Kalkulyasiya (Reseptlər)",
                "Yeməklərin maya dəyəri — xalis gəlir və itki analizi üçün", true),
            row("eod", "Gün sonu avtomatik bağlama",
                "Təyin olunmuş saatda açıq masalar nağd ödənilmiş kimi bağlanır (server)", true),
    };
    // The one locked row, marked by hand because the row helper takes no such argument.
    ShownRow serviceMode =
            row("service_mode", "Servis Modu",
                "Şifrəli texnik panel — printer diaqnostikası, canlı sxem və bütün xətalar", false);
    serviceMode.locked = true;
    const std::vector<ShownRow> system = {
            serviceMode,
            row("status", "Status / Sağlamlıq", "İnternet, server, printer və sync vəziyyəti",
                false),
            row("terminals", "Lokal terminallar", "Bütün kassalar (POS/KDS/Waiter)", false),
            row("support", "Dəstək / AnyDesk", "Uzaqdan dəstək və əlaqə", false),
    };
    // The hardware, routing and receipt rows are not in the table; they are
    // the print centre's first three tabs, kept as rows of their own.
    const std::vector<ShownRow> hardware = {
            row("print_center", "Çap Mərkəzi",
                "Printer və cihaz • Marşrut (Mətbəx/Bar) • Çek dizaynı və davranışı", true),
            row("hardware_settings", "Printer və Cihaz", "Printer, pul qutusu, NFC oxuyucu", false),
            row("print_routing_settings", "Çap Marşrutlaşdırma",
                "Mətbəx, Bar stansiyaları və kateqoriyalar", false),
            row("receipt_settings", "Çek", "", false),
            row("main_screen_settings", "Əsas Ekran",
                "Login arxa fonu — 20 şablon və ya öz şəkilini yüklə (offline)", true),
            row("ui_scale_settings", "Görünüş və ölçü",
                "Mətn (şrift) və ikon ölçüsünü böyüt/kiçilt — canlı önbaxış", true),
            row("integrations_hub", "İnteqrasiyalar",
                "E-Kassa (Vergi) • Çatdırılma (Wolt, Bolt...)", true),
            row("audit_log", "İşçi Nəzarət Sistemi",
                "Kim nə vaxt daxil oldu, nəyi dəyişdirdi — bütün əməliyyatların tarixçəsi", true),
            row("theme_settings", "Mövzu (Tema)",
                "Orvanta (Teal) və ya Corvel (Cyan + Green) palette seçimi", true),
            row("payment_methods_settings", "Ödəniş üsulları",
                "Nağd, Kart, AzSmart, m10, Million, BirKart, Apple/Google Pay — aç/bağla", true),
    };
    // Keeps the rows whose ids are listed, in the order of the table and not of the ids. The
    // manager's three restaurant ids, for instance, pick three of the nine rows. An id that is not
    // in the table is silently ignored, and the resulting list is simply shorter.
    const auto only = [](const std::vector<ShownRow> &all, const QStringList &ids) {
        std::vector<ShownRow> kept;
        for (const ShownRow &r : all)
            if (ids.contains(r.id))
                kept.push_back(r);
        return kept;
    };
    // The owner sees the three lists whole. The manager sees 3 of 9, 2 of 4 and 5 of 10 rows.
    const struct
    {
        const char *role;
        std::vector<ShownRow> restaurant, system, hardware;
    } cases[] = {
            {"OWNER", restaurant, system, hardware},
            {"MANAGER", only(restaurant, {"modifiers_settings", "inventory", "recipes"}),
             only(system, {"service_mode", "terminals"}),
             only(hardware,
                  {"print_center", "hardware_settings", "print_routing_settings",
                   "receipt_settings", "main_screen_settings"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        signIn(QString::fromLatin1(c.role));
        // The rows depend on the session's role, so they are made after signIn and before openHub.
        rows = settingsHubRows(registry, AuthSession::toRouterSession(auth->state()), endOfDay,
                               services->router());
        openHub();
        EXPECT_EQ(shown(0), c.restaurant);
        EXPECT_EQ(shown(1), c.system);
        EXPECT_EQ(shown(2), c.hardware);
        // The sections stand one under another in the table's order, under
        // their headings, and the badge reads "YENİ".
        int lastTop = -1;
        const QStringList headings = {"RESTORAN", "SİSTEM VƏ DƏSTƏK", "AVADANLIQ VƏ ÇEK"};
        for (int section = 0; section < 3; ++section) {
            auto *card = find<QWidget>(QStringLiteral("rowsSection%1").arg(section));
            ASSERT_TRUE(card) << section;
            auto *heading = card->findChild<QLabel *>(QStringLiteral("sectionTitle"));
            ASSERT_TRUE(heading);
            EXPECT_EQ(heading->text(), headings[section]);
            // lastTop starts at -1, so a first card at height 0 passes; after that a card must
            // start lower than the one before it.
            EXPECT_GT(card->y(), lastTop);
            lastTop = card->y();
        }
        const QList<QLabel *> badges = hub->findChildren<QLabel *>(QStringLiteral("rowNewBadge"));
        // Without this check the loop below would pass on an empty list.
        ASSERT_FALSE(badges.isEmpty());
        for (QLabel *badge : badges)
            EXPECT_EQ(badge->text(), QStringLiteral("YENİ"));
        // Makes the window tall enough for the long lists to show in the picture, then puts the
        // usual height back for the next role.
        window.resize(1366, 2600);
        hub->setGeometry(window.rect());
        QCoreApplication::processEvents();
        render(QString::fromLatin1(c.role).toLower() + QStringLiteral("-rows.png"));
        window.resize(1366, 768);
        hub.reset();
    }
}

// Covers two sides of a pending choice: saving it must not overwrite settings changed since the
// hub opened, and closing the hub must forget it.
TEST_F(SettingsHubTest, SavingTheLanguageKeepsWhatAnotherScreenChangedMeanwhile)
{
    signIn(QStringLiteral("ADMIN"));
    openHub();
    click(QStringLiteral("language_ru"));
    EXPECT_EQ(TerminalServices::current().settings().state().locale, QStringLiteral("en"))
            << "nothing changes before Save";
    // Another screen changes a setting while the hub is open.
    SettingsService &settings = TerminalServices::current().settings();
    // The current value is read and flipped, so the test does not depend on the default.
    const bool kitchenAuto = settings.state().autoPrintKot;
    QCoro::waitFor(settings.update(settings.state().copyWith({.autoPrintKot = !kitchenAuto})));
    click(QStringLiteral("settingsSaveBottom"));
    // Saving is asynchronous; waiting in this way keeps the event loop running until the hub
    // reports that it is done.
    ASSERT_TRUE(QTest::qWaitFor([this] { return hub && !hub->saving(); }, 5000));
    EXPECT_EQ(settings.state().locale, QStringLiteral("ru"));
    // Fails if Save wrote back a copy of the settings taken when the hub opened, since that copy
    // would hold the old autoPrintKot.
    EXPECT_EQ(settings.state().autoPrintKot, !kitchenAuto);
    ASSERT_TRUE(TopToast::current());
    // Leaving without saving drops a pending choice.
    hub.reset();
    openHub();
    click(QStringLiteral("language_tr"));
    hub.reset();
    openHub();
    // The new hub starts from the saved "ru"; the "tr" picked in the closed hub has left no trace.
    EXPECT_EQ(hub->pendingLocale(), QStringLiteral("ru"));
    QCoro::waitFor(settings.update(settings.state().copyWith({.locale = QStringLiteral("en")})));
}

// Covers two kinds of switch: auto-accept, which the server may refuse, and the delete lock, whose
// state changes within the click itself.
TEST_F(SettingsHubTest, TheSwitchesTakeEffectAtOnceAndARefusalPutsOneBack)
{
    signIn(QStringLiteral("OWNER"));
    openHub();
    auto *waiter = find<ToggleSwitch>(QStringLiteral("autoAcceptWaiterSwitch"));
    // The switch cannot be clicked until the server's values have arrived, so the test waits for
    // both the loaded state and the enabled widget.
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return autoAccept->isLoaded() && waiter->isEnabled(); }, 5000));
    EXPECT_TRUE(waiter->isChecked());

    backend.onJson("PATCH", kFeatures, 403, QJsonObject{{"message", "Forbidden"}});
    click(QStringLiteral("autoAcceptWaiterSwitch"));
    // The count shows that the request reached the server, and the enabled switch that its answer
    // was handled. Either one alone could hold too early.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return backend.countOf("PATCH", kFeatures) == 1 && waiter->isEnabled(); }, 5000));
    EXPECT_TRUE(waiter->isChecked()) << "a refused change puts the switch back";
    EXPECT_TRUE(find<QWidget>(QStringLiteral("autoAcceptError"))->isVisible());

    // Taken before the click, because the expected state and the wording of the message both
    // depend on the direction of the change.
    const bool lockBefore = TerminalServices::current().waiterDeleteLock().state();
    click(QStringLiteral("deleteLockSwitch"));
    EXPECT_EQ(TerminalServices::current().waiterDeleteLock().state(), !lockBefore);
    auto *bar = find<DataLabel>(QStringLiteral("settingsMessageBar"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->text().startsWith(lockBefore ? QStringLiteral("Qadağa SÖNDÜRÜLDÜ")
                                                  : QStringLiteral("Qadağa AÇILDI")));
    // The second click checks the other direction and leaves the lock as it was found.
    click(QStringLiteral("deleteLockSwitch"));
    EXPECT_EQ(TerminalServices::current().waiterDeleteLock().state(), lockBefore);
}

// Goes through the confirmation three times: cancelled, rejected and accepted. The wipe itself is
// the fixture's lambda, so only the count and the answer matter and no data is deleted.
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
    // A fixed wait, since a wipe that must not start gives no signal to wait for. It also lets the
    // dialog close before the next click.
    QTest::qWait(400);
    click(QStringLiteral("settingsRow_wipeLocalDb"));
    confirm = dialogOnScreen(3000, QStringLiteral("wipeConfirm"));
    ASSERT_TRUE(confirm);
    confirm->reject();
    QTest::qWait(400);
    EXPECT_EQ(wipes, 0);

    // Set before the click, because the lambda returns whatever wipeAnswer holds when it runs.
    wipeAnswer = Failure{FailureKind::refused, QStringLiteral("3 unsent")};
    click(QStringLiteral("settingsRow_wipeLocalDb"));
    confirm = dialogOnScreen(3000, QStringLiteral("wipeConfirm"));
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("wipeConfirmYes")),
                      Qt::LeftButton);
    // The count goes up before the answer is returned, so the toast gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([this] { return wipes == 1; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([] { return TopToast::current() != nullptr; }, 3000));
    EXPECT_TRUE(TopToast::current()->findChild<QLabel *>() != nullptr);
}

// Signs out against the logout answer registered in SetUp and checks both results: where the hub
// goes and what auth holds.
TEST_F(SettingsHubTest, SignOutEndsOnTheSignInPage)
{
    signIn(QStringLiteral("OWNER"));
    openHub();
    click(QStringLiteral("settingsRow_logout"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !went.isEmpty(); }, 5000));
    EXPECT_EQ(went.last(), QStringLiteral("/login"));
    // Checked once the hub has navigated, so the session must already be over when the sign-in
    // page is asked for.
    EXPECT_FALSE(auth->state().isSignedIn());
}

// Takes one picture per theme; its checks are that the hub opens and the picture can be saved.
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
        // The variant is chosen first, then applied to the application, and only then is the hub
        // built, so that its widgets start out in the new theme.
        AppTheme::setVariant(variant);
        applyThemeToApplication(AppTheme::current());
        openHub();
        render(themeVariantId(variant) + QStringLiteral(".png"));
        hub.reset();
    }
    // The theme is shared by the whole process, so the variant that SetUp uses is put back for
    // whatever runs next.
    AppTheme::setVariant(ThemeVariant::orvanta);
    applyThemeToApplication(AppTheme::current());
}

} // namespace
