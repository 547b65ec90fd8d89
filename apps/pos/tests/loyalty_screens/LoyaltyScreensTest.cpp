// The loyalty programme screen and a customer's detail driven like a user:
// the settings card and the customer rows as drawn, the search and its cache,
// the empty and error faces, the history's points and local times, and the
// card linked, changed and deleted through the USB reader.
#include "fixtures/DialogOnScreen.h"

#include "platform/i18n/LanguageCase.h"
#include "platform/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "core/hardware/nfc/UsbCardReaderService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/loyalty/LoyaltyConsole.h"
#include "core/loyalty/LoyaltyHolders.h"
#include "core/loyalty/LoyaltyRepository.h"
#include "core/settings/SettingsService.h"
#include "platform/storage/InMemorySecureStore.h"
#include "platform/theme/AppFonts.h"
#include "theme/AppTheme.h"
#include "features/loyalty/CustomerLoyaltyDetailScreen.h"
#include "features/loyalty/LoyaltyCustomerList.h"
#include "features/loyalty/LoyaltyScreen.h"
#include "platform/i18n/keys/mod.h"
#include "uikit/ThemeApplication.h"

#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/CardSwipe.h"
#include "fixtures/ProgramServices.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// Full paths as the fake server sees them. The fixture's client is built on the server's address
// plus "/api/v1", so the two have to change together.
const QString kLoyaltyConfigApi = QStringLiteral("/api/v1/loyalty/config");
const QString kLoyaltyCustomersApi = QStringLiteral("/api/v1/customers");
const QString kLoyaltyOrdersApi = QStringLiteral("/api/v1/orders");

QJsonObject customerJson(const QString &id, const QString &name, double points,
                         const QString &tier = {})
{
    QJsonObject json{{"id", id}, {"fullName", name}, {"loyaltyPoints", points}};
    // The key is left out altogether when no tier is given, so a caller can serve a customer
    // without a tier, which is not the same as one whose tier is empty text.
    if (!tier.isEmpty())
        json.insert("tier", tier);
    return json;
}

// Joins two sets of objects. The terminal's services provide the settings and the USB reader,
// while a separate client, repository and pair of holders talk to the fake server. Tests put their
// answers on the server first, then open a screen and poll until it shows them, because the
// loading is asynchronous.
class LoyaltyScreensTest : public TempHomeTest
{
protected:
    // The order matters: the temporary home comes before anything that may store a file, the theme
    // before widgets are shown, and the terminal's services before TerminalServices::current() is
    // used. The language is fixed to English because many checks compare displayed text.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        AppFonts::loadInter();
        AppTheme::setVariant(ThemeVariant::orvanta);
        applyThemeToApplication(AppTheme::current());
        TerminalServices::Options options;
        options.secureStore = std::make_unique<InMemorySecureStore>();
        services = std::make_unique<TerminalServices>(std::move(options));
        SettingsService &settings = TerminalServices::current().settings();
        QCoro::waitFor(
                settings.update(settings.state().copyWith({.locale = QStringLiteral("en")})));
        // Each object from here on is built on the one before: the client, the repository on it,
        // and the two holders on the repository. TearDown releases them the other way round.
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        repository = std::make_unique<LoyaltyRepository>(*api);
        config = std::make_unique<LoyaltyConfigNotifier>(*repository);
        family = std::make_unique<LoyaltyCustomersFamily>(*repository);
        window.resize(1366, 768);
    }

    // Takes things down from the outside in: open dialogs, then the screens, then the holders, the
    // repository and the client, and the terminal's services last. Between the screens and the
    // holders it gives the reader and the server up to five seconds each to come to rest, so that
    // late work does not meet destroyed objects.
    void TearDown() override
    {
        // A test that stopped at a failed assertion may have left a dialog open. It is answered
        // with nothing, as if given up, before the screen under it goes.
        for (QWidget *w : QApplication::allWidgets())
            if (auto *d = qobject_cast<AppDialog *>(w); d && d->isVisible())
                d->closeWith(std::nullopt);
        // Objects released with deleteLater() go only when this event is delivered. No event loop
        // returns here to do it, so the deletions are carried out at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        screen.reset();
        detail.reset();
        (void)QTest::qWaitFor(
                [] { return !TerminalServices::current().usbCardReader().isAttached(); }, 5000);
        (void)QTest::qWaitFor([this] { return !busy(); }, 5000);
        // The holders refer to the repository and the repository to the client, so they must be
        // released in this order.
        family.reset();
        config.reset();
        repository.reset();
        api.reset();
        services.reset();
        TempHomeTest::TearDown();
    }

    // True while the fake server is still holding back a response, which TearDown lets finish
    // before it destroys the client.
    bool busy() const { return backend.heldCount() > 0; }

    void serveConfig(const QJsonObject &data)
    {
        backend.onJson("GET", kLoyaltyConfigApi, 200, QJsonObject{{"data", data}});
    }
    void serveCustomers(const QJsonArray &rows)
    {
        // Customers are wrapped twice, as "items" inside "data", while the settings lie directly
        // under "data".
        backend.onJson("GET", kLoyaltyCustomersApi, 200,
                       QJsonObject{{"data", QJsonObject{{"items", rows}}}});
    }

    // Builds the screen over the fixture's own holders and shows it inside `window`. Answers and
    // consoleUrl must be set before the call, because the screen is handed the address here and
    // starts loading once it is open.
    LoyaltyScreen *openScreen()
    {
        screen = std::make_unique<LoyaltyScreen>(
                LoyaltyScreenSources{
                        .config = *config,
                        .customers = [this](const QString &search) { return family->of(search); },
                        .repository = *repository,
                        .cards = cards,
                        .cardReader = TerminalServices::current().usbCardReader(),
                        .consoleUrl = consoleUrl,
                        .openUrl =
                                [this](const QUrl &url) {
                                    // The address is recorded and reported as opened, so a test
                                    // can check it without starting a browser.
                                    opened << url;
                                    return true;
                                },
                        .back = [] {}},
                &window);
        // The screen is a child of the window and is also owned by a unique_ptr. TearDown resets
        // the pointer while the window is alive, so the child removes itself and the window has
        // nothing left to delete.
        screen->setGeometry(window.rect());
        window.show();
        screen->show();
        return screen.get();
    }

    // Finds a named child of the wanted type. A null root gives null, so the other helpers can ask
    // before a screen has been opened.
    template<typename T = QWidget>
    T *in(QWidget *root, const QString &name) const
    {
        return root ? root->findChild<T *>(name) : nullptr;
    }
    // Looks in the main screen if there is one, otherwise in the detail. Visibility is judged
    // relative to the window, so it depends on whether something between the widget and the window
    // is hidden, not on the state of the window itself.
    bool shown(const QString &name) const
    {
        QWidget *w = in(screen ? static_cast<QWidget *>(screen.get()) : detail.get(), name);
        return w && w->isVisibleTo(&window);
    }
    QString text(QWidget *root, const QString &name) const
    {
        auto *label = in<QLabel>(root, name);
        // A missing label gives a text with its name in it, which matches no expected text and
        // says in the failure output what was not found.
        return label ? label->text() : QStringLiteral("<none: %1>").arg(name);
    }
    // Null until the list exists and has its model, so waits check the model before they count its
    // rows.
    QAbstractItemModel *rows() const
    {
        auto *list = in<QListView>(screen.get(), "loyaltyCustomers");
        return list ? list->model() : nullptr;
    }

    // Insists that the button exists and is enabled, since a mouse click on a disabled button
    // would do nothing and the test would fail later with a less clear reason. A failed assertion
    // here ends the helper, not the calling test.
    void click(QWidget *root, const QString &name)
    {
        auto *button = in<QAbstractButton>(root, name);
        ASSERT_TRUE(button) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    QMap<QString, QString> links() { return waitOrThrow(cards.allCustomerLinks()); }

    FakeBackend backend;
    std::unique_ptr<TerminalServices> services;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<LoyaltyRepository> repository;
    std::unique_ptr<LoyaltyConfigNotifier> config;
    std::unique_ptr<LoyaltyCustomersFamily> family;
    NfcEnrollmentStore cards{programSecureStorage()};
    std::unique_ptr<LoyaltyScreen> screen;
    std::unique_ptr<CustomerLoyaltyDetailScreen> detail;
    // Stays empty unless a test fills it before openScreen().
    std::optional<QUrl> consoleUrl;
    QList<QUrl> opened;
    QWidget window;
};

TEST_F(LoyaltyScreensTest, TheSettingsCardAndTheRowsReadAsDrawn)
{
    // The values are chosen to be told apart: the programme is off while auto-award is on, and the
    // silver threshold of 99.5 has a fraction, so its rounding to 100 can be seen on the card.
    serveConfig(
            {{"enabled", false},
             {"autoAward", true},
             {"allowRedeem", false},
             {"earned", 0.5},
             {"tiers",
              QJsonObject{{"bronze", 0}, {"silver", 99.5}, {"gold", 500}, {"platinum", 2000}}}});
    // Each row has its own oddity: stray spaces, a three-word name and an unknown tier in the
    // first, no phone or email in the second, an empty name in the third.
    serveCustomers({QJsonObject{{"id", "c1"},
                                {"fullName", "  aysel nur məmmədova "},
                                {"phone", "+994 50 111"},
                                {"email", "a@b.az"},
                                {"loyaltyPoints", 149.6},
                                {"tier", "VIP"}},
                    customerJson("c2", "Orxan", 99.5, "SILVER"),
                    customerJson("c3", "", 0.5, "GOLD")});
    consoleUrl = loyaltyConsoleUrlFrom(QStringLiteral("https://console.velmora.test/loyalty"));
    LoyaltyScreen *s = openScreen();
    // The settings and the customers come from two requests that may end in either order, so both
    // are waited for before anything is read.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return shown("loyaltyConfigCard") && rows() && rows()->rowCount() == 3; }, 5000));

    EXPECT_EQ(text(s, "loyaltyStatus"), "INACTIVE");
    EXPECT_EQ(text(s, "loyaltyRate"), "0.50 pts");
    EXPECT_EQ(text(s, "loyaltyAutoAward"), "Yes");
    EXPECT_EQ(text(s, "loyaltyRedeem"), "Inactive");
    EXPECT_EQ(text(s, "loyaltyTierSilver"), QStringLiteral("Silver ≥ 100"));
    EXPECT_EQ(text(s, "loyaltyTierPlatinum"), QStringLiteral("Platinum ≥ 2000"));

    struct Row
    {
        QString title, initials, subtitle, points, tier;
        Semantic colour;
    };
    // The initials come from the first and last words, so "aysel nur məmmədova" gives AM and the
    // middle word is passed over; an empty name gives a dash and a question mark. Points are
    // rounded to the nearest whole with halves going up: 149.6 to 150, 99.5 to 100, 0.5 to 1. The
    // unknown tier keeps its own text but takes the bronze colour.
    const QList<Row> expected = {
            {"  aysel nur məmmədova ", "AM", "+994 50 111 · a@b.az", "150 bal", "VIP",
             Semantic::metalBronze},
            {"Orxan", "O", "", "100 bal", "SILVER", Semantic::metalSilver},
            {QStringLiteral("—"), "?", "", "1 bal", "GOLD", Semantic::metalGold},
    };
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const QModelIndex index = rows()->index(i, 0);
        EXPECT_EQ(index.data(LoyaltyCustomerModel::TitleRole).toString(), expected[i].title);
        EXPECT_EQ(index.data(LoyaltyCustomerModel::InitialsRole).toString(), expected[i].initials);
        EXPECT_EQ(index.data(LoyaltyCustomerModel::SubtitleRole).toString(), expected[i].subtitle);
        EXPECT_EQ(index.data(LoyaltyCustomerModel::PointsRole).toString(), expected[i].points);
        EXPECT_EQ(index.data(LoyaltyCustomerModel::TierRole).toString(), expected[i].tier);
        EXPECT_EQ(index.data(LoyaltyCustomerModel::TierColourRole).value<QColor>(),
                  AppTheme::color(expected[i].colour));
    }

    click(s, "loyaltyOpenConsole");
    // Comparing the whole list also shows that one click opened the address once.
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://console.velmora.test/loyalty")});
}

TEST_F(LoyaltyScreensTest, OnlyAnHttpsConsoleAddressIsEverOpened)
{
    const QList<QPair<QString, bool>> cases = {
            {"https://console.velmora.test/loyalty", true},
            {"http://console.velmora.test", false},
            {"file:///etc/passwd", false},
            {"javascript:alert(1)", false},
            {"", false},
            {"https://", false},
    };
    for (const auto &[address, accepted] : cases) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(loyaltyConsoleUrlFrom(address).has_value(), accepted);
    }
}

TEST_F(LoyaltyScreensTest, TheSearchIsSentTrimmedAndATextSeenBeforeComesFromTheCache)
{
    serveConfig({{"earned", 1}});
    serveCustomers({});
    LoyaltyScreen *s = openScreen();
    // The empty face has two wordings. With no search text it says that there are no customers,
    // and after a search it says that nothing matched, so the waits below can tell from the text
    // which list is on show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("loyaltyEmpty"); }, 5000));
    EXPECT_EQ(text(s, "loyaltyEmptyText"), t(tr::modLoyaltyEmptyNoCustomers));

    auto *field = in<QLineEdit>(s, "loyaltySearch");
    field->setText(QStringLiteral("  kam  "));
    // The first request was the unfiltered list on opening, the second is this search. Its spaces
    // must be gone in the query, where "  kam  " is sent as "kam".
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.countOf("GET", kLoyaltyCustomersApi) == 2; },
                                5000));
    EXPECT_EQ(backend.requestsTo(kLoyaltyCustomersApi).last().query.queryItemValue("q"), "kam");
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return text(s, "loyaltyEmptyText") == t(tr::modLoyaltyEmptyFiltered); }, 5000));

    field->setText(QString());
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return text(s, "loyaltyEmptyText") == t(tr::modLoyaltyEmptyNoCustomers); },
            5000));
    // A request that should not happen can be ruled out only after it has had time to arrive, so
    // the count is read a moment after the text has changed.
    QTest::qWait(100);
    EXPECT_EQ(backend.countOf("GET", kLoyaltyCustomersApi), 2)
            << "the unfiltered list came from the cache";

    // Refresh asks again for the settings and the current text only.
    serveCustomers({customerJson("c1", "Kamran", 5)});
    click(s, "loyaltyRefresh");
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return rows() && rows()->rowCount() == 1 && shown("loyaltyCustomers"); }, 5000));
    // The settings were read on opening and again on refresh, which makes two. The customers were
    // read on opening, for "kam" and on refresh, which makes three; a refresh that also repeated
    // the cached search would make four.
    EXPECT_EQ(backend.countOf("GET", kLoyaltyConfigApi), 2);
    EXPECT_EQ(backend.countOf("GET", kLoyaltyCustomersApi), 3);
}

TEST_F(LoyaltyScreensTest, FailuresShowTheirErrorCards)
{
    backend.onJson("GET", kLoyaltyConfigApi, 500, QJsonObject{});
    // Both settings addresses answer with an error, so neither can supply a rate and the error
    // card is all that is left to show.
    backend.onJson("GET", "/api/v1/crm/config", 404, QJsonObject{{"message", "Not found"}});
    // The body is empty, so the text checked below has to come from the terminal and not from the
    // server.
    backend.on("GET", kLoyaltyCustomersApi, FakeResponse{.status = 403, .body = ""});
    LoyaltyScreen *s = openScreen();
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return shown("loyaltyConfigError") && shown("loyaltyCustomersError"); }, 5000));
    EXPECT_EQ(text(s, "loyaltyCustomersErrorText"),
              QStringLiteral("Loyallıq üçün Menecer/Admin icazəsi lazımdır"));
    EXPECT_FALSE(text(s, "loyaltyConfigErrorText").isEmpty());
    EXPECT_FALSE(shown("loyaltyConfigCard")) << "no built-in rate stands in for a failed read";
}

// Switches the time zone of the whole process for as long as the object lives and puts the earlier
// one back when it goes, so the tests that follow are not affected. It has to be a named local,
// since a temporary would be undone at the end of its own statement.
class TimeZone
{
public:
    explicit TimeZone(const char *zone)
        : m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it has read, so it must be told to read TZ again after each
        // change, in the destructor too.
        tzset();
    }
    ~TimeZone()
    {
        // An unset variable was saved as an empty array, so it is removed again instead of being
        // set to empty text.
        if (m_old.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_old);
        tzset();
    }

private:
    QByteArray m_old;
};

TEST_F(LoyaltyScreensTest, TheDetailShowsPointsAtTheRateAndTimesInLocalTime)
{
    const TimeZone baku("Asia/Baku");
    serveConfig({{"earned", 2.5}});
    // The figures are followed through to the row below: 10 × 2.5 gives +25 points, and 10:30 UTC
    // becomes 14:30 in Baku, four hours ahead.
    backend.onJson("GET", kLoyaltyOrdersApi, 200,
                   QJsonObject{{"data",
                                QJsonArray{QJsonObject{{"id", "o1"},
                                                       {"orderNumber", "1024"},
                                                       {"totalAmount", 10},
                                                       {"paidAt", "2025-03-05T10:30:00Z"}}}}});
    LoyaltyCustomer customer =
            LoyaltyCustomer::fromJson(customerJson("c1", "Kamran Əliyev", 159.05, "SILVER"));
    // The JSON helper writes neither visits nor spending, so both are set directly for the line
    // that shows them.
    customer.visitsCount = 2;
    customer.totalSpent = 45.5;
    detail = std::make_unique<CustomerLoyaltyDetailScreen>(
            customer,
            CustomerLoyaltyDetailSources{.repository = *repository,
                                         .config = *config,
                                         .cards = cards,
                                         .cardReader = TerminalServices::current().usbCardReader(),
                                         .back = {}},
            &window);
    detail->setGeometry(window.rect());
    window.show();
    detail->show();
    QWidget *d = detail.get();
    ASSERT_TRUE(QTest::qWaitFor([&] { return in(d, "loyaltyHistoryRow") != nullptr; }, 5000));
    EXPECT_EQ(text(d, "loyaltyHistoryPoints"), "+25");
    EXPECT_EQ(text(d, "loyaltyHistoryDescription"),
              QStringLiteral("Sifariş #1024 — 10.00₼ ödəniş"));
    EXPECT_EQ(text(d, "loyaltyHistoryTime"), "05.03.2025  14:30");
    EXPECT_EQ(text(d, "loyaltyDetailRate"), QStringLiteral("Per order: 1 ₼ = 2.50 pts"));
    EXPECT_EQ(text(d, "loyaltyDetailPoints"), QStringLiteral("159 pts · SILVER"));
    EXPECT_EQ(text(d, "loyaltyDetailVisits"), QStringLiteral("2 visits · total 45.50 ₼"));

    // A failed refresh shows the error card; the next one the rows again.
    backend.onJson("GET", kLoyaltyOrdersApi, 500, QJsonObject{{"message", "Sınaq xətası"}});
    click(d, "loyaltyDetailRefresh");
    ASSERT_TRUE(QTest::qWaitFor([&] { return in(d, "loyaltyHistoryError")->isVisibleTo(&window); },
                                5000));
    EXPECT_EQ(text(d, "loyaltyHistoryErrorText"), QStringLiteral("Sınaq xətası"));
    // One reading when the detail opened and one from the refresh.
    EXPECT_EQ(backend.countOf("GET", kLoyaltyConfigApi), 2)
            << "a refresh reads the settings again too";
}

TEST_F(LoyaltyScreensTest, ACardIsLinkedChangedAndDeletedThroughTheReader)
{
    // Another customer's card is in the store from the start, so each comparison of the whole map
    // also shows that changing c1's card leaves c9's alone.
    waitOrThrow(cards.linkCustomer("OTHER1", "c9"));
    // The card section is tried on its own, without the detail screen around it. It is a local
    // object with the window as parent, so it leaves the window by itself at the end of the test.
    LoyaltyCardSection section(QStringLiteral("c1"), cards,
                               TerminalServices::current().usbCardReader(), &window);
    section.setGeometry(0, 0, 800, 300);
    window.show();
    section.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return in(&section, "loyaltyCardUnlinkedBody") != nullptr; },
                                5000));
    // With no card linked there is nothing to delete, so the button must not exist at all.
    EXPECT_FALSE(in(&section, "loyaltyCardDelete"));
    const auto message = [&] { return text(&section, "loyaltyCardMessage"); };

    // Nothing read: the scan is cancelled.
    click(&section, "loyaltyCardWrite");
    // Giving up the scan is reported as a card that was not read, on the error strip, and leaves
    // the section ready for the next attempt.
    AppDialog *scan = dialogOnScreen(3000, QStringLiteral("cardScanDialog"));
    ASSERT_TRUE(scan);
    click(scan, "cancel");
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return message() == t(tr::modLoyaltyErrCardNotRead); }, 5000));
    EXPECT_TRUE(in(&section, "loyaltyCardError"));

    // The second step starts from the result of the first: 04A1B2C3 is linked to c1, then 04FFEE01
    // takes its place and the earlier entry disappears from the map.
    const struct
    {
        const char *read;
        QMap<QString, QString> links;
    } steps[] = {
            {"04a1b2c3", {{"04A1B2C3", "c1"}, {"OTHER1", "c9"}}},
            // The change: the old card now opens nobody's account.
            {"04ffee01", {{"04FFEE01", "c1"}, {"OTHER1", "c9"}}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.read);
        // The dialog of the step before must be gone first, or the search for the new one could
        // find the old one and the swipe would go to a scan that has ended.
        ASSERT_TRUE(QTest::qWaitFor([] { return !dialogOnScreen(10); }, 3000));
        click(&section, "loyaltyCardWrite");
        ASSERT_TRUE(dialogOnScreen(3000, QStringLiteral("cardScanDialog")));
        cardswipe::swipeCard(&window, QString::fromLatin1(step.read));
        // The reader's text is lower case while the message, the label and the store all use upper
        // case. As the UID is part of the message, the second step cannot be satisfied by the
        // message left from the first.
        const QString uid = upperAscii(QString::fromLatin1(step.read));
        ASSERT_TRUE(QTest::qWaitFor(
                [&] { return message() == QStringLiteral("Card linked (%1)").arg(uid); }, 5000))
                << message().toStdString();
        EXPECT_EQ(text(&section, "loyaltyCardUid"), QStringLiteral("UID: ") + uid);
        EXPECT_EQ(links(), step.links);
    }
    // The lookup by UID is the question asked when a card is read, so the old card is checked
    // there as well as in the list of links.
    EXPECT_EQ(waitOrThrow(cards.findCustomerByUid("04A1B2C3")), std::nullopt);

    click(&section, "loyaltyCardDelete");
    ASSERT_TRUE(QTest::qWaitFor([&] { return message() == t(tr::modLoyaltyCardUnlinked); }, 5000));
    EXPECT_TRUE(in(&section, "loyaltyCardUnlinkedBody"));
    EXPECT_EQ(links(), (QMap<QString, QString>{{"OTHER1", "c9"}}));
}

// Puts a folder where the preference file lives, so every write of the store
// fails (the tests run as root, for whom file modes stop nothing); the file
// comes back on destruction.
class BrokenPreferenceFile
{
public:
    // Pending settings are written out first, so the file put aside is complete. Whether there was
    // a file is remembered, because rename needs one and the destructor must not bring back what
    // never existed.
    BrokenPreferenceFile()
        : m_path(QSettings().fileName())
    {
        QSettings().sync();
        m_hadFile = QFile::exists(m_path);
        if (m_hadFile)
            EXPECT_TRUE(QFile::rename(m_path, m_path + QStringLiteral(".aside")));
        // A folder at the file's own path cannot be opened for writing as a file, not even by
        // root.
        EXPECT_TRUE(QDir().mkpath(m_path));
    }
    ~BrokenPreferenceFile()
    {
        // The folder has to go before the file returns, since QFile::rename does not replace
        // something that already exists at the target.
        QDir(m_path).removeRecursively();
        if (!m_hadFile)
            return;
        QFile::rename(m_path + QStringLiteral(".aside"), m_path);
        // Newer than anything read before, as a file written meanwhile would be,
        // so the process reads it again instead of trusting what it holds.
        QFile file(m_path);
        // The file must be open for its time to be changed. Two seconds ahead keeps it apart from
        // the earlier time even where file times are coarse.
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime::currentDateTime().addSecs(2),
                             QFileDevice::FileModificationTime);
    }

private:
    QString m_path;
    bool m_hadFile = false;
};

TEST_F(LoyaltyScreensTest, AStoreThatCannotBeWrittenShowsItsFailureAndKeepsTheLinks)
{
    // The link is made while the store still works, so both failures below have something to lose:
    // the change could drop the old card, and the delete could remove it from the screen alone.
    waitOrThrow(cards.linkCustomer("04A1B2C3", "c1"));
    const QMap<QString, QString> before = links();
    LoyaltyCardSection section(QStringLiteral("c1"), cards,
                               TerminalServices::current().usbCardReader(), &window);
    section.setGeometry(0, 0, 800, 300);
    window.show();
    section.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return in(&section, "loyaltyCardUid") != nullptr; }, 5000));
    const auto message = [&] { return text(&section, "loyaltyCardMessage"); };
    // The failure message is a fixed beginning followed by the store's own reason. The reason's
    // wording is not fixed here, so the checks compare the beginning and then ask that something
    // follows it.
    const QString failurePrefix = t(tr::modLoyaltyErrLinkPrefix) + QLatin1Char(' ');

    {
        // The block sets how long the store stays broken: the destructor restores the file at its
        // end, before the links are read again.
        const BrokenPreferenceFile broken;
        // The change to another card fails: the error strip, the old card still shown.
        click(&section, "loyaltyCardWrite");
        ASSERT_TRUE(dialogOnScreen(3000, QStringLiteral("cardScanDialog")));
        cardswipe::swipeCard(&window, QStringLiteral("04ffee01"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return message().startsWith(failurePrefix); }, 5000))
                << message().toStdString();
        EXPECT_GT(message().size(), failurePrefix.size()) << "the failure's own text follows";
        EXPECT_TRUE(in(&section, "loyaltyCardError"));
        // The label must still name the old card, because the new one was never stored and the
        // screen may not run ahead of the store.
        EXPECT_EQ(text(&section, "loyaltyCardUid"), QStringLiteral("UID: 04A1B2C3"));

        // The delete fails too, and says so instead of doing nothing visible.
        ASSERT_TRUE(QTest::qWaitFor([] { return !dialogOnScreen(10); }, 3000));
        click(&section, "loyaltyCardDelete");
        ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    auto *button = in<QAbstractButton>(&section, "loyaltyCardDelete");
                    return button && button->isEnabled() && in(&section, "loyaltyCardError");
                },
                5000));
        EXPECT_TRUE(message().startsWith(failurePrefix)) << message().toStdString();
        // After a failed delete the card is still linked, so its UID has to stay on show instead
        // of the unlinked face.
        EXPECT_EQ(text(&section, "loyaltyCardUid"), QStringLiteral("UID: 04A1B2C3"));
    }

    // With the store back, neither failed change has slipped in afterwards.
    EXPECT_EQ(links(), before);
    // The refused card must be unknown to the lookup as well, so that swiping it would open
    // nobody's account.
    EXPECT_EQ(waitOrThrow(cards.findCustomerByUid("04FFEE01")), std::nullopt);
}

} // namespace
