/*
 * Builds the customer receipt, the kitchen ticket and a test page as JSON arrays of print items:
 * text, separator, feed, QR code and image. Small helpers make one item each, and the builders
 * append them in the order they appear on paper, using pad() for lines with an amount on the
 * right. Settings and absent values decide which receipt sections are left out. Delivery source,
 * modifier wording and order reference come from static functions of ReceiptBuilder. Unified mode
 * also needs a last pass over the finished receipt, which removes the sizes the earlier steps set.
 */
#include "ReceiptTemplate.h"

#include "platform/i18n/LanguageCase.h"
#include "PrintBrand.h"
#include "PrintFormat.h"
#include "PrintLabels.h"
#include "ReceiptBuilder.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::printing {

namespace {

// Values are single bits, so they combine with |: center | bold | large is 1 + 2 + 4 = 7.
enum Flag { none = 0, center = 1, bold = 2, large = 4, small = 8 };

// Left alignment, normal weight and normal size are expressed by leaving the key out. When both
// size bits are set, large wins.
QJsonObject text(const QString &value, int flags = none)
{
    QJsonObject item{{QStringLiteral("type"), QStringLiteral("text")},
                     {QStringLiteral("text"), value}};
    if (flags & center)
        item.insert(QStringLiteral("align"), QStringLiteral("center"));
    if (flags & bold)
        item.insert(QStringLiteral("bold"), true);
    if (flags & large)
        item.insert(QStringLiteral("size"), QStringLiteral("large"));
    else if (flags & small)
        item.insert(QStringLiteral("size"), QStringLiteral("small"));
    return item;
}

QJsonObject separator()
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("separator")}};
}

QJsonObject feed(int lines)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("feed")},
                       {QStringLiteral("lines"), lines}};
}

QJsonObject qr(const QString &data)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("qr")},
                       {QStringLiteral("data"), data},
                       {QStringLiteral("align"), QStringLiteral("center")},
                       {QStringLiteral("size"), 6}};
}

// An optional that holds an empty string counts as absent, so no label is printed with nothing
// after it. Text made only of spaces still counts as filled.
bool filled(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

// Above zero once rounded to cents, so a line never shows "0.00" or "-0.00".
bool positive(double amount)
{
    return Money::round(amount) > 0;
}

} // namespace

// Pushes the right text to the end of a kLineWidth line. Texts of 9 and 10 characters give used =
// 21, and any wider line has its gap filled with spaces. When used equals the width, the two-space
// fallback fills the line exactly. Longer texts are not cut: the result runs past the width but
// keeps two spaces between them.
QString ReceiptTemplate::pad(const QString &left, const QString &right)
{
    const qsizetype used = left.size() + 2 + right.size();
    if (used < kLineWidth)
        return left + QString(kLineWidth - left.size() - right.size(), QLatin1Char(' ')) + right;
    return left + QStringLiteral("  ") + right;
}

// Totals, charges and VAT are taken from the order as stored and are not summed again from the
// lines, so the receipt repeats what the order holds.
QJsonArray ReceiptTemplate::buildReceipt(const BridgeReceiptInput &in)
{
    const RestaurantSettings &s = in.settings;
    const PrintOrder &order = in.order;
    // The currency code is part of the amount text, so pad() counts it when it works out the gap.
    const auto money = [&s](double amount) {
        return printMoney(amount) + QLatin1Char(' ') + s.currencyCode;
    };
    // The same options as the terminal's own receipt, in what the bridge's
    // items can say: bold, and one large size.
    const bool unified = s.receiptUnifiedMode;
    // Any value other than "normal", an empty one included, turns the emphasis on.
    const bool strong = s.receiptEmphasis != QLatin1String("normal");
    const bool compact = s.receiptFontPreset == QLatin1String("compact");
    const bool boldPreset = s.receiptFontPreset == QLatin1String("bold");
    // Unified mode makes item lines bold whatever the emphasis, and keeps soft lines plain.
    // Without it, both follow the emphasis alone.
    const int lineFlags = (unified || strong) ? bold : none;
    const int softFlags = (!unified && strong) ? bold : none;
    const int amountFlags = boldPreset ? bold : none;
    QJsonArray out;

    if (s.receiptShowLogo && filled(s.receiptLogoBase64)) {
        // The stored base64 text is passed on as it is. Unlike receiptLogoPicture(), nothing here
        // decodes, scales or checks it.
        out.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("image")},
                               {QStringLiteral("base64"), *s.receiptLogoBase64},
                               {QStringLiteral("align"), QStringLiteral("center")}});
        out.append(feed(1));
    }
    // Capitals follow the paper's language because a letter such as "i" has different capitals in
    // different languages.
    out.append(text(upperInLanguage(kPaperLanguage, s.name), center | bold | large));
    if (s.receiptShowAddress && filled(s.address))
        out.append(text(*s.address, center));
    if (s.receiptShowPhone && filled(s.phone))
        out.append(text(QStringLiteral("Tel: ") + *s.phone, center));
    if (s.receiptShowVatNumber && filled(s.vatNumber))
        out.append(text(QStringLiteral("VÖEN: ") + *s.vatNumber, center));
    if (s.receiptShowSocials) {
        const QList<QPair<QString, std::optional<QString>>> socials{
                {QStringLiteral("Instagram: "), s.receiptInstagram},
                {QStringLiteral("Facebook: "), s.receiptFacebook},
                {QStringLiteral("WhatsApp: "), s.receiptWhatsapp},
                {QStringLiteral("TikTok: "), s.receiptTiktok},
        };
        for (const auto &[name, link] : socials)
            if (filled(link))
                out.append(text(name + *link, center));
    }
    out.append(separator());
    out.append(text(QStringLiteral("— KASSA —"), center | bold));
    if (const auto source = ReceiptBuilder::detectDeliverySource(order.notes)) {
        out.append(text(QStringLiteral("*** ÇATDIRILMA · ") + *source + QStringLiteral(" ***"),
                        center | bold | large));
        out.append(separator());
    }
    // Without an order number the first eight characters of the id stand in. The kitchen reference
    // takes six, so the two papers then show different lengths of the same id.
    out.append(text(QStringLiteral("CEK #")
                    + (filled(order.orderNumber) ? *order.orderNumber : order.id.left(8))));
    // This is the time the order was opened, not the time of printing, so a reprint shows the same
    // date.
    out.append(text(QStringLiteral("Tarix: ")
                    + order.openedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
    out.append(text(QStringLiteral("Tip: ")
                    + salesTypeLabel(order.orderType, order.salesChannelName)));
    if (filled(in.tableLabel))
        out.append(text(QStringLiteral("Masa: ") + *in.tableLabel));
    out.append(separator());

    for (const PrintOrderLine &line : in.lines) {
        out.append(text(pad(printQuantity(line.quantity) + QStringLiteral(" x ") + line.productName,
                            money(receiptLineAmount(line.totalAmount, line.discountAmount))),
                        lineFlags));
        if (line.modifiersJson) {
            const QJsonDocument doc = QJsonDocument::fromJson(line.modifiersJson->toUtf8());
            // Text that is not valid JSON gives a null document, which is not an array. The
            // modifiers are then skipped and the item line still stands.
            if (doc.isArray()) {
                // With [{A}, 5, {B}] only A gets a line, because the loop ends at the number.
                for (const QJsonValue &element : doc.array()) {
                    if (!element.isObject())
                        break; // what follows a broken element is not printed
                    const QJsonObject modifier = element.toObject();
                    out.append(text(ReceiptBuilder::modifierLine(
                            jsonText(modifier.value(QStringLiteral("name"))),
                            modifier.value(QStringLiteral("price")))));
                }
            }
        }
        if (filled(line.notes))
            out.append(text(QStringLiteral("   * ") + *line.notes));
    }
    out.append(separator());

    // The note keeps its platform tag here, while the kitchen ticket strips it. A note of spaces
    // only trims to nothing and drops its separator too.
    const QString note = order.notes.value_or(QString()).trimmed();
    if (!note.isEmpty()) {
        out.append(text(QStringLiteral("Qeyd: ") + note, softFlags));
        out.append(separator());
    }
    out.append(text(pad(QStringLiteral("Ara cəm"), money(order.subtotal)), amountFlags));
    // The discount is tested as a positive amount and the minus sign is added as text.
    if (s.receiptShowDiscount && positive(order.discountAmount))
        out.append(text(
                pad(QStringLiteral("Endirim"), QStringLiteral("-") + money(order.discountAmount)),
                amountFlags));
    // The service charge the order's total holds (not one worked out again
    // from today's rate), and the delivery fee, so the lines add up.
    if (s.receiptShowServiceCharge && positive(order.serviceCharge))
        out.append(text(pad(kServiceChargeLabel, money(order.serviceCharge)), amountFlags));
    if (positive(order.deliveryFee))
        out.append(text(pad(kDeliveryFeeLabel, money(order.deliveryFee)), amountFlags));
    // The label marks this VAT as already included, so the line is not one more amount to add up.
    if (s.receiptShowVat && positive(order.vatAmount))
        out.append(text(pad(QStringLiteral("ƏDV (daxil)"), money(order.vatAmount)), amountFlags));
    // The double form prints the same total twice, first as a soft line and then as the large
    // "YEKUN". Otherwise a single "CƏMİ" line appears, and the compact preset always takes that
    // form.
    const bool doubleTotal = s.receiptShowDoubleTotal && !compact;
    if (doubleTotal)
        out.append(text(pad(QStringLiteral("Cəm"), money(order.totalAmount)), softFlags));
    out.append(text(pad(doubleTotal ? QStringLiteral("YEKUN") : QStringLiteral("CƏMİ"),
                        money(order.totalAmount)),
                    // The compact preset keeps the total at the single size.
                    compact ? bold | small : bold | large));
    // Unpaid means that no payment is recorded at all. One partial payment is enough to leave this
    // line out.
    if (s.receiptShowUnpaidStatus && in.payments.isEmpty())
        out.append(text(QStringLiteral("═ ÖDƏNMƏMİŞ ═"), center | bold));
    // The tip is not part of the order's total, so the paid line adds it: a total of 20.00 and a
    // tip of 2.00 print 22.00.
    if (positive(in.tip)) {
        out.append(text(pad(QStringLiteral("Bəxşiş"), money(in.tip)), amountFlags));
        out.append(text(pad(QStringLiteral("ÖDƏNİLƏN"), money(order.totalAmount + in.tip)),
                        bold | large));
    }
    out.append(separator());

    if (!in.payments.isEmpty()) {
        out.append(text(QStringLiteral("Ödəniş:"), softFlags));
        for (const PrintPayment &payment : in.payments)
            out.append(text(QStringLiteral("  ") + ReceiptBuilder::paymentLabel(payment.method)
                            + QStringLiteral(": ") + money(payment.amount)));
    }
    out.append(feed(1));

    if (s.receiptShowQrMenu && filled(s.receiptQrMenuUrl)) {
        out.append(feed(1));
        out.append(qr(*s.receiptQrMenuUrl));
        out.append(text(s.receiptQrMenuLabel.isEmpty() ? QStringLiteral("QR ilə menyu")
                                                       : s.receiptQrMenuLabel,
                        center | bold));
        out.append(feed(1));
    }

    // The fiscal id opens the whole block: without it, neither the taxpayer number nor the check
    // QR is printed. The taxpayer number here does not depend on receiptShowVatNumber, which
    // governs only the header line.
    if (filled(in.fiscal.fiscalId)) {
        out.append(separator());
        out.append(text(QStringLiteral("E-KASSA"), center | bold));
        if (filled(in.fiscal.taxpayerId))
            out.append(text(QStringLiteral("VÖEN: ") + *in.fiscal.taxpayerId, center));
        out.append(text(QStringLiteral("Fiscal ID: ") + *in.fiscal.fiscalId, center | bold));
        if (filled(in.fiscal.qrUrl)) {
            out.append(feed(1));
            out.append(qr(*in.fiscal.qrUrl));
            out.append(text(QStringLiteral("Yoxla: ") + PrintBrand::fiscalCheckHost(), center));
        }
        out.append(feed(1));
    }

    out.append(
            text(s.footerMessage.isEmpty() ? QStringLiteral("Təşəkkür edirik!") : s.footerMessage,
                 center | bold));
    out.append(text(QStringLiteral("Velmora - ") + PrintBrand::makerDomain(), center));
    out.append(feed(3));
    if (unified) {
        // One size for every line, as the terminal's own unified receipt.
        for (QJsonValueRef item : out) {
            // toObject() returns a copy, so the changed object has to be assigned back through the
            // reference to reach the array.
            QJsonObject object = item.toObject();
            object.remove(QStringLiteral("size"));
            item = object;
        }
    }
    return out;
}

// The ticket carries no prices. The caller supplies the time, so the same arguments give the same
// ticket.
QJsonArray ReceiptTemplate::buildKot(const QList<PrintOrderLine> &lines, const QString &stationName,
                                     const PrintOrder &order, bool showOrderRef,
                                     const std::optional<QString> &tableLabel,
                                     const std::optional<QString> &waiterName, const QDateTime &now)
{
    QJsonArray out;
    out.append(text(QStringLiteral("== ") + upperInLanguage(kPaperLanguage, stationName)
                            + QStringLiteral(" =="),
                    center | bold | large));
    if (const auto source = ReceiptBuilder::detectDeliverySource(order.notes))
        out.append(text(QStringLiteral("!!! ") + *source + QStringLiteral(" !!!"),
                        center | bold | large));
    out.append(text(QStringLiteral("— MƏTBƏX —"), center | bold));
    out.append(text(QStringLiteral("* ") + salesTypeLabel(order.orderType, order.salesChannelName)
                            + QStringLiteral(" *"),
                    center | bold | large));
    out.append(feed(1));
    if (showOrderRef)
        out.append(text(ReceiptBuilder::kotReference(order), bold | large));
    out.append(text(now.toString(QStringLiteral("dd.MM HH:mm:ss"))));
    if (tableLabel)
        out.append(text(QStringLiteral("MASA: ") + *tableLabel, bold | large));
    if (waiterName)
        out.append(text(QStringLiteral("Ofisiant: ") + *waiterName));
    out.append(separator());
    // The platform already stands in the banner above, so its tag is removed from the note. A note
    // that was only the tag leaves neither a note line nor its separator.
    if (const auto note = ReceiptBuilder::stripSourcePrefix(order.notes)) {
        out.append(text(QStringLiteral("** QEYD: ") + *note + QStringLiteral(" **"), bold | large));
        out.append(separator());
    }
    for (const PrintOrderLine &line : lines) {
        // toKotLine() supplies only the combo parts and modifiers here. Quantity, name and notes
        // are read from the order line itself.
        const TicketLine ticketLine = ReceiptBuilder::toKotLine(line);
        out.append(text(printQuantity(line.quantity) + QStringLiteral(" x ") + line.productName,
                        bold | large));
        // Part quantities are printed as toKotLine() returns them, and nothing here multiplies
        // them by the line's quantity.
        for (const PrintComboPart &part : ticketLine.comboParts)
            out.append(text(QStringLiteral("  - ") + printQuantity(part.quantity)
                                    + QStringLiteral(" x ") + part.name,
                            bold));
        for (const QString &modifier : ticketLine.modifiers)
            out.append(text(QStringLiteral("  + ") + modifier));
        if (filled(line.notes))
            out.append(text(QStringLiteral("  ! ") + *line.notes, bold));
        out.append(feed(1));
    }
    out.append(separator());
    out.append(feed(2));
    return out;
}

// Takes nothing but the time, so a test page can be built without restaurant settings or an order.
QJsonArray ReceiptTemplate::buildTestPrint(const QDateTime &now)
{
    return QJsonArray{
            text(QStringLiteral("Velmora - TEST"), center | bold | large),
            text(QStringLiteral("Print Bridge isleyir!"), center),
            text(now.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), center),
            separator(),
            feed(2),
    };
}

} // namespace velmora::printing
