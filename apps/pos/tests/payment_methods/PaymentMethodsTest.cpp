// The payment methods a terminal offers: the catalogue, the stored choice and
// the rules of toggle and setEnabled.
#include "TaskWait.h"
#include "core/app/TerminalServices.h"
#include "TempHome.h"

#include "core/payments/PaymentMethods.h"
#include "platform/storage/PreferenceStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Checks the fixed catalogue of payment methods and the service that keeps which of them are
// enabled. The enabled set travels as comma-separated codes in one preference: loadStored reads
// it, and toggle and setEnabled write it and emit changed when the set differs. Two orders matter
// throughout: enabled() keeps the order in which methods were chosen, while visible() follows the
// catalogue. This list is the expected catalogue order and also the set a new service starts with.
const QStringList kAll{"CASH",    "CARD",    "PASHABANK",   "AZSMART",   "M10",
                       "MILLION", "BIRKART", "KAPITAL_PAY", "APPLE_PAY", "GOOGLE_PAY"};

QStringList codesOf(const QList<PaymentMethodOption> &options)
{
    QStringList codes;
    for (const PaymentMethodOption &option : options)
        codes.append(option.code);
    return codes;
}

// Reads the preference directly, past the service, so the tests see what was really saved. An
// empty optional means the key is absent.
std::optional<QString> stored()
{
    return PreferenceStore::text(PreferenceKeys::kEnabledPaymentMethods);
}

using PaymentMethodsTest = TempHomeTest;

TEST_F(PaymentMethodsTest, TheCatalogueListsTenMethodsInTheirOrder)
{
    struct Row
    {
        const char *code;
        QString label;
        QString emoji;
        bool requiresInternet;
    };
    // Written out by hand instead of being derived from the catalogue, so that a changed code,
    // label, order or internet flag shows up as a failure. Cash is the one method that works
    // without internet.
    const Row rows[] = {
            {"CASH", QStringLiteral("Nağd"), QStringLiteral("\U0001F4B5"), false},
            {"CARD", QStringLiteral("Kart"), QStringLiteral("\U0001F4B3"), true},
            {"PASHABANK", QStringLiteral("PashaBank (Onlayn)"), QStringLiteral("\U0001F3E6"), true},
            {"AZSMART", QStringLiteral("AzSmart"), QStringLiteral("\U0001F3DB"), true},
            {"M10", QStringLiteral("m10"), QStringLiteral("\U0001F4F1"), true},
            {"MILLION", QStringLiteral("Million"), QStringLiteral("\U0001F48E"), true},
            {"BIRKART", QStringLiteral("BirKart"), QStringLiteral("\U0001F3E6"), true},
            {"KAPITAL_PAY", QStringLiteral("Kapital Pay"), QStringLiteral("\u24C5"), true},
            {"APPLE_PAY", QStringLiteral("Apple Pay"), QStringLiteral("\U0001F34E"), true},
            {"GOOGLE_PAY", QStringLiteral("Google Pay"), QStringLiteral("G"), true},
    };
    const QList<PaymentMethodOption> &catalogue = PaymentMethodOption::catalogue();
    // Fatal, because the loop below indexes rows by the catalogue's size and would run past the
    // end if the catalogue were longer.
    ASSERT_EQ(catalogue.size(), std::size(rows));
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        SCOPED_TRACE(rows[i].code);
        EXPECT_EQ(catalogue[i].code, QString::fromLatin1(rows[i].code));
        EXPECT_EQ(catalogue[i].label, rows[i].label);
        EXPECT_EQ(catalogue[i].emoji, rows[i].emoji);
        EXPECT_EQ(catalogue[i].requiresInternet, rows[i].requiresInternet);
    }
    // The building emoji is the plain code point, without a variation selector.
    EXPECT_EQ(catalogue[3].emoji.size(), 2);
}

TEST_F(PaymentMethodsTest, TheStoredTextGivesTheEnabledSet)
{
    struct Case
    {
        const char *name;
        std::optional<QString> text;
        QStringList enabled;
        // The same methods as in enabled, but in catalogue order.
        QStringList visible;
    };
    // A missing or empty text means every method, but a text with only unknown codes means none.
    // Codes are trimmed and matched by exact case: " CARD , CASH,, BITCOIN" gives CARD and CASH,
    // while "cash" is unknown. Of a repeated code the first place counts, so "M10,CASH,M10" gives
    // M10, CASH.
    const Case cases[] = {
            {"nothing stored", std::nullopt, kAll, kAll},
            {"an empty text", QString(), kAll, kAll},
            {"blanks, an empty part and an unknown code",
             QStringLiteral(" CARD , CASH,, BITCOIN"),
             {"CARD", "CASH"},
             {"CASH", "CARD"}},
            {"only unknown codes", QStringLiteral("BITCOIN,cash"), {}, {}},
            {"a code twice", QStringLiteral("M10,CASH,M10"), {"M10", "CASH"}, {"CASH", "M10"}},
            {"in the order enabled",
             QStringLiteral("GOOGLE_PAY,PASHABANK,CASH"),
             {"GOOGLE_PAY", "PASHABANK", "CASH"},
             {"CASH", "PASHABANK", "GOOGLE_PAY"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case stored; without this the case with nothing stored would
        // depend on its place in the table.
        PreferenceStore::remove(PreferenceKeys::kEnabledPaymentMethods);
        // Tests whether a text is given, not whether it is empty, so the empty text is really
        // written.
        if (c.text)
            ASSERT_TRUE(PreferenceStore::write(PreferenceKeys::kEnabledPaymentMethods, *c.text));
        PaymentMethodsService service;
        EXPECT_EQ(service.enabled(), kAll) << "every method until the stored choice is read";
        QSignalSpy changes(&service, &Observable::changed);
        waitOrThrow(service.loadStored());
        EXPECT_EQ(service.enabled(), c.enabled);
        EXPECT_EQ(codesOf(service.visible()), c.visible);
        // The service starts with all methods, so loading that same set is no change and emits
        // nothing. Any other set, even the empty one, emits once.
        EXPECT_EQ(changes.size(), c.enabled == kAll ? 0 : 1);
    }
}

TEST_F(PaymentMethodsTest, ToggleAndSetEnabledKeepTheirRulesAndSaveEveryNewSet)
{
    struct Step
    {
        const char *name;
        std::function<void(PaymentMethodsService &)> act;
        QStringList enabled;
        // Whether the step alters the set and so must emit the signal.
        bool changes = true;
    };
    // The steps build on each other, so their order matters. From CASH, toggling M10 and CARD
    // gives CASH, M10, CARD; toggling CASH and M10 off leaves CARD, which then cannot be switched
    // off. The set therefore never becomes empty through toggle, and setEnabled with an empty list
    // falls back to CASH.
    const Step steps[] = {
            {"cash only", [](auto &s) { s.setEnabled({"CASH"}); }, {"CASH"}, true},
            {"the only method cash stays", [](auto &s) { s.toggle("CASH"); }, {"CASH"}, false},
            {"a method enabled goes last", [](auto &s) { s.toggle("M10"); }, {"CASH", "M10"}, true},
            {"then card", [](auto &s) { s.toggle("CARD"); }, {"CASH", "M10", "CARD"}, true},
            {"cash may go while others stay",
             [](auto &s) { s.toggle("CASH"); },
             {"M10", "CARD"},
             true},
            {"m10 goes", [](auto &s) { s.toggle("M10"); }, {"CARD"}, true},
            {"the only method card stays too", [](auto &s) { s.toggle("CARD"); }, {"CARD"}, false},
            {"choosing none gives cash", [](auto &s) { s.setEnabled({}); }, {"CASH"}, true},
            {"a set holds a code once",
             [](auto &s) {
                 s.setEnabled({"CARD", "CASH", "CARD"});
             },
             {"CARD", "CASH"},
             true},
            {"all in catalogue order", [](auto &s) { s.setEnabled(kAll); }, kAll, true},
    };
    // One service for all steps, as each step starts from the set the last one left.
    PaymentMethodsService service;
    PreferenceStore::remove(PreferenceKeys::kEnabledPaymentMethods);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // A fresh spy for each step, so that it counts this step's signals alone.
        QSignalSpy changes(&service, &Observable::changed);
        step.act(service);
        EXPECT_EQ(service.enabled(), step.enabled);
        EXPECT_EQ(changes.size(), step.changes ? 1 : 0);
        // Holds for the steps without a change too, because the text saved by the step before is
        // still there.
        EXPECT_EQ(stored(), std::optional<QString>(step.enabled.join(QLatin1Char(','))));
    }

    // Cash alone is kept: no change, no signal, nothing written.
    service.setEnabled({"CASH"});
    // Removes the text that setEnabled saved, so that a write by the refused toggle would be
    // noticed.
    PreferenceStore::remove(PreferenceKeys::kEnabledPaymentMethods);
    QSignalSpy changes(&service, &Observable::changed);
    service.toggle("CASH");
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(stored(), std::nullopt);

    // A new service reads what the last one saved.
    service.toggle("APPLE_PAY");
    PaymentMethodsService next;
    waitOrThrow(next.loadStored());
    // The toggle saved the whole set, "CASH,APPLE_PAY", although the key had been removed before
    // it.
    EXPECT_EQ(next.enabled(), (QStringList{"CASH", "APPLE_PAY"}));
}

TEST_F(PaymentMethodsTest, AChoiceMadeBeforeTheStoredOneWasReadStays)
{
    ASSERT_TRUE(PreferenceStore::write(PreferenceKeys::kEnabledPaymentMethods,
                                       QStringLiteral("CASH,CARD")));
    PaymentMethodsService service;
    service.toggle("M10"); // disables m10 of the ten it started with
    // The stored "CASH,CARD" must not replace the user's newer choice when the read comes late.
    waitOrThrow(service.loadStored());
    // Nine methods remain, still in catalogue order, since removing one does not move the others.
    QStringList expected = kAll;
    expected.removeAll("M10");
    EXPECT_EQ(service.enabled(), expected);
    // The toggle has already overwritten the older stored choice with its own set.
    EXPECT_EQ(stored(), std::optional<QString>(expected.join(QLatin1Char(','))));
}

TEST_F(PaymentMethodsTest, TheProgramsServiceIsOneForTheRun)
{
    TerminalServices &owner = TerminalServices::current();
    // Compares addresses: two callers must get the same object, or a choice made through one would
    // not reach the other.
    EXPECT_EQ(&owner.paymentMethods(), &owner.paymentMethods());
}

} // namespace
