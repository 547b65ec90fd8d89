/*
 * Turns an order into printer bytes as text: the customer receipt, the kitchen or waiter ticket
 * and the cancellation chit. Each build method appends the generator's output to one byte array
 * from top to bottom, so the order of the statements is the order on paper. item(), soft() and
 * hero() pick text styles from the unified and emphasis switches, and rowOf() sets a label and a
 * value side by side in columns whose widths add up to 12. buildKot() converts an order into a
 * KotTicket and passes it to buildKotRaw(), which also accepts a ticket made elsewhere.
 */
#include "ReceiptBuilder.h"

#include "platform/i18n/LanguageCase.h"
#include "PrintBrand.h"
#include "PrintFormat.h"
#include "PrintLabels.h"
#include "PrintLayout.h"
#include "ReceiptHeader.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::printing {

namespace {

// The default style with only the alignment changed; neither the unified nor the emphasis switch
// affects it.
PrintStyle plain(PrintAlign align = PrintAlign::Left)
{
    PrintStyle s;
    s.align = align;
    return s;
}

} // namespace

// The clock is called while a ticket or chit is being built, so its time line shows that moment
// and not when the builder was created. The receipt does not use it: it prints the time the order
// was opened.
ReceiptBuilder::ReceiptBuilder(PaperSize paper, bool unifiedMode, bool emphasis)
    : m_generator(std::make_unique<AsciiGenerator>(paper))
    , m_unifiedMode(unifiedMode)
    , m_emphasis(emphasis)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

// Item text. The arguments of styled() are bold, reverse, alignment, height and width. Unified
// mode is bold at normal size whatever the emphasis switch says; otherwise the text is double size
// and only its weight follows the switch.
PrintStyle ReceiptBuilder::item(PrintAlign align) const
{
    if (m_unifiedMode)
        return styled(true, false, align, 1, 1);
    return styled(m_emphasis, false, align, 2, 2);
}

// Labels and secondary headings. Unlike item(), switching emphasis off takes away the double size
// as well as the weight, which leaves normal text.
PrintStyle ReceiptBuilder::soft(PrintAlign align) const
{
    if (m_unifiedMode || !m_emphasis)
        return styled(false, false, align, 1, 1);
    return styled(true, false, align, 2, 2);
}

// The strongest style. Unified mode cannot use size to make it stand out, so it prints reversed
// even when the caller passed false: the restaurant's name is double size in normal mode and
// reversed at normal size in unified mode. The emphasis switch is not consulted.
PrintStyle ReceiptBuilder::hero(PrintAlign align, bool reverse) const
{
    if (m_unifiedMode)
        return styled(true, true, align, 1, 1);
    return styled(true, reverse, align, 2, 2);
}

// The right column is aligned right whatever its style says, so callers can pass one left-aligned
// style for both columns and amounts still line up at the paper's edge.
QByteArray ReceiptBuilder::rowOf(const QString &left, int leftWidth, const PrintStyle &leftStyle,
                                 const QString &right, int rightWidth, const PrintStyle &rightStyle)
{
    PrintStyle r = rightStyle;
    r.align = PrintAlign::Right;
    return m_generator->row(
            {PrintColumn{left, leftWidth, leftStyle}, PrintColumn{right, rightWidth, r}});
}

// The price may come as a JSON number or as a string holding one; anything else, such as "abc" or
// null, counts as 0. A missing name leaves just the "  + " mark.
QString ReceiptBuilder::modifierLine(const std::optional<QString> &name, const QJsonValue &price)
{
    QString line = QStringLiteral("  + ") + name.value_or(QString());
    double value = 0;
    if (price.isDouble()) {
        value = price.toDouble();
    } else if (price.isString()) {
        bool ok = false;
        const double parsed = price.toString().trimmed().toDouble(&ok);
        value = ok ? parsed : 0;
    }
    // Free modifiers show only their name; a negative price is not printed either.
    if (value > 0)
        line += QStringLiteral("  ") + printMoney(value);
    return line;
}

// Maps a payment method's code to the name on paper. The match is exact, and an unknown code is
// printed as it stands: "CASH" gives "Nağd", while "cash" stays "cash".
QString ReceiptBuilder::paymentLabel(const QString &method)
{
    static const QHash<QString, QString> labels = {
            {QStringLiteral("CASH"), QStringLiteral("Nağd")},
            {QStringLiteral("CARD"), QStringLiteral("Kart")},
            {QStringLiteral("AZSMART"), QStringLiteral("AzSmart")},
            {QStringLiteral("M10"), QStringLiteral("m10")},
            {QStringLiteral("MILLION"), QStringLiteral("Million")},
            {QStringLiteral("BIRKART"), QStringLiteral("BirKart")},
            {QStringLiteral("KAPITAL_PAY"), QStringLiteral("Kapital Pay")},
            {QStringLiteral("APPLE_PAY"), QStringLiteral("Apple Pay")},
            {QStringLiteral("GOOGLE_PAY"), QStringLiteral("Google Pay")},
    };
    return labels.value(method, method);
}

// Reads the delivery service from a tag at the very start of the order's note: "[BOLT_FOOD] call
// first" gives "BOLT FOOD". A tag further in, after a leading space or in small letters is not
// recognised. The tags are the same three that stripSourcePrefix() removes, so a new service needs
// an entry in both.
std::optional<QString> ReceiptBuilder::detectDeliverySource(const std::optional<QString> &note)
{
    if (!note)
        return std::nullopt;
    if (note->startsWith(QLatin1String("[WOLT]")))
        return QStringLiteral("WOLT");
    if (note->startsWith(QLatin1String("[BOLT_FOOD]")))
        return QStringLiteral("BOLT FOOD");
    if (note->startsWith(QLatin1String("[YANDEX_FOOD]")))
        return QStringLiteral("YANDEX EDA");
    return std::nullopt;
}

// The note without its delivery tag: "[WOLT] no onions" gives "no onions". A note that is only a
// tag or only spaces gives nullopt, so callers need not test for blank text.
std::optional<QString> ReceiptBuilder::stripSourcePrefix(const std::optional<QString> &note)
{
    if (!note)
        return std::nullopt;
    static const QRegularExpression prefix(
            QStringLiteral("^\\[(WOLT|BOLT_FOOD|YANDEX_FOOD)\\]\\s*"),
            QRegularExpression::UseUnicodePropertiesOption);
    QString stripped = *note;
    const QRegularExpressionMatch match = prefix.match(stripped);
    if (match.hasMatch())
        stripped.remove(0, match.capturedLength());
    stripped = stripped.trimmed();
    if (stripped.isEmpty())
        return std::nullopt;
    return stripped;
}

// Azerbaijani for "sent with the waiter app".
QString ReceiptBuilder::waiterSourceNote()
{
    return QStringLiteral("Ofisiant Proqramı ilə göndərilib");
}

// Prints the order's amounts as they are stored; the only sums made here are a line's amount after
// its discount and the total with the tip. Sections whose data or layout switch is missing drop
// out, so the receipt's length varies.
QByteArray ReceiptBuilder::build(const ReceiptInput &in, const ReceiptLayout &layout)
{
    EscPosGenerator &g = *m_generator;
    const PrintOrder &order = in.order;
    const PrintAlign C = PrintAlign::Center;
    QByteArray out;

    // Header
    if (const QImage logo = receiptLogoPicture(layout); !logo.isNull()) {
        // A null picture means no logo, and then the feed after it is left out too.
        out += g.image(logo);
        out += g.feed(1);
    }
    // Capitals depend on the language: Azerbaijani turns "i" into "İ", where plain upper-casing
    // would give "I".
    out += g.text(upperInLanguage(kPaperLanguage, in.restaurant.name), hero(C));
    if (layout.showAddress && in.restaurant.address)
        out += g.text(*in.restaurant.address, plain(C));
    if (layout.showPhone && in.restaurant.phone)
        out += g.text(QStringLiteral("Tel: ") + *in.restaurant.phone, plain(C));
    if (layout.showVatNumber && in.restaurant.vatNumber)
        out += g.text(QStringLiteral("VÖEN: ") + *in.restaurant.vatNumber, plain(C));
    for (const QString &social : layout.socialLines())
        out += g.text(social, plain(C));
    out += g.rule(QLatin1Char('='));
    out += g.text(QStringLiteral("— KASSA —"), soft(C));

    // The order's note serves only to find the delivery service here; its text is not printed on
    // the receipt.
    if (const auto source = detectDeliverySource(order.notes)) {
        out += g.text(QStringLiteral("*** ÇATDIRILMA · ") + *source + QStringLiteral(" ***"),
                      styled(true, false, C, 2, 1));
        out += g.rule();
    }

    // Order facts
    const QString number = (order.orderNumber && !order.orderNumber->isEmpty()) ? *order.orderNumber
                                                                                : order.id.left(8);
    // An order without a number, or with an empty one, is named by the first 8 characters of its
    // id; the kitchen ticket's reference takes 6.
    out += rowOf(QStringLiteral("Çek №:"), 4, soft(), number, 8, plain());
    out += rowOf(QStringLiteral("Tarix:"), 4, plain(),
                 order.openedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")), 8, plain());
    out += rowOf(QStringLiteral("Tip:"), 4, plain(),
                 salesTypeLabel(order.orderType, order.salesChannelName), 8, plain());
    if (in.tableLabel && !in.tableLabel->isEmpty())
        out += rowOf(QStringLiteral("Masa:"), 4, plain(), *in.tableLabel, 8, plain());
    if (in.waiterName && !in.waiterName->trimmed().isEmpty())
        out += rowOf(QStringLiteral("Ofisiant:"), 4, plain(), *in.waiterName, 8, plain());
    out += g.rule();

    // Lines
    out += rowOf(QStringLiteral("Məhsul"), 8, soft(), QStringLiteral("Cəm"), 4,
                 soft(PrintAlign::Right));
    out += g.rule();
    // The same values as item() with left alignment.
    const PrintStyle lineStyle = m_unifiedMode ? styled(true, false, PrintAlign::Left, 1, 1)
                                               : styled(m_emphasis, false, PrintAlign::Left, 2, 2);
    for (const PrintOrderLine &line : in.lines) {
        out += rowOf(line.productName + QStringLiteral(" x") + printQuantity(line.quantity), 8,
                     lineStyle,
                     printMoney(receiptLineAmount(line.totalAmount, line.discountAmount)), 4,
                     lineStyle);
        // Text that is not valid JSON, or not an array, prints no modifiers; the line itself has
        // already been added.
        if (line.modifiersJson) {
            const QJsonDocument doc = QJsonDocument::fromJson(line.modifiersJson->toUtf8());
            if (doc.isArray()) {
                for (const QJsonValue &element : doc.array()) {
                    // The first element that is not an object ends the list, and those before it
                    // stay: [{"name":"A"}, 5, {"name":"B"}] prints only A. toKotLine() follows the
                    // same rule, so receipt and ticket show the same modifiers.
                    if (!element.isObject())
                        break;
                    const QJsonObject modifier = element.toObject();
                    out += g.text(modifierLine(jsonText(modifier.value(QStringLiteral("name"))),
                                               modifier.value(QStringLiteral("price"))),
                                  plain());
                }
            }
        }
        if (line.notes && !line.notes->isEmpty())
            out += g.text(QStringLiteral("  * ") + *line.notes, plain());
    }
    out += g.rule();

    // Totals. Half the line for each side, so that an amount with its currency
    // ("-10000.00 AZN") stays on one line on 58 mm paper too.
    out += rowOf(QStringLiteral("Ara cəm"), 6, plain(), printMoney(order.subtotal) + kAzn, 6,
                 plain());
    // The amount is rounded before the test, so a tiny remainder that would print as zero gets no
    // row.
    if (layout.showDiscount && Money::round(order.discountAmount) > 0) // never "-0.00"
        out += rowOf(QStringLiteral("Endirim"), 6, plain(),
                     QStringLiteral("-") + printMoney(order.discountAmount) + kAzn, 6, plain());
    // The charges the total holds besides the lines, each on its own line, so
    // that the printed amounts add up to the printed total.
    if (layout.showServiceCharge && Money::round(order.serviceCharge) > 0)
        out += rowOf(kServiceChargeLabel, 6, plain(), printMoney(order.serviceCharge) + kAzn, 6,
                     plain());
    // The delivery fee has no layout switch, unlike the discount, the service charge and the VAT.
    if (Money::round(order.deliveryFee) > 0)
        out += rowOf(kDeliveryFeeLabel, 6, plain(), printMoney(order.deliveryFee) + kAzn, 6,
                     plain());
    if (layout.showVat && order.vatAmount > 0)
        out += rowOf(QStringLiteral("ƏDV"), 6, plain(), printMoney(order.vatAmount) + kAzn, 6,
                     plain());
    out += g.rule(QLatin1Char('='));

    const bool compact = layout.fontPreset == QLatin1String("compact");
    // The compact preset overrules the double total: the receipt then has one total row even if
    // both are set.
    const bool doubleTotal = layout.showDoubleTotal && !compact;
    const QString total = printMoney(order.totalAmount) + kAzn;
    if (doubleTotal)
        out += rowOf(QStringLiteral("Cəm"), 6, soft(), total, 6, soft(PrintAlign::Right));
    // Unified mode keeps every size; the bold preset prints the total taller.
    const bool tall = !m_unifiedMode && layout.fontPreset == QLatin1String("bold");
    // Height by width: unified mode and the compact preset give 1 x 1, the bold preset 3 x 2, the
    // others 2 x 2. Unified mode wins over the bold preset, and only the height grows, so the bold
    // preset leaves as many characters on a line as before.
    const int totalSize = (m_unifiedMode || compact) ? 1 : 2;
    // Bold whatever the emphasis switch says, and reversed in unified mode, where size cannot mark
    // the total.
    const PrintStyle totalStyle = styled(true, m_unifiedMode, PrintAlign::Left,
                                         tall ? totalSize + 1 : totalSize, totalSize);
    // With the double total this row repeats the amount of the "Cəm" row above under the label
    // "YEKUN"; otherwise it is the only total and reads "CƏMİ".
    out += rowOf(doubleTotal ? QStringLiteral("YEKUN") : QStringLiteral("CƏMİ"), 6, totalStyle,
                 total, 6, totalStyle);

    // Unpaid means that the list of payments is empty. Amounts are not compared, so a receipt with
    // a part payment does not get the mark.
    if (layout.showUnpaidStatus && in.payments.isEmpty()) {
        out += g.feed(1);
        out += g.text(QStringLiteral("═ ÖDƏNMƏMİŞ ═"), styled(true, true, C, 2, 1));
    }
    // The order's total does not include the tip. With a total of 20.00 and a tip of 2.00, the
    // total row above stays 20.00 and the paid row ("ÖDƏNİLƏN") shows 22.00.
    if (in.tip > 0) {
        out += rowOf(QStringLiteral("Bəxşiş"), 6, plain(), printMoney(in.tip) + kAzn, 6, plain());
        const PrintStyle paidStyle = styled(true, false, PrintAlign::Left, 2, 1);
        out += rowOf(QStringLiteral("ÖDƏNİLƏN"), 6, paidStyle,
                     printMoney(order.totalAmount + in.tip) + kAzn, 6, paidStyle);
    }
    out += g.rule(QLatin1Char('='));

    // Payments
    if (!in.payments.isEmpty()) {
        out += g.feed(1);
        out += g.text(QStringLiteral("Ödəniş:"), soft());
        // One row for each payment, not merged by method: two cash payments give two "Nağd" rows.
        for (const PrintPayment &payment : in.payments)
            out += rowOf(QStringLiteral("  ") + paymentLabel(payment.method), 6, plain(),
                         printMoney(payment.amount) + kAzn, 6, plain());
    }
    out += g.feed(1);

    // Menu QR
    const QString menuUrl = layout.qrMenuUrl.trimmed();
    // A link of only spaces counts as missing, as the link was trimmed above; the rule, the code
    // and the label then all drop out.
    if (layout.showQrMenu && !menuUrl.isEmpty()) {
        out += g.rule();
        out += g.qrCode(menuUrl, QrErrorCorrection::L);
        out += g.text(layout.qrMenuLabel.isEmpty() ? QStringLiteral("QR ilə menyu")
                                                   : layout.qrMenuLabel,
                      styled(true, false, C, 1, 1));
        out += g.feed(1);
    }

    // Feedback QR
    const QString feedbackUrl = layout.feedbackQrUrl.trimmed();
    if (layout.showFeedbackQr && !feedbackUrl.isEmpty()) {
        QString link = feedbackUrl;
        // Fills in the order's id wherever the placeholder stands: with id 42, "r/{orderId}"
        // becomes "r/42". A link without the placeholder is printed unchanged, so its code is the
        // same on each receipt.
        link.replace(QLatin1String("{orderId}"), order.id);
        out += g.rule();
        out += g.qrCode(link, QrErrorCorrection::L);
        out += g.text(layout.feedbackQrLabel, styled(true, false, C, 1, 1));
        out += g.feed(1);
    }
    out += g.feed(1);

    // Footer
    out += g.text(in.restaurant.footerMessage, plain(C));
    out += g.text(QStringLiteral("Velmora — ") + PrintBrand::makerDomain(), plain(C));
    out += g.feed(1);

    // Fiscal block
    const ReceiptFiscalData &fiscal = in.fiscal;
    // The fiscal id decides on the whole block: without it neither the taxpayer number nor the QR
    // code is printed, even if they are present.
    if (fiscal.fiscalId && !fiscal.fiscalId->isEmpty()) {
        out += g.rule(QLatin1Char('='));
        out += g.text(QStringLiteral("E-KASSA"), styled(true, false, C, 1, 1));
        if (fiscal.taxpayerId && !fiscal.taxpayerId->isEmpty())
            out += g.text(QStringLiteral("VÖEN: ") + *fiscal.taxpayerId, plain(C));
        out += g.text(QStringLiteral("Fiscal ID: ") + *fiscal.fiscalId,
                      styled(true, false, C, 1, 1));
        if (fiscal.qrUrl && !fiscal.qrUrl->isEmpty()) {
            out += g.feed(1);
            // Level M holds more redundancy than the L of the menu and feedback codes, so this
            // code stays readable with more of it smudged or worn, at the price of a denser
            // picture.
            out += g.qrCode(*fiscal.qrUrl, QrErrorCorrection::M);
            out += g.text(QStringLiteral("Çeki yoxlamaq: ") + PrintBrand::fiscalCheckHost(),
                          plain(C));
        }
        out += g.rule(QLatin1Char('='));
    }

    // The cutter sits beyond the print head, so the last lines have to be moved past it before the
    // cut.
    out += g.feed(2);
    out += g.cut();
    return out;
}

// The kitchen documents: kitchen and waiter tickets and the cancellation chit.

namespace {

// Turns a size word of the layout into a text size: "compact" is 1 x 1, "large" is 3 high and 2
// wide. Any other word, an empty or unknown one included, gives 2 x 2, so a bad setting still
// prints. Unified mode plays no part here.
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

const QString kTimeFormat = QStringLiteral("dd.MM HH:mm:ss");
constexpr int kChefNoteDots = 40;

} // namespace

// Takes the stored kitchen layout, but the reference switch comes from the argument and replaces
// whatever the settings held.
KotLayout KotLayout::fromSettings(const PrintLayoutSettings &settings, bool showOrderRef)
{
    KotLayout layout = settings.kot;
    layout.showOrderRef = showOrderRef;
    return layout;
}

// Order number "15" gives "KOT #15"; with no number, or an empty one, the id "a1b2c3d4" gives "KOT
// #a1b2c3".
QString ReceiptBuilder::kotReference(const PrintOrder &order)
{
    if (order.orderNumber && !order.orderNumber->isEmpty())
        return QStringLiteral("KOT #") + *order.orderNumber;
    return QStringLiteral("KOT #") + order.id.left(6);
}

// Keeps what the kitchen needs of an order line and leaves the amounts out; of the modifiers only
// the names are taken. A modifier without a name becomes an empty string and so still prints its "
// + " mark.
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
                if (!element.isObject())
                    break; // keep what was read so far
                ticketLine.modifiers.append(
                        jsonText(element.toObject().value(QStringLiteral("name")))
                                .value_or(QString()));
            }
        }
    }
    return ticketLine;
}

// Builds a ticket for the given lines, which need not be the whole order: the reference, the note
// and the order type come from `order`, the items only from `lines`.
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
    // The tag is cut from the note because it is printed as a banner of its own: "[WOLT] no
    // onions" gives the banner "WOLT" and the note "no onions".
    ticket.note = stripSourcePrefix(order.notes);
    ticket.orderTypeLabel = salesTypeLabel(order.orderType, order.salesChannelName);
    ticket.tableLabel = tableLabel;
    ticket.waiterName = waiterName;
    ticket.deliverySource = detectDeliverySource(order.notes);
    return buildKotRaw(ticket, layout);
}

// Lays out a finished ticket. The station, table and item sizes come from the layout and not from
// the unified switch, which here affects only the lines styled by soft(), item() and hero().
QByteArray ReceiptBuilder::buildKotRaw(const KotTicket &t, const KotLayout &layout)
{
    EscPosGenerator &g = *m_generator;
    const PrintAlign L = PrintAlign::Left;
    const PrintAlign C = PrintAlign::Center;
    QByteArray out;

    out += g.text(QStringLiteral("== ") + t.stationName + QStringLiteral(" =="),
                  sized(layout.stationSize, true, C));
    out += g.feed(1);
    // The urgent mark is a matter of the layout, not of the ticket: with the switch on, each
    // ticket printed with this layout carries it.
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
    if (layout.showOrderRef)
        out += g.text(t.referenceText, soft(L));
    out += g.text(m_clock().toString(kTimeFormat), soft(L));
    if (t.tableLabel)
        out += g.text(QStringLiteral("MASA: ") + *t.tableLabel, sized(layout.tableSize, true, L));
    if (t.waiterName && layout.showWaiterName)
        out += g.text(QStringLiteral("Ofisiant: ") + *t.waiterName, soft(L));
    out += g.rule(QLatin1Char('='));

    // Trimmed here as well, since a ticket passed in directly has not gone through
    // stripSourcePrefix(). A blank note drops its closing rule too, which would otherwise double
    // the one above.
    const QString note = t.note.value_or(QString()).trimmed();
    if (!note.isEmpty()) {
        out += g.text(QStringLiteral("** QEYD: ") + note + QStringLiteral(" **"), item(L));
        out += g.rule(QLatin1Char('='));
    }

    const PrintStyle lineStyle = sized(layout.itemSize, m_emphasis, L);
    for (const TicketLine &line : t.lines) {
        out += g.text(line.name + QStringLiteral(" x") + printQuantity(line.qty), lineStyle);
        // A part's quantity is printed as stored, not multiplied by the line's: a combo x2 with
        // one drink in it shows the drink as x1.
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

    // Printed only when the ticket carries a total, and without the currency that the receipt's
    // amounts have.
    if (t.total)
        out += g.text(QStringLiteral("CƏMİ: ") + printMoney(*t.total), soft(L));
    // The settings refuse other counts; a layout filled by hand is held to them too.
    const int chefNoteLines =
            std::clamp(layout.chefNoteLines, PrintLayoutSettings::kMinChefNoteLines,
                       PrintLayoutSettings::kMaxChefNoteLines);
    // A count of 0 leaves out the "Qeyd:" heading together with the writing lines.
    if (chefNoteLines > 0) {
        out += g.feed(1);
        out += g.text(QStringLiteral("Qeyd:"), soft(L));
        // A writing line of 40 dots; narrow paper keeps it to one printed line.
        const QString dots(std::min(kChefNoteDots, g.charsPerLine()), QLatin1Char('.'));
        for (int i = 0; i < chefNoteLines; ++i)
            out += g.text(dots, soft(L));
    }
    out += g.feed(2);
    // Only the cut depends on the switch. The feed stays, so that without a cut the next ticket
    // starts clear of this one.
    if (layout.autoCut)
        out += g.cut();
    return out;
}

// Tells the kitchen to stop preparing the listed items. It takes no KotLayout, so sizes follow
// only the unified and emphasis switches, and the reference and the cut are always there.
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
    // An empty label, name or reason counts as missing on the chit, so no heading is left without
    // its value.
    if (c.tableLabel && !c.tableLabel->isEmpty())
        out += g.text(QStringLiteral("MASA: ") + *c.tableLabel, hero(L));
    if (c.waiterName && !c.waiterName->isEmpty())
        out += g.text(QStringLiteral("Ofisiant: ") + *c.waiterName, PrintStyle{});
    if (c.cancelledBy && !c.cancelledBy->isEmpty())
        out += g.text(QStringLiteral("Ləğv edən: ") + *c.cancelledBy, PrintStyle{});
    out += g.rule(QLatin1Char('='));

    const PrintStyle lineStyle =
            m_unifiedMode ? styled(true, false, L, 1, 1) : styled(m_emphasis, false, L, 2, 2);
    // The quantity stands before the name, the other way round from the kitchen ticket: "2 x Plov
    // ləğv olundu." (cancelled) against "Plov x2". Modifiers are listed to tell similar items
    // apart; a line's notes and combo parts are not printed.
    for (const TicketLine &line : c.lines) {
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
    // "Do not prepare this product", reversed at normal size in every mode, so that the long
    // sentence takes little room.
    out += g.text(QStringLiteral(" BU MƏHSULU HAZIRLAMAYIN! "), styled(true, true, C, 1, 1));
    out += g.feed(2);
    out += g.cut();
    return out;
}

} // namespace velmora::printing
