/*
 * Builds the fixed orders, receipt layout and clock value that the printing tests feed to the
 * ticket and receipt builders. order() and line() fill the common fields, then each fixture sets
 * its amounts by hand, since nothing here is calculated: a changed line needs its subtotal, total
 * and payments changed with it. Each call returns a new value, so a test can alter its copy
 * freely. The printed result is compared with stored golden files, so a changed text or amount
 * also means writing those again.
 */
#pragma once

#include "printing/PrintDocuments.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>

// Orders used by the golden files and the layout tests.
namespace fixtures {

// A fixed clock value, 18 minutes after the openedAt that order() sets, so a ticket that shows one
// time in place of the other can be told apart.
inline QDateTime printTime()
{
    return QDateTime(QDate(2024, 6, 1), QTime(14, 3, 7));
}

inline velmora::printing::ReceiptRestaurant restaurant()
{
    velmora::printing::ReceiptRestaurant r;
    r.name = QStringLiteral("Dadlı Ev");
    r.address = QStringLiteral("Nizami küç. 12, Bakı");
    r.phone = QStringLiteral("+994 12 555 44 33");
    r.vatNumber = QStringLiteral("1234567891");
    return r;
}

// total is stored as given: neither the quantity nor modifier prices are worked into it. modifiers
// is a JSON array kept as text; leaving it or notes out gives an empty optional, not an empty
// string.
inline velmora::printing::PrintOrderLine line(const QString &name, double qty, double total,
                                              std::optional<QString> modifiers = {},
                                              std::optional<QString> notes = {})
{
    velmora::printing::PrintOrderLine l;
    l.productName = name;
    l.quantity = qty;
    l.totalAmount = total;
    l.modifiersJson = std::move(modifiers);
    l.notes = std::move(notes);
    return l;
}

// The amounts and the note are left for the caller to set. Passing std::nullopt as number gives an
// order without one.
inline velmora::printing::PrintOrder order(const QString &id, std::optional<QString> number,
                                           const QString &type)
{
    velmora::printing::PrintOrder o;
    o.id = id;
    o.orderNumber = std::move(number);
    o.orderType = type;
    o.openedAt = QDateTime(QDate(2024, 6, 1), QTime(13, 45, 0));
    return o;
}

// Dine-in with modifiers, a note, a fractional quantity, a discount, VAT, a
// split payment and a tip.
inline velmora::printing::ReceiptInput dineIn()
{
    velmora::printing::ReceiptInput in;
    in.order = order(QStringLiteral("0b7d5e2a-1c44-4f0e-9d0b-3a1f2e4c5d6e"), QStringLiteral("1042"),
                     QStringLiteral("DINE_IN"));
    in.order.notes = QStringLiteral("Ad günü masası");
    // The line totals add up to the subtotal: 24 + 3 + 3.75 = 30.75.
    in.lines = {
            line(QStringLiteral("Lülə kabab"), 2, 24.0,
                 QStringLiteral(
                         R"([{"name":"Acılı sous","price":1.5},{"name":"Soğansız","price":0}])"),
                 QStringLiteral("Az duzlu")),
            line(QStringLiteral("Çay"), 1, 3.0),
            line(QStringLiteral("Ağ pendir"), 0.25, 3.75),
    };
    in.order.subtotal = 30.75;
    in.order.discountAmount = 2.5;
    // VAT lies inside the total and is not added to it: 30.75 - 2.5 = 28.25, and 28.25 x 18 / 118
    // = 4.31.
    in.order.vatAmount = 4.31;
    in.order.totalAmount = 28.25;
    // The two payments cover the total, 20 + 8.25 = 28.25; the tip of 2 stands apart from it.
    in.payments = {{QStringLiteral("CARD"), 20.0}, {QStringLiteral("CASH"), 8.25}};
    in.tip = 2.0;
    in.restaurant = restaurant();
    in.tableLabel = QStringLiteral("5 · Zal");
    in.waiterName = QStringLiteral("Leyla Məmmədova");
    return in;
}

inline velmora::printing::ReceiptInput takeaway()
{
    // The plain case: no table, waiter, note, discount or VAT is set, and one cash payment covers
    // the whole 8.5 + 4 = 12.5.
    velmora::printing::ReceiptInput in;
    in.order = order(QStringLiteral("c1a2b3c4-0000-4000-8000-000000000001"), QStringLiteral("1043"),
                     QStringLiteral("TAKEAWAY"));
    in.lines = {line(QStringLiteral("Dönər"), 1, 8.5), line(QStringLiteral("Ayran"), 2, 4.0)};
    in.order.subtotal = 12.5;
    in.order.totalAmount = 12.5;
    in.payments = {{QStringLiteral("CASH"), 12.5}};
    in.restaurant = restaurant();
    return in;
}

// A delivery platform's order, recognised from its note, paid by a custom method.
inline velmora::printing::ReceiptInput delivery()
{
    velmora::printing::ReceiptInput in;
    in.order = order(QStringLiteral("d0d0d0d0-1111-4222-8333-444455556666"), QStringLiteral("1044"),
                     QStringLiteral("DELIVERY"));
    // The blanks around the name are part of the input, as is its lower case; trimming them here
    // would change what the test covers.
    in.order.salesChannelName = QStringLiteral(" wolt ");
    in.order.notes = QStringLiteral("[WOLT] Qapı kodu 45, zəng etməyin");
    // The price is a JSON string here but a number in dineIn(), so both forms reach the builders.
    in.lines = {line(QStringLiteral("Pizza Marqarita"), 1, 14.0,
                     QStringLiteral(R"([{"name":"Əlavə pendir","price":"2.00"}])"))};
    in.order.subtotal = 16.0;
    in.order.totalAmount = 16.0;
    in.payments = {{QStringLiteral("WOLT_PAY"), 16.0}};
    in.restaurant = restaurant();
    return in;
}

// A combo line of two with its components as laid out from the combo (one
// kebab and three teas each), a modifier and a note, beside a plain line.
inline velmora::printing::ReceiptInput comboParts()
{
    velmora::printing::ReceiptInput in;
    in.order = order(QStringLiteral("c0c0c0c0-3333-4444-8555-666677778888"), QStringLiteral("1046"),
                     QStringLiteral("DINE_IN"));
    velmora::printing::PrintOrderLine set = line(
            QStringLiteral("Gündüz seti"), 2, 20.0,
            QStringLiteral(R"([{"name":"Sarımsaq sousu","price":"1.00"}])"), QStringLiteral("Tez"));
    // These quantities are for the whole line, not for one set: 2 x 1 kebab and 2 x 3 teas. They
    // are set here because line() has no argument for them.
    set.comboParts = {{QStringLiteral("Toyuq kababı"), 2}, {QStringLiteral("Çay"), 6}};
    // Tea is both a component and a line of its own, so a search for its bare name would find two
    // places.
    in.lines = {set, line(QStringLiteral("Çay"), 1, 1.0)};
    in.order.subtotal = 21.0;
    in.order.totalAmount = 21.0;
    in.restaurant = restaurant();
    in.tableLabel = QStringLiteral("4");
    return in;
}

// A combo: its components are the line's stored modifiers, at no extra price.
inline velmora::printing::ReceiptInput combo()
{
    velmora::printing::ReceiptInput in;
    in.order = order(QStringLiteral("e5e5e5e5-2222-4333-8444-555566667777"), QStringLiteral("1045"),
                     QStringLiteral("DINE_IN"));
    // The two raw literals join into one JSON array, the first ending right after a comma. As the
    // components cost nothing, the line's 25 is the whole subtotal.
    in.lines = {line(
            QStringLiteral("Biznes lanç"), 2, 25.0,
            QStringLiteral(R"([{"name":"Mərci şorbası","price":0},{"name":"Toyuq plov","price":0},)"
                           R"({"name":"Kompot","price":0}])"))};
    in.order.subtotal = 25.0;
    in.order.totalAmount = 25.0;
    in.payments = {{QStringLiteral("KAPITAL_PAY"), 25.0}};
    in.restaurant = restaurant();
    in.tableLabel = QStringLiteral("12");
    in.waiterName = QStringLiteral("Rəşad");
    return in;
}

// Not paid yet, no order number, with the fiscal block and the feedback QR.
inline velmora::printing::ReceiptInput unpaidFiscal()
{
    velmora::printing::ReceiptInput in;
    // The order has no number, and payments stays empty below, which is what leaves it unpaid.
    in.order = order(QStringLiteral("3f9c2a7e-5b1d-4c8e-9a60-1d2e3f4a5b6c"), std::nullopt,
                     QStringLiteral("EXPRESS"));
    in.lines = {line(QStringLiteral("Kruassan"), 2, 7.0), line(QStringLiteral("Kapuçino"), 1, 5.5)};
    in.order.subtotal = 12.5;
    // Again inside the total: 12.5 x 18 / 118 = 1.91.
    in.order.vatAmount = 1.91;
    in.order.totalAmount = 12.5;
    in.restaurant = restaurant();
    in.fiscal.fiscalId = QStringLiteral("8YQmW3kR2pXz");
    // The link repeats fiscalId, so the two have to change together.
    in.fiscal.qrUrl = QStringLiteral("https://monitoring.e-kassa.gov.az/#/index?doc=8YQmW3kR2pXz");
    in.fiscal.taxpayerId = QStringLiteral("1402345671");
    return in;
}

inline velmora::printing::ReceiptInput longName()
{
    velmora::printing::ReceiptInput in;
    in.order = order(QStringLiteral("f1f1f1f1-3333-4444-8555-666677778888"), QStringLiteral("1046"),
                     QStringLiteral("DINE_IN"));
    // The name has 49 characters, one more than the 48 of an 80 mm line, so it cannot fit on one
    // line on either paper.
    in.lines = {line(QStringLiteral("Ev sayağı qoyun əti ilə badımcan dolması və qatıq"), 3, 167.5,
                     std::nullopt,
                     QStringLiteral("Qatığı ayrıca qabda, sarımsaqlı və nanəli verin"))};
    in.order.subtotal = 167.5;
    in.order.totalAmount = 167.5;
    in.payments = {{QStringLiteral("CARD"), 167.5}};
    in.restaurant = restaurant();
    in.tableLabel = QStringLiteral("VIP-3 · İkinci mərtəbə");
    return in;
}

// Five-digit amounts everywhere: lines, discount, VAT, totals, tip and payment.
inline velmora::printing::ReceiptInput largeTotal()
{
    velmora::printing::ReceiptInput in;
    in.order = order(QStringLiteral("b2b2b2b2-5555-4666-8777-88889999aaaa"), QStringLiteral("1048"),
                     QStringLiteral("DINE_IN"));
    in.lines = {line(QStringLiteral("Banket menyusu"), 40, 10000.0),
                line(QStringLiteral("Şərab"), 5, 1250.0)};
    in.order.subtotal = 11250.0;
    // 11250 - 1250 leaves exactly 10000, where the amount gains its fifth digit: "10000.00 AZN" is
    // twelve characters long.
    in.order.discountAmount = 1250.0;
    in.order.vatAmount = 1525.42;
    in.order.totalAmount = 10000.0;
    in.payments = {{QStringLiteral("CARD"), 10000.0}};
    in.tip = 500.0;
    in.restaurant = restaurant();
    in.tableLabel = QStringLiteral("Banket zalı");
    return in;
}

// Azerbaijani and Russian letters in names, note, modifiers and waiter.
inline velmora::printing::ReceiptInput letters()
{
    velmora::printing::ReceiptInput in;
    in.order = order(QStringLiteral("a9a9a9a9-4444-4555-8666-777788889999"), QStringLiteral("1047"),
                     QStringLiteral("DINE_IN"));
    in.order.salesChannelName = QStringLiteral("şirvan zalı");
    in.order.notes = QStringLiteral("Без лука, пожалуйста");
    // Cyrillic letters, ə, ş and the long dash are all outside Latin-1, and the last line is in
    // capitals, so the golden files show what such characters turn into.
    in.lines = {
            line(QStringLiteral("Борщ"), 1, 6.0,
                 QStringLiteral(R"([{"name":"Сметана","price":0.5}])")),
            line(QStringLiteral("Şəki halvası"), 2, 9.0, std::nullopt,
                 QStringLiteral("Çox şirin — olmasın")),
            line(QStringLiteral("ÇÖRƏK İŞĞÜÖ"), 1, 1.0),
    };
    in.order.subtotal = 16.0;
    in.order.totalAmount = 16.0;
    in.payments = {{QStringLiteral("CASH"), 16.0}};
    in.restaurant = restaurant();
    in.tableLabel = QStringLiteral("7 · Terras");
    in.waiterName = QStringLiteral("Иван Петров");
    return in;
}

// A 100 x 40 logo (a black frame around a white field with a black bar), as
// the settings store it: PNG in base64.
inline QString logoBase64()
{
    QImage logo(100, 40, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter painter(&logo);
    // The bars lie at rows 0 to 3, 36 to 39 and 16 to 23, the last of them only from column 20 to
    // 79.
    painter.fillRect(0, 0, 100, 4, Qt::black);
    painter.fillRect(0, 36, 100, 4, Qt::black);
    painter.fillRect(20, 16, 60, 8, Qt::black);
    // Ends the painting before the image is saved; the painter would otherwise stay active on it
    // until the function returns.
    painter.end();
    QByteArray png;
    // The buffer writes straight into png, which is declared first and so outlives it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// Every receipt switch on, with a logo, the four social links and a menu link.
inline velmora::printing::ReceiptLayout everythingShown()
{
    // Starts from the default layout. The feedback QR is not among the fields set here and keeps
    // its default.
    velmora::printing::ReceiptLayout layout;
    layout.logoBase64 = logoBase64();
    layout.showSocials = true;
    layout.instagram = QStringLiteral("@dadli.ev");
    layout.facebook = QStringLiteral("fb.com/dadliev");
    layout.whatsapp = QStringLiteral("+994 50 111 22 33");
    layout.tiktok = QStringLiteral("@dadliev");
    layout.showQrMenu = true;
    layout.qrMenuUrl = QStringLiteral("https://menu.example/dadli-ev");
    layout.qrMenuLabel = QStringLiteral("Menyu");
    return layout;
}

} // namespace fixtures
