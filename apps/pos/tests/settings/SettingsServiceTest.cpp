#include "TempHome.h"
#include "fixtures/RecordingSecureStore.h"

#include "printing/PrintLayout.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/DeviceConfigBackup.h"
#include "core/settings/SettingsService.h"
#include "fixtures/ProgramServices.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <climits>
#include <functional>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {
class SettingsServiceTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        store = &RecordingSecureStore::install();
        programBackup().resetForTests();
    }

    void putStored(const QString &key, const QString &value)
    {
        QCoro::waitFor(store->InMemorySecureStore::write(key, value));
    }

    // The settings keys written, without the batch journal's own key.
    QStringList settingsKeysWritten() const
    {
        QStringList keys = store->writtenKeys;
        keys.removeAll(AppSecureStorage::batchJournalKey());
        return keys;
    }

    std::optional<QString> stored(const QString &key)
    {
        return QCoro::waitFor(store->InMemorySecureStore::read(key));
    }

    static void waitLoaded(SettingsService &service)
    {
        if (!service.isLoaded()) {
            QSignalSpy spy(&service, &SettingsService::loaded);
            ASSERT_TRUE(spy.wait(5000));
        }
    }

    RestaurantSettings loadedSettings()
    {
        PrintLayoutHolder layout;
        SettingsService service(programSecureStorage(), layout);
        waitLoaded(service);
        return service.state();
    }

    RecordingSecureStore *store = nullptr;
    PrintLayoutHolder printLayout;
};

TEST_F(SettingsServiceTest, FreshTerminalHasTheDefaults)
{
    const RestaurantSettings s = loadedSettings();
    EXPECT_EQ(s.name, QStringLiteral("Velmora"));
    EXPECT_EQ(s.address, std::nullopt);
    EXPECT_DOUBLE_EQ(s.vatRate, 18.0);
    EXPECT_EQ(s.currency, QStringLiteral("₼"));
    EXPECT_EQ(s.currencyCode, QStringLiteral("AZN"));
    EXPECT_EQ(s.locale, QStringLiteral("az"));
    EXPECT_EQ(s.footerMessage, QStringLiteral("Təşəkkür edirik!"));
    EXPECT_TRUE(s.autoPrintKot);
    EXPECT_FALSE(s.receiptShowSocials);
    EXPECT_EQ(s.receiptFeedbackQrLabel, QStringLiteral("QR kodu skan et · Rəy bildirin"));
    EXPECT_EQ(s.kotChefNoteLines, 3);
    EXPECT_EQ(s.loginBackground, QStringLiteral("template:teal"));
    EXPECT_EQ(s.reportHourTo, 24);
    EXPECT_EQ(s.reportPrintNote, QString());
    EXPECT_EQ(s.eodCleanupHour, 4);
    EXPECT_FALSE(s.ekassaEnabled);
    EXPECT_EQ(s.toStoredValues(), RestaurantSettings{}.toStoredValues());
    EXPECT_EQ(RestaurantSettings::storageKeys().size(), 57);
    EXPECT_TRUE(store->writtenKeys.isEmpty()) << "loading must not write";
}

TEST_F(SettingsServiceTest, StoredTextsParseByTheRulesOfTheirKind)
{
    struct Case
    {
        const char *key;
        QString storedText;
        std::function<bool(const RestaurantSettings &)> holds;
        const char *what;
    };
    const Case cases[] = {
            {"settings_vat_rate", QStringLiteral("abc"), [](auto &s) { return s.vatRate == 18.0; },
             "bad real keeps 18.0"},
            {"settings_vat_rate", QString(), [](auto &s) { return s.vatRate == 18.0; },
             "empty real keeps 18.0"},
            {"settings_vat_rate", QStringLiteral("12.5"), [](auto &s) { return s.vatRate == 12.5; },
             "real"},
            {"settings_service_charge", QStringLiteral("10"),
             [](auto &s) { return s.serviceChargePercent == 10.0; }, "whole as real"},
            {"settings_receipt_kot_chef_note_lines", QStringLiteral("x"),
             [](auto &s) { return s.kotChefNoteLines == 3; }, "bad whole gives 3"},
            {"settings_receipt_kot_chef_note_lines", QStringLiteral("2.5"),
             [](auto &s) { return s.kotChefNoteLines == 3; }, "fraction is no whole"},
            {"settings_receipt_kot_chef_note_lines", QStringLiteral("3000"),
             [](auto &s) { return s.kotChefNoteLines == 3; }, "above the range gives 3"},
            {"settings_receipt_kot_chef_note_lines", QStringLiteral("-1"),
             [](auto &s) { return s.kotChefNoteLines == 3; }, "below the range gives 3"},
            {"settings_receipt_kot_chef_note_lines", QStringLiteral("10"),
             [](auto &s) { return s.kotChefNoteLines == 10; }, "top of the range"},
            {"settings_receipt_kot_chef_note_lines", QStringLiteral("0"),
             [](auto &s) { return s.kotChefNoteLines == 0; }, "bottom of the range"},
            {"settings_report_hour_to", QStringLiteral("30"),
             [](auto &s) { return s.reportHourTo == 30; }, "no range check"},
            {"settings_report_hour_from", QStringLiteral("-2"),
             [](auto &s) { return s.reportHourFrom == -2; }, "negative whole"},
            {"settings_eod_hour", QStringLiteral(""), [](auto &s) { return s.eodCleanupHour == 4; },
             "empty whole gives 4"},
            {"settings_auto_kot", QStringLiteral("1"), [](auto &s) { return !s.autoPrintKot; },
             "'1' is false"},
            {"settings_auto_kot", QStringLiteral("TRUE"), [](auto &s) { return !s.autoPrintKot; },
             "'TRUE' is false"},
            {"settings_auto_kot", QStringLiteral("true"), [](auto &s) { return s.autoPrintKot; },
             "'true'"},
            {"settings_receipt_show_socials", QStringLiteral("true"),
             [](auto &s) { return s.receiptShowSocials; }, "receipt truth"},
            {"settings_receipt_kot_auto_cut", QStringLiteral("false"),
             [](auto &s) { return !s.kotAutoCut; }, "kot truth"},
            {"settings_name", QString(), [](auto &s) { return s.name.isEmpty(); },
             "empty name stays empty"},
            {"settings_address", QString(), [](auto &s) { return s.address == QString(); },
             "empty address is text"},
            {"settings_receipt_font_preset", QStringLiteral("huge"),
             [](auto &s) { return s.receiptFontPreset == "huge"; }, "words unchecked"},
            {"settings_receipt_qr_menu_label", QString(),
             [](auto &s) { return s.receiptQrMenuLabel.isEmpty(); }, "empty label"},
            {"settings_locale", QStringLiteral("tr"), [](auto &s) { return s.locale == "tr"; },
             "locale"},
    };
    for (const Case &c : cases) {
        QCoro::waitFor(store->deleteAll());
        putStored(QString::fromLatin1(c.key), c.storedText);
        EXPECT_TRUE(c.holds(loadedSettings()))
                << c.what << " (" << c.key << " = '" << c.storedText.toStdString() << "')";
    }
}

TEST_F(SettingsServiceTest, UpdateStoresAll57KeysInTheirStoredFormsAndTheyLoadBack)
{
    SettingsService service(programSecureStorage(), printLayout);
    waitLoaded(service);
    QSignalSpy changed(&service, &SettingsService::changed);
    const RestaurantSettings next =
            service.state().copyWith({.name = QStringLiteral("Dəniz"),
                                      .vatRate = 12.5,
                                      .serviceChargePercent = 10.0,
                                      .locale = QStringLiteral("ru"),
                                      .autoPrintKot = false,
                                      .receiptInstagram = QStringLiteral("@deniz"),
                                      .kotChefNoteLines = 5});
    QCoro::waitFor(service.update(next));

    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(settingsKeysWritten(), RestaurantSettings::storageKeys())
            << "every key, once, in field order";
    EXPECT_EQ(stored(QStringLiteral("settings_vat_rate")), QStringLiteral("12.5"));
    EXPECT_EQ(stored(QStringLiteral("settings_service_charge")), QStringLiteral("10.0"));
    EXPECT_EQ(stored(QStringLiteral("settings_auto_kot")), QStringLiteral("false"));
    EXPECT_EQ(stored(QStringLiteral("settings_receipt_kot_chef_note_lines")), QStringLiteral("5"));
    EXPECT_EQ(stored(QStringLiteral("settings_address")), QString())
            << "none is stored as the empty text";
    EXPECT_EQ(stored(QStringLiteral("settings_receipt_logo_base64")), QString());

    const RestaurantSettings reloaded = loadedSettings();
    EXPECT_EQ(reloaded.toStoredValues(), next.toStoredValues());
    EXPECT_EQ(reloaded.address, QString())
            << "an address saved as none reads back as the empty text";
    EXPECT_EQ(reloaded.locale, QStringLiteral("ru"));

    // The same record again still notifies and rewrites everything.
    store->writtenKeys.clear();
    QCoro::waitFor(service.update(service.state()));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(settingsKeysWritten().size(), 57);
}

TEST_F(SettingsServiceTest, SettingsKeysAreMirroredIntoTheBackupFile)
{
    SettingsService service(programSecureStorage(), printLayout);
    waitLoaded(service);
    QCoro::waitFor(service.update(service.state().copyWith({.name = QStringLiteral("Dəniz")})));
    QFile file(documentsPath() + QStringLiteral("/velmora_device_config.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(object.size(), 57);
    EXPECT_EQ(object.value(QStringLiteral("settings_name")).toString(), QStringLiteral("Dəniz"));
}

TEST_F(SettingsServiceTest, FailedWriteFailsUpdateAtThatKeyWithTheNewStateInForce)
{
    SettingsService service(programSecureStorage(), printLayout);
    waitLoaded(service);
    putStored(QStringLiteral("settings_footer"), QStringLiteral("old footer"));
    store->failWriteOfKey = QStringLiteral("settings_locale"); // field 9 of 57
    const RestaurantSettings next =
            service.state().copyWith({.name = QStringLiteral("New"),
                                      .locale = QStringLiteral("en"),
                                      .footerMessage = QStringLiteral("new footer"),
                                      .receiptEmphasis = QStringLiteral("normal")});

    EXPECT_TRUE(waitForFailure(service.update(next)));
    EXPECT_EQ(service.state().locale, QStringLiteral("en"));
    EXPECT_FALSE(printLayout.current().settings.receiptEmphasis);
    EXPECT_EQ(stored(QStringLiteral("settings_name")), QStringLiteral("New"));
    EXPECT_EQ(stored(QStringLiteral("settings_footer")), QStringLiteral("old footer"));
    EXPECT_EQ(settingsKeysWritten().size(), 8);
    EXPECT_TRUE(stored(AppSecureStorage::batchJournalKey()))
            << "the batch stays journalled for the next start to finish";
}

TEST_F(SettingsServiceTest, UpdatesCalledTogetherStoreWholeRecordsInCallOrder)
{
    SettingsService service(programSecureStorage(), printLayout);
    waitLoaded(service);
    // Removals (the journal's, at the end of each batch) wait: the first
    // update is still storing when the others are called.
    store->holdAnswers();
    QCoro::Task<> first = service.update(service.state().copyWith({.autoPrintReceipt = false}));
    QCoro::Task<> second = service.update(service.state().copyWith({.autoPrintKot = false}));
    QCoro::Task<> third = service.update(service.state().copyWith({.cashDrawerAutoOpen = false}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return store->heldCalls >= 1; }, 5000));
    store->releaseHeld();
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    QCoro::waitFor(std::move(third));

    const QStringList keys = RestaurantSettings::storageKeys();
    const QStringList journal{AppSecureStorage::batchJournalKey()};
    EXPECT_EQ(store->writtenKeys, journal + keys + journal + keys + journal + keys)
            << "one whole record after the other";
    EXPECT_EQ(stored(QStringLiteral("settings_auto_receipt")), QStringLiteral("false"));
    EXPECT_EQ(stored(QStringLiteral("settings_auto_kot")), QStringLiteral("false"));
    EXPECT_EQ(stored(QStringLiteral("settings_cash_drawer_auto")), QStringLiteral("false"));
    EXPECT_FALSE(stored(AppSecureStorage::batchJournalKey()));
}

TEST_F(SettingsServiceTest, ChefNoteLinesOutsideTheirRangeAreRefusedBeforeAnythingChanges)
{
    SettingsService service(programSecureStorage(), printLayout);
    waitLoaded(service);
    QSignalSpy changed(&service, &SettingsService::changed);
    for (const qint64 lines :
         {qint64(PrintLayoutSettings::kMaxChefNoteLines) + 1, qint64(3000),
          qint64(PrintLayoutSettings::kMinChefNoteLines) - 1, qint64(INT_MAX) + 1}) {
        store->writtenKeys.clear();
        const std::exception_ptr failure = waitForFailure(service.update(service.state().copyWith(
                {.name = QStringLiteral("New"), .kotChefNoteLines = lines})));
        ASSERT_TRUE(failure) << lines;
        EXPECT_THROW(std::rethrow_exception(failure), std::invalid_argument);
        EXPECT_EQ(service.state().kotChefNoteLines, 3) << lines;
        EXPECT_EQ(service.state().name, QStringLiteral("Velmora")) << lines;
        EXPECT_TRUE(store->writtenKeys.isEmpty()) << lines;
        EXPECT_EQ(printLayout.current().settings.kot.chefNoteLines, 3) << lines;
    }
    EXPECT_EQ(changed.count(), 0);

    QCoro::waitFor(service.update(service.state().copyWith(
            {.kotChefNoteLines = PrintLayoutSettings::kMaxChefNoteLines})));
    EXPECT_EQ(printLayout.current().settings.kot.chefNoteLines,
              PrintLayoutSettings::kMaxChefNoteLines);
}

TEST_F(SettingsServiceTest, UnreadableStoreKeepsTheDefaults)
{
    putStored(QStringLiteral("settings_name"), QStringLiteral("Stored"));
    store->failReadOfKey = QStringLiteral("settings_vat_rate");
    const RestaurantSettings s = loadedSettings();
    EXPECT_EQ(s.name, QStringLiteral("Velmora"));
}

TEST_F(SettingsServiceTest, PrintingLayoutFollowsLoadAndUpdate)
{
    putStored(QStringLiteral("settings_receipt_emphasis"), QStringLiteral("normal"));
    putStored(QStringLiteral("settings_receipt_kot_chef_note_lines"), QStringLiteral("0"));
    putStored(QStringLiteral("settings_receipt_feedback_qr_url"),
              QStringLiteral("https://r.example/{orderId}"));
    // The raster switch is the hardware configuration's: the settings leave it.
    printLayout.setRaster(true);
    SettingsService service(programSecureStorage(), printLayout);
    waitLoaded(service);
    PrintLayoutSettings layout = printLayout.current().settings;
    EXPECT_FALSE(layout.receiptEmphasis);
    EXPECT_EQ(layout.kot.chefNoteLines, 0);
    EXPECT_EQ(layout.receipt.feedbackQrUrl, QStringLiteral("https://r.example/{orderId}"));

    // Every word but exactly "normal" prints bold.
    QCoro::waitFor(
            service.update(service.state().copyWith({.receiptShowUnpaidStatus = false,
                                                     .receiptFontPreset = QStringLiteral("compact"),
                                                     .receiptEmphasis = QStringLiteral("Normal"),
                                                     .kotTableSize = QStringLiteral("large"),
                                                     .kotShowUrgentTag = true})));
    layout = printLayout.current().settings;
    EXPECT_TRUE(layout.receiptEmphasis);
    EXPECT_FALSE(layout.receipt.showUnpaidStatus);
    EXPECT_EQ(layout.receipt.fontPreset, QStringLiteral("compact"));
    EXPECT_EQ(layout.kot.tableSize, QStringLiteral("large"));
    EXPECT_TRUE(layout.kot.showUrgentTag);
    EXPECT_EQ(layout, SettingsService::printLayoutOf(service.state()));
    EXPECT_TRUE(printLayout.current().raster);
}

TEST(PrintLayoutOfTest, TakesEachPrintingSettingToItsLayoutField)
{
    // The default record gives the builders' own defaults.
    EXPECT_EQ(SettingsService::printLayoutOf(RestaurantSettings{}), PrintLayoutSettings{});

    struct Case
    {
        const char *name;
        RestaurantSettingsChanges change;
        std::function<bool(const PrintLayoutSettings &)> holds;
    };
    const Case cases[] = {
            {"emphasis off only for exactly normal",
             {.receiptEmphasis = QStringLiteral("normal")},
             [](const auto &l) { return !l.receiptEmphasis; }},
            {"any other emphasis word stays bold",
             {.receiptEmphasis = QStringLiteral("light")},
             [](const auto &l) { return l.receiptEmphasis; }},
            {"unified mode",
             {.receiptUnifiedMode = true},
             [](const auto &l) { return l.receiptUnifiedMode; }},
            {"font preset",
             {.receiptFontPreset = QStringLiteral("compact")},
             [](const auto &l) { return l.receipt.fontPreset == QStringLiteral("compact"); }},
            {"double total",
             {.receiptShowDoubleTotal = false},
             [](const auto &l) { return !l.receipt.showDoubleTotal; }},
            {"unpaid status",
             {.receiptShowUnpaidStatus = false},
             [](const auto &l) { return !l.receipt.showUnpaidStatus; }},
            {"feedback QR",
             {.receiptShowFeedbackQr = true,
              .receiptFeedbackQrUrl = QStringLiteral("https://x/{orderId}"),
              .receiptFeedbackQrLabel = QStringLiteral("Rəy")},
             [](const auto &l) {
                 return l.receipt.showFeedbackQr
                         && l.receipt.feedbackQrUrl == QStringLiteral("https://x/{orderId}")
                         && l.receipt.feedbackQrLabel == QStringLiteral("Rəy");
             }},
            {"station, item and table sizes",
             {.kotStationSize = QStringLiteral("large"),
              .kotItemSize = QStringLiteral("compact"),
              .kotTableSize = QStringLiteral("large")},
             [](const auto &l) {
                 return l.kot.stationSize == QStringLiteral("large")
                         && l.kot.itemSize == QStringLiteral("compact")
                         && l.kot.tableSize == QStringLiteral("large");
             }},
            {"order type and waiter name",
             {.kotShowOrderType = false, .kotShowWaiterName = false},
             [](const auto &l) { return !l.kot.showOrderType && !l.kot.showWaiterName; }},
            {"chef-note lines",
             {.kotChefNoteLines = 7},
             [](const auto &l) { return l.kot.chefNoteLines == 7; }},
            {"auto cut and urgent tag",
             {.kotAutoCut = false, .kotShowUrgentTag = true},
             [](const auto &l) { return !l.kot.autoCut && l.kot.showUrgentTag; }},
            {"the reference switch is the caller's, not copied",
             {.kotShowOrderRef = false},
             [](const auto &l) { return l.kot.showOrderRef; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PrintLayoutSettings layout =
                SettingsService::printLayoutOf(RestaurantSettings{}.copyWith(c.change));
        EXPECT_TRUE(c.holds(layout));
    }
}

TEST(RestaurantSettingsTest, CopyWithKeepsAbsentFieldsAndClearLogoWins)
{
    const RestaurantSettings base = RestaurantSettings{}.copyWith(
            {.address = QStringLiteral("Bakı"), .receiptLogoBase64 = QStringLiteral("AAAA")});
    const RestaurantSettings renamed = base.copyWith({.name = QStringLiteral("Other")});
    EXPECT_EQ(renamed.address, QStringLiteral("Bakı"));
    EXPECT_EQ(renamed.receiptLogoBase64, QStringLiteral("AAAA"));

    const RestaurantSettings cleared =
            base.copyWith({.receiptLogoBase64 = QStringLiteral("BBBB"), .clearLogo = true});
    EXPECT_EQ(cleared.receiptLogoBase64, std::nullopt);
    EXPECT_EQ(cleared.address, QStringLiteral("Bakı"));
}

TEST(RestaurantSettingsTest, RealsStoreAsTheShortestTextWithAWholeValueEndingInPointZero)
{
    const std::pair<double, const char *> cases[] = {
            {18.0, "18.0"}, {0.0, "0.0"},   {12.5, "12.5"},   {0.1, "0.1"},
            {-3.0, "-3.0"}, {7.25, "7.25"}, {100.0, "100.0"},
    };
    for (const auto &[value, text] : cases) {
        EXPECT_EQ(RestaurantSettings::realToStored(value), QLatin1String(text)) << value;
        EXPECT_EQ(QString::fromLatin1(text).toDouble(), value);
    }
}
} // namespace
