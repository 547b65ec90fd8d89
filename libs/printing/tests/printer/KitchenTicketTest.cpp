/*
 * Checks the text and layout of kitchen tickets and cancellation chits, from the order data down
 * to the decoded paper. Small helpers build an order, run it through a ReceiptBuilder with a fixed
 * clock and turn the bytes back into lines, which the tests compare with literal text. Most
 * expectations use printedLines(); the test for unified mode reads decodeEscPos() instead, because
 * it needs the size and style commands. Tests that print a second document take a new builder for
 * it. The static helpers for delivery source, reference text and ticket lines are checked
 * directly, without printing.
 */
#include "EscPosDecoder.h"
#include "QtPrinters.h"
#include "Fixtures.h"

#include "printing/ReceiptBuilder.h"
#include "printing/ThermalPrinterService.h"

#include <gtest/gtest.h>

#include <climits>

using namespace velmora::printing;

namespace {

// The fixed clock is what lets the tests expect the literal time "01.06 14:03:07"; with the real
// time that line would change on every run.
ReceiptBuilder builder(bool unified = false, bool emphasis = true)
{
    ReceiptBuilder b(PaperSize::Mm58, unified, emphasis);
    b.setClock(&fixtures::printTime);
    return b;
}

// Station, table and waiter are constant, so a test varies only order, layout and lines. The
// station name also shows the change of letters on paper: "Əsas Mətbəx" is printed as "Esas
// Metbex".
QStringList kotLines(const PrintOrder &order, const KotLayout &layout = {},
                     QList<PrintOrderLine> lines = {fixtures::line("Plov", 2, 0)})
{
    ReceiptBuilder b = builder();
    return printedLines(b.buildKot(lines, QStringLiteral("Əsas Mətbəx"), order, layout,
                                   QStringLiteral("4"), QStringLiteral("Aysel")));
}

// The order number gives the reference "KOT #77" and the type DINE_IN gives the line "* RESTORANDA
// *"; several tests rely on both.
PrintOrder orderWithNote(std::optional<QString> note)
{
    PrintOrder o = fixtures::order(QStringLiteral("0123456789"), QStringLiteral("77"),
                                   QStringLiteral("DINE_IN"));
    o.notes = std::move(note);
    return o;
}

TEST(DeliverySource, DetectAndStrip)
{
    struct Case
    {
        std::optional<QString> note;
        // The platform name as it is printed, or nothing when the note does not start with a known
        // tag.
        std::optional<QString> source;
        // What remains of the note after the tag, trimmed; nothing when only blanks remain.
        std::optional<QString> stripped;
    };
    // A tag counts only in capitals and at the first character. " [WOLT] x" therefore has no
    // source, yet its note is still trimmed to "[WOLT] x". Only one tag is removed, so a second
    // one stays in the note. The printed name is not always the tag with a blank for the
    // underscore: YANDEX_FOOD becomes "YANDEX EDA".
    const std::vector<Case> cases = {
            {QStringLiteral("[WOLT] Qapıda zəng"), QStringLiteral("WOLT"),
             QStringLiteral("Qapıda zəng")},
            {QStringLiteral("[BOLT_FOOD]Tez"), QStringLiteral("BOLT FOOD"), QStringLiteral("Tez")},
            {QStringLiteral("[YANDEX_FOOD]  "), QStringLiteral("YANDEX EDA"), std::nullopt},
            {QStringLiteral("[WOLT]"), QStringLiteral("WOLT"), std::nullopt},
            {QStringLiteral("[wolt] x"), std::nullopt, QStringLiteral("[wolt] x")},
            {QStringLiteral(" [WOLT] x"), std::nullopt, QStringLiteral("[WOLT] x")},
            {QStringLiteral("[WOLT] [WOLT] x"), QStringLiteral("WOLT"), QStringLiteral("[WOLT] x")},
            {QStringLiteral("  "), std::nullopt, std::nullopt},
            {QString(), std::nullopt, std::nullopt},
            {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const std::string label = c.note ? c.note->toStdString() : "<none>";
        EXPECT_EQ(ReceiptBuilder::detectDeliverySource(c.note), c.source) << label;
        EXPECT_EQ(ReceiptBuilder::stripSourcePrefix(c.note), c.stripped) << label;
    }
}

// The order number wins; without it the first six characters of the id are used, so "abcdef123"
// gives "KOT #abcdef".
TEST(KitchenTicket, ReferenceText)
{
    PrintOrder o = fixtures::order(QStringLiteral("abcdef123"), QStringLiteral("1042"),
                                   QStringLiteral("DINE_IN"));
    EXPECT_EQ(ReceiptBuilder::kotReference(o), "KOT #1042");
    o.orderNumber.reset();
    EXPECT_EQ(ReceiptBuilder::kotReference(o), "KOT #abcdef");
    o.id = QStringLiteral("ab1"); // shorter than six: the whole id, never a read past its end
    EXPECT_EQ(ReceiptBuilder::kotReference(o), "KOT #ab1");
    // With neither number nor id the prefix is printed alone.
    o.id.clear();
    EXPECT_EQ(ReceiptBuilder::kotReference(o), "KOT #");
}

TEST(KitchenTicket, TicketLineFromStoredModifiers)
{
    struct Case
    {
        std::optional<QString> json;
        QStringList modifiers;
    };
    // Missing JSON, broken JSON and an object instead of an array all give no modifiers rather
    // than an error. Numbers and booleans are turned into text. A null entry ends the list, so "b"
    // after it is lost, while an entry without a name still counts and gives an empty modifier.
    const std::vector<Case> cases = {
            {std::nullopt, {}},
            {QStringLiteral("{broken"), {}},
            {QStringLiteral(R"({"name":"x"})"), {}},
            {QStringLiteral(R"([{"name":"Acılı"},{"name":5},{"name":1.5},{"name":true}])"),
             {"Acılı", "5", "1.5", "true"}},
            {QStringLiteral(R"([{"name":"a"},null,{"name":"b"}])"), {"a"}},
            {QStringLiteral(R"([{"id":"x"}])"), {""}},
    };
    for (const Case &c : cases) {
        const TicketLine t = ReceiptBuilder::toKotLine(
                fixtures::line(QStringLiteral("Şorba"), 1.5, 3, c.json, QStringLiteral("isti")));
        EXPECT_EQ(t.modifiers, c.modifiers) << (c.json ? c.json->toStdString() : "<none>");
        EXPECT_EQ(t.name, "Şorba");
        EXPECT_EQ(t.qty, 1.5);
        EXPECT_EQ(t.notes, QStringLiteral("isti"));
    }
}

TEST(KitchenTicket, PlatformNoteGivesSourceLineAndNoteLine)
{
    const QStringList wolt = kotLines(orderWithNote(QStringLiteral("[WOLT] Qapı kodu 45")));
    // contains() on the list compares whole lines, so this also proves that nothing else stands on
    // the line.
    EXPECT_TRUE(wolt.contains("!!! WOLT !!!"));
    EXPECT_TRUE(wolt.contains("** QEYD: Qapi kodu 45 **"));

    const QStringList bare = kotLines(orderWithNote(QStringLiteral("[WOLT]")));
    EXPECT_TRUE(bare.contains("!!! WOLT !!!"));
    // Joining the lines makes this a search for a part of the text, which rules the word out
    // anywhere on the ticket.
    EXPECT_FALSE(bare.join('\n').contains("QEYD"));

    const QStringList lower = kotLines(orderWithNote(QStringLiteral("[wolt] Qapı")));
    EXPECT_FALSE(lower.join('\n').contains("!!!"));
    // A tag in small letters is ordinary note text and is printed with the rest.
    EXPECT_TRUE(lower.contains("** QEYD: [wolt] Qapi **"));

    // A blank note: neither the note line nor its second rule.
    const QStringList blank = kotLines(orderWithNote(QStringLiteral("   ")));
    const QStringList none = kotLines(orderWithNote(std::nullopt));
    EXPECT_EQ(blank, none);
    // A 58 mm line holds 32 characters, so a full rule is 32 signs; two of them remain when there
    // is no note.
    EXPECT_EQ(none.count(QString(32, QLatin1Char('='))), 2);
}

TEST(KitchenTicket, QuantitiesSwitchesAndChefNotes)
{
    // One whole and one broken quantity: 2 is printed as "x2", 1.5 with two decimals as "x1.50".
    const QList<PrintOrderLine> lines = {fixtures::line("Plov", 2, 0),
                                         fixtures::line("Qoz", 1.5, 0)};
    const QStringList full = kotLines(orderWithNote(std::nullopt), {}, lines);
    // The first three lines are checked by position, because the station name must come first,
    // before the order type.
    EXPECT_EQ(full.at(0), "== Esas Metbex ==");
    EXPECT_EQ(full.at(1), "{feed 1}");
    EXPECT_EQ(full.at(2), "* RESTORANDA *");
    EXPECT_TRUE(full.contains("KOT #77"));
    EXPECT_TRUE(full.contains("01.06 14:03:07"));
    EXPECT_TRUE(full.contains("MASA: 4"));
    EXPECT_TRUE(full.contains("Ofisiant: Aysel"));
    EXPECT_TRUE(full.contains("Plov x2"));
    EXPECT_TRUE(full.contains("Qoz x1.50"));
    EXPECT_EQ(full.count(QString(32, QLatin1Char('.'))), 3); // a full 58 mm line each
    EXPECT_TRUE(full.contains("Qeyd:"));
    EXPECT_FALSE(full.contains("!! TEZ !!"));
    EXPECT_EQ(full.last(), "{cut}");

    // Each switch is turned against its default here, so every part checked above must disappear
    // and the urgent tag must appear.
    KotLayout off;
    off.showOrderRef = false;
    off.showOrderType = false;
    off.showWaiterName = false;
    off.chefNoteLines = 0;
    off.autoCut = false;
    off.showUrgentTag = true;
    const QStringList lean = kotLines(orderWithNote(std::nullopt), off, lines);
    EXPECT_FALSE(lean.contains("KOT #77"));
    EXPECT_TRUE(lean.contains("01.06 14:03:07")); // the time line always prints
    EXPECT_FALSE(lean.contains("* RESTORANDA *"));
    EXPECT_FALSE(lean.contains("Ofisiant: Aysel"));
    EXPECT_FALSE(lean.contains("Qeyd:"));
    EXPECT_TRUE(lean.contains("!! TEZ !!"));
    // Without the automatic cut the ticket ends with the feed, and no cut command follows it.
    EXPECT_EQ(lean.last(), "{feed 2}");
}

TEST(KitchenTicket, ChefNoteLinesStayWithinTheSettingsRange)
{
    // Values outside the range are moved to the nearest end: 3000 becomes the maximum, -5 becomes
    // 0. The two extreme integers show that no arithmetic on the raw value overflows.
    const std::pair<int, int> cases[] = {
            {0, 0},
            {1, 1},
            {PrintLayoutSettings::kMaxChefNoteLines, PrintLayoutSettings::kMaxChefNoteLines},
            {3000, PrintLayoutSettings::kMaxChefNoteLines},
            {INT_MAX, PrintLayoutSettings::kMaxChefNoteLines},
            {-5, 0},
            {INT_MIN, 0},
    };
    for (const auto &[asked, printed] : cases) {
        KotLayout layout;
        layout.chefNoteLines = asked;
        const QStringList lines = kotLines(orderWithNote(std::nullopt), layout);
        EXPECT_EQ(lines.count(QString(32, QLatin1Char('.'))), printed) << asked;
        // The heading goes with its lines: when no writing line is printed, "Qeyd:" must be
        // missing too.
        EXPECT_EQ(lines.contains("Qeyd:"), printed > 0) << asked;
    }
}

// The chef's writing lines are 40 dots; on 58 mm paper, whose line holds 32
// characters, each stays one printed line.
TEST(KitchenTicket, ChefNoteLinesAreFortyDotsWhereThePaperHoldsThem)
{
    struct Case
    {
        PaperSize paper;
        int dots;
    };
    for (const Case &c : {Case{PaperSize::Mm58, 32}, Case{PaperSize::Mm80, 40}}) {
        SCOPED_TRACE(c.dots);
        // Unified mode changes text sizes, so both modes are tried to show that the dotted lines
        // keep their width.
        for (const bool unified : {false, true}) {
            ReceiptBuilder b(c.paper, unified, true);
            b.setClock(&fixtures::printTime);
            const QStringList lines = printedLines(b.buildKot(
                    {fixtures::line("Plov", 1, 0)}, QStringLiteral("Bar"),
                    orderWithNote(std::nullopt), KotLayout{}, std::nullopt, std::nullopt));
            const qsizetype qeyd = lines.indexOf(QStringLiteral("Qeyd:"));
            // Stops here if the heading is missing, since the position -1 would make the next
            // check compare unrelated lines.
            ASSERT_GE(qeyd, 0);
            // Taking four lines and expecting the feed as the fourth also catches wrapping: 40
            // dots on 58 mm paper would otherwise split into 32 and 8 and push the feed down.
            EXPECT_EQ(lines.mid(qeyd + 1, 4),
                      (QStringList{QString(c.dots, QLatin1Char('.')),
                                   QString(c.dots, QLatin1Char('.')),
                                   QString(c.dots, QLatin1Char('.')), QStringLiteral("{feed 2}")}))
                    << "unified " << unified;
        }
    }
}

// An empty string and no value are different things on a ticket: the empty one still prints its
// label, and only a missing one drops the line.
TEST(KitchenTicket, EmptyTableLabelAndWaiterStillPrint)
{
    KotTicket t;
    t.stationName = QStringLiteral("Bar");
    t.referenceText = QStringLiteral("KOT #1");
    t.tableLabel = QString();
    t.waiterName = QString();
    ReceiptBuilder b = builder();
    const QStringList lines = printedLines(b.buildKotRaw(t, {}));
    EXPECT_TRUE(lines.contains("MASA: "));
    EXPECT_TRUE(lines.contains("Ofisiant: "));

    t.tableLabel.reset();
    t.waiterName.reset();
    ReceiptBuilder b2 = builder();
    const QStringList without = printedLines(b2.buildKotRaw(t, {}));
    EXPECT_FALSE(without.join('\n').contains("MASA"));
    EXPECT_FALSE(without.join('\n').contains("Ofisiant"));
}

TEST(KitchenTicket, WaiterTicketSourceNoteAndCashierTotal)
{
    KotTicket t;
    t.stationName = QStringLiteral("Mətbəx");
    t.referenceText = QStringLiteral("KOT #9");
    t.orderTypeLabel = QStringLiteral("RESTORANDA");
    t.sourceNote = ReceiptBuilder::waiterSourceNote();
    ReceiptBuilder b = builder();
    const QStringList kitchen = printedLines(b.buildKotRaw(t, {}));
    // The note has 36 characters and wraps on a line of 32; joining the lines with a blank puts it
    // together again for the search.
    EXPECT_TRUE(kitchen.join(' ').contains("- Ofisiant Proqrami ile gonderilib -"));
    // The sum line depends on the total alone: it is absent until a total is set below.
    EXPECT_FALSE(kitchen.join('\n').contains("CEMI"));

    t.total = 11.4;
    ReceiptBuilder b2 = builder();
    EXPECT_TRUE(printedLines(b2.buildKotRaw(t, {})).contains("CEMI: 11.40"));
}

TEST(KitchenTicket, UnifiedModeShrinksOnlyTheRoleLines)
{
    const PrintOrder order = orderWithNote(QStringLiteral("Tez"));
    ReceiptBuilder b = builder(true, true);
    KotLayout layout;
    layout.showUrgentTag = true;
    // decodeEscPos() keeps the commands in braces in front of the text, which is where size and
    // style can be seen.
    const QStringList raw =
            decodeEscPos(b.buildKot({fixtures::line("Plov", 1, 0)}, QStringLiteral("Bar"), order,
                                    layout, QStringLiteral("4"), std::nullopt));
    // Compares the end of each line, because the commands stand before the text. If nothing
    // matches, the empty result contains no command, so the expectation that uses it fails.
    auto lineWith = [&](const QString &text) {
        for (const QString &l : raw)
            if (l.endsWith(text))
                return l;
        return QString();
    };
    EXPECT_TRUE(lineWith("== Bar ==").contains("{2x2}"));
    EXPECT_TRUE(lineWith("!! TEZ !!").contains("{rev}"));
    EXPECT_TRUE(lineWith("* RESTORANDA *").contains("{1x1}"));
    EXPECT_TRUE(lineWith("MASA: 4").contains("{2x2}"));
    EXPECT_TRUE(lineWith("** QEYD: Tez **").contains("{b}")
                || lineWith("** QEYD: Tez **").contains("{1x1}"));
    EXPECT_TRUE(lineWith("Plov x1").contains("{2x2}"));
}

// The argument overrides the stored switch in both directions, and every other value is taken over
// unchanged.
TEST(KitchenTicket, LayoutFromSettingsTakesTheCallersReferenceSwitch)
{
    PrintLayoutSettings settings;
    settings.kot.stationSize = QStringLiteral("large");
    settings.kot.chefNoteLines = 1;
    settings.kot.showUrgentTag = true;
    for (const bool showOrderRef : {false, true}) {
        KotLayout expected = settings.kot;
        expected.showOrderRef = showOrderRef;
        EXPECT_EQ(KotLayout::fromSettings(settings, showOrderRef), expected) << showOrderRef;
    }
}

// A chit is built without a layout, so there is no switch that could leave out the final cut.
TEST(CancelChit, LinesAndAlwaysCut)
{
    CancelChit c;
    c.cancelledBy = QStringLiteral("Aygün");
    TicketLine l;
    l.name = QStringLiteral("Dolma");
    l.qty = 1.5;
    l.modifiers = {QStringLiteral("Qatıq")};
    l.notes = QStringLiteral("not printed on a chit");
    c.lines = {l};
    c.referenceText = QStringLiteral("KOT #5");
    c.reason = QStringLiteral("Səhv");
    c.stationName = QStringLiteral("BAR");
    c.tableLabel = QStringLiteral("3");
    c.waiterName = QStringLiteral("Nigar");
    ReceiptBuilder b = builder();
    const QStringList lines = printedLines(b.buildCancelChitRaw(c));
    // The blanks at both ends belong to the printed title, so the comparison includes them.
    EXPECT_EQ(lines.at(0), " !!! LEGV !!! ");
    EXPECT_TRUE(lines.contains("== BAR =="));
    EXPECT_TRUE(lines.contains("KOT #5"));
    EXPECT_TRUE(lines.contains("01.06 14:03:07"));
    EXPECT_TRUE(lines.contains("MASA: 3"));
    EXPECT_TRUE(lines.contains("Ofisiant: Nigar"));
    EXPECT_TRUE(lines.contains("Legv eden: Aygun"));
    // On a chit the quantity stands before the name, unlike "Qoz x1.50" on a ticket, but it is
    // formatted the same way.
    EXPECT_TRUE(lines.contains("1.50 x Dolma    legv olundu."));
    EXPECT_TRUE(lines.contains("  + Qatiq"));
    EXPECT_FALSE(lines.join('\n').contains("not printed"));
    EXPECT_TRUE(lines.contains("Sebeb: Sehv"));
    EXPECT_TRUE(lines.contains(" BU MEHSULU HAZIRLAMAYIN! "));
    EXPECT_EQ(lines.last(), "{cut}");

    // Here an empty table label or canceller is left out just like a missing one, while a kitchen
    // ticket would still print the empty table line.
    c.tableLabel = QString();
    c.waiterName.reset();
    c.cancelledBy = QString();
    c.reason.reset();
    ReceiptBuilder b2 = builder();
    const QString bare = printedLines(b2.buildCancelChitRaw(c)).join('\n');
    EXPECT_FALSE(bare.contains("MASA"));
    EXPECT_FALSE(bare.contains("Ofisiant"));
    EXPECT_FALSE(bare.contains("Legv eden"));
    EXPECT_FALSE(bare.contains("Sebeb"));
}

} // namespace
