// The sales channels and payment methods screens on the real widgets: the
// channel list as the server gives it or as cached, the dialog's checks, what
// each change sends and shows; the payment switches with the lone method
// locked whichever it is.
#include "fixtures/DialogOnScreen.h"
#include "DemoBackendProcess.h"
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/payments/PaymentMethods.h"
#include "core/payments/SalesChannelService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/storage/SecureStoreKeys.h"
#include "features/salesetup/PaymentMethodsSettingsScreen.h"
#include "features/salesetup/SalesChannelsScreen.h"
#include "platform/i18n/keys/sch.h"
#include "platform/i18n/keys/set.h"
#include "uikit/DataLabel.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/TopToast.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// Spelled as the fake back end receives it. SetUp gives the client a base URL ending in /api/v1,
// so responses registered under this path match what the service asks for; requests about one
// channel append its id, as in "/c1".
const QString kChannelsPath = QStringLiteral("/api/v1/menu/sales-channels");

// sortOrder is 1 for every channel built here, so it cannot tell two rows apart: the position in
// the answer's array is what the order check rests on.
QJsonObject channelObject(const QString &id, const QString &name, bool requiresAddress,
                          bool isActive)
{
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"requiresAddress", requiresAddress},
                       {"isActive", isActive},
                       {"sortOrder", 1}};
}

// Joins the texts of all labels in the toast with '|', so comparing with a single text also fails
// when the toast carries a second label. Without a toast the result is an empty string.
QString shownToast()
{
    QWidget *toast = TopToast::current();
    if (!toast)
        return {};
    QStringList texts;
    for (auto *label : toast->findChildren<QLabel *>())
        texts << label->text();
    return texts.join(QLatin1Char('|'));
}

// Drives a channels screen: its rows, the dialog, the delete question.
class ChannelsScreenDriver
{
public:
    explicit ChannelsScreenDriver(SalesChannelService &service)
    {
        // The callback captures this driver, so the driver must stay at the same address for as
        // long as its screen lives; hence it is held by pointer or as a plain local and never
        // moved.
        screen = std::make_unique<SalesChannelsScreen>(SalesChannelsSources{
                .service = service, .refreshChips = [this] { ++chipRefreshes; }, .back = {}});
        screen->resize(1366, 768);
        screen->show();
    }

    // Runs the event loop while it waits, which is what lets the network answers arrive. It
    // returns true at once if no load is running, and false after ten seconds, so callers must
    // check the result.
    bool settled() const
    {
        return QTest::qWaitFor([this] { return !screen->isLoading(); }, 10000);
    }

    // Null when the channel is not listed; the tests use that to check both presence and absence.
    QWidget *row(const QString &id) const
    {
        return screen->findChild<QWidget *>(QStringLiteral("salesChannelRow_") + id);
    }
    // A missing row or label gives "<no row>" instead of a crash, so the comparison in the test
    // fails with a readable text.
    QString rowText(const QString &id, const char *label) const
    {
        QWidget *r = row(id);
        auto *found = r ? r->findChild<DataLabel *>(QString::fromLatin1(label)) : nullptr;
        return found ? found->text() : QStringLiteral("<no row>");
    }
    // Needs the row to exist, so check row(id) or the channel list first.
    bool struckThrough(const QString &id) const
    {
        return row(id)
                ->findChild<DataLabel *>(QStringLiteral("salesChannelName"))
                ->font()
                .strikeOut();
    }
    // Visibility is judged relative to the screen: a hidden parent in between counts, the state of
    // the window itself does not. An absent widget counts as not visible.
    bool visible(const char *name) const
    {
        auto *w = screen->findChild<QWidget *>(QString::fromLatin1(name));
        return w && w->isVisibleTo(screen.get());
    }
    // Returns the error text only while the band is showing, so text left in a hidden label is not
    // taken for an error.
    QString band() const
    {
        auto *label = screen->findChild<DataLabel *>(QStringLiteral("salesChannelsError"));
        return label->isVisibleTo(screen.get()) ? label->text() : QString();
    }

    // The result can be null, so callers assert on it before touching the dialog's fields.
    AppDialog *dialog() const { return dialogOnScreen(5000, QStringLiteral("channelDialog")); }

    // Types into the open dialog's name field, sets the switches, presses save.
    void fill(const QString &typed, std::optional<bool> requiresAddress, std::optional<bool> active)
    {
        // A failed ASSERT returns from this helper only; the calling test records the failure but
        // runs on.
        AppDialog *d = dialog();
        ASSERT_NE(d, nullptr);
        auto *name = d->findChild<QLineEdit *>(QStringLiteral("channelName"));
        // An edited channel opens with its name already filled in, so the old text is deleted
        // first; otherwise the typed text would be added to it.
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Delete);
        QTest::keyClicks(name, typed);
        // std::nullopt leaves a switch as the dialog opened it, which lets a test change the name
        // alone.
        for (auto [switchName, wanted] : {std::pair{"channelRequiresAddress", requiresAddress},
                                          std::pair{"channelActive", active}}) {
            auto *toggle = d->findChild<ToggleSwitch *>(QString::fromLatin1(switchName));
            // A click flips the switch, so it is pressed only when its state differs. With false
            // wanted, a switch that is on gets one click, and one already off gets none, since a
            // click would turn it on.
            if (wanted && toggle->isChecked() != *wanted)
                toggle->click();
        }
        d->findChild<QPushButton *>(QStringLiteral("channelSave"))->click();
    }

    // Takes the object name of the button to press, the Yes or the No one. The question must
    // already have been raised by remove().
    void answerDelete(const char *button)
    {
        AppDialog *question = dialogOnScreen(5000, QStringLiteral("salesChannelDeleteConfirm"));
        ASSERT_NE(question, nullptr);
        question->findChild<QPushButton *>(QString::fromLatin1(button))->click();
    }

    std::unique_ptr<SalesChannelsScreen> screen;
    // Counts the calls to refreshChips. The tests wait on it as the sign that a change went
    // through, and expect it to stay at 0 after a failed one.
    int chipRefreshes = 0;
};

// Runs the real client and service over HTTP against a scripted back end, so the tests can check
// both the widgets and the exact requests.
class SalesChannelsScreenTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so the client, the service and the screen
        // live entirely inside its set-up.
        TempHomeTest::SetUp();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        service = std::make_unique<SalesChannelService>(*api);
    }
    void TearDown() override
    {
        // Reverse order of creation: the screen works on the service, and the service on the
        // client, so each user goes before what it uses.
        driver.reset();
        service.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Can be called again within a test: it replaces the driver, so the new screen loads afresh
    // and chipRefreshes starts from 0.
    void open()
    {
        driver = std::make_unique<ChannelsScreenDriver>(*service);
        ASSERT_TRUE(driver->settled());
    }

    // Declared first and therefore destroyed last, so it is still there when the other members go.
    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<SalesChannelService> service;
    std::unique_ptr<ChannelsScreenDriver> driver;
};

TEST_F(SalesChannelsScreenTest, ListsTheServersChannelsInItsOrderWithTheirState)
{
    // Zeta comes before Alfa on purpose: sorting by name or by id would swap the two rows and fail
    // the position check below.
    backend.onJson("GET", kChannelsPath, 200,
                   QJsonObject{{"data",
                                QJsonArray{channelObject("z", "Zeta", true, true),
                                           channelObject("a", "Alfa", false, false)}}});
    open();
    // The settings list has to ask for switched-off channels too, since this is where they can be
    // switched on again.
    EXPECT_EQ(backend.requestsTo(kChannelsPath).last().query.toString(),
              QStringLiteral("includeInactive=1"));
    ASSERT_NE(driver->row("z"), nullptr);
    ASSERT_NE(driver->row("a"), nullptr);
    EXPECT_LT(driver->row("z")->y(), driver->row("a")->y()) << "the server's order, not sorted";
    EXPECT_EQ(driver->rowText("z", "salesChannelDetail"), t(tr::schNeedsAddress));
    EXPECT_FALSE(driver->struckThrough("z"));
    // An active channel shows the address part alone; one that is off gets the off text appended
    // after " · ".
    EXPECT_EQ(driver->rowText("a", "salesChannelDetail"),
              t(tr::schNoAddress) + QStringLiteral(" · ") + t(tr::schOff));
    EXPECT_TRUE(driver->struckThrough("a"));
    EXPECT_FALSE(driver->visible("salesChannelsCached"));
    EXPECT_FALSE(driver->visible("salesChannelsEmpty"));
}

TEST_F(SalesChannelsScreenTest, AListFromTheCacheSaysSoAndNothingAtAllShowsTheEmptyText)
{
    struct Case
    {
        const char *name;
        QString cache;
        bool rows;
    };
    const Case cases[] = {
            {"cached active channels",
             QStringLiteral("[{\"id\":\"c1\",\"name\":\"Telefon\",\"requiresAddress\":true,"
                            "\"isActive\":true,\"sortOrder\":1}]"),
             true},
            {"nothing cached", QString(), false},
    };
    // Stays registered for both cases, so each load fails and the screen has only the cache to go
    // by.
    backend.on("GET", kChannelsPath, FakeResponse::json(500, QJsonObject{{"message", "down"}}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before open(), because the new screen starts loading without being told to.
        ASSERT_TRUE(PreferenceStore::write(PreferenceKeys::kSalesChannelsCache, c.cache));
        open();
        // Expected in both cases: the line tells that the server's list did not arrive, even when
        // there are no rows to show.
        EXPECT_TRUE(driver->visible("salesChannelsCached"));
        EXPECT_EQ(driver->row("c1") != nullptr, c.rows);
        EXPECT_EQ(driver->visible("salesChannelsEmpty"), !c.rows);
        EXPECT_TRUE(driver->band().isEmpty()) << "loading never shows an error";
    }
}

TEST_F(SalesChannelsScreenTest, TheDialogRefusesABlankNameAndSendsWhatWasChosen)
{
    // The list comes here as a bare array, while other answers wrap their content in "data"; the
    // service has to accept both forms.
    backend.onJson("GET", kChannelsPath, 200,
                   QJsonArray{channelObject("c1", "Telefon", true, true)});
    backend.onJson("POST", kChannelsPath, 201,
                   QJsonObject{{"data", channelObject("c2", "Bolt", false, false)}});
    backend.onJson("PATCH", kChannelsPath + QStringLiteral("/c1"), 200,
                   channelObject("c1", "Telefon 2", false, false));
    open();

    // Blank: refused inside the dialog, nothing sent.
    driver->screen->edit(std::nullopt);
    driver->fill(QStringLiteral("   "), std::nullopt, std::nullopt);
    // The dialog must still be open after the refused save. From here on this local hides the
    // fixture's open().
    AppDialog *open = driver->dialog();
    ASSERT_NE(open, nullptr);
    auto *error = open->findChild<DataLabel *>(QStringLiteral("channelDialogError"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, 2000));
    EXPECT_EQ(error->text(), t(tr::schNameEmpty));
    EXPECT_EQ(backend.countOf("POST", kChannelsPath), 0);

    // Forty characters at most; a word's first letter is raised as typed.
    auto *name = open->findChild<QLineEdit *>(QStringLiteral("channelName"));
    name->clear();
    // Five characters more than fit are typed, and the field itself must stop at the limit, before
    // any save.
    QTest::keyClicks(name, QString(45, QLatin1Char('x')));
    EXPECT_EQ(name->text().size(), ChannelDialog::kNameMax);
    name->clear();
    QTest::keyClicks(name, QStringLiteral("iz kuryer"));
    EXPECT_EQ(name->text(), QStringLiteral("İz Kuryer")) << "raised the Azerbaijani way";

    // " Bolt " switched off: trimmed, created with the flag, list and chips again.
    const qsizetype loadsBefore = backend.countOf("GET", kChannelsPath);
    driver->fill(QStringLiteral(" Bolt "), false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver->chipRefreshes == 1; }, 10000));
    // requestsTo lists every method in order of arrival. Only GETs came before, so with one load
    // so far, index 0 is that GET and index 1 the POST; last() could already be the reload.
    EXPECT_EQ(backend.requestsTo(kChannelsPath).at(loadsBefore).json(),
              (QJsonObject{{"name", "Bolt"}, {"requiresAddress", false}, {"isActive", false}}));
    EXPECT_TRUE(driver->settled());
    // A further GET proves the list was fetched again after the create, not just patched on the
    // screen.
    EXPECT_GT(backend.countOf("GET", kChannelsPath), loadsBefore);
    EXPECT_TRUE(QTest::qWaitFor([] { return shownToast() == t(tr::schSaved); }, 5000))
            << shownToast().toStdString();

    // An existing channel: its values start the dialog; all three are sent.
    driver->screen->edit(driver->screen->channels().first());
    AppDialog *editing = driver->dialog();
    ASSERT_NE(editing, nullptr);
    EXPECT_EQ(editing->findChild<QLineEdit *>(QStringLiteral("channelName"))->text(),
              QStringLiteral("Telefon"));
    EXPECT_TRUE(editing->findChild<ToggleSwitch *>(QStringLiteral("channelRequiresAddress"))
                        ->isChecked());
    // The channel starts with both switches on, so fill clicks both, and the request below must
    // carry both as false.
    driver->fill(QStringLiteral("Telefon 2"), false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver->chipRefreshes == 2; }, 10000));
    EXPECT_EQ(
            backend.requestsTo(kChannelsPath + QStringLiteral("/c1")).last().json(),
            (QJsonObject{{"name", "Telefon 2"}, {"requiresAddress", false}, {"isActive", false}}));
}

TEST_F(SalesChannelsScreenTest, FailedChangesShowTheirBandAndCancelledOnesSendNothing)
{
    backend.onJson("GET", kChannelsPath, 200,
                   QJsonArray{channelObject("c1", "Telefon", true, true)});
    backend.on("POST", kChannelsPath, FakeResponse::json(403, QJsonObject{{"message", "no"}}));
    backend.onJson("DELETE", kChannelsPath + QStringLiteral("/c1"), 500,
                   QJsonObject{{"message", "down"}});
    open();
    // Baseline for the checks below: a failed change must leave the number of loads exactly here.
    const qsizetype loads = backend.countOf("GET", kChannelsPath);

    // Cancelled dialog and cancelled question: nothing sent.
    driver->screen->edit(std::nullopt);
    AppDialog *d = driver->dialog();
    ASSERT_NE(d, nullptr);
    d->findChild<QPushButton *>(QStringLiteral("channelCancel"))->click();
    driver->screen->remove(driver->screen->channels().first());
    driver->answerDelete("salesChannelDeleteNo");
    // Lets events already queued run before the requests are counted.
    QTest::qWait(0);
    EXPECT_EQ(backend.countOf("POST", kChannelsPath), 0);
    EXPECT_EQ(backend.countOf("DELETE", kChannelsPath + QStringLiteral("/c1")), 0);

    struct Case
    {
        const char *name;
        std::function<void()> act;
        QString prefix;
    };
    // The actions only run inside the loop, one after the other on the same screen, so the second
    // case starts with the first one's band still showing.
    const Case cases[] = {
            {"a refused create",
             [this] {
                 driver->screen->edit(std::nullopt);
                 driver->fill(QStringLiteral("Bolt"), std::nullopt, std::nullopt);
             },
             t(tr::schSaveFailed)},
            {"a failed delete",
             [this] {
                 driver->screen->remove(driver->screen->channels().first());
                 driver->answerDelete("salesChannelDeleteYes");
             },
             t(tr::schDeleteFailed)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        // Waits for the case's own prefix, not for just any text, because the band may still hold
        // the previous error.
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver->band().startsWith(c.prefix); }, 10000))
                << driver->band().toStdString();
        EXPECT_GT(driver->band().size(), c.prefix.size()) << "the reason follows";
        EXPECT_EQ(backend.countOf("GET", kChannelsPath), loads) << "no reload";
        EXPECT_EQ(driver->chipRefreshes, 0);
        EXPECT_NE(driver->row("c1"), nullptr) << "the channel stays listed";
    }
    // The next load clears the band.
    driver->screen->load();
    // The list request still answers 200, so this load succeeds and the band has no reason to
    // remain.
    ASSERT_TRUE(driver->settled());
    EXPECT_TRUE(driver->band().isEmpty());
}

// Uses the demo back end instead of scripted answers; each test gets its own process, so channels
// created in one do not reach another.
class SalesChannelsDemoTest : public TempHomeTest
{
protected:
    DemoBackendProcess demo;
};

TEST_F(SalesChannelsDemoTest, AChannelCreatedOffIsListedOffAndTheCachedListSaysSo)
{
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    // The store has to be switched before the token is written, and the token has to be in it
    // before the client sends its first request.
    useInMemorySecureStore();
    QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken,
                                                demo.signIn(QStringLiteral("1111"))));
    ApiClient api(demo.baseUrl(), programSecureStorage());
    SalesChannelService service(api);
    const QList<SalesChannel> active = waitOrThrow(service.fetch()); // what the chips cached

    {
        ChannelsScreenDriver driver(service);
        ASSERT_TRUE(driver.settled());
        driver.screen->edit(std::nullopt);
        driver.fill(QStringLiteral("Gizli"), true, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.chipRefreshes == 1; }, 10000));
        ASSERT_TRUE(driver.settled());
        // The new channel is looked up as the last in the list, which relies on the server placing
        // it at the end.
        const SalesChannel created = driver.screen->channels().last();
        EXPECT_EQ(created.name, QStringLiteral("Gizli"));
        EXPECT_FALSE(created.isActive) << "created switched off on the server";
        EXPECT_TRUE(driver.struckThrough(created.id));
        // fetch() gives the active channels only, so its result must equal the one taken before
        // the create.
        EXPECT_EQ(waitOrThrow(service.fetch()), active) << "no chip for it";
    }

    // The server gone: only the cached active channels, and the line says so.
    ApiClient offline(QStringLiteral("http://127.0.0.1:1/api/v1"), programSecureStorage());
    // Nothing is expected to listen on that port of this machine, so the requests fail and the
    // service falls back on the list cached above.
    SalesChannelService away(offline);
    ChannelsScreenDriver driver(away);
    ASSERT_TRUE(driver.settled());
    // The screen had loaded the full list, "Gizli" included, before this. Equality with the active
    // ones shows that such a load does not end up in the cache.
    EXPECT_EQ(driver.screen->channels(), active);
    EXPECT_TRUE(driver.visible("salesChannelsCached"));
    EXPECT_TRUE(driver.band().isEmpty());
}

// Needs no back end: the enabled set lives in the service and the preferences. The service is
// declared before the screen so that it outlives it.
class PaymentMethodsScreenTest : public TempHomeTest
{
protected:
    void open()
    {
        screen = std::make_unique<PaymentMethodsSettingsScreen>(
                PaymentMethodsSources{.service = service, .back = {}});
        screen->resize(1366, 768);
        screen->show();
    }
    QWidget *card(const QString &code) const
    {
        return screen->findChild<QWidget *>(QStringLiteral("paymentMethodCard_") + code);
    }
    ToggleSwitch *toggle(const QString &code) const
    {
        return card(code)->findChild<ToggleSwitch *>(QStringLiteral("paymentMethodSwitch"));
    }
    // Empty when the card's note is hidden, judged relative to the card, so a leftover text does
    // not count. The card must exist.
    QString note(const QString &code) const
    {
        auto *label = card(code)->findChild<DataLabel *>(QStringLiteral("paymentMethodNote"));
        return label->isVisibleTo(card(code)) ? label->text() : QString();
    }
    QString summary() const
    {
        return screen->findChild<DataLabel *>(QStringLiteral("paymentMethodsSummary"))->text();
    }
    // summaryOf(1) gives "1 / 10 " followed by the translated suffix. The 10 is the size of the
    // catalogue, so adding a method means changing it here and in the checks of the last test.
    static QString summaryOf(int on)
    {
        return QStringLiteral("%1 / 10 ").arg(on) + t(tr::setPaymentActiveCountSuffix);
    }

    PaymentMethodsService service;
    std::unique_ptr<PaymentMethodsSettingsScreen> screen;
};

TEST_F(PaymentMethodsScreenTest, TheOnlyEnabledMethodOfAnyKindIsLocked)
{
    open();
    for (const PaymentMethodOption &lone : PaymentMethodOption::catalogue()) {
        SCOPED_TRACE(lone.code.toStdString());
        // Changes the set behind the open screen's back; the switches, note and summary must
        // follow at once, without reopening.
        service.setEnabled({lone.code});
        EXPECT_FALSE(toggle(lone.code)->isEnabled());
        EXPECT_TRUE(toggle(lone.code)->isChecked());
        EXPECT_EQ(note(lone.code), t(tr::setPaymentCannotDisable));
        EXPECT_EQ(summary(), summaryOf(1));
        // The lock is kept in two places: the switch is disabled, and the service leaves the set
        // alone if asked to drop its last method.
        service.toggle(lone.code); // the service refuses too
        EXPECT_EQ(service.enabled(), QStringList{lone.code});
        // Only the lone method is locked; the others must stay switchable, or the cashier could
        // never get out of this state.
        for (const PaymentMethodOption &other : PaymentMethodOption::catalogue()) {
            if (other.code != lone.code) {
                EXPECT_TRUE(toggle(other.code)->isEnabled()) << other.code.toStdString();
                EXPECT_FALSE(toggle(other.code)->isChecked()) << other.code.toStdString();
            }
        }
    }
}

TEST_F(PaymentMethodsScreenTest, SwitchesAndTheTwoButtonsChangeTheStoredSet)
{
    open();
    screen->findChild<QPushButton *>(QStringLiteral("paymentMethodsOnlyCash"))->click();
    EXPECT_EQ(service.enabled(), QStringList{"CASH"});
    EXPECT_EQ(summary(), summaryOf(1));

    toggle("CARD")->click();
    // A method switched on goes to the end of the list, so the order tells which came first.
    EXPECT_EQ(service.enabled(), (QStringList{"CASH", "CARD"}));
    EXPECT_TRUE(toggle("CASH")->isEnabled()) << "cash may go while card stays";
    EXPECT_EQ(note("CASH"), t(tr::setPaymentOfflineWorks));
    EXPECT_TRUE(note("CARD").isEmpty());
    toggle("CASH")->click();
    EXPECT_EQ(service.enabled(), QStringList{"CARD"});
    EXPECT_FALSE(toggle("CARD")->isEnabled());
    toggle("CASH")->click();
    // Cash was first before it was switched off; coming back it is appended, giving CARD, CASH and
    // not its old place.
    EXPECT_EQ(service.enabled(), (QStringList{"CARD", "CASH"}));
    // The preference holds the codes joined by commas, in the same order as the service's list.
    EXPECT_EQ(PreferenceStore::text(PreferenceKeys::kEnabledPaymentMethods),
              std::optional<QString>(QStringLiteral("CARD,CASH")));

    screen->findChild<QPushButton *>(QStringLiteral("paymentMethodsAll"))->click();
    EXPECT_EQ(summary(), summaryOf(10));
    EXPECT_EQ(service.visible().size(), 10);
}

} // namespace
