// The amounts a customer reads on the receipt add up on every road (the text
// form on both paper widths, the raster form and the print bridge's content)
// under every receipt setting: the lines come to the subtotal; the subtotal
// less the discount, plus the service charge and the delivery fee, is the
// total; the total and the tip are what was paid. A charge the total holds is
// never left off paper unless its switch hides it.
#include "EscPosDecoder.h"

#include "core/hardware/printer/PrintDispatch.h"
#include "printing/RasterReceiptBuilder.h"
#include "printing/ReceiptTemplate.h"
#include "printing/ThermalPrinterService.h"
#include "orders/Money.h"
#include "core/receipt/ReceiptDocument.h"
#include "core/receipt/ReceiptSample.h"
#include "core/settings/SettingsService.h"

#include <QRegularExpression>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace velmora::orders;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

enum class Road { text58, text80, raster, bridge };

const char *roadName(Road road)
{
    switch (road) {
    case Road::text58: return "text 58 mm";
    case Road::text80: return "text 80 mm";
    case Road::raster: return "raster";
    case Road::bridge: return "bridge";
    }
    return "";
}

// The print-bridge receipt of a sale as the bytes the terminal's own printers get.
QByteArray bridgeBytes(const RestaurantSettings &settings, const ReceiptInput &in)
{
    return PrintDispatch::contentBytes(
                   ReceiptTemplate::buildReceipt(BridgeReceiptInput{.order = in.order,
                                                                    .lines = in.lines,
                                                                    .payments = in.payments,
                                                                    .tip = in.tip,
                                                                    .tableLabel = in.tableLabel,
                                                                    .settings = settings}),
                   80)
            .value_or(QByteArray());
}

// The receipt's texts line by line, whatever the road.
QStringList printedTexts(Road road, const RestaurantSettings &settings, const ReceiptInput &in)
{
    const PrintLayoutSettings layout = SettingsService::printLayoutOf(settings);
    switch (road) {
    case Road::text58:
    case Road::text80:
        return printedLines(QCoro::waitFor(ThermalPrinterService::buildReceiptBytes(
                PrintLayout{.settings = layout}, in, road == Road::text58 ? 58 : 80)));
    case Road::raster: {
        QStringList texts;
        const RasterReceiptBuilder raster(80, layout.receiptUnifiedMode, layout.receiptEmphasis);
        for (const RasterLine &line : raster.receiptLines(in, layout.receipt))
            texts << line.text;
        return texts;
    }
    case Road::bridge: {
        const QByteArray bytes = bridgeBytes(settings, in);
        return bytes.isEmpty() ? QStringList{} : printedLines(bytes);
    }
    }
    return {};
}

// The printed letters folded to ASCII and lower case, so that the raster
// form's own letters and the text forms' transliteration read alike.
QString folded(QString text)
{
    static const QList<QPair<QString, QString>> letters{
            {"ə", "e"}, {"Ə", "e"}, {"ı", "i"}, {"İ", "i"}, {"ç", "c"}, {"Ç", "c"}, {"ş", "s"},
            {"Ş", "s"}, {"ö", "o"}, {"Ö", "o"}, {"ü", "u"}, {"Ü", "u"}, {"ğ", "g"}, {"Ğ", "g"}};
    for (const auto &[from, to] : letters)
        text.replace(from, to);
    return text.toLower().simplified();
}

// What the receipt says in amounts: each labelled amount once (the last one
// wins; none printed twice here), and the product lines summed.
struct PrintedAmounts
{
    double lines = 0;
    int lineCount = 0;
    QMap<QString, double> labelled; // "subtotal", "discount", "service", ...
    QStringList unread;

    std::optional<double> value(const QString &label) const
    {
        return labelled.contains(label) ? std::optional<double>(labelled.value(label))
                                        : std::nullopt;
    }
};

PrintedAmounts amountsOf(const QStringList &texts, const QStringList &products)
{
    static const QRegularExpression amount(
            QStringLiteral("^(.*?)[\\s:|]+(-?\\d+\\.\\d\\d)(?: azn)?$"));
    static const QList<QPair<QString, QString>> labels{
            {"ara cem", "subtotal"}, {"endirim", "discount"}, {"servis haqqi", "service"},
            {"catdirilma", "fee"},   {"edv", "vat"},          {"edv (daxil)", "vat"},
            {"cem", "sum"},          {"yekun", "total"},      {"cemi", "total"},
            {"bexsis", "tip"},       {"odenilen", "paid"}};
    PrintedAmounts out;
    for (const QString &text : texts) {
        const QRegularExpressionMatch match = amount.match(folded(text));
        if (!match.hasMatch())
            continue;
        const QString label = match.captured(1).trimmed();
        const double value = match.captured(2).toDouble();
        bool known = false;
        for (const auto &[word, key] : labels) {
            if (label == word) {
                // The discount prints with its minus sign.
                out.labelled.insert(key,
                                    key == QLatin1String("discount") ? std::abs(value) : value);
                known = true;
            }
        }
        for (const QString &product : products) {
            if (!known && label.contains(folded(product))) {
                out.lines += value;
                ++out.lineCount;
                known = true;
            }
        }
        if (!known)
            out.unread << text;
    }
    return out;
}

// A line as the order service stores it: its total after its own discount.
PrintOrderLine menuLine(const QString &name, double quantity, double unitPrice,
                        double discountPercent = 0)
{
    const double gross = quantity * unitPrice;
    const double discount = gross * discountPercent / 100.0;
    return PrintOrderLine{.productName = name,
                          .quantity = quantity,
                          .unitPrice = unitPrice,
                          .discountAmount = discount,
                          .totalAmount = gross - discount};
}

struct Sale
{
    const char *name;
    ReceiptInput input;
    QStringList products;
};

// A paid delivery with a line discount and an order discount, a service
// charge, a delivery fee and a tip; an unpaid table bill with a discount and a service charge; the
// receipt settings' own sample.
QList<Sale> sales()
{
    ReceiptInput delivery;
    delivery.order = PrintOrder{.id = QStringLiteral("ord-delivery-7"),
                                .orderNumber = QStringLiteral("77"),
                                .orderType = QStringLiteral("DELIVERY"),
                                .openedAt = QDateTime(QDate(2026, 3, 10), QTime(19, 5)),
                                .subtotal = 25.5,
                                .discountAmount = 4.9, // 2.40 off the kebabs, 2.50 off the order
                                .vatAmount = 3.53,
                                .serviceCharge = 2.55,
                                .deliveryFee = 3.0,
                                .totalAmount = 26.15};
    delivery.lines = {menuLine(QStringLiteral("Kabab"), 2, 12.0, 10),
                      menuLine(QStringLiteral("Ayran"), 1, 1.5)};
    delivery.payments = {{QStringLiteral("CARD"), 28.15}};
    delivery.tip = 2.0;

    ReceiptInput bill;
    bill.order = PrintOrder{.id = QStringLiteral("ord-table-4"),
                            .orderNumber = QStringLiteral("78"),
                            .orderType = QStringLiteral("DINE_IN"),
                            .openedAt = QDateTime(QDate(2026, 3, 10), QTime(20, 15)),
                            .subtotal = 37.0,
                            .discountAmount = 2.0,
                            .vatAmount = 5.9,
                            .serviceCharge = 3.7,
                            .totalAmount = 38.7};
    bill.lines = {menuLine(QStringLiteral("Plov"), 2, 18.5)};
    bill.tableLabel = QStringLiteral("4");

    return {{"paid delivery", delivery, {QStringLiteral("Kabab"), QStringLiteral("Ayran")}},
            {"unpaid table bill", bill, {QStringLiteral("Plov")}},
            {"settings sample",
             receiptSampleSale(QDateTime(QDate(2026, 1, 31), QTime(18, 5))),
             {QStringLiteral("Çay"), QStringLiteral("Pizza"), QStringLiteral("Lager")}}};
}

struct SettingsCase
{
    const char *name;
    RestaurantSettingsChanges changes;
};

QList<SettingsCase> settingsCases()
{
    return {
            {"defaults", {}},
            {"double total off", {.receiptShowDoubleTotal = false}},
            {"compact preset", {.receiptFontPreset = QStringLiteral("compact")}},
            {"bold preset", {.receiptFontPreset = QStringLiteral("bold")}},
            {"unified", {.receiptUnifiedMode = true}},
            {"light emphasis", {.receiptEmphasis = QStringLiteral("normal")}},
            {"unpaid status off", {.receiptShowUnpaidStatus = false}},
            {"service charge line off", {.receiptShowServiceCharge = false}},
            {"discount and VAT lines off", {.receiptShowDiscount = false, .receiptShowVat = false}},
    };
}

TEST(ReceiptAmounts, ThePrintedAmountsAddUpOnEveryRoadUnderEverySetting)
{
    for (const Sale &sale : sales()) {
        const PrintOrder &order = sale.input.order;
        for (const SettingsCase &c : settingsCases()) {
            const RestaurantSettings settings = RestaurantSettings{}.copyWith(c.changes);
            for (const Road road : {Road::text58, Road::text80, Road::raster, Road::bridge}) {
                SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                                     .arg(QLatin1String(sale.name), QLatin1String(c.name),
                                          QLatin1String(roadName(road)))
                                     .toStdString());
                const QStringList texts = printedTexts(road, settings, sale.input);
                ASSERT_FALSE(texts.isEmpty());
                const PrintedAmounts printed = amountsOf(texts, sale.products);
                SCOPED_TRACE(texts.join(QLatin1Char('\n')).toStdString());

                EXPECT_EQ(printed.lineCount, sale.input.lines.size());
                ASSERT_TRUE(printed.value("subtotal"));
                EXPECT_TRUE(Money::equal(printed.lines, *printed.value("subtotal")));
                ASSERT_TRUE(printed.value("total"));
                EXPECT_TRUE(Money::equal(*printed.value("total"), order.totalAmount));
                if (const auto sum = printed.value("sum"))
                    EXPECT_TRUE(Money::equal(*sum, order.totalAmount));

                // Each charge prints whenever the order has it and its switch
                // (the fee has none) lets it.
                const bool showService = settings.receiptShowServiceCharge;
                EXPECT_EQ(printed.value("service").has_value(),
                          showService && order.serviceCharge > 0);
                EXPECT_EQ(printed.value("fee").has_value(), order.deliveryFee > 0);
                EXPECT_EQ(printed.value("discount").has_value(),
                          settings.receiptShowDiscount && order.discountAmount > 0);

                // What a switch hides is the only thing the reader cannot add.
                const double hidden = (settings.receiptShowDiscount ? 0 : -order.discountAmount)
                        + (showService ? 0 : order.serviceCharge);
                const double added = *printed.value("subtotal")
                        - printed.value("discount").value_or(0)
                        + printed.value("service").value_or(0) + printed.value("fee").value_or(0)
                        + hidden;
                EXPECT_TRUE(Money::equal(added, *printed.value("total")))
                        << Money::format(added).toStdString() << " printed as "
                        << Money::format(*printed.value("total")).toStdString();

                EXPECT_EQ(printed.value("tip").has_value(), sale.input.tip > 0);
                if (sale.input.tip > 0) {
                    ASSERT_TRUE(printed.value("paid"));
                    EXPECT_TRUE(Money::equal(*printed.value("total") + *printed.value("tip"),
                                             *printed.value("paid")));
                }
            }
        }
    }
}

// Every receipt option the settings save changes the text and the raster
// receipt of an unpaid bill (the raster form used to ignore five of them, and
// the bold preset printed like the standard one).
TEST(ReceiptAmounts, EveryTotalAndStatusOptionReachesEveryForm)
{
    const ReceiptInput bill = sales().at(1).input;
    const auto texts = [&bill](Road road, const RestaurantSettings &settings) {
        if (road == Road::bridge)
            return decodeEscPos(bridgeBytes(settings, bill));
        if (road != Road::raster) {
            const PrintLayoutSettings layout = SettingsService::printLayoutOf(settings);
            return decodeEscPos(QCoro::waitFor(ThermalPrinterService::buildReceiptBytes(
                    PrintLayout{.settings = layout}, bill, road == Road::text58 ? 58 : 80)));
        }
        const PrintLayoutSettings layout = SettingsService::printLayoutOf(settings);
        QStringList lines;
        for (const RasterLine &line :
             RasterReceiptBuilder(80, layout.receiptUnifiedMode, layout.receiptEmphasis)
                     .receiptLines(bill, layout.receipt))
            lines << QStringLiteral("%1|%2|%3").arg(line.text).arg(line.size).arg(line.bold);
        return lines;
    };
    for (const Road road : {Road::text58, Road::text80, Road::raster, Road::bridge}) {
        const QStringList defaults = texts(road, RestaurantSettings{});
        QList<QStringList> seen{defaults};
        for (const SettingsCase &c : settingsCases()) {
            if (QLatin1String(c.name) == QLatin1String("defaults"))
                continue;
            SCOPED_TRACE(QStringLiteral("%1, %2")
                                 .arg(QLatin1String(c.name), QLatin1String(roadName(road)))
                                 .toStdString());
            const QStringList printed = texts(road, RestaurantSettings{}.copyWith(c.changes));
            EXPECT_NE(printed, defaults) << printed.join(QLatin1Char('\n')).toStdString();
            EXPECT_FALSE(seen.contains(printed)) << "prints like another option\n"
                                                 << printed.join(QLatin1Char('\n')).toStdString();
            seen << printed;
        }
    }
}

// The settings' preview prints the sample's service charge while its switch
// is on, and the sample's amounts add up.
TEST(ReceiptAmounts, ThePreviewShowsTheSampleServiceChargeWhileItsSwitchIsOn)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "switch on" : "switch off");
        const QByteArray document = QCoro::waitFor(receiptDocumentBytes(ReceiptDocumentRequest{
                .form = RestaurantSettings{}.copyWith({.receiptShowServiceCharge = on}),
                .hardware = HardwareConfig{},
                .paperWidthMm = 80,
                .sale = receiptSampleSale(QDateTime(QDate(2026, 1, 31), QTime(18, 5)))}));
        const QStringList lines = printedLines(document);
        EXPECT_EQ(lines.contains(QStringLiteral("Servis haqqi | 3.20 AZN")), on)
                << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("YEKUN | 35.20 AZN")))
                << lines.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
