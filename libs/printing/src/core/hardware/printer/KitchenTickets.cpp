// The kitchen documents of ReceiptBuilder: kitchen and waiter tickets and the
// cancellation chit.
#include "ReceiptBuilder.h"

#include "PrintFormat.h"
#include "PrintLabels.h"
#include "PrintLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Turns a size word of the layout into character multipliers: "compact" is 1 by 1, "large" is 3
// high and 2 wide. Any other word, an empty or unknown one included, falls back to 2 by 2, so a
// bad setting still prints.
PrintStyle sized(const QString &sizeWord, bool bold, PrintAlign align)
{
    PrintStyle s;
    s.bold = bold;
    s.align = align;
    if (sizeWord == QLatin1String("compact")) {
        s.height = 1;
        s.width = 1;
    } else if (sizeWord == QLatin1String("large")) {
        s.height = 3;
        s.width = 2;
    } else {
        s.height = 2;
        s.width = 2;
    }
    return s;
}

// Day, month and time without the year, for example "07.03 18:45:09".
const QString kTimeFormat = QStringLiteral("dd.MM HH:mm:ss");
// An upper limit, lowered to the paper's line length where that is smaller: 48 characters give 40
// dots, 32 give 32.
constexpr int kChefNoteDots = 40;

} // namespace

// Works on a copy, so the caller's choice about the reference line does not reach the shared
// settings.
KotLayout KotLayout::fromSettings(const PrintLayoutSettings &settings, bool showOrderRef)
{
    KotLayout layout = settings.kot;
    layout.showOrderRef = showOrderRef;
    return layout;
}

// Falls back to the first six characters of the id when the order number is missing or empty: id
// "a1b2c3d4" gives "KOT #a1b2c3". A shorter id is used whole.
QString ReceiptBuilder::kotReference(const PrintOrder &order)
{
    if (order.orderNumber && !order.orderNumber->isEmpty())
        return QStringLiteral("KOT #") + *order.orderNumber;
    return QStringLiteral("KOT #") + order.id.left(6);
}

// Modifiers arrive as JSON text, expected to be an array of objects with a "name". Text that does
// not parse, or is not an array, leaves the line without modifiers and the ticket still prints.
TicketLine ReceiptBuilder::toKotLine(const PrintOrderLine &line)
{
    TicketLine ticketLine;
    ticketLine.name = line.productName;
    ticketLine.notes = line.notes;
    ticketLine.qty = line.quantity;
    ticketLine.comboParts = line.comboParts;
    if (line.modifiersJson) {
        const QJsonDocument doc = QJsonDocument::fromJson(line.modifiersJson->toUtf8());
        if (doc.isArray()) {
            for (const QJsonValue &element : doc.array()) {
                // Stops at the first element that is not an object: [{"name":"A"}, 5,
                // {"name":"B"}] gives A alone.
                if (!element.isObject())
                    break; // keep what was read so far
                // Where jsonText yields nothing, an empty name is added, which prints as a bare
                // "+" line.
                ticketLine.modifiers.append(
                        jsonText(element.toObject().value(QStringLiteral("name")))
                                .value_or(QString()));
            }
        }
    }
    return ticketLine;
}

// Gathers an order into a KotTicket and leaves the printing to buildKotRaw. It sets neither a
// source note nor a total, so those parts stay off tickets made this way.
QByteArray ReceiptBuilder::buildKot(const QList<PrintOrderLine> &lines, const QString &stationName,
                                    const PrintOrder &order, const KotLayout &layout,
                                    const std::optional<QString> &tableLabel,
                                    const std::optional<QString> &waiterName)
{
    KotTicket ticket;
    for (const PrintOrderLine &line : lines)
        ticket.lines.append(toKotLine(line));
    ticket.stationName = stationName;
    ticket.referenceText = kotReference(order);
    ticket.note = stripSourcePrefix(order.notes);
    ticket.orderTypeLabel = salesTypeLabel(order.orderType, order.salesChannelName);
    ticket.tableLabel = tableLabel;
    ticket.waiterName = waiterName;
    // Looks at the original notes, not at ticket.note, from which the source prefix has already
    // been stripped.
    ticket.deliverySource = detectDeliverySource(order.notes);
    return buildKotRaw(ticket, layout);
}

// Appends the commands in the order they appear on paper, so moving a block moves it on the
// ticket. The layout switches decide on some blocks, the ticket's optional values on others.
// m_generator must be set, as it is dereferenced at once.
QByteArray ReceiptBuilder::buildKotRaw(const KotTicket &t, const KotLayout &layout)
{
    EscPosGenerator &g = *m_generator;
    const PrintAlign L = PrintAlign::Left;
    const PrintAlign C = PrintAlign::Center;
    QByteArray out;

    out += g.text(QStringLiteral("== ") + t.stationName + QStringLiteral(" =="),
                  sized(layout.stationSize, true, C));
    out += g.feed(1);
    // Comes from the layout and not from the ticket: while the switch is on, the urgent tag prints
    // on whatever ticket uses this layout.
    if (layout.showUrgentTag) {
        out += g.text(QStringLiteral("!! TEZ !!"), styled(true, true, C, 2, 2));
        out += g.feed(1);
    }
    if (layout.showOrderType) {
        out += g.text(QStringLiteral("* ") + t.orderTypeLabel + QStringLiteral(" *"), soft(C));
        out += g.feed(1);
    }
    if (t.sourceNote && !t.sourceNote->isEmpty()) {
        out += g.text(QStringLiteral("— ") + *t.sourceNote + QStringLiteral(" —"), soft(C));
        out += g.feed(1);
    }
    if (t.deliverySource) {
        out += g.text(QStringLiteral("!!! ") + *t.deliverySource + QStringLiteral(" !!!"),
                      hero(C, true));
        out += g.feed(1);
    }
    // The switch covers the reference line alone; the time below it prints regardless.
    if (layout.showOrderRef)
        out += g.text(t.referenceText, soft(L));
    out += g.text(m_clock().toString(kTimeFormat), soft(L));
    if (t.tableLabel)
        out += g.text(QStringLiteral("MASA: ") + *t.tableLabel, sized(layout.tableSize, true, L));
    if (t.waiterName && layout.showWaiterName)
        out += g.text(QStringLiteral("Ofisiant: ") + *t.waiterName, soft(L));
    out += g.rule(QLatin1Char('='));

    // Trimmed before the test, so a note of nothing but spaces prints neither the note nor its
    // closing rule.
    const QString note = t.note.value_or(QString()).trimmed();
    if (!note.isEmpty()) {
        out += g.text(QStringLiteral("** QEYD: ") + note + QStringLiteral(" **"), item(L));
        out += g.rule(QLatin1Char('='));
    }

    // Shared by the dish and its combo parts, so the parts print as large as the dish itself,
    // while modifiers below use the plain style.
    const PrintStyle lineStyle = sized(layout.itemSize, m_emphasis, L);
    for (const TicketLine &line : t.lines) {
        out += g.text(line.name + QStringLiteral(" x") + printQuantity(line.qty), lineStyle);
        for (const PrintComboPart &part : line.comboParts)
            out += g.text(QStringLiteral("  - ") + part.name + QStringLiteral(" x")
                                  + printQuantity(part.quantity),
                          lineStyle);
        for (const QString &modifier : line.modifiers)
            out += g.text(QStringLiteral("  + ") + modifier, PrintStyle{});
        if (line.notes && !line.notes->isEmpty())
            out += g.text(QStringLiteral("  ! ") + *line.notes, styled(m_emphasis, false, L, 1, 1));
        out += g.feed(1);
    }
    out += g.rule(QLatin1Char('='));

    if (t.total)
        out += g.text(QStringLiteral("CƏMİ: ") + printMoney(*t.total), soft(L));
    // The settings refuse other counts; a layout filled by hand is held to them too.
    const int chefNoteLines =
            std::clamp(layout.chefNoteLines, PrintLayoutSettings::kMinChefNoteLines,
                       PrintLayoutSettings::kMaxChefNoteLines);
    // Zero drops the heading together with the dotted lines. A count of 25 has become 10 by now,
    // and -3 has become 0.
    if (chefNoteLines > 0) {
        out += g.feed(1);
        out += g.text(QStringLiteral("Qeyd:"), soft(L));
        // A writing line of 40 dots; narrow paper keeps it to one printed line.
        const QString dots(std::min(kChefNoteDots, g.charsPerLine()), QLatin1Char('.'));
        for (int i = 0; i < chefNoteLines; ++i)
            out += g.text(dots, soft(L));
    }
    // Printed with or without the cut: the cutter of a receipt printer sits beyond the print head,
    // so the last lines have to be moved on first, and without a cut this leaves room to tear.
    out += g.feed(2);
    if (layout.autoCut)
        out += g.cut();
    return out;
}

// Takes no layout, so the sizes and blocks do not follow the kitchen ticket settings and the chit
// is cut even where autoCut is off. Optional texts are left out when missing or empty. Of a line
// it prints the quantity, name and modifiers.
QByteArray ReceiptBuilder::buildCancelChitRaw(const CancelChit &c)
{
    EscPosGenerator &g = *m_generator;
    const PrintAlign L = PrintAlign::Left;
    const PrintAlign C = PrintAlign::Center;
    QByteArray out;

    out += g.text(QStringLiteral(" !!! LƏĞV !!! "), hero(C, true));
    out += g.feed(1);
    out += g.text(QStringLiteral("== ") + c.stationName + QStringLiteral(" =="), soft(C));
    out += g.feed(1);
    out += g.text(c.referenceText, soft(L));
    out += g.text(m_clock().toString(kTimeFormat), soft(L));
    if (c.tableLabel && !c.tableLabel->isEmpty())
        out += g.text(QStringLiteral("MASA: ") + *c.tableLabel, hero(L));
    if (c.waiterName && !c.waiterName->isEmpty())
        out += g.text(QStringLiteral("Ofisiant: ") + *c.waiterName, PrintStyle{});
    if (c.cancelledBy && !c.cancelledBy->isEmpty())
        out += g.text(QStringLiteral("Ləğv edən: ") + *c.cancelledBy, PrintStyle{});
    out += g.rule(QLatin1Char('='));

    // Unified mode prints the lines at single size and ignores m_emphasis; otherwise they are 2 by
    // 2 and m_emphasis has its say.
    const PrintStyle lineStyle =
            m_unifiedMode ? styled(true, false, L, 1, 1) : styled(m_emphasis, false, L, 2, 2);
    for (const TicketLine &line : c.lines) {
        // The quantity leads here, while a kitchen ticket puts it after the name, and the words
        // for "was cancelled" end each line, so a line cannot be read as a new order.
        out += g.text(printQuantity(line.qty) + QStringLiteral(" x ") + line.name
                              + QStringLiteral("    ləğv olundu."),
                      lineStyle);
        for (const QString &modifier : line.modifiers)
            out += g.text(QStringLiteral("  + ") + modifier, PrintStyle{});
    }
    out += g.rule(QLatin1Char('='));

    if (c.reason && !c.reason->isEmpty())
        out += g.text(QStringLiteral("Səbəb: ") + *c.reason, soft(L));
    out += g.feed(1);
    // Tells the kitchen not to prepare the product. It stands outside the test for a reason, so it
    // prints even when none was given.
    out += g.text(QStringLiteral(" BU MƏHSULU HAZIRLAMAYIN! "), styled(true, true, C, 1, 1));
    out += g.feed(2);
    out += g.cut();
    return out;
}
