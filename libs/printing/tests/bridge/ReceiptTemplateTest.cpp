// Print-bridge content of the receipt, the kitchen ticket and the test page,
// against checked-in golden JSON. Regenerate with VELMORA_UPDATE_GOLDENS=1
// and read the diff before committing.
#include "printing/PrintBrand.h"
#include "printing/ReceiptTemplate.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include "TestPaths.h"

using namespace velmora::orders;
using namespace velmora::printing;

namespace {

// Handed to the kitchen ticket and the test page as their current time, so that their golden files
// do not change from run to run. The receipt builder is not given it.
const QDateTime kNow(QDate(2024, 6, 1), QTime(14, 3, 7));

// The total is for the whole line, not for one piece. Modifiers and notes that are left out stay
// without a value, which is not the same as an empty text.
PrintOrderLine line(const QString &name, double qty, double total,
                    std::optional<QString> modifiers = {}, std::optional<QString> notes = {})
{
    PrintOrderLine l;
    l.productName = name;
    l.quantity = qty;
    l.totalAmount = total;
    l.modifiersJson = std::move(modifiers);
    l.notes = std::move(notes);
    return l;
}

// A delivery order with every receipt switch on: logo, address, phone, VAT
// number, socials, discount, service charge, VAT, tip, split payment, QR
// menu, fiscal record with its check link. One modifier list breaks halfway.
BridgeReceiptInput everything()
{
    BridgeReceiptInput in;
    in.order.id = QStringLiteral("0b7d5e2a-1c44-4f0e-9d0b-3a1f2e4c5d6e");
    in.order.orderNumber = QStringLiteral("1042");
    in.order.orderType = QStringLiteral("DELIVERY");
    // The channel name comes with blanks around it and in small letters, and the notes below
    // repeat the channel in brackets and end in blanks. The golden files fix what the templates
    // make of such raw input.
    in.order.salesChannelName = QStringLiteral(" wolt ");
    in.order.notes = QStringLiteral("[WOLT] Qapı kodu 12  ");
    in.order.openedAt = QDateTime(QDate(2024, 6, 1), QTime(13, 45));
    // The amounts agree with each other: the line totals 24.0 + 4.5 + 2.0 give 30.5, and less the
    // discount of 3.05 that is 27.45. The VAT is contained in the total: 27.45 * 18 / 118 rounds
    // to 4.19. Change one and the others need changing too.
    in.order.subtotal = 30.5;
    in.order.discountAmount = 3.05;
    in.order.vatAmount = 4.19;
    in.order.totalAmount = 27.45;
    // Three kinds of modifier text: a sound list with one price of 0; a list with a price given as
    // text and then the number 7 where an object belongs, followed by one more proper entry; and
    // text that is not JSON.
    in.lines = {
            line(QStringLiteral("Lülə kabab"), 2, 24.0,
                 QStringLiteral(
                         R"([{"name":"Acılı sous","price":1.5},{"name":"Soğansız","price":0}])"),
                 QStringLiteral("Az duzlu")),
            line(QStringLiteral("Ayran"), 1.5, 4.5,
                 QStringLiteral(R"([{"name":"Buzlu","price":"0.50"},7,{"name":"never"}])")),
            line(QStringLiteral("Çay"), 1, 2.0, QStringLiteral("not json")),
    };
    // Together 30.45, which is the total of 27.45 and the tip of 3. The service charge set below
    // is not part of that sum.
    in.payments = {{QStringLiteral("CASH"), 20}, {QStringLiteral("KAPITAL_PAY"), 10.45}};
    in.tip = 3;
    in.order.serviceCharge = 3.05;
    in.tableLabel = QStringLiteral("Zal 1 · Masa 4");
    in.fiscal.fiscalId = QStringLiteral("FSC-889");
    in.fiscal.qrUrl = QStringLiteral("https://check.example/FSC-889");
    in.fiscal.taxpayerId = QStringLiteral("1700000001");
    // A reference into the result, so the assignments below change the input that is returned and
    // not a copy.
    RestaurantSettings &s = in.settings;
    s.name = QStringLiteral("Dadlı Ev");
    s.address = QStringLiteral("Nizami küç. 12, Bakı");
    s.phone = QStringLiteral("+994 12 555 44 33");
    s.vatNumber = QStringLiteral("1234567891");
    s.footerMessage = QStringLiteral("Yenə gözləyirik!");
    s.currencyCode = QStringLiteral("AZN");
    s.receiptLogoBase64 = QStringLiteral("iVBORw0KGgo=");
    s.receiptShowSocials = true;
    s.receiptInstagram = QStringLiteral("@dadli.ev");
    s.receiptFacebook = QStringLiteral("fb.com/dadliev");
    // Left empty among filled neighbours while the socials switch is on, so the golden file covers
    // an account that is not set.
    s.receiptWhatsapp = QString();
    s.receiptTiktok = QStringLiteral("@dadliev");
    s.receiptShowQrMenu = true;
    s.receiptQrMenuUrl = QStringLiteral("https://menu.example/dadli");
    return in;
}

// Every switch off, a dine-in order without a number, payments, tip, fiscal
// record or footer; the service charge is 0 although its switch is on.
BridgeReceiptInput nothingExtra()
{
    BridgeReceiptInput in;
    in.order.id = QStringLiteral("ab12c");
    in.order.orderType = QStringLiteral("DINE_IN");
    // Blanks only, so the notes are neither absent nor usable text.
    in.order.notes = QStringLiteral("   ");
    in.order.openedAt = QDateTime(QDate(2024, 6, 1), QTime(9, 5));
    in.order.subtotal = 12.5;
    // Not zero, yet below half a cent: at two decimals it would read 0.00.
    in.order.discountAmount = 0.004;
    in.order.vatAmount = 1.91;
    in.order.totalAmount = 12.5;
    in.lines = {line(QStringLiteral("Dolma"), 1, 12.5)};
    in.tableLabel = QString();
    // The address, phone, VAT number, logo, Instagram name and menu link are all filled in
    // although their switches are off. Whatever is absent from the output is then absent because
    // of the switch and not for want of a value.
    RestaurantSettings &s = in.settings;
    s.name = QStringLiteral("Dadlı Ev");
    s.address = QStringLiteral("Nizami küç. 12, Bakı");
    s.phone = QStringLiteral("+994 12 555 44 33");
    s.vatNumber = QStringLiteral("1234567891");
    s.footerMessage = QString();
    s.currencyCode = QStringLiteral("USD");
    s.receiptLogoBase64 = QStringLiteral("iVBORw0KGgo=");
    s.receiptShowLogo = false;
    s.receiptShowAddress = false;
    s.receiptShowPhone = false;
    s.receiptShowVatNumber = false;
    s.receiptShowSocials = false;
    s.receiptInstagram = QStringLiteral("@dadli.ev");
    s.receiptShowDiscount = false;
    s.receiptShowServiceCharge = true;
    s.receiptShowVat = false;
    s.receiptShowQrMenu = false;
    s.receiptQrMenuUrl = QStringLiteral("https://menu.example/dadli");
    return in;
}

// The name serves as the golden file's base name and as the suffix of the test's name, so it must
// be unique and made of letters, digits and underscores. The function runs inside the test, not
// when the suite is registered.
struct GoldenCase
{
    const char *name;
    std::function<QJsonArray()> make;
};

// GoogleTest uses this to show the parameter; a type it cannot print would appear as raw bytes.
std::ostream &operator<<(std::ostream &os, const GoldenCase &c)
{
    return os << c.name;
}

class BridgeContentGoldenTest : public ::testing::TestWithParam<GoldenCase>
{
};

// With updating switched on, the test writes the new content and returns before any comparison, so
// such a run passes whatever the templates produce.
TEST_P(BridgeContentGoldenTest, ContentMatchesItsGoldenFile)
{
    const GoldenCase &c = GetParam();
    const QByteArray actual = QJsonDocument(c.make()).toJson(QJsonDocument::Indented);
    const QString path = QDir(testsPath(QStringLiteral("bridge/golden")))
                                 .filePath(QString::fromLatin1(c.name) + QStringLiteral(".json"));
    // An unset variable or one that is not a number reads as 0, so just the value 1 turns updating
    // on.
    if (qEnvironmentVariableIntValue("VELMORA_UPDATE_GOLDENS") == 1) {
        QFile out(path);
        // QFile creates a missing file but not a missing folder, so the golden folder has to exist
        // already.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(actual);
        return;
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly))
            << path.toStdString() << " (run with VELMORA_UPDATE_GOLDENS=1)";
    // The whole text must match, indentation and final newline included. As std::string,
    // GoogleTest can show a line-by-line difference when several lines are involved.
    EXPECT_EQ(QString::fromUtf8(actual).toStdString(),
              QString::fromUtf8(in.readAll()).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
        Documents, BridgeContentGoldenTest,
        ::testing::Values(GoldenCase{"receipt_everything",
                                     [] { return ReceiptTemplate::buildReceipt(everything()); }},
                          GoldenCase{"receipt_switches_off",
                                     [] { return ReceiptTemplate::buildReceipt(nothingExtra()); }},
                          GoldenCase{"kot_delivery",
                                     [] {
                                         const BridgeReceiptInput in = everything();
                                         return ReceiptTemplate::buildKot(
                                                 in.lines, QStringLiteral("Əsas mətbəx"), in.order,
                                                 true, in.tableLabel, QStringLiteral("Orxan"),
                                                 kNow);
                                     }},
                          GoldenCase{"kot_no_reference",
                                     [] {
                                         // Takes the order that has no number and passes neither
                                         // of the two optional texts, where the ticket above
                                         // passes a table label and a name.
                                         const BridgeReceiptInput in = nothingExtra();
                                         return ReceiptTemplate::buildKot(
                                                 in.lines, QStringLiteral("Bar"), in.order, false,
                                                 std::nullopt, std::nullopt, kNow);
                                     }},
                          GoldenCase{"test_page",
                                     [] { return ReceiptTemplate::buildTestPrint(kNow); }}),
        [](const ::testing::TestParamInfo<GoldenCase> &info) {
            // Without this function the tests would be numbered 0, 1, 2 and a failure would not
            // name its golden file.
            return std::string(info.param.name);
        });

// An item without a "text" field adds an empty string, so the positions in the list still match
// those in the content.
QStringList texts(const QJsonArray &content)
{
    QStringList out;
    for (const QJsonValue &item : content)
        out.append(item.toObject().value(QStringLiteral("text")).toString());
    return out;
}

// Two-sided lines fill 42 characters; a longer pair keeps two blanks, uncut.
TEST(ReceiptTemplateTest, TwoSidedLinesFillTheWidthOrStayWhole)
{
    struct Case
    {
        int nameLength; // the left side is "1 x " and the name
        QString line;
    };
    const QString right = QStringLiteral("12.50 AZN");
    // The right side has 9 characters and "1 x " has 4. With 26 letters: 30 + 3 blanks + 9 = 42.
    // With 27 the gap is down to its minimum: 31 + 2 + 9 = 42. With 28 it cannot shrink further,
    // so the line grows to 32 + 2 + 9 = 43. With 5: 9 + 24 + 9 = 42.
    const QList<Case> cases{
            {26, QString(26, u'ə').prepend(QStringLiteral("1 x ")) + QStringLiteral("   ") + right},
            {27, QString(27, u'ə').prepend(QStringLiteral("1 x ")) + QStringLiteral("  ") + right},
            {28, QString(28, u'ə').prepend(QStringLiteral("1 x ")) + QStringLiteral("  ") + right},
            {5, QString(5, u'ə').prepend(QStringLiteral("1 x ")) + QString(24, u' ') + right},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nameLength);
        BridgeReceiptInput in = nothingExtra();
        // The base input uses USD, while the expected right side ends in AZN.
        in.settings.currencyCode = QStringLiteral("AZN");
        in.lines = {line(QString(c.nameLength, u'ə'), 1, 12.5)};
        // Only the presence of the item's line is checked; the rest of the receipt is the golden
        // files' business.
        const QStringList lines = texts(ReceiptTemplate::buildReceipt(in));
        ASSERT_TRUE(lines.contains(c.line)) << lines.join(u'\n').toStdString();
    }
    // Checks the expected strings themselves, so that a miscounted blank in the table is noticed.
    // "ə" takes one QChar, so size() equals the number of characters.
    EXPECT_EQ(cases.at(0).line.size(), 42);
    EXPECT_EQ(cases.at(2).line.size(), 43);
}

} // namespace
