// The printed report's pure builders: the 32-column pairs, long names, the
// sections left out, the note put into the A4 page and its policy.
#include "core/reports/ReportPrint.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

// The period label and the clock are fixed so that the "Çap:" stamp can be compared as exact text.
// The rest of the input stays at its defaults, which means each test prints just the sections it
// fills in itself.
ReportPrintInput printInput()
{
    ReportPrintInput in;
    in.periodLabel = QStringLiteral("6 mart 2024");
    in.now = QDateTime(QDate(2024, 3, 6), QTime(14, 35));
    return in;
}

// Flattens the content blocks into one string per block, in their order: a text block gives its
// text, any other block its type in angle brackets, so a separator reads "<separator>". Other
// properties of a block are not carried over, and a test on these lines says nothing about them.
QStringList contentLines(const QJsonArray &content)
{
    QStringList lines;
    for (const QJsonValue &item : content) {
        const QJsonObject o = item.toObject();
        const QString type = o.value(QStringLiteral("type")).toString();
        lines << (type == QLatin1String("text") ? o.value(QStringLiteral("text")).toString()
                                                : QLatin1Char('<') + type + QLatin1Char('>'));
    }
    return lines;
}

// The gap is what is left of 32 columns after label and value, but at least one space. "Dövriyyə"
// (8) and "1234.50 AZN" (11) leave 13 spaces; 20 and 11 leave exactly one; 25 and 10 already
// exceed the width, so the line grows to 36 and neither side is cut.
TEST(ReportPrint, PairsFillThirtyTwoColumnsOrKeepOneSpace)
{
    struct Case
    {
        QString label;
        QString value;
        QString line;
    };
    const QList<Case> cases{
            {QStringLiteral("Dövriyyə"), QStringLiteral("1234.50 AZN"),
             QStringLiteral("Dövriyyə             1234.50 AZN")},
            {QString(20, 'a'), QString(11, 'b'), QString(20, 'a') + ' ' + QString(11, 'b')},
            {QString(25, 'a'), QString(10, 'b'), QString(25, 'a') + ' ' + QString(10, 'b')},
            {QString(), QString(), QString(32, ' ')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(reportPair(c.label, c.value), c.line);
    }
    // The width counts QString characters, not UTF-8 bytes. "Dövriyyə" is 8 characters but 10
    // bytes, so padding by bytes would come out two columns short.
    EXPECT_EQ(reportPair(QStringLiteral("Dövriyyə"), QStringLiteral("1234.50 AZN")).size(), 32);
}

// The three builders cut names at different lengths, and the ellipsis counts towards the length.
// The content blocks keep 24 characters, the thermal text cuts to 21 plus the ellipsis, the A4
// text to 20 plus the ellipsis.
TEST(ReportPrint, NamesAreCutPerDocument)
{
    ReportPrintInput in = printInput();
    const QString n24(24, 'x');
    const QString n25(25, 'y');
    // One name sits exactly on the content limit and one is a character over it: 24 stay whole, 25
    // become 23 and an ellipsis. The quantity 2.4 is printed without decimals, as "2 ədəd".
    in.topProducts = {{n24, 2.4, 10}, {n25, 1, 5}};
    const QStringList content = contentLines(buildReportContent(in, QStringLiteral("R")));
    EXPECT_TRUE(content.contains(QStringLiteral("1. ") + n24));
    EXPECT_TRUE(content.contains(QStringLiteral("2. ") + QString(23, 'y') + QStringLiteral("…")));
    EXPECT_TRUE(
            content.contains(reportPair(QStringLiteral("   2 ədəd"), QStringLiteral("10.00 AZN"))));
    const QString thermal = buildThermalText(in);
    // The line break straight after the ellipsis shows that the thermal text gives the name a line
    // of its own. In the A4 text below a space follows instead, because the figures share the
    // name's line.
    EXPECT_TRUE(thermal.contains(QStringLiteral("1. ") + QString(21, 'x') + QStringLiteral("…\n")));
    const QString a4 = buildA4Text(in);
    EXPECT_TRUE(a4.contains(QStringLiteral("  2. ") + QString(20, 'y') + QStringLiteral("… ")));
}

TEST(ReportPrint, SectionsOnlyWithTheirData)
{
    ReportPrintInput in = printInput();
    // With no data the page is still complete: heading, period, print stamp, one separator and the
    // closing name. No empty section title may appear between them.
    EXPECT_EQ(contentLines(buildReportContent(in, QStringLiteral("Dəniz"))),
              (QStringList{"Dəniz", "SATIŞ HESABATI", "6 mart 2024", "Çap: 06.03.2024 14:35",
                           "<separator>", "Velmora", "<feed>"}));

    // The outer spaces are there to be trimmed; the expected line starts right after "Qeyd: ".
    in.note = QStringLiteral("  Növbətçi: Aysel  ");
    // The discount is zero while the VAT is not, so the expected list has a line for "ƏDV" and
    // none for the discount. Paid and total orders share one line, "3/5".
    in.summary = DashboardSummary{.totalOrders = 5,
                                  .paidOrders = 3,
                                  .voidOrders = 1,
                                  .openOrders = 1,
                                  .totalRevenue = 1234.5,
                                  .avgTicket = 411.5,
                                  .totalDiscount = 0,
                                  .totalVat = 12};
    in.payments = {{QStringLiteral("CASH"), 2, 1000}};
    // The Z report gets figures of its own, 9 orders and 50.00, so that a builder reading the
    // period's summary by mistake would show 5 or 1234.50 here and fail.
    ZReport z;
    z.date = QStringLiteral("2024-03-06");
    z.summary.totalOrders = 9;
    z.summary.totalRevenue = 50;
    z.paymentBreakdown = {{QStringLiteral("CARD"), 1, 50}};
    in.zReport = z;
    const QStringList content = contentLines(buildReportContent(in, QStringLiteral("Dəniz")));
    // The whole list is compared, so an added, missing or moved line fails too. The Z report's
    // CARD payment is not in the content blocks; of the outputs checked here, the A4 text is the
    // one that shows it.
    EXPECT_EQ(content,
              (QStringList{"Dəniz",
                           "SATIŞ HESABATI",
                           "6 mart 2024",
                           "Çap: 06.03.2024 14:35",
                           "<feed>",
                           "Qeyd: Növbətçi: Aysel",
                           "<separator>",
                           "XÜLASƏ",
                           reportPair("Dövriyyə", "1234.50 AZN"),
                           reportPair("Sifariş", "3/5"),
                           reportPair("Ləğv", "1"),
                           reportPair("Açıq qalan", "1"),
                           reportPair("Orta çek", "411.50 AZN"),
                           reportPair("ƏDV", "12.00 AZN"),
                           "<separator>",
                           "ÖDƏNİŞ ÜSULLARI",
                           reportPair("CASH (2)", "1000.00 AZN"),
                           "<separator>",
                           "Z-HESABAT — 2024-03-06",
                           reportPair("Sifariş", "9"),
                           reportPair("Gəlir", "50.00 AZN"),
                           "<separator>",
                           "Velmora",
                           "<feed>"}));

    const QString thermal = buildThermalText(in);
    // The thermal text leaves VAT out even though the summary holds 12, unlike the content blocks
    // and the A4 text.
    EXPECT_FALSE(thermal.contains(QStringLiteral("ƏDV")));
    EXPECT_TRUE(thermal.contains(QStringLiteral("Qeyd: Növbətçi: Aysel\n") + QString(32, '-')));
    const QString a4 = buildA4Text(in);
    // In the A4 text a label with its colon is padded to 16 columns: "Dövriyyə:" takes 9 and 7
    // spaces, "ƏDV:" takes 4 and 12 spaces. The amounts therefore start in the same column.
    EXPECT_TRUE(a4.contains(QStringLiteral("  Dövriyyə:       1234.50 ₼\n")));
    EXPECT_TRUE(a4.contains(QStringLiteral("  ƏDV:            12.00 ₼\n")));
    EXPECT_FALSE(a4.contains(QStringLiteral("Endirim")));
    EXPECT_TRUE(a4.contains(QStringLiteral("    CARD: 50.00 ₼ (1)\n")));
    // A section title is filled up to 45 columns with the U+2500 line character. "─── XÜLASƏ "
    // takes 11 of them, which leaves 34.
    EXPECT_TRUE(
            a4.contains(QStringLiteral("─── XÜLASƏ ") + QString(45 - 11, QChar(0x2500)) + '\n'));
}

TEST(ReportPrint, TheNoteGoesAfterTheRuleAsText)
{
    // The page has two rules on purpose: the note belongs after the first one, and the count below
    // shows that it is not repeated after the second.
    const QString page = QStringLiteral("<html><head></head><body><h1>R</h1><hr "
                                        "class=\"rule\"><p>x</p><hr class=\"rule\"></body></html>");
    // The note is trimmed and then escaped, including the slash and both kinds of quote, so markup
    // typed by the staff is printed as the characters they typed.
    const QString noted = withReportNote(page, QStringLiteral(" <script>a&b</script> \"'"));
    EXPECT_FALSE(noted.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(noted.contains(QStringLiteral(
            "<hr class=\"rule\"><div style=\"margin:14px 0;padding:10px 14px;border-left:3px solid "
            "#94a3b8;background:#f8fafc;font-size:13px\"><b>Qeyd:</b> "
            "&lt;script&gt;a&amp;b&lt;&#47;script&gt; &quot;&#39;</div><p>x</p>")));
    EXPECT_EQ(noted.count(QStringLiteral("Qeyd:")), 1);
    // A blank note adds no empty box, and a page without the rule has no place for a note; both
    // come back unchanged.
    EXPECT_EQ(withReportNote(page, QStringLiteral("   ")), page);
    const QString ruleless = QStringLiteral("<html><body>no rule</body></html>");
    EXPECT_EQ(withReportNote(ruleless, QStringLiteral("note")), ruleless);

    // The policy has to stand first in the head, because a policy given in a meta tag does not
    // cover what comes before it. A page with no head gets one put in front of its whole text.
    const QString guarded = withReportPagePolicy(page);
    EXPECT_TRUE(guarded.startsWith(
            QStringLiteral("<html><head><meta http-equiv=\"Content-Security-Policy\" "
                           "content=\"default-src 'none'")));
    EXPECT_TRUE(
            withReportPagePolicy(ruleless).startsWith(QStringLiteral("<head><meta http-equiv")));
}

TEST(ReportPrint, TextCopiesCarryNoControlOrDirectionCharacters)
{
    // Names from the server and the staff with every character that would
    // move, hide or reorder text in an editor, or drive a printer.
    const QList<char16_t> hostile{0x00, 0x07, 0x0C, 0x0D,   0x10,   0x1B,   0x1C,   0x1D,
                                  0x7F, 0x85, 0x9B, 0x2028, 0x2029, 0x200E, 0x202E, 0x2066};
    // An "x" after each character shows what became of it: replaced by a space, the name starts
    // "Dolma x x"; simply dropped, it would start "Dolmaxx".
    QString name = QStringLiteral("Dolma");
    for (const char16_t c : hostile)
        name += QChar(c) + QStringLiteral("x");
    ReportPrintInput in = printInput();
    // The same name goes into the note, the period, a product and a payment method, since each
    // reaches the copies by its own line of the builders.
    in.note = name;
    in.periodLabel = name;
    in.topProducts = {{name, 1, 5}};
    in.payments = {{name, 1, 5}};
    for (const QString &copy : {buildThermalText(in), buildA4Text(in)}) {
        for (const QChar c : copy) {
            const char16_t u = c.unicode();
            // The line feed is the builders' own line end, so it is left out of the check.
            if (u == u'\n')
                continue;
            EXPECT_FALSE(hostile.contains(u)) << "U+" << QString::number(u, 16).toStdString();
        }
        EXPECT_TRUE(copy.contains(QStringLiteral("Dolma x x"))) << copy.toStdString();
        // The currency sign lies outside ASCII, so a filter that kept plain ASCII alone would pass
        // the loop above and fail here.
        EXPECT_TRUE(copy.contains(QStringLiteral("₼"))) << "the letters stay Unicode";
    }
}

} // namespace
