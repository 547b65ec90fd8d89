/*
 * Checks how text is turned into plain ASCII for the printer and which labels and beep command go
 * on paper. PrintText::ascii is tested with pairs of input and expected output, then with control
 * characters, and asciiContent is checked to apply the same change inside JSON print items. The
 * label tests cover known order types, unknown ones and custom names. The tests share no state and
 * can run in any order.
 */
#include "QtPrinters.h"

#include "printing/PrintLabels.h"
#include "printing/PrintText.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::printing;

namespace {

// One input and the exact ASCII text expected for it.
struct AsciiCase
{
    QString in;
    QString out;
};

TEST(PrintText, TransliteratesToAscii)
{
    // Half a surrogate pair is not valid text, so both strings are put together from single
    // QChars. A lone half, at the end or at the start, must give one "?" and leave its neighbour
    // alone.
    const QString loneHigh = QStringLiteral("ab") + QChar(char16_t(0xD83D));
    const QString loneLow = QString(QChar(char16_t(0xDC9D))) + QStringLiteral("x");
    // A character with no replacement gives one "?" per code point: 📝 takes two UTF-16 units yet
    // yields a single "?". Replacements may be longer than their source, as ₼ gives AZN, so the
    // result can outgrow the input and column widths have to be measured after the conversion.
    const std::vector<AsciiCase> cases = {
            {QStringLiteral("Ödəniş:"), QStringLiteral("Odenis:")},
            {QStringLiteral("Ləğv edən: "), QStringLiteral("Legv eden: ")},
            {QStringLiteral("ÇATDIRILMA"), QStringLiteral("CATDIRILMA")},
            {QStringLiteral("İı"), QStringLiteral("Ii")},
            {QStringLiteral("12.50 ₼"), QStringLiteral("12.50 AZN")},
            {QStringLiteral("Çek №:"), QStringLiteral("Cek No:")},
            {QStringLiteral("  📝 "), QStringLiteral("  ? ")},
            {QStringLiteral("═ ÖDƏNMƏMİŞ ═"), QStringLiteral("= ODENMEMIS =")},
            {QStringLiteral("┌─┬─┐│║╔═╗╭╮╰╯├┼┤└┴┘╌╎╴╵╱╲╳━┃"),
             QStringLiteral("+-+-+||+=+++++++++++-|-|/\\X-|")},
            {QStringLiteral("Борщ"), QStringLiteral("????")},
            {QStringLiteral("شاي"), QStringLiteral("???")},
            {loneHigh, QStringLiteral("ab?")},
            {loneLow, QStringLiteral("?x")},
            {QString(), QString()},
            {QStringLiteral("plain ASCII {x} ~"), QStringLiteral("plain ASCII {x} ~")},
            {QStringLiteral("Straße Æsop"), QStringLiteral("Strasse AEsop")},
            {QStringLiteral("«a» “b” ‘c’ a—b–c …"), QStringLiteral("\"a\" \"b\" 'c' a-b-c ...")},
            {QStringLiteral("5 · Zal • 2×3 ÷ ±1 20°"),
             QStringLiteral("5 - Zal * 2x3 / +/-1 20deg")},
            {QStringLiteral("●‣◦⁃∙"), QStringLiteral("*>o-.")},
            {QStringLiteral("→←≤≥≠✓✔✗✘⚠"), QStringLiteral("-><-<=>=!=vvxx!")},
            {QStringLiteral("€£¥₺¢©®™"), QStringLiteral("EURGBPJPYTRYc(c)(r)(tm)")},
            {QStringLiteral("àáâãäå ÀÁÂÃÄÅ ñÑ ýÿÝ øØ"), QStringLiteral("aaaaaa AAAAAA nN yyY oO")},
            {QStringLiteral("a\u00A0b"), QStringLiteral("a b")},
    };
    for (const AsciiCase &c : cases)
        EXPECT_EQ(PrintText::ascii(c.in).toStdString(), c.out.toStdString()) << c.in.toStdString();
}

TEST(PrintText, ControlCharactersBecomeBlanks)
{
    // Every C0 control, DEL and every C1 control, alone and inside a word; the
    // Unicode line and paragraph separators likewise.
    std::vector<char32_t> controls;
    // The two ranges add 32 and 33 characters; with the two separators that makes 67 cases.
    for (char32_t c = 0; c < 0x20; ++c)
        controls.push_back(c);
    for (char32_t c = 0x7F; c <= 0x9F; ++c)
        controls.push_back(c);
    controls.push_back(0x2028);
    controls.push_back(0x2029);
    for (char32_t c : controls) {
        // The length of 1 is required: c is a single value with no terminator after it, and U+0000
        // is itself one of the cases.
        const QString control = QString::fromUcs4(&c, 1);
        EXPECT_EQ(PrintText::ascii(control), " ") << "U+" << std::hex << unsigned(c);
        EXPECT_EQ(PrintText::ascii("a" + control + "b"), "a b") << "U+" << std::hex << unsigned(c);
    }
    // Printer commands lose their introducer and print as text.
    const QString drawer = QChar(0x1B) + QStringLiteral("p") + QChar(0) + QChar(0x19) + QChar(0xFA);
    // ESC, NUL and 0x19 each become a blank, "p" stays, and 0xFA is the letter ú, which becomes
    // "u".
    EXPECT_EQ(PrintText::ascii(drawer), " p  u");
    const QString cutAndReset =
            QChar(0x1D) + QStringLiteral("V0") + QChar(0x1B) + QStringLiteral("@\r\n");
    // Carriage return and line feed are controls too, so the end of the text gives two blanks and
    // no line break.
    EXPECT_EQ(PrintText::ascii(cutAndReset), " V0 @  ");
}

TEST(PrintText, TableHoldsEveryListedCodePoint)
{
    // Changes whenever an entry is added to or removed from the table, so the number has to be
    // updated together with it.
    EXPECT_EQ(PrintText::tableSize(), 110);
}

TEST(PrintText, ContentItemsGetOnlyTheirTextTransliterated)
{
    QJsonArray content;
    content.append(QJsonObject{{"type", "text"}, {"text", "Ödəniş"}, {"bold", true}});
    // A text item whose "text" is a number has nothing to convert and must come back unchanged,
    // not as an empty string.
    content.append(QJsonObject{{"type", "text"}, {"text", 42}});
    content.append(QJsonObject{{"type", "feed"}, {"lines", 2}});
    content.append(QStringLiteral("not an item"));
    const QJsonArray before = content;

    const QJsonArray out = PrintText::asciiContent(content);
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out.at(0).toObject(),
              (QJsonObject{{"type", "text"}, {"text", "Odenis"}, {"bold", true}}));
    EXPECT_EQ(out.at(1), content.at(1));
    EXPECT_EQ(out.at(2), content.at(2));
    EXPECT_EQ(out.at(3), content.at(3));
    // The input array was copied before the call, so this shows that the caller's content is not
    // modified.
    EXPECT_EQ(content, before);
}

TEST(PrintLabels, BeepIsEscB33)
{
    // ESC B followed by two bytes of value 3. They are raw numbers, not the digits "3".
    EXPECT_EQ(xprinterBeep(), QByteArray("\x1B\x42\x03\x03", 4));
    EXPECT_EQ(xprinterBeepFor(), xprinterBeep());
}

TEST(PrintLabels, OrderTypeAndSalesTypeLabels)
{
    EXPECT_EQ(kotOrderTypeLabel("DINE_IN"), "RESTORANDA");
    EXPECT_EQ(kotOrderTypeLabel("TAKEAWAY"), "AL APAR");
    EXPECT_EQ(kotOrderTypeLabel("DELIVERY"), "CATDIRILMA");
    EXPECT_EQ(kotOrderTypeLabel("EXPRESS"), "EKSPRES");
    // A type without a label of its own comes back as it was given.
    EXPECT_EQ(kotOrderTypeLabel("CATERING"), "CATERING");

    // Paper is printed in Azerbaijani: i raises to İ, ı to I.
    EXPECT_EQ(salesTypeLabel("DINE_IN", QStringLiteral("  terrace bistro ")), "TERRACE BİSTRO");
    EXPECT_EQ(salesTypeLabel("DINE_IN", QStringLiteral("isti zal")), "İSTİ ZAL");
    EXPECT_EQ(salesTypeLabel("DINE_IN", QStringLiteral("qış zalı")), "QIŞ ZALI");
    // A name of blanks only counts as no name after trimming, so the order type's label is used,
    // as with nullopt.
    EXPECT_EQ(salesTypeLabel("DINE_IN", QStringLiteral("   ")), "RESTORANDA");
    EXPECT_EQ(salesTypeLabel("DINE_IN", std::nullopt), "RESTORANDA");
    // The fallback for an unknown type keeps its case; only a custom name is raised to capitals.
    EXPECT_EQ(salesTypeLabel("catering", std::nullopt), "catering");
}

} // namespace
