/*
 * Builds receipts, kitchen tickets and cancel chits as pictures wrapped in printer commands. The
 * line builders only decide wording, size, weight and order, as lists of RasterLine;
 * TextRasterizer draws a list at the paper's width. renderBytes() puts one such list between reset
 * and cut, while buildReceiptBytes() joins several pictures with a logo and QR codes, piece after
 * piece in paper order. Paper width, unified mode, emphasis and the clock are members the methods
 * share. Both byte-building tasks can read them after a suspension, so the builder must stay alive
 * until a task has ended.
 */
#include "RasterReceiptBuilder.h"

#include "platform/i18n/LanguageCase.h"
#include "PrintLabels.h"
#include "PrintBrand.h"
#include "PrintFormat.h"
#include "ReceiptBuilder.h"
#include "ReceiptHeader.h"
#include "TextRasterizer.h"

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::printing {

namespace {

using Align = RasterLine::Align;

// Keeps the size it is given even in unified mode. Receipt texts that should follow that mode go
// through receiptText() instead.
RasterLine line(const QString &text, double size, bool bold, Align align)
{
    return RasterLine{text, size, bold, align};
}

// An absent and an empty text count the same, so no label is printed with nothing behind it. A
// text of blanks still counts as given.
bool given(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// The amount of a receipt line, computed: quantity x unit price, before the
// line's own discount (the discount line carries it, so that the lines add up
// to the subtotal).
double lineAmount(const PrintOrderLine &l)
{
    // Three pieces at 2.50 give 7.50 here, even when the line has a discount of its own.
    return l.quantity * l.unitPrice;
}

QString padded(const QString &label, int width)
{
    // Pads by characters and never shortens: a label longer than the width stays whole and pushes
    // its amount to the right.
    return label.leftJustified(width, QLatin1Char(' '));
}

// The one size of every receipt text in unified mode.
constexpr double kUnifiedSize = 26;
// The total's size by font preset.
constexpr double kCompactTotalSize = 26;
constexpr double kStandardTotalSize = 40;
constexpr double kBoldTotalSize = 48;

} // namespace

// The default clock is the system's local time, asked anew for each document rather than fixed
// when the builder is made.
RasterReceiptBuilder::RasterReceiptBuilder(int paperWidthMm, bool unifiedMode, bool emphasis)
    : m_paperWidthMm(paperWidthMm)
    , m_unifiedMode(unifiedMode)
    , m_emphasis(emphasis)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

RasterLine RasterReceiptBuilder::receiptText(const QString &text, double size, bool bold,
                                             Align align) const
{
    // Unified mode replaces the size alone; weight and alignment stay as the caller asked. A
    // 40-dot heading becomes 26 dots and is still centred.
    return line(text, m_unifiedMode ? kUnifiedSize : size, bold, align);
}

int RasterReceiptBuilder::paperWidthPx() const
{
    // Anything up to and including 58 mm counts as narrow paper, so 80 gives 576 dots and 58 gives
    // 384. Both are multiples of 8 and fill whole bytes of a one-bit row.
    return m_paperWidthMm > 58 ? 576 : 384;
}

QString RasterReceiptBuilder::divider(QChar ch) const
{
    // Uses the same 58 mm limit as paperWidthPx(), so the number of characters changes together
    // with the picture's width. Move both limits together.
    return QString(m_paperWidthMm > 58 ? 32 : 24, ch);
}

QString RasterReceiptBuilder::timeText() const
{
    // The moment of building, with seconds and no year. The receipt does not use it: it prints the
    // time the order was opened.
    return m_clock().toString(QStringLiteral("dd.MM HH:mm:ss"));
}

// Sizes are fixed here and go through line(), so neither unified mode nor emphasis changes a
// kitchen ticket. The optional parts leave no gap when missing, because each adds its line only
// when it has something to show.
QList<RasterLine> RasterReceiptBuilder::buildKotLines(const KotTicket &t, bool printReference) const
{
    QList<RasterLine> out;
    out << line(QStringLiteral("== ") + t.stationName + QStringLiteral(" =="), 40, true,
                Align::Center);
    out << RasterLine::blank();
    out << line(QStringLiteral("* ") + t.orderTypeLabel + QStringLiteral(" *"), 26, true,
                Align::Center);
    if (given(t.sourceNote))
        out << line(QStringLiteral("— ") + *t.sourceNote + QStringLiteral(" —"), 26, false,
                    Align::Center);
    if (t.deliverySource)
        out << line(QStringLiteral("!!! ") + *t.deliverySource + QStringLiteral(" !!!"), 40, true,
                    Align::Center);
    out << RasterLine::blank();
    // The switch comes from the caller for each print. Without the reference the time moves up to
    // its place.
    if (printReference)
        out << line(t.referenceText, 26, true, Align::Left);
    out << line(timeText(), 26, false, Align::Left);
    if (given(t.tableLabel))
        out << line(QStringLiteral("MASA: ") + *t.tableLabel, 40, true, Align::Left);
    if (given(t.waiterName))
        out << line(QStringLiteral("Ofisiant: ") + *t.waiterName, 26, false, Align::Left);
    out << line(divider(QLatin1Char('=')), 20, false, Align::Center);

    // Trimmed first, so a note of blanks prints neither its line nor the second divider that
    // closes it off from the items.
    const QString note = t.note.value_or(QString()).trimmed();
    if (!note.isEmpty()) {
        out << RasterLine::item(QStringLiteral("** QEYD: ") + note + QStringLiteral(" **"));
        out << line(divider(QLatin1Char('=')), 20, false, Align::Center);
    }
    for (const TicketLine &l : t.lines) {
        // The sizes step down with the depth: 30 for the item, 28 for the parts of a combo, 26 for
        // modifiers and notes. A note is bold because it is easily missed among the modifiers.
        out << line(l.name + QStringLiteral(" x") + printQuantity(l.qty), 30, false, Align::Left);
        for (const PrintComboPart &part : l.comboParts)
            out << line(QStringLiteral("  - ") + part.name + QStringLiteral(" x")
                                + printQuantity(part.quantity),
                        28, false, Align::Left);
        for (const QString &modifier : l.modifiers)
            out << line(QStringLiteral("  + ") + modifier, 26, false, Align::Left);
        if (given(l.notes))
            out << line(QStringLiteral("  ! ") + *l.notes, 26, true, Align::Left);
        out << RasterLine::blank();
    }
    out << line(divider(QLatin1Char('=')), 20, false, Align::Center);
    // Tests whether a total was passed, not its value, so a total of zero is printed as well.
    if (t.total)
        out << line(QStringLiteral("CƏMİ: ") + printMoney(*t.total), 26, true, Align::Right);
    return out;
}

// Opens with the cancel heading and ends with the order not to prepare the items, both in the
// largest form, so that the chit is not taken for a new ticket. Unlike the kitchen ticket it has
// no switch for the reference line.
QList<RasterLine> RasterReceiptBuilder::buildCancelChitLines(const CancelChit &c) const
{
    QList<RasterLine> out;
    out << RasterLine::hero(QStringLiteral(" !!! LƏĞV !!! "));
    out << RasterLine::blank();
    out << RasterLine::soft(QStringLiteral("== ") + c.stationName + QStringLiteral(" =="), false,
                            Align::Center);
    out << RasterLine::blank();
    out << RasterLine::soft(c.referenceText, true);
    out << RasterLine::soft(timeText());
    if (given(c.tableLabel))
        out << RasterLine::hero(QStringLiteral("MASA: ") + *c.tableLabel, Align::Left);
    if (given(c.waiterName))
        out << RasterLine::soft(QStringLiteral("Ofisiant: ") + *c.waiterName);
    if (given(c.cancelledBy))
        out << RasterLine::soft(QStringLiteral("Ləğv edən: ") + *c.cancelledBy);
    out << RasterLine::small(divider(QLatin1Char('=')));
    // The quantity stands first here, as in "2 x name", where a kitchen ticket writes "name x2".
    // Modifiers are repeated to tell similar items apart; combo parts and notes are left out.
    for (const TicketLine &l : c.lines) {
        out << line(printQuantity(l.qty) + QStringLiteral(" x ") + l.name
                            + QStringLiteral("    ləğv olundu."),
                    30, false, Align::Left);
        for (const QString &modifier : l.modifiers)
            out << line(QStringLiteral("  + ") + modifier, 26, false, Align::Left);
    }
    out << RasterLine::small(divider(QLatin1Char('=')));
    if (given(c.reason))
        out << RasterLine::soft(QStringLiteral("Səbəb: ") + *c.reason);
    out << RasterLine::blank();
    out << RasterLine::hero(QStringLiteral("BU MƏHSULU HAZIRLAMAYIN!"));
    return out;
}

// Takes the lines by value, since the caller's list may be gone when the task resumes. The paper
// width is read again after the drawing, which is why the builder has to outlive the task.
QCoro::Task<QByteArray> RasterReceiptBuilder::renderBytes(QList<RasterLine> lines) const
{
    const int width = paperWidthPx();
    const QImage picture = co_await TextRasterizer::rasterizeLines(std::move(lines), width);
    EscPosGenerator g(paperSizeForWidth(m_paperWidthMm));
    // The reset comes first so that no mode left by an earlier job affects this one. The feed
    // before the cut moves the last line clear of the blade.
    QByteArray out = g.reset();
    out += g.image(picture);
    out += g.feed(2);
    out += g.cut();
    co_return out;
}

// Gives only the text part of the receipt. Logo, fiscal block and QR codes are added by
// buildReceiptBytes(). Dividers use line() and so keep their size of 20 in unified mode, while the
// other texts follow it.
QList<RasterLine> RasterReceiptBuilder::receiptLines(const ReceiptInput &in,
                                                     const ReceiptLayout &layout) const
{
    const PrintOrder &order = in.order;
    const QString azn = kAzn;
    const auto text = [this](const QString &t, double size, bool bold, Align align) {
        return receiptText(t, size, bold, align);
    };
    // Puts a label and an amount on one left-aligned line, the label padded to the width in
    // characters. The currency is added here, so callers pass the bare amount.
    const auto amountLine = [&](const QString &label, int width, const QString &amount) {
        return text(padded(label, width) + amount + azn, 26, false, Align::Left);
    };
    QList<RasterLine> out;
    const QString name = upperInLanguage(kPaperLanguage, in.restaurant.name);
    out << text(name, 40, m_emphasis || m_unifiedMode, Align::Center);
    if (layout.showAddress && given(in.restaurant.address))
        out << text(*in.restaurant.address, 20, false, Align::Center);
    if (layout.showPhone && given(in.restaurant.phone))
        out << text(QStringLiteral("Tel: ") + *in.restaurant.phone, 20, false, Align::Center);
    if (layout.showVatNumber && given(in.restaurant.vatNumber))
        out << text(QStringLiteral("VÖEN: ") + *in.restaurant.vatNumber, 20, false, Align::Center);
    for (const QString &social : layout.socialLines())
        out << text(social, 20, false, Align::Center);
    out << line(divider(QLatin1Char('=')), 20, false, Align::Center);
    out << text(QStringLiteral("— KASSA —"), 26, false, Align::Center);
    // An order without a number is named by the first eight characters of its id, so the line is
    // never left without a reference unless the id is empty too.
    const QString number = given(order.orderNumber) ? *order.orderNumber : order.id.left(8);
    out << text(QStringLiteral("Çek №: ") + number, 26, false, Align::Left);
    out << text(QStringLiteral("Tarix: ")
                        + order.openedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                26, false, Align::Left);
    if (given(in.tableLabel))
        out << text(QStringLiteral("Masa: ") + *in.tableLabel, 26, false, Align::Left);
    if (given(in.waiterName))
        out << text(QStringLiteral("Ofisiant: ") + *in.waiterName, 26, false, Align::Left);
    out << line(divider(QLatin1Char('-')), 20, false, Align::Center);
    for (const PrintOrderLine &l : in.lines) {
        // Prints the amount before the line's own discount. The reduction shows up only once, in
        // the discount line under the subtotal.
        out << text(l.productName + QStringLiteral(" x") + printQuantity(l.quantity)
                            + QStringLiteral("   ") + printMoney(lineAmount(l)) + azn,
                    30, false, Align::Left);
        if (given(l.notes))
            out << text(QStringLiteral("  ! ") + *l.notes, 26, false, Align::Left);
    }
    out << line(divider(QLatin1Char('-')), 20, false, Align::Center);
    out << amountLine(QStringLiteral("Ara cəm:"), 24, printMoney(order.subtotal));
    // Padded to 23 instead of 24, because the minus sign takes the last place: 23 + 1 puts the
    // digits at the same character position as in the other amounts. The rounded value is tested,
    // so an amount that rounds to zero prints no line.
    if (layout.showDiscount && Money::round(order.discountAmount) > 0)
        out << amountLine(QStringLiteral("Endirim:"), 23,
                          QStringLiteral("-") + printMoney(order.discountAmount));
    // The charges the total holds besides the lines, each on its own line.
    if (layout.showServiceCharge && Money::round(order.serviceCharge) > 0)
        out << amountLine(kServiceChargeLabel + QLatin1Char(':'), 24,
                          printMoney(order.serviceCharge));
    // Depends on no layout switch, unlike service charge and VAT: a fee that does not round to
    // zero is shown on each receipt that has one.
    if (Money::round(order.deliveryFee) > 0)
        out << amountLine(kDeliveryFeeLabel + QLatin1Char(':'), 24, printMoney(order.deliveryFee));
    if (layout.showVat && Money::round(order.vatAmount) > 0)
        out << amountLine(QStringLiteral("ƏDV:"), 24, printMoney(order.vatAmount));
    out << line(divider(QLatin1Char('=')), 20, false, Align::Center);

    // The total as the text form prints it: the compact preset gives one
    // "CƏMİ" line at the size of the others; else, with the double total, a
    // plain "Cəm" line above "YEKUN"; the bold preset draws the total larger.
    const bool compact = layout.fontPreset == QLatin1String("compact");
    // The compact preset overrides the double total, so both switches set together still give one
    // line.
    const bool doubleTotal = layout.showDoubleTotal && !compact;
    // Printed as the order holds it; it is not added up again from the lines and charges above.
    const QString total = printMoney(order.totalAmount) + azn;
    const double totalSize = compact                     ? kCompactTotalSize
            : layout.fontPreset == QLatin1String("bold") ? kBoldTotalSize
                                                         : kStandardTotalSize;
    const bool totalBold = m_emphasis || m_unifiedMode;
    // Both lines of the double total show the same amount; only label, size and weight differ. In
    // unified mode the sizes are equal too, and the weight is what sets the second one apart.
    if (doubleTotal)
        out << text(QStringLiteral("Cəm: ") + total, 26, false, Align::Right);
    out << text((doubleTotal ? QStringLiteral("YEKUN: ") : QStringLiteral("CƏMİ: ")) + total,
                totalSize, totalBold, Align::Right);
    // The tip is not part of the order's total, so the amount paid is their sum: 20.00 with a tip
    // of 2.00 gives 22.00. Without a tip neither line prints.
    if (in.tip > 0) {
        out << amountLine(QStringLiteral("Bəxşiş:"), 24, printMoney(in.tip));
        out << text(QStringLiteral("ÖDƏNİLƏN: ") + printMoney(order.totalAmount + in.tip) + azn, 26,
                    totalBold, Align::Right);
    }
    out << line(divider(QLatin1Char('=')), 20, false, Align::Center);
    // The unpaid mark belongs to an empty payment list alone. A single payment, even one below the
    // total, is listed instead and the mark stays away.
    if (!in.payments.isEmpty()) {
        out << text(QStringLiteral("Ödəniş:"), 26, false, Align::Left);
        for (const PrintPayment &p : in.payments)
            out << text(QStringLiteral("  ") + ReceiptBuilder::paymentLabel(p.method)
                                + QString(10, QLatin1Char(' ')) + printMoney(p.amount) + azn,
                        26, false, Align::Left);
    } else if (layout.showUnpaidStatus) {
        out << text(QStringLiteral("═ ÖDƏNMƏMİŞ ═"), 40, true, Align::Center);
    }
    out << RasterLine::blank();
    out << text(in.restaurant.footerMessage, 26, false, Align::Center);
    out << text(QStringLiteral("Velmora — ") + PrintBrand::makerDomain(), 20, false, Align::Center);
    return out;
}

// All arguments are copies, because they are used after several suspensions. The pieces are
// appended in the order they appear on paper: logo, receipt text, fiscal block, menu code,
// feedback code, cut.
QCoro::Task<QByteArray> RasterReceiptBuilder::buildReceiptBytes(ReceiptInput in,
                                                                QString feedbackLabel,
                                                                std::optional<QString> feedbackLink,
                                                                ReceiptLayout layout) const
{
    const int width = paperWidthPx();
    EscPosGenerator g(paperSizeForWidth(m_paperWidthMm));
    QByteArray out = g.reset();
    // A null picture means there is no logo to print; the feed is skipped with it, so the text
    // starts at the top.
    if (const QImage logo = receiptLogoPicture(layout); !logo.isNull()) {
        out += g.image(logo);
        out += g.feed(1);
    }
    out += g.image(co_await TextRasterizer::rasterizeLines(receiptLines(in, layout), width));

    const ReceiptFiscalData &fiscal = in.fiscal;
    // The fiscal id opens the whole block. Taxpayer number and check code print only inside it, so
    // a receipt without an id shows none of them.
    if (given(fiscal.fiscalId)) {
        QList<RasterLine> block;
        block << line(divider(QLatin1Char('=')), 20, false, Align::Center);
        block << line(QStringLiteral("E-KASSA"), 40, true, Align::Center);
        if (given(fiscal.taxpayerId))
            block << line(QStringLiteral("VÖEN: ") + *fiscal.taxpayerId, 26, false, Align::Center);
        block << line(QStringLiteral("Fiscal ID: ") + *fiscal.fiscalId, 26, true, Align::Center);
        out += g.image(co_await TextRasterizer::rasterizeLines(block, width));
        if (given(fiscal.qrUrl)) {
            out += g.feed(1);
            // Level M recovers from more damage than the L of the two codes below, at the price of
            // a denser code. The text has to be split into separate pictures around it, as the
            // code is a command of its own.
            out += g.qrCode(*fiscal.qrUrl, QrErrorCorrection::M);
            out += g.image(co_await TextRasterizer::rasterizeLines(
                    {line(QStringLiteral("Çeki yoxlamaq: ") + PrintBrand::fiscalCheckHost(), 20,
                          false, Align::Center)},
                    width));
        }
    }

    // Trimmed before the test, so an address of blanks prints no rule, code or label even with the
    // switch on.
    const QString menuUrl = layout.qrMenuUrl.trimmed();
    if (layout.showQrMenu && !menuUrl.isEmpty()) {
        out += g.rule(QLatin1Char('-'));
        out += g.qrCode(menuUrl, QrErrorCorrection::L);
        out += g.image(co_await TextRasterizer::rasterizeLines(
                {line(layout.qrMenuLabel.isEmpty() ? QStringLiteral("QR ilə menyu")
                                                   : layout.qrMenuLabel,
                      26, true, Align::Center)},
                width));
    }

    if (given(feedbackLink)) {
        QString link = *feedbackLink;
        // Replaces each occurrence of the placeholder, so a link ending in "?o={orderId}" ends in
        // "?o=A17" for the order id A17. A link without the placeholder is printed as given. It
        // works on a copy.
        link.replace(QLatin1String("{orderId}"), in.order.id);
        out += g.rule(QLatin1Char('-'));
        out += g.qrCode(link, QrErrorCorrection::L);
        out += g.image(co_await TextRasterizer::rasterizeLines(
                {line(feedbackLabel, 26, true, Align::Center)}, width));
    }
    // One feed and cut for the whole receipt, after the last optional block, so that all pieces
    // stay on one slip.
    out += g.feed(3);
    out += g.cut();
    co_return out;
}

} // namespace velmora::printing
