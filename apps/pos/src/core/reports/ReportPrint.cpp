/*
 * Builds the sales report from one ReportPrintInput in three shapes: JSON items for the thermal
 * printer, a 32-column text and an A4 text. Each builder goes through the sections in its own
 * fixed order, leaves out those without data, and lets a section bring its own closing rule or
 * blank line. Two other functions work on a finished HTML page instead, one inserting the escaped
 * note and one the content policy. Everything is passed in and returned, with no file or printer
 * touched.
 */
#include "core/reports/ReportPrint.h"

#include "printing/PrintText.h"
#include "orders/Money.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

using namespace velmora::orders;
using namespace velmora::printing;

namespace velmora::pos {

namespace {

QString printMoney(double amount)
{
    return Money::format(amount);
}

// Rounds to the nearest whole number, with halves going away from zero: 2.5 prints as 3.
QString printQuantity(double quantity)
{
    return QString::number(std::llround(quantity));
}

QString printStamp(const QDateTime &at)
{
    return at.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// The ellipsis counts towards the limit. With a limit of 24, a name of 30 characters keeps its
// first 23 and gets "…", while one of exactly 24 stays whole.
QString cutName(const QString &name, int longest)
{
    return name.size() > longest ? name.left(longest - 1) + QStringLiteral("…") : name;
}

// A key for alignment, weight or size is written only when its flag is set, so a plain line
// carries just its type and text.
QJsonObject textItem(const QString &text, bool center = false, bool bold = false,
                     bool large = false)
{
    QJsonObject item{{QStringLiteral("type"), QStringLiteral("text")},
                     {QStringLiteral("text"), text}};
    if (center)
        item.insert(QStringLiteral("align"), QStringLiteral("center"));
    if (bold)
        item.insert(QStringLiteral("bold"), true);
    if (large)
        item.insert(QStringLiteral("size"), QStringLiteral("large"));
    return item;
}

// Names come from the server and the staff: a copy of a report is read in an
// editor, where a control character or a direction override would hide or
// reorder what follows it, so each line is cleaned before it is joined.
QString joinedLines(const QStringList &lines)
{
    QString out;
    // The line break is added after the cleaning, so the breaks that form the layout never pass
    // through the cleaner. The last line ends with one too.
    for (const QString &line : lines)
        out += PrintText::withoutControls(line) + QLatin1Char('\n');
    return out;
}

QJsonObject separatorItem()
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("separator")}};
}

QJsonObject feedItem(int lines)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("feed")},
                       {QStringLiteral("lines"), lines}};
}

// Goes through the note once, character by character, so the "&" of an entity just written is not
// escaped again: "a<b" becomes "a&lt;b", not "a&amp;lt;b".
QString escapeNote(const QString &note)
{
    QString out;
    for (const QChar c : note) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&#39;"); break;
        case '/': out += QStringLiteral("&#47;"); break;
        default: out += c;
        }
    }
    return out;
}

// A4 text: "─── TITLE ───…" to 45 characters.
QString a4Heading(const QString &title)
{
    // The title "XÜLASƏ" takes 11 characters with its lead and space, so 34 strokes follow. A
    // title already at 45 or more gets none and is not cut.
    QString line = QStringLiteral("─── ") + title + QLatin1Char(' ');
    while (line.size() < 45)
        line += QStringLiteral("─");
    return line;
}

// The label with its indent and colon is padded to 18 characters, so values line up from the 19th.
// A longer label is kept whole and pushes its value to the right.
QString a4Value(const QString &label, const QString &value)
{
    return (QStringLiteral("  ") + label + QLatin1Char(':')).leftJustified(18) + value;
}

} // namespace

QString reportPair(const QString &label, const QString &value)
{
    // "Ləğv" and "3" leave a gap of 32 - 4 - 1 = 27. The sizes are signed, so texts that are too
    // long give a negative number, which the lower bound turns into one space; the line then runs
    // past 32 instead of losing characters.
    const qsizetype gap = std::max<qsizetype>(1, 32 - label.size() - value.size());
    return label + QString(gap, QLatin1Char(' ')) + value;
}

QString withReportNote(const QString &html, const QString &note)
{
    const QString trimmed = note.trimmed();
    const QString rule = QStringLiteral("<hr class=\"rule\">");
    // The search is for this exact spelling and takes the first match. A page that writes its rule
    // in another way comes back without the note.
    const qsizetype at = html.indexOf(rule);
    if (trimmed.isEmpty() || at < 0)
        return html;
    // The block is styled inline, which the policy set by withReportPagePolicy permits through its
    // style-src. Moving these styles to a linked sheet would make that policy block them.
    const QString block =
            QStringLiteral("<div style=\"margin:14px 0;padding:10px 14px;border-left:3px "
                           "solid #94a3b8;background:#f8fafc;font-size:13px\"><b>Qeyd:</b> ")
            + escapeNote(trimmed) + QStringLiteral("</div>");
    QString out = html;
    // The position is that of the rule's first character, so its length is added to land behind
    // the tag.
    out.insert(at + rule.size(), block);
    return out;
}

QString withReportPagePolicy(const QString &html)
{
    const QString policy = QStringLiteral(
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
            "style-src 'unsafe-inline'; img-src data:\">");
    // White space or ">" must follow the name, so "<head>" and "<head lang=\"az\">" match but
    // "<header>" does not. The expression is static, so it is built once and reused.
    static const QRegularExpression head(QStringLiteral("<head(\\s[^>]*)?>"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = head.match(html);
    QString out = html;
    if (match.hasMatch()) {
        // A policy given in a meta tag does not govern what stands before it, so it goes directly
        // behind the opening tag, ahead of the head's own styles and links.
        out.insert(match.capturedEnd(), policy);
        return out;
    }
    // A page without a head gets one before anything else it holds.
    return QStringLiteral("<head>") + policy + QStringLiteral("</head>") + html;
}

// Lays out the printer's items in the order header, summary, payments, products, Z-report, footer.
// Paired lines are padded by reportPair with spaces, so they align only in a fixed-width font at
// normal size.
QJsonArray buildReportContent(const ReportPrintInput &input, const QString &restaurantName)
{
    const QString note = input.note.trimmed();
    QJsonArray items;
    items.append(textItem(restaurantName, true, true, true));
    items.append(textItem(QStringLiteral("SATIŞ HESABATI"), true, true));
    items.append(textItem(input.periodLabel, true));
    items.append(textItem(QStringLiteral("Çap: ") + printStamp(input.now), true));
    // The feed belongs to the note, so without a note the separator follows the print time
    // directly.
    if (!note.isEmpty()) {
        items.append(feedItem(1));
        items.append(textItem(QStringLiteral("Qeyd: ") + note, true, true));
    }
    items.append(separatorItem());
    if (input.summary) {
        const DashboardSummary &s = *input.summary;
        items.append(textItem(QStringLiteral("XÜLASƏ"), false, true));
        // Appends to the items by reference, so the order of the calls below is the order on
        // paper.
        const auto pair = [&](const QString &label, const QString &value) {
            items.append(textItem(reportPair(label, value)));
        };
        pair(QStringLiteral("Dövriyyə"), printMoney(s.totalRevenue) + QStringLiteral(" AZN"));
        // Paid orders over all orders, so 18 paid out of 20 reads "18/20".
        pair(QStringLiteral("Sifariş"),
             QStringLiteral("%1/%2").arg(s.paidOrders).arg(s.totalOrders));
        pair(QStringLiteral("Ləğv"), QString::number(s.voidOrders));
        pair(QStringLiteral("Açıq qalan"), QString::number(s.openOrders));
        pair(QStringLiteral("Orta çek"), printMoney(s.avgTicket) + QStringLiteral(" AZN"));
        // Discount and VAT appear only above zero, while the other figures are printed even when
        // they are 0.
        if (s.totalDiscount > 0)
            pair(QStringLiteral("Endirim"), printMoney(s.totalDiscount) + QStringLiteral(" AZN"));
        if (s.totalVat > 0)
            pair(QStringLiteral("ƏDV"), printMoney(s.totalVat) + QStringLiteral(" AZN"));
        items.append(separatorItem());
    }
    if (!input.payments.isEmpty()) {
        items.append(textItem(QStringLiteral("ÖDƏNİŞ ÜSULLARI"), false, true));
        // The count is part of the label, so a long method name takes space from the gap before
        // the amount.
        for (const PaymentBreakdown &p : input.payments)
            items.append(textItem(reportPair(QStringLiteral("%1 (%2)").arg(p.method).arg(p.count),
                                             printMoney(p.amount) + QStringLiteral(" AZN"))));
        // The separator sits inside the condition, so a skipped section does not leave two rules
        // in a row.
        items.append(separatorItem());
    }
    if (!input.topProducts.isEmpty()) {
        items.append(textItem(QStringLiteral("TOP MƏHSULLAR"), false, true));
        int n = 0;
        for (const TopProduct &p : input.topProducts) {
            // The name has its own line above the figures. Cut to 24, with "10. " in front, it
            // takes 28 of the 32 columns.
            items.append(textItem(QStringLiteral("%1. ").arg(++n) + cutName(p.name, 24)));
            items.append(textItem(reportPair(QStringLiteral("   ") + printQuantity(p.quantity)
                                                     + QStringLiteral(" ədəd"),
                                             printMoney(p.revenue) + QStringLiteral(" AZN"))));
        }
        items.append(separatorItem());
    }
    if (input.zReport) {
        const ZReport &z = *input.zReport;
        // Only the date and two totals of the Z-report are printed here; its own payment list is
        // used by buildA4Text.
        items.append(textItem(QStringLiteral("Z-HESABAT — ") + z.date, false, true));
        items.append(textItem(
                reportPair(QStringLiteral("Sifariş"), QString::number(z.summary.totalOrders))));
        items.append(
                textItem(reportPair(QStringLiteral("Gəlir"),
                                    printMoney(z.summary.totalRevenue) + QStringLiteral(" AZN"))));
        items.append(separatorItem());
    }
    items.append(textItem(QStringLiteral("Velmora"), true));
    // Blank lines at the end move the last text on before the paper is torn or cut.
    items.append(feedItem(2));
    return items;
}

// The text copy has its own layout: products come before payments, the currency is written as "₼",
// and discount and VAT are left out. A change to buildReportContent does not carry over to it.
QString buildThermalText(const ReportPrintInput &input)
{
    const QString note = input.note.trimmed();
    // Both rules are as wide as the lines reportPair fills; the three widths have to change
    // together.
    const QString heavy(32, QLatin1Char('='));
    const QString light(32, QLatin1Char('-'));
    QStringList lines{heavy, QStringLiteral("    Velmora — Hesabat"), heavy};
    // The note comes before the period and brings its own light rule, so an empty note leaves no
    // trace.
    if (!note.isEmpty())
        lines << QStringLiteral("Qeyd: ") + note << light;
    lines << input.periodLabel << printStamp(input.now) << light;
    const QString manat = QStringLiteral(" ₼");
    if (input.summary) {
        const DashboardSummary &s = *input.summary;
        lines << QStringLiteral("XÜLASƏ")
              << reportPair(QStringLiteral("Dövriyyə"), printMoney(s.totalRevenue) + manat)
              << reportPair(QStringLiteral("Sifariş"),
                            QStringLiteral("%1/%2").arg(s.paidOrders).arg(s.totalOrders))
              << reportPair(QStringLiteral("Ləğv"), QString::number(s.voidOrders))
              << reportPair(QStringLiteral("Açıq"), QString::number(s.openOrders))
              << reportPair(QStringLiteral("Orta çek"), printMoney(s.avgTicket) + manat) << light;
    }
    if (!input.topProducts.isEmpty()) {
        lines << QStringLiteral("TOP 5 MƏHSUL");
        int n = 0;
        // Each product adds two lines, the cut name and then quantity against revenue. The indent
        // of the second is part of the label, so it counts towards the 32 columns.
        for (const TopProduct &p : input.topProducts)
            lines << QStringLiteral("%1. ").arg(++n) + cutName(p.name, 22)
                  << reportPair(QStringLiteral("   ") + printQuantity(p.quantity)
                                        + QStringLiteral(" ədəd"),
                                printMoney(p.revenue) + manat);
        lines << light;
    }
    if (!input.payments.isEmpty()) {
        lines << QStringLiteral("ÖDƏNİŞ");
        for (const PaymentBreakdown &p : input.payments)
            lines << reportPair(QStringLiteral("%1 (%2)").arg(p.method).arg(p.count),
                                printMoney(p.amount) + manat);
        lines << light;
    }
    if (input.zReport) {
        const ZReport &z = *input.zReport;
        lines << QStringLiteral("Z-HESABAT — ") + z.date
              << reportPair(QStringLiteral("Sifariş"), QString::number(z.summary.totalOrders))
              << reportPair(QStringLiteral("Gəlir"), printMoney(z.summary.totalRevenue) + manat)
              << light;
    }
    lines << heavy << QStringLiteral("   Çap edildi: Velmora") << heavy;
    // Names, note and labels are joined here untouched until now; the cleaning happens once for
    // all lines in joinedLines.
    return joinedLines(lines);
}

// Builds a page of fixed columns, readable only in a fixed-width font. Summary figures go through
// a4Value, while products and payments have column widths of their own.
QString buildA4Text(const ReportPrintInput &input)
{
    const QString note = input.note.trimmed();
    const QString rule(47, QChar(0x2550));
    const QString manat = QStringLiteral(" ₼");
    QStringList lines{rule, QString(14, QLatin1Char(' ')) + QStringLiteral("Velmora — Hesabat"),
                      rule};
    lines << QStringLiteral("Dövr: ") + input.periodLabel
          << QStringLiteral("Yaradıldı: ") + printStamp(input.now);
    if (!note.isEmpty())
        lines << QStringLiteral("Qeyd: ") + note;
    // An empty string in the list becomes a blank line once joined; each section below ends with
    // one in the same way.
    lines << QString();
    if (input.summary) {
        const DashboardSummary &s = *input.summary;
        lines << a4Heading(QStringLiteral("XÜLASƏ"))
              << a4Value(QStringLiteral("Dövriyyə"), printMoney(s.totalRevenue) + manat)
              << a4Value(QStringLiteral("Ödənilmiş"), QString::number(s.paidOrders))
              << a4Value(QStringLiteral("Cəmi sifariş"), QString::number(s.totalOrders))
              << a4Value(QStringLiteral("Ləğv"), QString::number(s.voidOrders))
              << a4Value(QStringLiteral("Açıq qalan"), QString::number(s.openOrders))
              << a4Value(QStringLiteral("Orta çek"), printMoney(s.avgTicket) + manat);
        if (s.totalDiscount > 0)
            lines << a4Value(QStringLiteral("Endirim"), printMoney(s.totalDiscount) + manat);
        if (s.totalVat > 0)
            lines << a4Value(QStringLiteral("ƏDV"), printMoney(s.totalVat) + manat);
        lines << QString();
    }
    if (!input.topProducts.isEmpty()) {
        lines << a4Heading(QStringLiteral("TOP 5 MƏHSUL"));
        int n = 0;
        // The name is first cut to 21 and then padded to 21, so it always fills its column. With a
        // one-digit number the line is 5 + 21 + 1 + 7 + 1 + 9 + 2 = 46 characters, one less than
        // the rule. Padding does not cut, so a larger quantity or amount widens the line.
        for (const TopProduct &p : input.topProducts)
            lines << QStringLiteral("  %1. ").arg(++n) + cutName(p.name, 21).leftJustified(21)
                            + QLatin1Char(' ')
                            + (printQuantity(p.quantity) + QStringLiteral(" əd.")).rightJustified(7)
                            + QLatin1Char(' ') + printMoney(p.revenue).rightJustified(9) + manat;
        lines << QString();
    }
    if (!input.payments.isEmpty()) {
        lines << a4Heading(QStringLiteral("ÖDƏNİŞ ÜSULLARI"));
        // The method is padded to 15 but not cut, so a longer name shifts the count and amount of
        // its own line only.
        for (const PaymentBreakdown &p : input.payments)
            lines << QStringLiteral("  ") + p.method.leftJustified(15) + QLatin1Char(' ')
                            + QString::number(p.count).rightJustified(5) + QStringLiteral("  ")
                            + printMoney(p.amount).rightJustified(10) + manat;
        lines << QString();
    }
    if (input.zReport) {
        const ZReport &z = *input.zReport;
        lines << a4Heading(QStringLiteral("Z-HESABAT")) << a4Value(QStringLiteral("Tarix"), z.date)
              << a4Value(QStringLiteral("Cəmi sifariş"), QString::number(z.summary.totalOrders))
              << a4Value(QStringLiteral("Cəmi gəlir"), printMoney(z.summary.totalRevenue) + manat)
              << QStringLiteral("  Ödəniş üsulları:");
        // These are the Z-report's own payments, not the period's list printed above. The heading
        // before them is printed even when the list is empty.
        for (const PaymentBreakdown &p : z.paymentBreakdown)
            lines << QStringLiteral("    %1: %2 ₼ (%3)")
                             .arg(p.method, printMoney(p.amount))
                             .arg(p.count);
        lines << QString();
    }
    lines << rule << QStringLiteral("     Çap edildi: Velmora Terminal") << rule;
    return joinedLines(lines);
}

} // namespace velmora::pos
