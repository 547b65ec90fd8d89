/*
 * Builds text receipts from fixture orders, turns the printer bytes back into readable lines and
 * compares them with expected strings. Most tests go through printReceipt, which runs
 * ReceiptBuilder::build and then printedLines; the total-row test also decodes the same bytes with
 * decodeEscPos, because sizes and reverse printing are commands, not text. In the expected lines "
 * | " parts the left column from the right, and braces hold a decoded printer command such as
 * {cut} or {feed 1}. The remaining tests call the style roles, the static helpers and the number
 * formatters directly. No test depends on another, since each makes its own input.
 */
#include "EscPosDecoder.h"
#include "QtPrinters.h"
#include "Fixtures.h"

#include "printing/PrintFormat.h"
#include "printing/ReceiptBuilder.h"
#include "printing/ThermalPrinterService.h"

#include <QJsonValue>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmora::printing;

namespace {

// The defaults are 80 mm paper, mixed sizes and emphasis on. Tests that need another width, or the
// raw bytes as well, make their own ReceiptBuilder.
QStringList printReceipt(const ReceiptInput &in, const ReceiptLayout &layout = {},
                         bool unified = false, bool emphasis = true)
{
    ReceiptBuilder b(PaperSize::Mm80, unified, emphasis);
    return printedLines(b.build(in, layout));
}

// Matches a whole line, so "YEKUN" alone would not find "YEKUN | 28.25 AZN". To prove that a row
// with an unknown amount is absent, use anyStartsWith.
bool hasLine(const QStringList &lines, const QString &line)
{
    return lines.contains(line);
}

// Looks at the start of each line only. It serves the checks that a row is missing whatever its
// value would have been.
bool anyStartsWith(const QStringList &lines, const QString &prefix)
{
    for (const QString &l : lines)
        if (l.startsWith(prefix))
            return true;
    return false;
}

// Without unified mode, switching emphasis off makes items regular weight and soft text regular
// weight at size 1, while hero text stays bold and double. In unified mode everything is size 1,
// hero text stands out by reverse printing instead, and emphasis changes nothing.
TEST(ReceiptBuilderRoles, FollowUnifiedModeAndEmphasis)
{
    struct Case
    {
        bool unified, emphasis;
        PrintStyle item, soft, hero, heroReversed;
    };
    // One size sets both height and width; the fields not named here keep the defaults of
    // PrintStyle.
    const auto s = [](bool bold, bool rev, int size) {
        PrintStyle p;
        p.bold = bold;
        p.reverse = rev;
        p.height = size;
        p.width = size;
        return p;
    };
    const std::vector<Case> cases = {
            {false, true, s(true, false, 2), s(true, false, 2), s(true, false, 2),
             s(true, true, 2)},
            {false, false, s(false, false, 2), s(false, false, 1), s(true, false, 2),
             s(true, true, 2)},
            {true, true, s(true, false, 1), s(false, false, 1), s(true, true, 1), s(true, true, 1)},
            {true, false, s(true, false, 1), s(false, false, 1), s(true, true, 1),
             s(true, true, 1)},
    };
    for (const Case &c : cases) {
        ReceiptBuilder b(PaperSize::Mm58, c.unified, c.emphasis);
        EXPECT_EQ(b.item(), c.item) << c.unified << c.emphasis;
        EXPECT_EQ(b.soft(), c.soft) << c.unified << c.emphasis;
        EXPECT_EQ(b.hero(), c.hero) << c.unified << c.emphasis;
        // Asking for a reversed hero matters only without unified mode, because a unified hero is
        // reversed already.
        EXPECT_EQ(b.hero(PrintAlign::Left, true), c.heroReversed) << c.unified << c.emphasis;
        EXPECT_EQ(b.soft(PrintAlign::Right).align, PrintAlign::Right);
    }
}

// A price prints with two decimals only when it reads as a number above zero, whether it comes as
// a JSON number or as a string of digits. Otherwise the line ends after the name.
TEST(ReceiptBuilderHelpers, ModifierLine)
{
    EXPECT_EQ(ReceiptBuilder::modifierLine(QStringLiteral("Sous"), QJsonValue(0)), "  + Sous");
    EXPECT_EQ(ReceiptBuilder::modifierLine(QStringLiteral("Sous"), QJsonValue(1.5)),
              "  + Sous  1.50");
    EXPECT_EQ(ReceiptBuilder::modifierLine(QStringLiteral("Sous"), QJsonValue("2.25")),
              "  + Sous  2.25");
    EXPECT_EQ(ReceiptBuilder::modifierLine(QStringLiteral("Sous"), QJsonValue("pulsuz")),
              "  + Sous");
    EXPECT_EQ(ReceiptBuilder::modifierLine(QStringLiteral("Sous"), QJsonValue(-3)), "  + Sous");
    // With neither name nor price the prefix still prints, its trailing space included.
    EXPECT_EQ(ReceiptBuilder::modifierLine(std::nullopt, QJsonValue()), "  + ");
}

// Codes are matched exactly and with regard to case: "CASH" becomes "Nağd" but "cash" comes back
// as it is, and so does a code without a label, such as "HOTEL_ROOM". The label keeps its
// Azerbaijani letters here; the printed receipt shows "Nagd", so the letters are replaced later,
// on the way to the printer.
TEST(ReceiptBuilderHelpers, PaymentLabels)
{
    const std::vector<std::pair<QString, QString>> cases = {
            {"CASH", "Nağd"},
            {"CARD", "Kart"},
            {"AZSMART", "AzSmart"},
            {"M10", "m10"},
            {"MILLION", "Million"},
            {"BIRKART", "BirKart"},
            {"KAPITAL_PAY", "Kapital Pay"},
            {"APPLE_PAY", "Apple Pay"},
            {"GOOGLE_PAY", "Google Pay"},
            {"HOTEL_ROOM", "HOTEL_ROOM"},
            {"cash", "cash"},
    };
    for (const auto &[code, label] : cases)
        EXPECT_EQ(ReceiptBuilder::paymentLabel(code), label) << code.toStdString();
}

// Expected texts are in plain Latin letters because the text form replaces the Azerbaijani ones.
TEST(Receipt, HeaderOrderFactsAndLines)
{
    const QStringList lines = printReceipt(fixtures::dineIn());
    EXPECT_EQ(lines.first(), "DADLI EV");
    EXPECT_TRUE(hasLine(lines, "Nizami kuc. 12, Baki"));
    EXPECT_TRUE(hasLine(lines, "Tel: +994 12 555 44 33"));
    EXPECT_TRUE(hasLine(lines, "VOEN: 1234567891"));
    EXPECT_TRUE(hasLine(lines, "- KASSA -"));
    EXPECT_TRUE(hasLine(lines, "Cek No: | 1042"));
    EXPECT_TRUE(hasLine(lines, "Tarix: | 01.06.2024 13:45"));
    EXPECT_TRUE(hasLine(lines, "Tip: | RESTORANDA"));
    EXPECT_TRUE(hasLine(lines, "Masa: | 5 - Zal"));
    EXPECT_TRUE(hasLine(lines, "Ofisiant: | Leyla Memmedova"));
    EXPECT_TRUE(hasLine(lines, "Lule kabab x2 | 24.00"));
    EXPECT_TRUE(hasLine(lines, "  + Acili sous  1.50"));
    EXPECT_TRUE(hasLine(lines, "  + Sogansiz"));
    EXPECT_TRUE(hasLine(lines, "  * Az duzlu"));
    // A quantity that is not whole prints with two decimals, while the whole one above prints as
    // "x2".
    EXPECT_TRUE(hasLine(lines, "Ag pendir x0.25 | 3.75"));
    EXPECT_TRUE(hasLine(lines, "Endirim | -2.50 AZN"));
    EXPECT_TRUE(hasLine(lines, "EDV | 4.31 AZN"));
    EXPECT_TRUE(hasLine(lines, "Cem | 28.25 AZN"));
    EXPECT_TRUE(hasLine(lines, "YEKUN | 28.25 AZN"));
    EXPECT_TRUE(hasLine(lines, "Bexsis | 2.00 AZN"));
    // The paid amount includes the tip: 28.25 + 2.00 = 30.25. The two payments below it cover the
    // total alone: 20.00 + 8.25 = 28.25.
    EXPECT_TRUE(hasLine(lines, "ODENILEN | 30.25 AZN"));
    EXPECT_TRUE(hasLine(lines, "  Kart | 20.00 AZN"));
    EXPECT_TRUE(hasLine(lines, "  Nagd | 8.25 AZN"));
    EXPECT_TRUE(hasLine(lines, "Tesekkur edirik!"));
    EXPECT_FALSE(hasLine(lines, "= ODENMEMIS =")); // no unpaid mark on a paid order
    EXPECT_FALSE(anyStartsWith(lines, "E-KASSA")); // no fiscal id
    EXPECT_FALSE(anyStartsWith(lines, "*** CATDIRILMA"));
    EXPECT_EQ(lines.last(), "{cut}");
}

TEST(Receipt, AbsentAndEmptyHeaderFields)
{
    ReceiptInput in = fixtures::takeaway();
    in.restaurant.address = QString(); // given but empty: an empty line
    in.restaurant.phone.reset();
    in.restaurant.vatNumber.reset();
    // Unlike the address, a table label that is empty and a waiter name of nothing but spaces drop
    // their whole line.
    in.tableLabel = QString();
    in.waiterName = QStringLiteral("   ");
    const QStringList lines = printReceipt(in);
    // Stops the test here if the receipt is too short, because QStringList::at must not be given
    // an index past the end.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.at(1), "");
    EXPECT_TRUE(lines.at(2).startsWith("====="));
    EXPECT_FALSE(anyStartsWith(lines, "Tel:"));
    EXPECT_FALSE(anyStartsWith(lines, "VOEN:"));
    EXPECT_FALSE(anyStartsWith(lines, "Masa:"));
    EXPECT_FALSE(anyStartsWith(lines, "Ofisiant:"));
    EXPECT_FALSE(anyStartsWith(lines, "Bexsis"));
    EXPECT_FALSE(anyStartsWith(lines, "ODENILEN"));
    EXPECT_FALSE(anyStartsWith(lines, "Endirim"));
    EXPECT_FALSE(anyStartsWith(lines, "EDV"));
}

// A separate "Cem" row with "YEKUN" below the preset's rules appears only when the double total is
// on and the preset is not compact; in the other cases a single "CEMI" row carries the amount.
// Unified mode overrides the preset's size and reverses the row instead.
TEST(Receipt, TotalRowFollowsPresetAndDoubleTotal)
{
    struct Case
    {
        QString preset;
        bool doubleTotal;
        bool unified;
        bool cemRow;
        QString label;
        QString size; // of the total row, height x width
    };
    const std::vector<Case> cases = {
            {"standard", true, false, true, "YEKUN", "{2x2}"},
            {"standard", false, false, false, "CEMI", "{2x2}"},
            {"compact", true, false, false, "CEMI", "{1x1}"},
            {"compact", false, false, false, "CEMI", "{1x1}"},
            {"standard", true, true, true, "YEKUN", "{1x1}"},
            // The bold preset prints the total taller than the standard one;
            // unified mode keeps it at the one size.
            {"bold", true, false, true, "YEKUN", "{3x2}"},
            {"bold", false, false, false, "CEMI", "{3x2}"},
            {"bold", true, true, true, "YEKUN", "{1x1}"},
    };
    for (const Case &c : cases) {
        ReceiptLayout layout;
        layout.fontPreset = c.preset;
        layout.showDoubleTotal = c.doubleTotal;
        ReceiptBuilder b(PaperSize::Mm80, c.unified, true);
        // The bytes are decoded twice, once as plain lines and once with the commands kept. The
        // index found in the first list is used in the second, so both decoders must give one
        // entry per printed line, in the same order.
        const QByteArray bytes = b.build(fixtures::takeaway(), layout);
        const QStringList lines = printedLines(bytes);
        const QStringList raw = decodeEscPos(bytes);
        SCOPED_TRACE(c.preset.toStdString() + (c.doubleTotal ? " double" : " single")
                     + (c.unified ? " unified" : ""));
        EXPECT_EQ(hasLine(lines, "Cem | 12.50 AZN"), c.cemRow);
        const qsizetype at = lines.indexOf(c.label + " | 12.50 AZN");
        // A missing row gives -1, which must not reach raw.at below.
        ASSERT_GE(at, 0);
        const QString &size = c.size;
        // The size command is sent only when it changes, so look back to the last one.
        QString lastSize = QStringLiteral("{1x1}"); // a new generator starts at 1x1
        // Runs up to and including the total row, because the command may stand on that row
        // itself. If an earlier line holds {2x2} and no size follows it, the total still prints at
        // 2x2.
        for (qsizetype i = 0; i <= at; ++i) {
            static const QRegularExpression re(QStringLiteral("\\{[1-8]x[1-8]\\}"));
            // One line may change the size more than once; the last match is the one in force
            // afterwards.
            auto it = re.globalMatch(raw.at(i));
            while (it.hasNext())
                lastSize = it.next().captured();
        }
        EXPECT_EQ(lastSize, size);
        EXPECT_EQ(raw.at(at).contains("{rev}"), c.unified);
    }
}

// The mark and the payment heading exclude each other: an order with no payments shows the first,
// one with payments the second. The layout switch can only take the mark away.
TEST(Receipt, UnpaidMarkOnlyWithoutPayments)
{
    ReceiptInput unpaid = fixtures::takeaway();
    unpaid.payments.clear();
    const QStringList marked = printReceipt(unpaid);
    EXPECT_TRUE(hasLine(marked, "= ODENMEMIS ="));
    EXPECT_FALSE(hasLine(marked, "Odenis:"));

    ReceiptLayout off;
    off.showUnpaidStatus = false;
    EXPECT_FALSE(hasLine(printReceipt(unpaid, off), "= ODENMEMIS ="));

    const QStringList paid = printReceipt(fixtures::takeaway());
    EXPECT_FALSE(hasLine(paid, "= ODENMEMIS ="));
    EXPECT_TRUE(hasLine(paid, "Odenis:"));
}

// The order's id stands in for the number, cut to its first eight characters; a shorter id such as
// "ab1" prints whole.
TEST(Receipt, OrderWithoutNumberShowsTheStartOfItsId)
{
    ReceiptInput in = fixtures::unpaidFiscal();
    EXPECT_TRUE(hasLine(printReceipt(in), "Cek No: | 3f9c2a7e"));
    in.order.id = QStringLiteral("ab1");
    EXPECT_TRUE(hasLine(printReceipt(in), "Cek No: | ab1"));
}

// The block is checked by its distance from the "E-KASSA" line, so a line added or dropped inside
// it shifts the later checks. Offsets 4 and 7 are left open.
TEST(Receipt, FiscalBlock)
{
    ReceiptInput in = fixtures::unpaidFiscal();
    const QStringList full = printReceipt(in);
    const qsizetype at = full.indexOf("E-KASSA");
    // Zero is refused as well as -1, since the line before the heading is read next.
    ASSERT_GT(at, 0);
    EXPECT_TRUE(full.at(at - 1).startsWith("====="));
    EXPECT_EQ(full.at(at + 1), "VOEN: 1402345671");
    EXPECT_EQ(full.at(at + 2), "Fiscal ID: 8YQmW3kR2pXz");
    EXPECT_EQ(full.at(at + 3), "{feed 1}");
    EXPECT_EQ(full.at(at + 5), "{qr ec M}");
    EXPECT_EQ(full.at(at + 6),
              "{qr store \"https://monitoring.e-kassa.gov.az/#/index?doc=8YQmW3kR2pXz\"}");
    EXPECT_TRUE(full.at(at + 8).startsWith("Ceki yoxlamaq: "));

    // Without a link there is no QR code, and an empty taxpayer id drops its line. The fiscal id
    // therefore moves up from offset 2 to 1, and the closing rule follows at 2.
    in.fiscal.qrUrl.reset();
    in.fiscal.taxpayerId = QString();
    const QStringList noLink = printReceipt(in);
    const qsizetype at2 = noLink.indexOf("E-KASSA");
    ASSERT_GT(at2, 0);
    EXPECT_EQ(noLink.at(at2 + 1), "Fiscal ID: 8YQmW3kR2pXz");
    EXPECT_TRUE(noLink.at(at2 + 2).startsWith("====="));
    EXPECT_FALSE(noLink.join('\n').contains("{qr"));

    // The fiscal id decides whether the block prints: with it empty, the heading goes too.
    in.fiscal.fiscalId = QString();
    EXPECT_FALSE(hasLine(printReceipt(in), "E-KASSA"));
}

// Every {orderId} in the link is replaced, not just the first. The code uses error correction L,
// where the fiscal code uses M.
TEST(Receipt, FeedbackQrWithTheOrderId)
{
    ReceiptLayout layout;
    layout.showFeedbackQr = true;
    layout.feedbackQrUrl = QStringLiteral("https://f.example/{orderId}?again={orderId}");
    const QStringList lines = printReceipt(fixtures::takeaway(), layout);
    const QString id = fixtures::takeaway().order.id;
    // QString::arg fills both %1 marks with the same id.
    EXPECT_TRUE(
            hasLine(lines, QStringLiteral("{qr store \"https://f.example/%1?again=%1\"}").arg(id)));
    EXPECT_TRUE(hasLine(lines, "{qr ec L}"));
    EXPECT_TRUE(hasLine(lines, "QR kodu skan et - Rey bildirin"));

    // A link of spaces counts as no link. Searching for any QR command is enough, because this
    // order prints no fiscal code.
    layout.feedbackQrUrl = QStringLiteral("   ");
    EXPECT_FALSE(printReceipt(fixtures::takeaway(), layout).join('\n').contains("{qr"));
    layout.feedbackQrUrl = QStringLiteral("https://f.example/");
    layout.showFeedbackQr = false;
    EXPECT_FALSE(printReceipt(fixtures::takeaway(), layout).join('\n').contains("{qr"));
}

// The delivery source takes the place of the order type in the "Tip" row and heads the receipt
// between asterisks. Its payment code has no label, so it prints unchanged.
TEST(Receipt, DeliverySourceLine)
{
    const QStringList lines = printReceipt(fixtures::delivery());
    EXPECT_TRUE(hasLine(lines, "*** CATDIRILMA - WOLT ***"));
    EXPECT_TRUE(hasLine(lines, "Tip: | WOLT"));
    EXPECT_TRUE(hasLine(lines, "  + Elave pendir  2.00"));
    EXPECT_TRUE(hasLine(lines, "  WOLT_PAY | 16.00 AZN"));
}

TEST(Receipt, BrokenModifierListsPrintWhatCanBeRead)
{
    ReceiptInput in = fixtures::takeaway();
    // A is not JSON and B is not a list, so neither gives modifiers. In C reading stops at the
    // first entry that is not an object, so "after" is lost though it is well formed. In D a price
    // without a name still prints, and the number 7 serves as a name while its unreadable price is
    // dropped.
    in.lines = {
            fixtures::line("A", 1, 1, QStringLiteral("not json")),
            fixtures::line("B", 1, 1, QStringLiteral(R"({"name":"object, not a list"})")),
            fixtures::line("C", 1, 1,
                           QStringLiteral(R"([{"name":"first"},"junk",{"name":"after"}])")),
            fixtures::line("D", 1, 1, QStringLiteral(R"([{"price":2},{"name":7,"price":"x"}])"))};
    const QStringList lines = printReceipt(in);
    const qsizetype a = lines.indexOf("A x1 | 1.00");
    ASSERT_GE(a, 0);
    EXPECT_EQ(lines.at(a + 1), "B x1 | 1.00");
    EXPECT_EQ(lines.at(a + 2), "C x1 | 1.00");
    EXPECT_EQ(lines.at(a + 3), "  + first");
    // D directly after "first" proves that nothing of C's later entries printed.
    EXPECT_EQ(lines.at(a + 4), "D x1 | 1.00");
    // Three spaces follow the plus: one from the prefix, two that stand before a price, with an
    // empty name between them.
    EXPECT_EQ(lines.at(a + 5), "  +   2.00");
    EXPECT_EQ(lines.at(a + 6), "  + 7");
}

TEST(PrintFormat, AmountsAreRoundedToCentsBeforeTheyPrint)
{
    // 1.005 and 2.675 are stored a hair below the half: they round up as the
    // payment check rounds them.
    const std::pair<double, const char *> money[] = {
            {167.5, "167.50"}, {10000, "10000.00"}, {-2.5, "-2.50"},  {0.999, "1.00"},
            {-0.001, "0.00"},  {-0.004, "0.00"},    {-1e-12, "0.00"}, {-0.0, "0.00"},
            {1.005, "1.01"},   {-1.005, "-1.01"},   {2.675, "2.68"},
    };
    for (const auto &[value, text] : money)
        EXPECT_EQ(printMoney(value), text) << value;
    // The decimals are dropped when the rounded value is whole: 1.999 becomes 2.00 and prints as
    // "2", while 1.5 keeps both digits as "1.50".
    const std::pair<double, const char *> quantities[] = {
            {2, "2"}, {0.25, "0.25"}, {1.999, "2"}, {-0.001, "0"}, {1.5, "1.50"}, {1.005, "1.01"},
    };
    for (const auto &[value, text] : quantities)
        EXPECT_EQ(printQuantity(value), text) << value;
}

// Each amount set here is under half a cent, so each must print as plain zero or drop its row, in
// every part of the receipt that shows money.
TEST(Receipt, TinyNegativeAmountsPrintAsZero)
{
    ReceiptInput in = fixtures::takeaway();
    in.lines = {fixtures::line("Su", 1, -0.001)};
    in.order.subtotal = -0.003;
    in.order.discountAmount = 0.002;
    in.order.totalAmount = -0.004;
    in.payments = {{QStringLiteral("CASH"), -0.001}};
    for (PaperSize paper : {PaperSize::Mm58, PaperSize::Mm80}) {
        ReceiptBuilder b(paper, false, true);
        const QStringList lines = printedLines(b.build(in, {}));
        EXPECT_FALSE(lines.join('\n').contains("-0.00"));
        EXPECT_TRUE(hasLine(lines, "Ara cem | 0.00 AZN"));
        EXPECT_FALSE(anyStartsWith(lines, "Endirim")); // a discount that rounds to nothing
    }
}

// The rule fills the line exactly: 32 characters on 58 mm and 48 on 80 mm. The whole line is
// compared, so one character more or less fails.
TEST(Receipt, RulesFollowThePaperWidth)
{
    ReceiptBuilder b58(PaperSize::Mm58, false, true);
    ReceiptBuilder b80(PaperSize::Mm80, false, true);
    EXPECT_TRUE(printedLines(b58.build(fixtures::takeaway(), {}))
                        .contains(QString(32, QLatin1Char('='))));
    EXPECT_TRUE(printedLines(b80.build(fixtures::takeaway(), {}))
                        .contains(QString(48, QLatin1Char('='))));
}

} // namespace
