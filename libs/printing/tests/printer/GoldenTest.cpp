// Exact bytes of the printed documents against checked-in golden files.
// Regenerate with VELMORA_UPDATE_GOLDENS=1 and read the .txt diff before
// committing: the .txt beside each .bin is the decoded form of the same bytes.
#include "EscPosDecoder.h"
#include "Fixtures.h"

#include "printing/ReceiptBuilder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include "TestPaths.h"

using namespace velmora::printing;

namespace {

// Builder options for one case, in the order unified, emphasis. A case written with {} keeps these
// defaults, so {} means emphasis on, while {false, false} turns it off.
struct Switches
{
    bool unified = false;
    bool emphasis = true;
};

// One document to print. The name becomes part of the golden file names and of the test name, so
// it must be unique and hold only letters, digits and underscores; renaming a case means renaming
// its files.
struct GoldenCase
{
    const char *name;
    Switches switches;
    std::function<QByteArray(ReceiptBuilder &)> make;
};

// GoogleTest uses this to show a parameter in its messages. Without it the struct would be dumped
// as raw bytes, which say nothing about the case.
std::ostream &operator<<(std::ostream &os, const GoldenCase &c)
{
    return os << c.name;
}

KotLayout kotLayout()
{
    return KotLayout{};
}

QByteArray receipt(ReceiptBuilder &b, const ReceiptInput &in, ReceiptLayout layout = {})
{
    return b.build(in, layout);
}

// Prints with the default layout; a case that needs other ticket settings calls buildKot itself.
QByteArray kot(ReceiptBuilder &b, const ReceiptInput &in,
               const QString &station = QStringLiteral("Əsas Mətbəx"))
{
    return b.buildKot(in.lines, station, in.order, kotLayout(), in.tableLabel, in.waiterName);
}

CancelChit chit()
{
    CancelChit c;
    c.cancelledBy = QStringLiteral("Aygün Əliyeva");
    TicketLine l;
    l.name = QStringLiteral("Lülə kabab");
    l.qty = 1;
    c.lines = {l};
    c.referenceText = QStringLiteral("KOT #1042");
    c.reason = QStringLiteral("Müştəri imtina etdi");
    c.stationName = QStringLiteral("ƏSAS MƏTBƏX");
    c.tableLabel = QStringLiteral("5");
    c.waiterName = QStringLiteral("Leyla Məmmədova");
    return c;
}

// The kitchen's and the cashier's copy of the same ticket, which differ only in the station name
// and the total.
KotTicket waiterTicket(bool cashierCopy)
{
    KotTicket t;
    TicketLine a;
    a.name = QStringLiteral("Qutab (göyərti)");
    a.qty = 3;
    TicketLine b;
    b.name = QStringLiteral("Dovğa");
    b.qty = 1;
    b.modifiers = {QStringLiteral("Isti")};
    t.lines = {a, b};
    t.stationName = cashierCopy ? QStringLiteral("KASSA") : QStringLiteral("Mətbəx");
    t.referenceText = QStringLiteral("KOT #1050");
    t.orderTypeLabel = QStringLiteral("RESTORANDA");
    t.tableLabel = QStringLiteral("9 · Zal");
    t.waiterName = QStringLiteral("Nigar");
    t.sourceNote = ReceiptBuilder::waiterSourceNote();
    // Only the cashier's copy is given a total; the kitchen's leaves the field as a new KotTicket
    // has it.
    if (cashierCopy)
        t.total = 11.4;
    return t;
}

const std::vector<GoldenCase> &cases()
{
    using namespace fixtures;
    // Built on the first call, so the list is ready however early the test registration asks for
    // it. Each entry's lambda makes its input only when the test runs.
    static const std::vector<GoldenCase> all = {
            {"receipt_dine_in", {}, [](ReceiptBuilder &b) { return receipt(b, dineIn()); }},
            {"receipt_takeaway", {}, [](ReceiptBuilder &b) { return receipt(b, takeaway()); }},
            {"receipt_delivery", {}, [](ReceiptBuilder &b) { return receipt(b, delivery()); }},
            {"receipt_combo", {}, [](ReceiptBuilder &b) { return receipt(b, combo()); }},
            {"receipt_unpaid_fiscal",
             {},
             [](ReceiptBuilder &b) {
                 ReceiptLayout layout;
                 layout.showFeedbackQr = true;
                 // The blanks around the link and the {orderId} placeholder are part of the input;
                 // tidying them would change what the case covers.
                 layout.feedbackQrUrl = QStringLiteral(" https://velmora.az/r/{orderId} ");
                 return receipt(b, unpaidFiscal(), layout);
             }},
            {"receipt_long_name", {}, [](ReceiptBuilder &b) { return receipt(b, longName()); }},
            {"receipt_logo_socials_qr",
             {},
             [](ReceiptBuilder &b) { return receipt(b, dineIn(), everythingShown()); }},
            {"receipt_letters", {}, [](ReceiptBuilder &b) { return receipt(b, letters()); }},
            {"receipt_large_total", {}, [](ReceiptBuilder &b) { return receipt(b, largeTotal()); }},
            {"receipt_dine_in_unified",
             {true, true},
             [](ReceiptBuilder &b) { return receipt(b, dineIn()); }},
            {"receipt_compact_no_emphasis",
             {false, false},
             [](ReceiptBuilder &b) {
                 ReceiptLayout layout;
                 layout.fontPreset = QStringLiteral("compact");
                 return receipt(b, dineIn(), layout);
             }},
            {"kot_dine_in", {}, [](ReceiptBuilder &b) { return kot(b, dineIn()); }},
            {"kot_takeaway", {}, [](ReceiptBuilder &b) { return kot(b, takeaway()); }},
            {"kot_delivery", {}, [](ReceiptBuilder &b) { return kot(b, delivery()); }},
            {"kot_combo", {}, [](ReceiptBuilder &b) { return kot(b, combo()); }},
            {"kot_combo_parts", {}, [](ReceiptBuilder &b) { return kot(b, comboParts()); }},
            {"kot_unpaid_no_number",
             {},
             [](ReceiptBuilder &b) { return kot(b, unpaidFiscal(), QStringLiteral("Bar")); }},
            {"kot_long_name", {}, [](ReceiptBuilder &b) { return kot(b, longName()); }},
            {"kot_letters", {}, [](ReceiptBuilder &b) { return kot(b, letters()); }},
            {"kot_unified_large_urgent",
             {true, true},
             [](ReceiptBuilder &b) {
                 // Moves several settings off the defaults at once, among them no automatic cut
                 // and no chef note lines, so this golden file covers what the other kitchen
                 // tickets leave alone.
                 KotLayout layout;
                 layout.showUrgentTag = true;
                 layout.stationSize = QStringLiteral("large");
                 layout.itemSize = QStringLiteral("compact");
                 layout.tableSize = QStringLiteral("large");
                 layout.autoCut = false;
                 layout.chefNoteLines = 0;
                 const ReceiptInput in = dineIn();
                 return b.buildKot(in.lines, QStringLiteral("Əsas Mətbəx"), in.order, layout,
                                   in.tableLabel, in.waiterName);
             }},
            {"waiter_ticket",
             {},
             [](ReceiptBuilder &b) { return b.buildKotRaw(waiterTicket(false), kotLayout()); }},
            {"waiter_ticket_cashier",
             {},
             [](ReceiptBuilder &b) { return b.buildKotRaw(waiterTicket(true), kotLayout()); }},
            {"cancel_chit", {}, [](ReceiptBuilder &b) { return b.buildCancelChitRaw(chit()); }},
            {"cancel_chit_unified",
             {true, true},
             [](ReceiptBuilder &b) { return b.buildCancelChitRaw(chit()); }},
    };
    return all;
}

QString goldenDir()
{
    return testsPath(QStringLiteral("printer/golden"));
}

// A file that cannot be opened gives an empty array, the same as an empty file; the test takes
// both as a missing golden.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failed open ends
// only this function: the caller goes on, with the failure already recorded.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

class GoldenTest : public ::testing::TestWithParam<std::tuple<GoldenCase, int>>
{
};

TEST_P(GoldenTest, BytesMatchGolden)
{
    const auto &[golden, paperWidth] = GetParam();
    ReceiptBuilder builder(paperSizeForWidth(paperWidth), golden.switches.unified,
                           golden.switches.emphasis);
    // Set before the document is made; with the real clock the printed time would differ on every
    // run.
    builder.setClock(&fixtures::printTime);
    const QByteArray actual = golden.make(builder);

    // The case receipt_dine_in at 58 mm gives receipt_dine_in_58, to which .bin and .txt are
    // added.
    const QString base =
            goldenDir() + QStringLiteral("/%1_%2").arg(QLatin1String(golden.name)).arg(paperWidth);
    // An unset or non-numeric variable reads as 0, so only the value 1 overwrites the files.
    if (qEnvironmentVariableIntValue("VELMORA_UPDATE_GOLDENS") == 1) {
        QDir().mkpath(goldenDir());
        writeFile(base + QStringLiteral(".bin"), actual);
        writeFile(base + QStringLiteral(".txt"), decodeEscPosText(actual).toUtf8());
        // Skipping ends the test here, so an updating run is not reported as a passed comparison.
        GTEST_SKIP() << "golden written: " << base.toStdString();
    }

    const QByteArray expected = readFile(base + QStringLiteral(".bin"));
    // Stops at a missing file; going on would compare against nothing and bury the cause under a
    // long difference.
    ASSERT_FALSE(expected.isEmpty()) << "missing golden " << base.toStdString()
                                     << ".bin (run with VELMORA_UPDATE_GOLDENS=1)";
    // Different bytes can decode to the same text, and then the text comparison passes.
    // ADD_FAILURE makes the test fail in that case as well.
    if (actual != expected) {
        // Show the difference the way it would print.
        EXPECT_EQ(decodeEscPosText(expected).toStdString(), decodeEscPosText(actual).toStdString());
        ADD_FAILURE() << "bytes differ from " << base.toStdString() << ".bin";
    }
    // The readable copy must describe the same bytes.
    EXPECT_EQ(QString::fromUtf8(readFile(base + QStringLiteral(".txt"))).toStdString(),
              decodeEscPosText(expected).toStdString());
}

// Combine pairs each case with both widths, so a new entry in cases() needs four golden files:
// .bin and .txt for 58 and for 80.
INSTANTIATE_TEST_SUITE_P(Documents, GoldenTest,
                         ::testing::Combine(::testing::ValuesIn(cases()),
                                            ::testing::Values(58, 80)),
                         [](const auto &info) {
                             // Gives names such as kot_combo_80, the same as the base name of the
                             // golden files, so a failed test leads straight to its files.
                             return std::string(std::get<0>(info.param).name) + "_"
                                     + std::to_string(std::get<1>(info.param));
                         });

} // namespace
