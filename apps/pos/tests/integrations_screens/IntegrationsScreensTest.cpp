// The integrations' screens on the real widgets against a fake back end: the
// hub's fiscal switch and cards, the fiscal receipts (counts, filter, detail,
// retry), the platform list's states, a platform's settings (masked hints,
// what a save sends, a failed reading never overwritten, the test, the
// webhook address, the renewal) and the bot, and that no widget ever shows
// more of a secret than its last four characters.
#include "FakeBackend.h"
#include "TaskWait.h"
#include "fixtures/DialogOnScreen.h"
#include "fixtures/PullDrag.h"
#include "fixtures/RecordingSecureStore.h"

#include "platform/api/ApiClient.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/integrations/bot/BotSettingsClient.h"
#include "core/integrations/delivery/DeliveryIntegrationService.h"
#include "core/integrations/ekassa/EkassaService.h"
#include "core/settings/SettingsService.h"
#include "platform/storage/AppSecureStorage.h"
#include "features/integrations/BotSettingsScreen.h"
#include "features/integrations/DeliveryScreens.h"
#include "features/integrations/EkassaReceiptsScreen.h"
#include "features/integrations/IntegrationsHubScreen.h"
#include "features/integrations/IntegrationsTexts.h"
#include "platform/i18n/keys/mod.h"
#include "uikit/PullToReload.h"
#include "uikit/ToggleSwitch.h"
#include "fixtures/ProgramServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;
using namespace velmora::uikit;

namespace {

// SetUp() appends this prefix to the fake back end's address, and the tests put it before the
// paths they register and count. A change here therefore moves both sides together.
const QString kApi = QStringLiteral("/api/v1");

// Several widgets can share one object name, so this walks all of them and returns the first that
// is visible relative to `root`. isVisibleTo() does not need `root` itself to be on screen. A null
// result means that no such widget exists or that those found are hidden, which is what the tests
// for hidden cards and boxes rely on.
template<class W>
W *shown(QWidget *root, const QString &name)
{
    for (W *w : root->findChildren<W *>(name))
        if (w->isVisibleTo(root))
            return w;
    return nullptr;
}

// Finds the label whether or not it is visible, so a check on what is really displayed needs
// shown() instead. A missing label gives an empty string, so a comparison with a real text fails
// instead of crashing on a null pointer.
QString labelText(QWidget *root, const QString &name)
{
    QLabel *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

// Every text a person or a screen reader can get from the widgets under `root`.
QStringList everyShownText(QWidget *root)
{
    QStringList texts;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    // findChildren() leaves out the widget it is called on, so the root's own tooltip and
    // accessible texts are added here.
    widgets << root;
    for (QWidget *w : widgets) {
        texts << w->toolTip() << w->accessibleName() << w->accessibleDescription();
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text();
        // The raw text is collected besides the displayed one, so a key sitting in a field counts
        // as shown even when the field's echo mode draws dots. The placeholder matters most here,
        // since it carries the masked hint.
        if (auto *field = qobject_cast<QLineEdit *>(w))
            texts << field->text() << field->placeholderText() << field->displayText();
    }
    return texts;
}

// Whether any five characters in a row of `secret` appear in `texts`.
bool showsMoreThanFour(const QStringList &texts, const QString &secret)
{
    // Slides a window of five characters over the secret. For the fourteen characters of
    // "test_abcd12345" it tries ten windows, from "test_" to "12345", so a hint ending in "2345"
    // passes and one ending in "12345" is caught. A secret shorter than five characters has no
    // window and gives false.
    for (qsizetype i = 0; i + 5 <= secret.size(); ++i)
        for (const QString &text : texts)
            if (text.contains(secret.mid(i, 5)))
                return true;
    return false;
}

// Builds one receipt as the back end would send it. The order number sits in a nested "order"
// object and the order id is derived from the receipt id, so "r3" belongs to "o-r3". The retry
// count is 1 for a sent receipt and 0 otherwise, which gives the detail test a value other than
// zero to look for.
QJsonObject receipt(const QString &id, const QString &status, int number)
{
    QJsonObject r{{"id", id},
                  {"tenantId", "t"},
                  {"orderId", "o-" + id},
                  {"status", status},
                  {"totalAmount", 12.5},
                  {"retryCount", status == "sent" ? 1 : 0},
                  {"createdAt", "2026-12-16T10:00:00Z"},
                  {"order", QJsonObject{{"orderNumber", number}}}};
    // Only a sent receipt has a fiscal id and a QR address. For "r3" the id is "FSC-r3", the text
    // the detail dialog must show and copy.
    if (status == "sent") {
        r.insert("fiscalId", "FSC-" + id);
        r.insert("qrUrl", "https://fiscal.test/" + id);
    }
    if (status == "failed")
        r.insert("errorMessage", "Rədd edildi");
    return r;
}

TEST(IntegrationsRules, PlatformStatusAndTimeSinceTheTest)
{
    // The language belongs to the shared provider, not to this test. It must be set before the
    // comparisons, because both deliveryStatusInfo() and the expected t() texts read it when they
    // are called.
    translationsProvider().setLanguage(QStringLiteral("en"));
    // The key and the venue are optional so that the table can tell a value that was not sent from
    // an empty one. The rows below expect both to count as missing.
    const auto config = [](bool enabled, std::optional<QString> key, std::optional<QString> venue,
                           bool autoAccept) {
        DeliveryIntegrationConfig c;
        c.enabled = enabled;
        c.apiKey = std::move(key);
        c.venueId = std::move(venue);
        c.autoAccept = autoAccept;
        return c;
    };
    const struct
    {
        DeliveryIntegrationConfig config;
        const char *label;
        // Only the end of the description is compared, so text placed before it can change without
        // breaking these rows.
        const char *descriptionEnd;
    } statuses[] = {
            {config(true, "k", "v", true), tr::modDeliveryStatusActive,
             tr::modDeliveryAutoAcceptYes},
            {config(true, "k", "v", false), tr::modDeliveryStatusActive,
             tr::modDeliveryAutoAcceptNo},
            {config(true, "k", std::nullopt, true), tr::modDeliveryStatusIncomplete,
             tr::modDeliveryStatusIncompleteDesc},
            {config(true, QString(), "v", true), tr::modDeliveryStatusIncomplete,
             tr::modDeliveryStatusIncompleteDesc},
            {config(false, "k", "v", true), tr::modDeliveryStatusOff, tr::modDeliveryStatusOffDesc},
    };
    // The last row has a key, a venue and automatic acceptance but is switched off, and must still
    // read as off: the switch is judged before completeness. The two rows before it are switched
    // on but lack the venue or the key, and must read as incomplete.
    for (const auto &c : statuses) {
        const DeliveryStatusInfo info = deliveryStatusInfo(c.config);
        EXPECT_EQ(info.label, t(c.label));
        EXPECT_TRUE(info.description.endsWith(t(c.descriptionEnd)))
                << info.description.toStdString();
    }
    // The ages below are written out in Azerbaijani, so the language has to change back before
    // they are compared.
    translationsProvider().setLanguage(QStringLiteral("az"));

    // The present moment is passed to timeSinceTest() as an argument, so these boundaries do not
    // depend on the machine's clock.
    const QDateTime now(QDate(2026, 12, 16), QTime(12, 0));
    const struct
    {
        qint64 secondsAgo;
        QString shown;
    } ages[] = {
            {-30, QStringLiteral("indicə")},
            {0, QStringLiteral("indicə")},
            {59, QStringLiteral("indicə")},
            {60, QStringLiteral("1 dəq əvvəl")},
            {3599, QStringLiteral("59 dəq əvvəl")},
            {3600, QStringLiteral("1 saat əvvəl")},
            {86399, QStringLiteral("23 saat əvvəl")},
            {86400, QStringLiteral("1 gün əvvəl")},
            {10 * 86400 + 5, QStringLiteral("10 gün əvvəl")},
    };
    // Negating the age turns -30 into a test time thirty seconds in the future, which must read as
    // "just now" and not as a negative age. The other rows sit on both sides of each unit's edge
    // and show that parts are dropped, not rounded: 3599 seconds are 59 minutes, 86399 are 23
    // hours, and ten days and five seconds are 10 days.
    for (const auto &a : ages)
        EXPECT_EQ(timeSinceTest(now.addSecs(-a.secondsAgo), now), a.shown) << a.secondsAgo;
}

// Gives each test its own back end and three real services that talk to it over one ApiClient. The
// screens are built inside the tests from references to these services, so they are destroyed
// before TearDown() releases the services.
class IntegrationsScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The in-memory store has to be in place before programSecureStorage() is handed to the
        // client, so that the tests do not touch the machine's real secure store.
        useInMemorySecureStore();
        translationsProvider().setLanguage(QStringLiteral("az"));
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + kApi,
                                          programSecureStorage());
        // The callable that returns true takes the place of the owner check, as in the lab test,
        // so these tests cover what an owner can do and not how others are turned away.
        ekassa = std::make_unique<EkassaService>(*api, EkassaService::Clock::system(),
                                                 [] { return true; });
        delivery = std::make_unique<DeliveryIntegrationService>(*api, [] { return true; });
        bot = std::make_unique<BotSettingsClient>(*api, [] { return true; });
    }
    void TearDown() override
    {
        // The hub test switches to English and may stop early at a failed ASSERT. Setting the
        // language back here keeps it from leaking into the next test.
        translationsProvider().setLanguage(QStringLiteral("az"));
        // The three services were built on *api, so they go first and the client last.
        bot.reset();
        delivery.reset();
        ekassa.reset();
        api.reset();
    }

    // Answers the receipts path the way a paged list would. The totals are given apart from the
    // rows, so a test can claim 240 sent receipts while serving one. The handler copies its
    // arguments, since it runs long after this call has returned. Calling this again changes what
    // later loads receive.
    void serveReceipts(const QJsonArray &all, int sentTotal, int pendingTotal, int failedTotal)
    {
        backend.on("GET", kApi + "/integrations/ekassa/receipts", [=](const RecordedRequest &r) {
            const QString status = r.query.queryItemValue("status");
            // A request without a limit reads as 0 here and gets no rows at all, so the list stays
            // empty unless the screen sends its limit.
            const int limit = r.query.queryItemValue("limit").toInt();
            QJsonArray items;
            for (const QJsonValue &v : all)
                if (status.isEmpty() || v.toObject().value("status").toString() == status)
                    if (items.size() < limit)
                        items.append(v);
            // Without a status the total is the sum of the three, for example 240 + 5 + 12 = 257.
            // A status outside these three gets the same sum.
            const int total = status == "sent" ? sentTotal
                    : status == "pending"      ? pendingTotal
                    : status == "failed"       ? failedTotal
                                               : sentTotal + pendingTotal + failedTotal;
            return FakeResponse::json(200, QJsonObject{{"items", items}, {"total", total}});
        });
    }

    // Declared first so that it is destroyed last, after everything that may still hold a
    // connection to it.
    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<EkassaService> ekassa;
    std::unique_ptr<DeliveryIntegrationService> delivery;
    std::unique_ptr<BotSettingsClient> bot;
};

TEST_F(IntegrationsScreens, HubSwitchStoresTheFiscalSettingAndTheCardsOpenTheirScreens)
{
    PrintLayoutHolder settingsLayout;
    SettingsService settings(programSecureStorage(), settingsLayout);
    // The settings load asynchronously. Pressing the switch before they are in would test the
    // defaults and not the stored state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.isLoaded(); }, 5000));
    QStringList opened;
    translationsProvider().setLanguage(QStringLiteral("en"));
    IntegrationsHubScreen hub(
            {.settings = settings, .open = [&](const QString &l) { opened << l; }, .back = {}});
    hub.resize(1366, 768);
    hub.show();
    EXPECT_EQ(labelText(&hub, "ekassaSwitchSub"), IntegrationsTexts::kEkassaOff);
    EXPECT_EQ(labelText(&hub, "botCardTitle"), IntegrationsTexts::kBotTitle)
            << "Azerbaijani in English";
    EXPECT_EQ(labelText(&hub, "ekassaCardTitle"), QStringLiteral("E-Kassa (Tax)"));

    auto *toggle = hub.findChild<ToggleSwitch *>("ekassaSwitch");
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The press only starts the store, so the new state is waited for before the subtitle is
    // compared with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.state().ekassaEnabled; }, 5000));
    EXPECT_EQ(labelText(&hub, "ekassaSwitchSub"), IntegrationsTexts::kEkassaOn);
    // Stored: a second service reads it back.
    PrintLayoutHolder rereadLayout;
    SettingsService reread(programSecureStorage(), rereadLayout);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reread.isLoaded(); }, 5000));
    EXPECT_TRUE(reread.state().ekassaEnabled);

    for (const char *card : {"ekassaCard", "deliveryCard", "botCard"}) {
        QWidget *w = hub.findChild<QWidget *>(card);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(20, 20));
    }
    // Comparing the whole list checks the order and the count as well: one press on a card must
    // open one address, once.
    EXPECT_EQ(opened,
              (QStringList{"/settings/ekassa-receipts", "/settings/integrations/delivery",
                           "/settings/integrations/bot"}));
}

// A refused store shows "Xəta: " and the switch as it stands: on when the
// record was journalled (the next start finishes it), off when nothing was kept.
TEST_F(IntegrationsScreens, HubSwitchRefusedByTheStoreShowsTheErrorAndTheStateInForce)
{
    // The two rows refuse different writes of the same batch. When the setting's own key is
    // refused, the journal is already written and the new value counts as in force. When the
    // journal itself is refused, nothing was kept and the switch must go back to off.
    const struct
    {
        const char *name;
        QString refusedKey;
        bool inForce;
    } cases[] = {
            {"its key refused after the journal", QStringLiteral("settings_ekassa_enabled"), true},
            {"the journal refused", AppSecureStorage::batchJournalKey(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each row keeps the journal left by the first from reaching the second.
        // It has to be installed before the SettingsService below takes programSecureStorage().
        RecordingSecureStore &store = RecordingSecureStore::install();
        PrintLayoutHolder settingsLayout;
        SettingsService settings(programSecureStorage(), settingsLayout);
        ASSERT_TRUE(QTest::qWaitFor([&] { return settings.isLoaded(); }, 5000));
        IntegrationsHubScreen hub({.settings = settings, .open = {}, .back = {}});
        hub.resize(1366, 768);
        hub.show();
        auto *error = hub.findChild<QLabel *>("ekassaSwitchError");
        ASSERT_NE(error, nullptr);
        EXPECT_FALSE(error->isVisible());

        // The refusal is set only once the settings have loaded and the screen is up, so the write
        // that fails is the one started by the press.
        store.failWriteOfKey = c.refusedKey;
        auto *toggle = hub.findChild<ToggleSwitch *>("ekassaSwitch");
        QTest::mouseClick(toggle, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, 5000));
        EXPECT_TRUE(error->text().startsWith(IntegrationsTexts::kErrorPrefix))
                << error->text().toStdString();
        // The prefix alone would pass the check above, so the text must also be longer than it: a
        // reason has to follow.
        EXPECT_GT(error->text().size(), IntegrationsTexts::kErrorPrefix.size());
        // The settings, the switch and its subtitle are checked separately because a refused press
        // could leave them disagreeing, such as a switch still on over a setting that is off.
        EXPECT_EQ(settings.state().ekassaEnabled, c.inForce);
        EXPECT_EQ(toggle->isChecked(), c.inForce);
        EXPECT_EQ(labelText(&hub, "ekassaSwitchSub"),
                  c.inForce ? IntegrationsTexts::kEkassaOn : IntegrationsTexts::kEkassaOff);

        // Kept for the next start to finish, or read back as it was.
        store.failWriteOfKey.clear();
        // The journal must be read before the second SettingsService starts, because a start is
        // what finishes a journalled record. The refusal is lifted first, so that start can write.
        const std::optional<QString> journal =
                waitOrThrow(store.read(AppSecureStorage::batchJournalKey()));
        EXPECT_EQ(journal.has_value(), c.inForce);
        PrintLayoutHolder rereadLayout;
        SettingsService reread(programSecureStorage(), rereadLayout);
        ASSERT_TRUE(QTest::qWaitFor([&] { return reread.isLoaded(); }, 5000));
        // Where the journal was kept, the check on the journal above is the proof. A second
        // reading is compared only where nothing was kept and the old value must come back.
        if (!c.inForce)
            EXPECT_FALSE(reread.state().ekassaEnabled);
    }
}

TEST_F(IntegrationsScreens, ReceiptsCountEachStatusFilterShowDetailAndRetryOnlyFailed)
{
    // One receipt for each known status and one with the unknown word "odd", which must still get
    // a row of its own, showing that word as it came.
    QJsonArray all;
    all << receipt("r1", "failed", 7) << receipt("r2", "pending", 8) << receipt("r3", "sent", 9)
        << receipt("r4", "odd", 10);
    // The totals are far from the single row each status has here, and 240 is above the page limit
    // of 200, so counts made by adding up loaded rows could not match them.
    serveReceipts(all, 240, 5, 12);
    backend.onJson("POST", kApi + "/integrations/ekassa/retry/r1", 200, QJsonObject{});
    EkassaReceiptsScreen screen({.service = *ekassa, .back = {}});
    screen.resize(1366, 768);
    screen.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isLoading(); }, 5000));
    // The counts come from each status's total, past one page.
    EXPECT_EQ(labelText(&screen, "ekassaCount_sent"), "240");
    EXPECT_EQ(labelText(&screen, "ekassaCount_pending"), "5");
    EXPECT_EQ(labelText(&screen, "ekassaCount_failed"), "12");
    auto *list = screen.findChild<QListView *>("ekassaList");
    ASSERT_EQ(list->model()->rowCount(), 4);
    EXPECT_EQ(list->model()->index(3, 0).data().toString(), QStringLiteral("#10 odd"));

    // The chosen chip again loads nothing; another chip filters.
    backend.clearRequests();
    QTest::mouseClick(screen.findChild<QPushButton *>("ekassaChip_all"), Qt::LeftButton);
    // A request that should not happen gives nothing to wait for, so the test allows a short time
    // for one to turn up.
    QTest::qWait(50);
    EXPECT_TRUE(backend.requests().isEmpty());
    QTest::mouseClick(screen.findChild<QPushButton *>("ekassaChip_failed"), Qt::LeftButton);
    // Of the four receipts only r1 has failed, so the filtered list has one row although its total
    // says 12.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !screen.isLoading() && list->model()->rowCount() == 1; }, 5000));
    // The requests were cleared before the chips were pressed, so the first one recorded belongs
    // to the filter's own load.
    EXPECT_EQ(backend.requests().first().query.queryItemValue("status"), "failed");
    EXPECT_EQ(backend.requests().first().query.queryItemValue("limit"), "200");
    EXPECT_EQ(labelText(&screen, "ekassaCount_sent"), "240") << "counts stay over all";

    // The pending record has no retry link: a press there opens its detail.
    QTest::mouseClick(screen.findChild<QPushButton *>("ekassaChip_pending"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !screen.isLoading() && list->model()->rowCount() == 1; }, 5000));
    backend.clearRequests();
    // visualRect() answers in the viewport's coordinates, so the press below goes to the viewport
    // and not to the list. retryRect() gives the place the link would take in a tile of this size,
    // whether or not the receipt has one.
    const QRect pendingTile = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      ReceiptTileDelegate::retryRect(pendingTile).center());
    AppDialog *detail = dialogOnScreen(3000, "ekassaDetail");
    ASSERT_TRUE(detail);
    // The detail must not offer by another way the retry that the tile leaves out for a pending
    // receipt.
    EXPECT_FALSE(detail->findChild<QPushButton *>("ekassaDetailRetry"));
    EXPECT_EQ(backend.countOf("POST", kApi + "/integrations/ekassa/retry/r2"), 0);
    QTest::mouseClick(detail->findChild<QPushButton *>("ekassaDetailClose"), Qt::LeftButton);
    // Waits until the dialog is gone. Otherwise the next dialogOnScreen() could find this one and
    // read the wrong receipt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogOnScreen(10, "ekassaDetail"); }, 3000));

    // A sent record's detail copies its fiscal id.
    QTest::mouseClick(screen.findChild<QPushButton *>("ekassaChip_sent"), Qt::LeftButton);
    // The pending list had one row as well, so the row count cannot tell the new answer from the
    // old. The wait depends on isLoading() being true as soon as the chip has been pressed.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !screen.isLoading() && list->model()->rowCount() == 1; }, 5000));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).topLeft() + QPoint(30, 30));
    detail = dialogOnScreen(3000, "ekassaDetail");
    ASSERT_TRUE(detail);
    EXPECT_EQ(labelText(detail, "ekassaDetailFiscalId"), "FSC-r3");
    EXPECT_EQ(labelText(detail, "ekassaDetailRetries"), "1");
    QTest::mouseClick(detail->findChild<QAbstractButton *>("ekassaDetailFiscalIdCopy"),
                      Qt::LeftButton);
    // The clipboard is shared by the whole application, and nothing earlier in this test writes to
    // it, so the sent receipt's id can only come from this press.
    EXPECT_EQ(QApplication::clipboard()->text(), "FSC-r3");
    QTest::mouseClick(detail->findChild<QPushButton *>("ekassaDetailClose"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogOnScreen(10, "ekassaDetail"); }, 3000));

    // The failed record's link retries it once, then loads again.
    QTest::mouseClick(screen.findChild<QPushButton *>("ekassaChip_failed"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !screen.isLoading() && list->model()->rowCount() == 1; }, 5000));
    // The link's place is worked out before the press, while the list is settled, because the
    // retry loads the list again.
    const QPoint link =
            ReceiptTileDelegate::retryRect(list->visualRect(list->model()->index(0, 0))).center();
    // This press goes to the same spot as on the pending tile. Here the receipt has failed, so it
    // must start a retry and not open the detail.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, link);
    screen.retry("r1"); // a second one while the first runs sends nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isLoading(); }, 5000));
    // Exactly one: the press must have sent its retry, and the direct call right after it must
    // have been dropped.
    EXPECT_EQ(backend.countOf("POST", kApi + "/integrations/ekassa/retry/r1"), 1);
}

TEST_F(IntegrationsScreens, ReceiptsShowTheirEmptyTextAndKeepTheListWhenALoadFails)
{
    // Zero receipts in all, so the text for an empty list is expected first. With a chip chosen,
    // the same empty answer must give the other text, since receipts of another status might
    // exist.
    serveReceipts(QJsonArray{}, 0, 0, 0);
    EkassaReceiptsScreen screen({.service = *ekassa, .back = {}});
    screen.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isLoading(); }, 5000));
    EXPECT_EQ(labelText(&screen, "ekassaEmptyText"), t(tr::modEkassaEmptyNone));
    QTest::mouseClick(screen.findChild<QPushButton *>("ekassaChip_failed"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isLoading(); }, 5000));
    EXPECT_EQ(labelText(&screen, "ekassaEmptyText"), t(tr::modEkassaEmptyFiltered));

    // The failed chip is still chosen from above, so the receipt served has to be a failed one to
    // pass the filter and fill the list.
    serveReceipts(QJsonArray{receipt("r1", "failed", 1)}, 0, 0, 1);
    screen.load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isLoading(); }, 5000));
    // From here on the same path answers 500. The row and the count checked below can therefore
    // only come from the load before.
    backend.onJson("GET", kApi + "/integrations/ekassa/receipts", 500, QJsonObject{});
    screen.load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isLoading(); }, 5000));
    EXPECT_EQ(screen.findChild<QListView *>("ekassaList")->model()->rowCount(), 1);
    EXPECT_EQ(labelText(&screen, "ekassaCount_failed"), "1");
}

TEST_F(IntegrationsScreens, PlatformListShowsEachStateAndOneFailureHidesAll)
{
    // Registers one platform's settings. The status defaults to 200, so a failure is asked for
    // only where a test needs it.
    const auto serve = [&](const char *slug, const QJsonObject &settings, int status = 200) {
        backend.onJson("GET", kApi + "/integrations/delivery/" + slug, status, settings);
    };
    serve("wolt",
          {{"enabled", true}, {"apiKey", "••••1234"}, {"venueId", "v1"}, {"autoAccept", true}});
    // No venue is sent, so this platform is switched on but incomplete. The next one has both its
    // key and its venue but is switched off, and must read as off.
    serve("bolt", {{"enabled", true}, {"apiKey", "••••1234"}});
    serve("yandex", {{"enabled", false}, {"apiKey", "k"}, {"venueId", "y-9"}});
    int reopened = 0;
    // Plays the settings screen being opened and closed at once. Calling `closed` is what tells
    // the list that the user is back, and the list must then load again.
    DeliveryIntegrationsScreen screen({.service = *delivery,
                                       .openProvider =
                                               [&](DeliveryProvider, std::function<void()> closed) {
                                                   ++reopened;
                                                   closed();
                                               },
                                       .back = {},
                                       .publicApi = "https://api.example.az"});
    screen.resize(1366, 768);
    screen.show();
    // The cards are built from the answers and do not exist before them, so the test waits for one
    // to appear before reading any label.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.findChild<QWidget *>("providerCard_yandex"); },
                                5000));
    EXPECT_EQ(labelText(&screen, "providerCard_woltStatus"), t(tr::modDeliveryStatusActive));
    EXPECT_TRUE(labelText(&screen, "providerCard_woltDescription")
                        .endsWith(t(tr::modDeliveryAutoAcceptYes)));
    EXPECT_EQ(labelText(&screen, "providerCard_boltStatus"), t(tr::modDeliveryStatusIncomplete));
    EXPECT_EQ(labelText(&screen, "providerCard_yandexStatus"), t(tr::modDeliveryStatusOff));
    EXPECT_EQ(labelText(&screen, "providerCard_yandexVenue"), "y-9");
    EXPECT_TRUE(labelText(&screen, "deliveryFooterText")
                        .contains("https://api.example.az/api/v1/integrations/delivery/"));

    // Back from a platform's settings: loaded again.
    backend.clearRequests();
    QTest::mouseClick(screen.findChild<QWidget *>("providerCard_wolt"), Qt::LeftButton, {},
                      QPoint(20, 20));
    // One request for each of the three platforms: coming back reloads the whole list, not just
    // the platform that was opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.requests().size() == 3; }, 5000));
    EXPECT_EQ(reopened, 1);

    // Only one of the three platforms fails now. The other two still answer well, yet their cards
    // must go too, so the list cannot pass for complete.
    serve("yandex", {}, 500);
    screen.load();
    // The error label is looked up with shown() because it has to be visible, not merely present
    // with a text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown<QLabel>(&screen, "deliveryLoadError"); }, 5000));
    EXPECT_TRUE(
            labelText(&screen, "deliveryLoadError").startsWith(t(tr::modDeliveryLoadErrorPrefix)));
    EXPECT_FALSE(shown<QWidget>(&screen, "providerCard_wolt"));
}

// Two loads out at once whose answers come in reverse order: the list is the
// later load's, and the earlier answer, coming last, changes nothing.
TEST_F(IntegrationsScreens, PlatformListShowsOnlyTheLatestLoadsAnswer)
{
    // Counts the readings of the first platform, so the handler can treat the first load
    // differently from the second. It is declared before the handler, which captures it by
    // reference.
    int woltReads = 0;
    backend.on("GET", kApi + "/integrations/delivery/wolt", [&](const RecordedRequest &) {
        // The first load's reading was of the platform while it was off, and
        // is held back; the second load's finds it active.
        if (++woltReads == 1) {
            FakeResponse old = FakeResponse::json(200, QJsonObject{{"enabled", false}});
            // A held answer stays in the back end until releaseHeld(), which fixes the order: the
            // older load is sure to end last.
            old.held = true;
            return old;
        }
        return FakeResponse::json(
                200, QJsonObject{{"enabled", true}, {"apiKey", "••••1234"}, {"venueId", "v1"}});
    });
    // The other two platforms answer both loads at once and alike, so the first platform's reading
    // alone decides which load finishes first.
    for (const char *slug : {"bolt", "yandex"})
        backend.onJson("GET", kApi + "/integrations/delivery/" + slug, 200,
                       QJsonObject{{"enabled", false}});
    DeliveryIntegrationsScreen screen({.service = *delivery, .openProvider = {}, .back = {}});
    screen.resize(1366, 768);
    screen.show();
    // The first load must have reached the back end before the second starts. Otherwise the count
    // in the handler could give the held answer to the wrong load.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.heldCount() == 1; }, 5000));
    // Reads only a card that is visible, and gives an empty text when there is none, so a list
    // that vanished also counts as a change in the wait further down.
    const auto woltStatus = [&] {
        QLabel *status = shown<QLabel>(&screen, "providerCard_woltStatus");
        return status ? status->text() : QString();
    };

    QTest::mouseClick(screen.findChild<QAbstractButton *>("deliveryIntegrationsRefresh"),
                      Qt::LeftButton);
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return woltStatus() == t(tr::modDeliveryStatusActive); }, 5000));
    backend.releaseHeld();
    // The held answer arrives within this wait; it must not take the list back.
    EXPECT_FALSE(
            QTest::qWaitFor([&] { return woltStatus() != t(tr::modDeliveryStatusActive); }, 1500))
            << woltStatus().toStdString();
    // Two readings show that the refresh really sent a second load while the first was out, and
    // that the late answer did not start a third.
    EXPECT_EQ(woltReads, 2);
    // The older load's end must not bring back the loading sign or leave it standing.
    EXPECT_FALSE(shown<QWidget>(&screen, "deliveryLoading"));
}

// The receipts and the platform list, pulled down, load again exactly as their
// reload buttons do; the pull's ring goes once the load has ended.
TEST_F(IntegrationsScreens, PullingTheReceiptsOrThePlatformListDownLoadsItAgain)
{
    serveReceipts(QJsonArray{receipt("r1", "sent", 1)}, 1, 0, 0);
    for (const char *slug : {"wolt", "bolt", "yandex"})
        backend.onJson("GET", kApi + "/integrations/delivery/" + slug, 200,
                       QJsonObject{{"enabled", false}});
    EkassaReceiptsScreen receipts({.service = *ekassa, .back = {}});
    DeliveryIntegrationsScreen platforms({.service = *delivery, .openProvider = {}, .back = {}});
    struct Case
    {
        // The two screens tell the end of a load differently: one has isLoading(), while the other
        // is judged by whether its loading widget is visible. The `loaded` callable hides that
        // difference from the loop.
        QWidget *screen;
        const char *list;
        const char *refresh;
        std::function<bool()> loaded;
    };
    const Case cases[] = {
            {&receipts, "ekassaList", "ekassaReceiptsRefresh",
             [&] { return !receipts.isLoading(); }},
            {&platforms, "deliveryList", "deliveryIntegrationsRefresh",
             [&] { return !platforms.findChild<QWidget *>("deliveryLoading")->isVisible(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        c.screen->resize(1366, 768);
        c.screen->show();
        ASSERT_TRUE(QTest::qWaitFor(c.loaded, 5000));
        // Gives any request still on its way time to be recorded, so that the clearing below does
        // not leave it to be counted for the button.
        QTest::qWait(20);
        backend.clearRequests();
        QTest::mouseClick(c.screen->findChild<QAbstractButton *>(c.refresh), Qt::LeftButton);
        // Right after the press `loaded` may still be true from the load before, so at least one
        // request must have been seen as well.
        ASSERT_TRUE(
                QTest::qWaitFor([&] { return !backend.requests().isEmpty() && c.loaded(); }, 5000));
        QTest::qWait(20);
        // The number of requests is measured and not written down, because the two screens send
        // different numbers. The pull is then held to the same number.
        const auto byButton = backend.requests().size();

        backend.clearRequests();
        auto *list = c.screen->findChild<QAbstractScrollArea *>(c.list);
        ASSERT_NE(list, nullptr);
        // Pulls to three times the threshold, so the gesture clearly counts as a reload and not as
        // a short tug.
        ASSERT_TRUE(pullDown(list, 3 * PullToReload::kThreshold));
        auto *pull = list->findChild<PullToReload *>();
        // The requests must match in number and the ring must have stopped, both at the same
        // moment. A ring still turning after the answers came would run into the time limit.
        ASSERT_TRUE(QTest::qWaitFor(
                [&] { return backend.requests().size() == byButton && !pull->isRunning(); }, 5000));
        EXPECT_TRUE(c.loaded());
    }
}

class ProviderSettings : public IntegrationsScreens
{
protected:
    // Opens the first platform's settings on the fixture's service. The brand and the public
    // address are parameters because the webhook address is made from them, and the tests vary
    // both.
    std::unique_ptr<DeliveryProviderSettingsScreen>
    open(const QString &brand = "cafe-1", const QString &publicApi = "https://api.example.az")
    {
        auto screen = std::make_unique<DeliveryProviderSettingsScreen>(
                DeliveryProviderSettingsScreen::Sources{.service = *delivery,
                                                        .provider = DeliveryProvider::wolt,
                                                        .publicApi = publicApi,
                                                        .brandSlug = brand,
                                                        .back = {},
                                                        .now = {}});
        screen->resize(1366, 768);
        screen->show();
        return screen;
    }
    // Readings and saves go to the same path, so this walks the recorded requests from the newest
    // back to the last PATCH. An empty result means that no save has arrived yet, which lets a
    // test wait on it.
    QByteArray lastPatch() const
    {
        const QList<RecordedRequest> sent =
                backend.requestsTo(kApi + "/integrations/delivery/wolt");
        for (auto it = sent.crbegin(); it != sent.crend(); ++it)
            if (it->method == "PATCH")
                return it->body;
        return {};
    }
};

TEST_F(ProviderSettings, StoredSecretsAreHintedMaskedAndAnUntouchedFormKeepsThem)
{
    const QString key = QStringLiteral("test_abcd12345"); // fourteen characters, sent whole
    // The back end sends the whole key. Masking is the screen's work, and the webhook secret has
    // just eight characters, for which the hint must show dots and no ending at all.
    backend.onJson("GET", kApi + "/integrations/delivery/wolt", 200,
                   QJsonObject{{"data",
                                QJsonObject{{"enabled", true},
                                            {"apiKey", key},
                                            {"venueId", "v-1"},
                                            {"webhookSecret", "12345678"},
                                            {"dryRun", true},
                                            {"prepTimeMin", 7}}}});
    // The answer to a save carries the whole key once more, so the check for a leak is repeated
    // after saving and not only after loading.
    backend.onJson("PATCH", kApi + "/integrations/delivery/wolt", 200,
                   QJsonObject{{"apiKey", key}});
    // A brand with a slash and a space must be percent-encoded in the webhook address: "a/b c"
    // becomes "a%2Fb%20c". An unencoded slash would split it into two path segments.
    auto screen = open("a/b c");
    auto *keyField = screen->findChild<QLineEdit *>("deliveryApiKey");
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyField->isVisibleTo(screen.get()); }, 5000));
    // The field itself stays empty and the stored key appears only in the placeholder. That is how
    // an untouched field is told from a typed key when saving.
    EXPECT_TRUE(keyField->text().isEmpty());
    EXPECT_EQ(keyField->placeholderText(),
              QStringLiteral("Saxlanılıb: ••••2345 (boş qoyaraq saxla)"));
    EXPECT_EQ(screen->findChild<QLineEdit *>("deliveryWebhookSecret")->placeholderText(),
              QStringLiteral("Saxlanılıb: ••••"));
    EXPECT_EQ(screen->findChild<QLineEdit *>("deliveryVenueId")->text(), "v-1");
    EXPECT_FALSE(showsMoreThanFour(everyShownText(screen.get()), key));
    EXPECT_EQ(labelText(screen.get(), "deliveryWebhookUrl"),
              "https://api.example.az/api/v1/integrations/delivery/wolt/webhook/a%2Fb%20c");
    EXPECT_EQ(labelText(screen.get(), "deliveryPrepTitle"),
              QStringLiteral("Hazırlanma vaxtı: 7 dəq"));

    QTest::mouseClick(screen->findChild<QPushButton *>("deliverySave"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lastPatch().isEmpty(); }, 5000));
    // The body is compared byte for byte, so the order of its fields matters too. The back end
    // sent no "autoAccept", and it goes out as false. The prep time goes out as 7 although the
    // slider moves in fives, because saving must not round a value nobody changed.
    EXPECT_EQ(lastPatch(),
              QByteArray(R"({"enabled":true,"venueId":"v-1","dryRun":true,)"
                         R"("autoAccept":false,"prepTimeMin":7})"))
            << "no key or secret, and the untouched seven minutes";
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return labelText(screen.get(), "deliverySuccess") == "Yadda saxlandı"; }, 5000));
    EXPECT_FALSE(showsMoreThanFour(everyShownText(screen.get()), key));

    // A slider step is five minutes.
    auto *slider = screen->findChild<QSlider *>("deliveryPrepSlider");
    // Starting from seven minutes, which is off the slider's grid, one step must land on a
    // multiple of five.
    slider->setValue(slider->value() + 1);
    EXPECT_EQ(labelText(screen.get(), "deliveryPrepValue").toInt() % 5, 0);
}

TEST_F(ProviderSettings, AFailedReadingIsNeverSavedOverTheStoredSettings)
{
    backend.onJson("GET", kApi + "/integrations/delivery/wolt", 500, QJsonObject{});
    auto screen = open();
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return labelText(screen.get(), "deliveryError").startsWith("Yüklənmədi: "); },
            5000));
    // A typed key gives the form something worth saving, so an absent PATCH cannot be explained by
    // an unchanged form.
    screen->findChild<QLineEdit *>("deliveryApiKey")->setText("test_new_key_1");
    QTest::mouseClick(screen->findChild<QPushButton *>("deliverySave"), Qt::LeftButton);
    QTest::qWait(200);
    EXPECT_EQ(backend.countOf("PATCH", kApi + "/integrations/delivery/wolt"), 0);
    // Opening the screen sends the first reading, and pressing save must send at least one more.
    EXPECT_GE(backend.countOf("GET", kApi + "/integrations/delivery/wolt"), 2)
            << "read again instead";
}

TEST_F(ProviderSettings, TestRestoresTheStoredSwitchesAndShowsTheOutcome)
{
    // The last test is set 7200 seconds back, which reads as two hours, and the moments the test
    // itself takes cannot push it to three. It is stored as failed, so the line must say so.
    backend.onJson(
            "GET", kApi + "/integrations/delivery/wolt", 200,
            QJsonObject{{"enabled", true},
                        {"dryRun", true},
                        {"lastTestAt",
                         QDateTime::currentDateTimeUtc().addSecs(-7200).toString(Qt::ISODate)},
                        {"lastTestOk", false}});
    backend.onJson("POST", kApi + "/integrations/delivery/wolt/test", 200,
                   QJsonObject{{"ok", false}});
    // The public address is plain http on another host, so no webhook address may be offered: a
    // dash stands in its place and the copy button is off.
    auto screen = open("cafe", "http://10.77.0.2");
    auto *dryRun = screen->findChild<ToggleSwitch *>("deliveryDryRun");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dryRun->isVisibleTo(screen.get()); }, 5000));
    EXPECT_EQ(labelText(screen.get(), "deliveryLastTest"),
              QStringLiteral("Son test uğursuz · 2 saat əvvəl"));
    EXPECT_EQ(labelText(screen.get(), "deliveryWebhookUrl"), QStringLiteral("—"))
            << "no http elsewhere";
    EXPECT_FALSE(screen->findChild<QPushButton *>("deliveryCopyWebhook")->isEnabled());
    // Changes the switch on screen without saving, so the form and the stored settings now differ.
    // The platform test runs against what is stored, and the switch must return to on to show
    // that.
    QTest::mouseClick(dryRun, Qt::LeftButton);
    EXPECT_FALSE(dryRun->isChecked());
    EXPECT_EQ(labelText(screen.get(), "deliveryDryRunTitle"), IntegrationsTexts::kDryRunOffTitle);
    QTest::mouseClick(screen->findChild<QPushButton *>("deliveryTest"), Qt::LeftButton);
    // The answer says that the test failed but gives no message, so the text ends right after the
    // mark and its space.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return labelText(screen.get(), "deliveryError") == QStringLiteral("✗ "); },
            5000));
    EXPECT_TRUE(dryRun->isChecked());
    EXPECT_FALSE(shown<QWidget>(screen.get(), "deliverySuccessBox"));
}

TEST_F(ProviderSettings, CancellingTheRenewalSendsNothing)
{
    // An empty object is a successful reading without any settings, so the form opens. The menu
    // link has its own path and is served separately.
    backend.onJson("GET", kApi + "/integrations/delivery/wolt", 200, QJsonObject{});
    backend.onJson("GET", kApi + "/integrations/delivery/menu-link", 200,
                   QJsonObject{{"url", "https://m.example.az/menu/abc"}});
    auto screen = open();
    auto *showButton = screen->findChild<QPushButton *>("deliveryMenuShow");
    ASSERT_TRUE(QTest::qWaitFor([&] { return showButton->isVisibleTo(screen.get()); }, 5000));
    QTest::mouseClick(showButton, Qt::LeftButton);
    // The link must be on screen before the renewal starts. Otherwise the last check could not
    // tell a link that was kept from one that never came.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return labelText(screen.get(), "deliveryMenuUrl")
                        == "https://m.example.az/menu/abc";
            },
            5000));
    QTest::mouseClick(screen->findChild<QPushButton *>("deliveryMenuRenew"), Qt::LeftButton);
    AppDialog *dialog = dialogOnScreen(3000, "deliveryRenewDialog");
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton *>("deliveryRenewCancel"), Qt::LeftButton);
    // The request must not come, so the test waits a fixed time before counting.
    QTest::qWait(200);
    EXPECT_EQ(backend.countOf("POST", kApi + "/integrations/delivery/menu-link/rotate"), 0);
    EXPECT_EQ(labelText(screen.get(), "deliveryMenuUrl"), "https://m.example.az/menu/abc");
}

TEST_F(IntegrationsScreens, BotHintsItsKeyMaskedAndSavesOnlyATypedOne)
{
    const QString key = QStringLiteral("MARKER7654321XYZW");
    backend.onJson(
            "GET", kApi + "/tenants/me/callmebot", 200,
            QJsonObject{
                    {"data",
                     QJsonObject{{"enabled", true}, {"apiKey", key}, {"phone", "+994501234567"}}}});
    // As with the platforms, the answer to a save contains the whole key, which must not reach the
    // screen through that way either.
    backend.onJson("PATCH", kApi + "/tenants/me/callmebot", 200,
                   QJsonObject{{"data", QJsonObject{{"enabled", true}, {"apiKey", key}}}});
    backend.onJson("POST", kApi + "/tenants/me/callmebot/test", 200,
                   QJsonObject{{"success", false}});
    BotSettingsScreen screen({.client = *bot, .back = {}});
    screen.resize(1366, 768);
    screen.show();
    auto *keyField = screen.findChild<QLineEdit *>("botApiKey");
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyField->isVisibleTo(&screen); }, 5000));
    EXPECT_TRUE(keyField->text().isEmpty());
    EXPECT_EQ(keyField->placeholderText(), QStringLiteral("Saxlanılıb: ••••XYZW"));
    EXPECT_EQ(screen.findChild<QLineEdit *>("botPhone")->text(), "+994501234567");
    EXPECT_TRUE(screen.findChild<ToggleSwitch *>("botEnabled")->isChecked());
    EXPECT_FALSE(showsMoreThanFour(everyShownText(&screen), key));

    // The spaces around the number must be gone from the body sent. The key field is left
    // untouched.
    screen.findChild<QLineEdit *>("botPhone")->setText("  +994501234568 ");
    QTest::mouseClick(screen.findChild<QPushButton *>("botTest"), Qt::LeftButton);
    // The test button saves first and then asks for the test, so once the POST has arrived the
    // PATCH is already recorded and its body can be read.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return backend.countOf("POST", kApi + "/tenants/me/callmebot/test") == 1; },
            5000));
    // The body has no "apiKey" because none was typed, so the stored key stays as it is.
    EXPECT_EQ(backend.requestsTo(kApi + "/tenants/me/callmebot").last().body,
              QByteArray(R"({"enabled":true,"phone":"+994501234568"})"));
    EXPECT_FALSE(showsMoreThanFour(everyShownText(&screen), key));
}

TEST_F(IntegrationsScreens, BotAfterAFailedReadingReadsAgainInsteadOfSaving)
{
    backend.onJson("GET", kApi + "/tenants/me/callmebot", 500, QJsonObject{});
    BotSettingsScreen screen({.client = *bot, .back = {}});
    screen.show();
    auto *save = screen.findChild<QPushButton *>("botSave");
    // The form and its buttons appear even when the reading failed, so they can be pressed and
    // must refuse to send anything themselves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return save->isVisibleTo(&screen); }, 5000));
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::mouseClick(screen.findChild<QPushButton *>("botTest"), Qt::LeftButton);
    QTest::qWait(200);
    // Neither button may write. The test button counts too, since it would otherwise save the
    // form's empty values before testing.
    EXPECT_EQ(backend.countOf("PATCH", kApi + "/tenants/me/callmebot"), 0);
    EXPECT_EQ(backend.countOf("POST", kApi + "/tenants/me/callmebot/test"), 0);
}

} // namespace
