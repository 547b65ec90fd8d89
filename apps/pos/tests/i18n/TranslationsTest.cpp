/*
 * Checks the text tables held as Qt resources, the rules for raising words to capitals, Qt's own
 * button texts and the language selector. Table tests read the raw JSON when a missing key must
 * show, and go through the lookup when its fallbacks are the point. The selector and provider
 * tests run over a settings service with a recording store, and the service must have finished
 * loading before a button or provider is built on it. The program-wide translations provider is
 * shared state, so a test that switches its language puts the earlier one back.
 */
#include "TempHome.h"
#include "fixtures/RecordingSecureStore.h"

#include "ui/i18n/LanguageSelectorButton.h"
#include "platform/i18n/LanguageCase.h"
#include "platform/i18n/QtTranslations.h"
#include "platform/i18n/Translations.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/router/AppRoutes.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/DeviceConfigBackup.h"
#include "core/settings/SettingsService.h"
#include "fixtures/ProgramServices.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {
// A table that cannot be opened comes back empty without failing here, so the callers have to
// notice it: the key comparison, the emptiness check or the lookup of a title does.
QJsonObject tableOf(const char *code)
{
    QFile file(QStringLiteral(":/i18n/%1.json").arg(QLatin1String(code)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse error leaves the document null and its object empty; this line names the language
    // and the reason, which the later failures would not.
    EXPECT_EQ(error.error, QJsonParseError::NoError)
            << code << ": " << error.errorString().toStdString();
    return document.object();
}

TEST(TextTable, EveryKeyHasAllFourTextsAndAWellFormedName)
{
    const QJsonObject english = tableOf("en");
    // Stops here because an empty English table would match other empty tables, and the loops
    // below would then check nothing.
    ASSERT_FALSE(english.isEmpty());
    // Two or three parts joined by dots, each starting with a small letter: "common.cancel"
    // passes, while "cancel", "common.Cancel" and a name of four parts do not.
    static const QRegularExpression keyForm(
            QStringLiteral("^[a-z][a-zA-Z0-9]*(\\.[a-z][a-zA-Z0-9]*){1,2}$"));
    for (const char *code : {"az", "ru", "en", "tr"}) {
        const QJsonObject table = tableOf(code);
        // QJsonObject gives its keys sorted, so the order in the files does not matter; a key too
        // many fails just as a missing one does.
        EXPECT_EQ(table.keys(), english.keys()) << code << " has other keys than en";
        for (auto it = table.begin(); it != table.end(); ++it) {
            EXPECT_TRUE(keyForm.match(it.key()).hasMatch()) << it.key().toStdString();
            EXPECT_TRUE(it.value().isString()) << code << " " << it.key().toStdString();
            // Trimmed first, so a text of blanks alone counts as missing.
            EXPECT_FALSE(it.value().toString().trimmed().isEmpty())
                    << code << " " << it.key().toStdString();
        }
    }
}

// The order type is one word wherever a take-away order is named: the
// selling screen's button, the order lists and the board's strip.
TEST(TextTable, TakeAwayIsNamedAlikeEverywhere)
{
    for (const char *code : {"az", "ru", "en", "tr"}) {
        const Translations texts{QString::fromLatin1(code)};
        // A key found nowhere is answered with its own name, so two missing entries would differ
        // here and not pass as alike.
        EXPECT_EQ(texts.t(QStringLiteral("ops.typeTakeaway")),
                  texts.t(QStringLiteral("pos.takeawayAlt")))
                << code;
    }
    EXPECT_EQ(Translations(QStringLiteral("az")).t(QStringLiteral("ops.typeTakeaway")),
              QStringLiteral("Al Apar"));
}

TEST(TextTable, LooksUpTheLanguageThenEnglishThenTheKey)
{
    EXPECT_EQ(Translations(QStringLiteral("az")).t(QStringLiteral("common.cancel")),
              QStringLiteral("Ləğv et"));
    EXPECT_EQ(Translations(QStringLiteral("ru")).t(QStringLiteral("common.cancel")),
              QStringLiteral("Отмена"));
    EXPECT_EQ(Translations(QStringLiteral("tr"))(QStringLiteral("common.cancel")),
              QStringLiteral("İptal"));
    // There is no table for "de", so the English text is given; the next check has a key that no
    // table holds and gets the key back.
    EXPECT_EQ(Translations(QStringLiteral("de")).t(QStringLiteral("common.cancel")),
              QStringLiteral("Cancel"));
    EXPECT_EQ(Translations(QStringLiteral("az")).t(QStringLiteral("no.such.key")),
              QStringLiteral("no.such.key"));
    // The line break written in the JSON has to arrive as a real one, not as a backslash and a
    // letter.
    EXPECT_EQ(Translations(QStringLiteral("en")).t(QStringLiteral("cat.updateWarnBody")),
              QStringLiteral("The POS will close and the new version will be installed.\n"
                             "This process takes 30 seconds to 1 minute."));
}

TEST(TextTable, HeadingsAreRaisedByTheRulesOfTheirLanguage)
{
    struct Case
    {
        const char *language;
        QString text;
        QString upper;
    };
    // Azerbaijani and Turkish keep two letter pairs apart, i with İ and ı with I, so "Sistem ılıq"
    // becomes "SİSTEM ILIQ". English raises the same i to a plain I.
    const Case cases[] = {
            {"az", QStringLiteral("Maliyyə"), QStringLiteral("MALİYYƏ")},
            {"az", QStringLiteral("Sistem ılıq"), QStringLiteral("SİSTEM ILIQ")},
            {"tr", QStringLiteral("Yazıcı ayarları"), QStringLiteral("YAZICI AYARLARI")},
            {"tr", QStringLiteral("Bilgi"), QStringLiteral("BİLGİ")},
            {"en", QStringLiteral("Receipt settings"), QStringLiteral("RECEIPT SETTINGS")},
            {"ru", QStringLiteral("Финансы и принтеры"), QStringLiteral("ФИНАНСЫ И ПРИНТЕРЫ")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(upperInLanguage(QLatin1String(c.language), c.text), c.upper)
                << c.language << ": " << c.text.toStdString();

    // The free form follows the language chosen now.
    const QString before = translationsProvider().state().languageCode();
    translationsProvider().setLanguage(QStringLiteral("az"));
    EXPECT_EQ(upperInLanguage(QStringLiteral("Maliyyə")), QStringLiteral("MALİYYƏ"));
    translationsProvider().setLanguage(QStringLiteral("en"));
    EXPECT_EQ(upperInLanguage(QStringLiteral("finance")), QStringLiteral("FINANCE"));
    // The provider outlives this test, so a language left behind would change what later tests
    // read.
    translationsProvider().setLanguage(before);
}

TEST(TextTable, EveryRouteTitleIsInTheTable)
{
    const QJsonObject english = tableOf("en");
    // Looked up in the raw table, since the translating lookup answers a missing key with the key
    // itself and would hide the gap.
    for (const RouteDef &route : appRoutes())
        EXPECT_TRUE(english.contains(route.titleKey)) << route.path.toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("route.notFound")));
    EXPECT_EQ(Translations(QStringLiteral("az")).t(QStringLiteral("route.settings")),
              QStringLiteral("Tənzimləmələr"));
}

TEST(QtOwnTexts, StandardButtonsFollowTheLanguageWhereQtHasIt)
{
    // Builds a new box on each call, so the text comes from the translators installed at that
    // moment. The mnemonic mark is taken out because only the word is compared.
    const auto closeText = [] {
        QDialogButtonBox box(QDialogButtonBox::Close);
        return box.button(QDialogButtonBox::Close)->text().remove(QLatin1Char('&'));
    };
    const struct
    {
        const char *code;
        // What the loader must report; where it is false the translator is not installed and the
        // button keeps Qt's English source text.
        bool shipped;
        QString close;
    } cases[] = {
            {"ru", true, QStringLiteral("Закрыть")},
            {"tr", true, QStringLiteral("Kapat")},
            {"az", false, QStringLiteral("Close")}, // Qt has no Azerbaijani texts
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        QTranslator translator;
        EXPECT_EQ(loadQtTranslations(translator, QString::fromLatin1(c.code)), c.shipped);
        if (c.shipped)
            QCoreApplication::installTranslator(&translator);
        EXPECT_EQ(closeText(), c.close);
        // Puts the source texts back before the next case. For az nothing was installed, and the
        // removal then only returns false.
        QCoreApplication::removeTranslator(&translator);
    }
}

// Gives each test a fresh recording store and a reset program backup, so that one test's writes do
// not show up in the next.
class LanguageTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        store = &RecordingSecureStore::install();
        programBackup().resetForTests();
    }

    // The loaded state is asked first, because a signal sent before the spy exists would never be
    // seen and the wait would run its full five seconds. A timeout fails the test but still
    // returns the service.
    std::unique_ptr<SettingsService> loadedService()
    {
        auto service = std::make_unique<SettingsService>(programSecureStorage(), printLayout);
        if (!service->isLoaded()) {
            QSignalSpy spy(service.get(), &SettingsService::loaded);
            EXPECT_TRUE(spy.wait(5000));
        }
        return service;
    }

    // Returns a list and not one code, so that no ticked entry and two ticked entries both show up
    // in a comparison.
    static QStringList checkedCodes(const LanguageSelectorButton &button)
    {
        QStringList codes;
        for (QAction *action : button.menu()->actions()) {
            if (action->isChecked())
                codes.append(action->data().toString());
        }
        return codes;
    }

    RecordingSecureStore *store = nullptr;
    PrintLayoutHolder printLayout;
};

TEST_F(LanguageTest, ProviderFollowsOnlyTheLocale)
{
    auto settings = loadedService();
    const std::unique_ptr<TranslationsProvider> provider = translationsFollowing(*settings);
    QSignalSpy changed(provider.get(), &TranslationsProvider::changed);
    EXPECT_EQ(provider->state().languageCode(), QStringLiteral("az"));

    // A changed name is saved like any other setting but must not make the provider announce a new
    // language.
    QCoro::waitFor(settings->update(settings->state().copyWith({.name = QStringLiteral("Other")})));
    EXPECT_EQ(changed.count(), 0);

    QCoro::waitFor(settings->update(settings->state().copyWith({.locale = QStringLiteral("ru")})));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(provider->state().t(QStringLiteral("common.cancel")), QStringLiteral("Отмена"));
}

TEST_F(LanguageTest, SelectorShowsTheCurrentCodeAndSwitchesAtOnce)
{
    auto settings = loadedService();
    LanguageSelectorButton button(*settings);
    EXPECT_EQ(button.text(), QStringLiteral("AZ"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Dil / Язык / Language"));
    // Guards the fixed positions used below; with fewer entries, reaching for the fourth would go
    // past the end of the list.
    ASSERT_EQ(button.menu()->actions().size(), 4);
    EXPECT_EQ(button.menu()->actions().at(1)->text(), QStringLiteral("RU  Русский"));
    EXPECT_EQ(checkedCodes(button), QStringList{QStringLiteral("az")});

    button.menu()->actions().at(3)->trigger(); // Türkçe
    EXPECT_EQ(settings->state().locale, QStringLiteral("tr"))
            << "the state changes without waiting for the store";
    EXPECT_EQ(button.text(), QStringLiteral("TR"));
    EXPECT_EQ(checkedCodes(button), QStringList{QStringLiteral("tr")});
    // The state has already switched above; the writes need the event loop to run before they can
    // be counted.
    QCoreApplication::processEvents();
    QStringList settingsKeys = store->writtenKeys;
    // The journal's key is not a setting, so all its entries are dropped before the count, however
    // many there are.
    settingsKeys.removeAll(AppSecureStorage::batchJournalKey());
    EXPECT_EQ(settingsKeys.size(), 57) << "the whole record, as one batch";
}

TEST_F(LanguageTest, ChoosingTheCurrentLanguageWritesNothing)
{
    auto settings = loadedService();
    LanguageSelectorButton button(*settings);
    QSignalSpy changed(settings.get(), &SettingsService::changed);
    button.menu()->actions().at(0)->trigger(); // az, already current
    QCoreApplication::processEvents();
    EXPECT_TRUE(store->writtenKeys.isEmpty());
    EXPECT_EQ(changed.count(), 0);
    // Triggering a checkable entry can untick it, so the current language must be seen to stay
    // ticked.
    EXPECT_EQ(checkedCodes(button), QStringList{QStringLiteral("az")});
}

TEST_F(LanguageTest, UnknownCodeShowsAzWithNoEntryChecked)
{
    // Stored before the service is made, so that loading finds it. Naming the base class calls its
    // write directly and passes by any override in the recording store.
    QCoro::waitFor(store->InMemorySecureStore::write(QStringLiteral("settings_locale"),
                                                     QStringLiteral("de")));
    auto settings = loadedService();
    LanguageSelectorButton button(*settings);
    // The two fallbacks differ: the button shows AZ, while the texts for an unknown language come
    // from the English table.
    EXPECT_EQ(button.text(), QStringLiteral("AZ"));
    EXPECT_TRUE(checkedCodes(button).isEmpty());
    EXPECT_EQ(translationsFollowing(*settings)->state().t(QStringLiteral("common.cancel")),
              QStringLiteral("Cancel"));
}
} // namespace

TEST(TextTable, ShownWordsFollowTheirLanguageAndCodesOnlyRaiseAscii)
{
    struct Case
    {
        const char *language;
        const char *text;
        const char *inLanguage; // upperInLanguage
        const char *ascii;      // upperAscii, whatever the language
    };
    // The third column raises a to z only: "ılıq İçki" gives "ıLıQ İçKI" because ı and ç are not
    // ASCII, and Cyrillic text stays as it was. The second follows the language, so the same words
    // give "ILIQ İÇKİ" in Azerbaijani.
    const Case cases[] = {
            {"az", "isti yeməklər", "İSTİ YEMƏKLƏR", "ISTI YEMəKLəR"},
            {"az", "ılıq İçki", "ILIQ İÇKİ", "ıLıQ İçKI"},
            {"tr", "Paket / Teslimat", "PAKET / TESLİMAT", "PAKET / TESLIMAT"},
            {"tr", "ışık İzmir", "IŞIK İZMİR", "ışıK İZMIR"},
            {"en", "pizza italia", "PIZZA ITALIA", "PIZZA ITALIA"},
            {"en", "ılık İçki", "ILIK İÇKI", "ıLıK İçKI"},
            {"ru", "пицца и вино", "ПИЦЦА И ВИНО", "пицца и вино"},
            {"ru", "tiramisu", "TIRAMISU", "TIRAMISU"},
    };
    const QString before = translationsProvider().state().languageCode();
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(upperInLanguage(QLatin1String(c.language), text), QString::fromUtf8(c.inLanguage))
                << c.language << ": " << c.text;
        // A code raised while this language is chosen still compares equal.
        translationsProvider().setLanguage(QLatin1String(c.language));
        EXPECT_EQ(upperAscii(text), QString::fromUtf8(c.ascii)) << c.language << ": " << c.text;
    }
    translationsProvider().setLanguage(before);
    // Codes keep their digits and underscores, and i becomes a plain I, not the dotted letter.
    EXPECT_EQ(upperAscii(QStringLiteral("gift_card")), QStringLiteral("GIFT_CARD"));
    EXPECT_EQ(upperAscii(QStringLiteral("04a1b2ff")), QStringLiteral("04A1B2FF"));
}
