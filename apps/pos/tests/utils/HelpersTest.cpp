/*
 * Checks small text helpers of the till against tables of inputs and expected results:
 * number-aware comparison, Azerbaijani letter folding, product search scores, order labels and
 * device names. The helpers are called directly, without a window, backend or storage. The tables
 * fix the edge cases callers rely on, such as empty text, blanks, missing values and very long
 * numbers. A failing table row prints its input, which identifies the case.
 */
#include "core/device/DeviceName.h"
#include "core/utils/NaturalCompare.h"
#include "orders/OrderTypeLabel.h"
#include "core/utils/ProductSearch.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmora::orders;
using namespace velmora::pos;

namespace {
// Reduces a comparison result to -1, 0 or 1, because only its sign matters: 5 gives 1 - 0 = 1 and
// -3 gives 0 - 1 = -1.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

TEST(NaturalCompare, OrdersAsPeopleCount)
{
    // Digit runs compare by value, so 2 comes before 10 and "7" equals "007"; letter case is
    // ignored. Digits come before letters, and a text that is the beginning of another comes
    // first. The 20-digit numbers exceed the largest 64-bit value, 18446744073709551615, and must
    // still give an order instead of overflowing.
    struct Case
    {
        QString a, b;
        int expected;
    };
    const Case cases[] = {
            {QStringLiteral("Masa 2"), QStringLiteral("Masa 10"), -1},
            {QStringLiteral("Masa 10"), QStringLiteral("Masa 2"), 1},
            {QStringLiteral("10"), QStringLiteral("A"), -1},
            {QStringLiteral("A"), QStringLiteral("10"), 1},
            {QStringLiteral("a1"), QStringLiteral("A1"), 0},
            {QStringLiteral("7"), QStringLiteral("007"), 0},
            {QStringLiteral("A1"), QStringLiteral("A1b"), -1},
            {QStringLiteral("Masa"), QStringLiteral("Masa 1"), -1},
            {QString(), QStringLiteral("a"), -1},
            {QString(), QStringLiteral("0"), -1},
            {QString(), QString(), 0},
            {QStringLiteral("Zal 2 Masa 9"), QStringLiteral("Zal 2 Masa 11"), -1},
            {QStringLiteral("b"), QStringLiteral("a"), 1},
            // A digit run beyond 64 bits is compared as text.
            {QStringLiteral("99999999999999999999"), QStringLiteral("99999999999999999998"), 1},
            {QStringLiteral("99999999999999999999"), QStringLiteral("5"), 1},
            {QStringLiteral("5"), QStringLiteral("99999999999999999999"), -1},
            // A surrogate pair is one non-digit character.
            {QStringLiteral("😀1"), QStringLiteral("😀2"), -1},
            {QStringLiteral("ə2"), QStringLiteral("Ə10"), -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sign(naturalCompare(c.a, c.b)), c.expected)
                << c.a.toStdString() << " vs " << c.b.toStdString();
}

TEST(NaturalCompare, SortsTableNames)
{
    QStringList names = {QStringLiteral("Masa 10"), QStringLiteral("masa 2"),
                         QStringLiteral("Masa 1"),  QStringLiteral("Bar"),
                         QStringLiteral("Masa"),    QStringLiteral("3")};
    // std::sort needs a strict order, hence "< 0": equal names must not count as smaller than each
    // other. It also does not keep equal elements in their old order, so the list holds no two
    // names that compare equal.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return naturalCompare(a, b) < 0; });
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("3"), QStringLiteral("Bar"), QStringLiteral("Masa"),
                           QStringLiteral("Masa 1"), QStringLiteral("masa 2"),
                           QStringLiteral("Masa 10")}));
}

TEST(AzFold, FoldsAzerbaijaniLettersAndCase)
{
    // Dotted and dotless i, in either case, all become a plain "i", so "Iğdır" gives "igdir".
    // Digits, blanks and punctuation stay as they are.
    const std::pair<QString, QString> cases[] = {
            {QStringLiteral("ŞƏKİ"), QStringLiteral("seki")},
            {QStringLiteral("Iğdır"), QStringLiteral("igdir")},
            {QStringLiteral("Çörək"), QStringLiteral("corek")},
            {QStringLiteral("Üzüm Şirəsi"), QStringLiteral("uzum siresi")},
            {QStringLiteral("i\u0307"), QStringLiteral("i")}, // i with a combining dot above
            {QStringLiteral("Coca-Cola 0.5L"), QStringLiteral("coca-cola 0.5l")},
            {QString(), QString()},
    };
    for (const auto &[text, folded] : cases)
        EXPECT_EQ(azFold(text), folded) << text.toStdString();
}

TEST(ProductMatchScore, RanksHits)
{
    // The expected values form a ranking: 1000 for a whole SKU or barcode, 500 for the start of
    // the name, 300 for the start of a later word, 150 for a hit inside a word, 100 for part of a
    // code and 0 for no hit.
    struct Case
    {
        QString name, query;
        std::optional<QString> sku, barcode;
        int expected;
    };
    const QString soup = QStringLiteral("Toyuq şorbası (kiçik)");
    // The query is trimmed but the SKU is not: "123" against " 123 " is only a partial hit, 100. A
    // full barcode outranks a name that starts with the same digits, so "4760 Toyuq" scores 1000
    // rather than 500. A blank query scores 0 even against a blank SKU.
    const Case cases[] = {
            {soup, QStringLiteral("kic"), {}, {}, 300},
            {soup, QStringLiteral("orba"), {}, {}, 150},
            {soup, QStringLiteral("TOYUQ"), {}, {}, 500},
            {soup, QStringLiteral("  toyuq sor "), {}, {}, 500},
            {soup, QStringLiteral("sorbasi kicik"), {}, {}, 0}, // words are not split in the query
            {soup, QStringLiteral("   "), QStringLiteral("   "), {}, 0},
            {soup, QString(), {}, {}, 0},
            {QStringLiteral("Toyuq"), QStringLiteral("4760"), {}, QStringLiteral("4760"), 1000},
            {QStringLiteral("4760 Toyuq"),
             QStringLiteral("4760"),
             {},
             QStringLiteral("4760"),
             1000},
            {QStringLiteral("Ayran"), QStringLiteral("123"), QStringLiteral(" 123 "), {}, 100},
            {QStringLiteral("Ayran"), QStringLiteral("ab-1"), QStringLiteral("AB-1"), {}, 1000},
            {QStringLiteral("Ayran"), QStringLiteral("12"), QStringLiteral("   "),
             QStringLiteral("9912"), 100},
            {QStringLiteral("Coca-Cola/Zero"), QStringLiteral("zero"), {}, {}, 300},
            {QStringLiteral("Çay, limonlu"), QStringLiteral("limon"), {}, {}, 300},
            {QStringLiteral("Çay, limonlu"), QStringLiteral("limonlux"), {}, {}, 0},
            {QStringLiteral("Çay,limon"),
             QStringLiteral(",lim"),
             {},
             {},
             150}, // a word holds no separator
            {QStringLiteral("Su\t0.5"), QStringLiteral("5"), {}, {}, 300},
            {QStringLiteral("Pizza (acılı)"), QStringLiteral("acili"), {}, {}, 300},
            {QStringLiteral("Çay\u00A0limonlu"),
             QStringLiteral("limon"),
             {},
             {},
             150}, // not a blank
            {QStringLiteral("Qəhvə"), QStringLiteral("QƏHVƏ"), {}, {}, 500},
            {QStringLiteral("Kola"), QStringLiteral("fanta"), QStringLiteral("K1"),
             QStringLiteral("000"), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(productMatchScore(c.name, c.query, c.sku, c.barcode), c.expected)
                << c.name.toStdString() << " / '" << c.query.toStdString() << "'";
}

TEST(LabelWithChannel, PutsATrimmedChannelInFront)
{
    // A channel that is blank, empty or missing leaves the label alone, without a stray separator
    // in front.
    EXPECT_EQ(labelWithChannel(QStringLiteral("Apar"), QStringLiteral("  ")),
              QStringLiteral("Apar"));
    EXPECT_EQ(labelWithChannel(QStringLiteral("Apar"), QStringLiteral(" Wolt ")),
              QStringLiteral("Wolt · Apar"));
    EXPECT_EQ(labelWithChannel(QStringLiteral("Apar"), std::nullopt), QStringLiteral("Apar"));
    EXPECT_EQ(labelWithChannel(QStringLiteral("Apar"), QString()), QStringLiteral("Apar"));
}

TEST(DeviceName, TrimsCutsAndFallsBack)
{
    // Has 30 characters, so the expected name is the first 24, ending in "X".
    const QString thirty = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    EXPECT_EQ(deviceNameFrom(thirty, QStringLiteral("host")), thirty.left(24));
    // A name that is present but blank gives "PC" and does not fall back to the host. The host is
    // used, untrimmed, only when the name is missing, and "Terminal" when both are.
    EXPECT_EQ(deviceNameFrom(QStringLiteral("   "), QStringLiteral("host")), QStringLiteral("PC"));
    EXPECT_EQ(deviceNameFrom(QStringLiteral("  kassa-1 "), QStringLiteral("host")),
              QStringLiteral("kassa-1"));
    EXPECT_EQ(deviceNameFrom(std::nullopt, QStringLiteral(" host.local ")),
              QStringLiteral(" host.local "));
    EXPECT_EQ(deviceNameFrom(std::nullopt, std::nullopt), QStringLiteral("Terminal"));
    // The real name depends on the machine running the test, so only its limits are checked: not
    // empty and at most 24 characters.
    EXPECT_FALSE(thisDeviceName().isEmpty());
    EXPECT_LE(thisDeviceName().size(), 24);
}
} // namespace
