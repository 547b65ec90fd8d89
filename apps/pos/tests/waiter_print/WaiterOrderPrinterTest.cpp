// Waiter-order printing: which tickets come out on which printer, what they
// say, the duplicate guard across calls and across the kitchen send, failing
// printers, and the local lines marked sent.
#include "fixtures/WaiterPrintFixture.h"

#include "fixtures/PathIdCases.h"

#include "printing/PrintLabels.h"
#include "core/orderprinting/waiter/WaiterOrderDetails.h"
#include "platform/utils/JsonText.h"
#include "fixtures/ProgramServices.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

// The names carry Azerbaijani letters on purpose, since tickets and diagnostics are compared with
// them. Plov goes to both the main kitchen and the grill, tea to the bar, salad to the main
// kitchen, and baklava appears on the cashier copy alone.
const QString kPlov = QStringLiteral("Şah plov");
const QString kTea = QStringLiteral("Çay");
const QString kSalad = QStringLiteral("Çoban salatı");
const QString kBaklava = QStringLiteral("Paxlava");
// Everything a full cashier copy must list, and the default set expectTickets searches for, so a
// product that strays onto the wrong ticket is noticed.
const QStringList kServerProducts{kPlov, kTea, kSalad, kBaklava};

// One expected ticket: its heading and the products on it.
struct Ticket
{
    // Without the "== " and " ==" that surround it on paper; expectTickets adds them.
    QString heading;
    QStringList products;
};
using Tickets = QList<Ticket>;

// A line with neither item key nor product id, so the duplicate guard and the choice of station
// have to manage with the name and quantity.
WaiterTicketLine given(const QString &name, double qty)
{
    return WaiterTicketLine{.name = name, .qty = qty};
}

// One connection to a fake printer counts as one ticket, which is what the helpers below rely on.
// The tests use fresh() between the cases of a table, so that printed keys, diagnostics and counts
// of one case do not reach the next.
class WaiterOrderPrinterTest : public WaiterPrintFixture
{
protected:
    // The printer got exactly these tickets, each with its heading and with
    // those of `products` it names and no other.
    void expectTickets(const char *which, const FakeRawPrinter &p, const Tickets &expected,
                       const QStringList &products = kServerProducts)
    {
        SCOPED_TRACE(which);
        // Tickets are compared in the order in which they reached the printer.
        const QList<QByteArray> got = p.connections();
        // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves only
        // this helper; the calling test goes on to its next check.
        ASSERT_EQ(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(has(got[i], QStringLiteral("== ") + expected[i].heading + " =="))
                    << got[i].toStdString();
            for (const QString &product : products)
                EXPECT_EQ(has(got[i], product + QStringLiteral(" x")),
                          expected[i].products.contains(product))
                        << product.toStdString() << "\n"
                        << got[i].toStdString();
        }
    }
    void expectNothingPrinted()
    {
        EXPECT_EQ(mainPrinter->connectionCount(), 0);
        EXPECT_EQ(kitchenPrinter->connectionCount(), 0);
        EXPECT_EQ(barPrinter->connectionCount(), 0);
        EXPECT_EQ(grillPrinter->connectionCount(), 0);
    }
    // Counts what the present printer objects received. Replacing a printer drops its earlier
    // tickets from the sum, so a total from before a replacement cannot simply be compared with
    // one from after it.
    int printedCount() const
    {
        return mainPrinter->connectionCount() + kitchenPrinter->connectionCount()
                + barPrinter->connectionCount() + grillPrinter->connectionCount();
    }
};

TEST_F(WaiterOrderPrinterTest, StationsAndCashierCopyFollowTheWaiterChoice)
{
    struct Case
    {
        const char *name;
        QString mode;
        // Empty means no explicit choice, an empty string inside the list names the main kitchen,
        // "*" names every station, and other entries name one station, such as "bar".
        QStringList waiterStations;
        // Matters beside explicit stations: without them, "cashier" and "both" print the copy
        // although this is false.
        bool cashierCopy;
        Tickets main, kitchen, bar, grill;
        // In order, because the lists are compared as a whole. itm_1 is the plov, loc_line_2 the
        // tea and itm_3 the salad. The cashier copy marks nothing as sent: in the "cashier only"
        // case all products are printed and this stays empty.
        QStringList sent; // local lines "SENT" afterwards
    };
    // The copy lists the whole order, the station tickets only their own share. Plov stands on two
    // station tickets, yet its local line is listed once among the sent ones.
    const Ticket kassa{QStringLiteral("KASSA"), kServerProducts};
    const Ticket mainKitchen{QStringLiteral("MƏTBƏX"), {kPlov, kSalad}};
    const Ticket bar{QStringLiteral("BAR"), {kTea}};
    const Ticket grill{QStringLiteral("QRIL"), {kPlov}};
    const QList<Case> cases{
            {"off", "off", {}, false, {}, {}, {}, {}, {}},
            {"cashier only", "cashier", {}, false, {kassa}, {}, {}, {}, {}},
            {"both without explicit choice",
             "both",
             {},
             false,
             {kassa},
             {mainKitchen},
             {bar},
             {grill},
             {"itm_1", "itm_3", "loc_line_2"}},
            {"kitchen",
             "kitchen",
             {},
             false,
             {},
             {mainKitchen},
             {bar},
             {grill},
             {"itm_1", "itm_3", "loc_line_2"}},
            {"the bar alone (explicit, no copy)",
             "kitchen",
             {"bar"},
             false,
             {},
             {},
             {bar},
             {},
             {"loc_line_2"}},
            {"main kitchen and copy (explicit)",
             "both",
             {""},
             true,
             {kassa},
             {mainKitchen},
             {},
             {},
             {"itm_1", "itm_3"}},
            {"every station (explicit)",
             "kitchen",
             {"*"},
             false,
             {},
             {mainKitchen},
             {bar},
             {grill},
             {"itm_1", "itm_3", "loc_line_2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        answerOrder();
        storeLocalOrder();

        // The given line "Announced" is a decoy: the server's copy answers, and its products are
        // the ones expected on the tickets. With mode "off" the call still gives true, because
        // having nothing to print is no failure.
        EXPECT_TRUE(print({given(QStringLiteral("Announced"), 1)}, c.mode, QString(),
                          routing(c.mode, c.waiterStations, c.cashierCopy),
                          {.total = 24.5, .waiterName = std::nullopt}));

        expectTickets("main", *mainPrinter, c.main);
        expectTickets("kitchen", *kitchenPrinter, c.kitchen);
        expectTickets("bar", *barPrinter, c.bar);
        expectTickets("grill", *grillPrinter, c.grill);
        EXPECT_EQ(sentLines(), c.sent);
        // The grill needs no mention, as each case with a grill ticket has a bar ticket too.
        const bool anything = !c.main.isEmpty() || !c.kitchen.isEmpty() || !c.bar.isEmpty();
        // One fetch serves all tickets of a call, for example four tickets in mode "both", and
        // when nothing is to be printed the server is not asked at all.
        EXPECT_EQ(backend.countOf("GET", kOrderPath), anything ? 1 : 0);
        // A normal run leaves the diagnostics empty, so whatever text is there goes into the
        // failure message.
        EXPECT_TRUE(diagnosticsTexts().isEmpty()) << diagnosticsTexts().join('\n').toStdString();
    }
}

TEST_F(WaiterOrderPrinterTest, TicketsCarryTheServersDetailsAndOnlyTheCopyTheTotal)
{
    answerOrder();
    // Table 9 is given here while the server's copy says table 5, which shows below which of the
    // two wins. The total is taken from the caller.
    ASSERT_TRUE(print({}, "both", QString(), routing("both"),
                      {.tableNumber = QStringLiteral("9"), .total = 24.5}));

    // Fixed order: copy, main kitchen, bar, grill; the indexes below depend on it. value(0) gives
    // an empty array where a printer received nothing, so the checks fail instead of reading past
    // the end.
    const QList<QByteArray> tickets{
            mainPrinter->connections().value(0), kitchenPrinter->connections().value(0),
            barPrinter->connections().value(0), grillPrinter->connections().value(0)};
    for (const QByteArray &ticket : tickets) {
        EXPECT_TRUE(has(ticket, QStringLiteral("KOT #42")));
        EXPECT_TRUE(has(ticket, QStringLiteral("MASA: 5 · Terras")));
        EXPECT_FALSE(has(ticket, QStringLiteral("MASA: 9")));
        EXPECT_TRUE(has(ticket, QStringLiteral("Ofisiant: Orxan")));
        EXPECT_TRUE(has(ticket, QStringLiteral("QEYD: Acı olmasın **")));
        EXPECT_FALSE(has(ticket, QStringLiteral("[WOLT]")));
        EXPECT_TRUE(has(ticket, QStringLiteral("* RESTORANDA *")));
        EXPECT_TRUE(has(ticket, QStringLiteral("Ofisiant Proqramı ilə göndərilib")));
    }
    // The amount is written with two decimals, 24.5 as 24.50, and the station tickets after index
    // 0 must not show a total line.
    EXPECT_TRUE(has(tickets[0], QStringLiteral("CƏMİ: 24.50")));
    for (const QByteArray &ticket : tickets.mid(1))
        EXPECT_FALSE(has(ticket, QStringLiteral("CƏMİ")));
    // The modifiers' non-empty names, trimmed.
    EXPECT_TRUE(has(tickets[3], QStringLiteral("+ Əlavə ət")));
    EXPECT_TRUE(has(tickets[3], QStringLiteral("Şah plov x2")));

    // The journal names each ticket by station and reference.
    QStringList labels;
    // The journal belongs to the whole program and may hold other jobs, so the labels are looked
    // up rather than compared as a complete list.
    for (const PrintJob &job : programPrintJournal().jobs())
        labels << job.label;
    for (const char *label : {"Ofisiant bileti — Kassa #42", "Ofisiant bileti — Mətbəx #42",
                              "Ofisiant bileti — Bar #42", "Ofisiant bileti — Qril #42"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(label))) << label;
}

TEST_F(WaiterOrderPrinterTest, WithoutTheServersCopyTheGivenLinesPrintUnderTheGivenReference)
{
    struct Case
    {
        const char *name;
        QString orderId;
        QString orderNumber;
        // What the ticket shows as its number. " 17 " is trimmed to 17. A blank number falls back
        // to the order id: "ord_0123456789" has 14 characters and is cut to "ord_01", while
        // "ord_12345ab" has 11 and stays whole.
        QString reference;
        // The shortening is for paper only; the request carries the full id.
        QString requestedPath;
    };
    const QList<Case> cases{
            {"given number", "ord_1", " 17 ", "KOT #17", "/api/v1/orders/ord_1"},
            {"id of 12 or more is cut to 6", "ord_0123456789", "  ", "KOT #ord_01",
             "/api/v1/orders/ord_0123456789"},
            {"id shorter than 12 is whole", "ord_12345ab", "", "KOT #ord_12345ab",
             "/api/v1/orders/ord_12345ab"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // With the server's copy failing, the given lines and details are all there is to print,
        // and the call still succeeds.
        failOrder();
        EXPECT_TRUE(print({given(QStringLiteral("Dolma"), 2), given(QStringLiteral("Ayran"), 1)},
                          "cashier", c.orderNumber, routing("cashier"),
                          {.tableNumber = QStringLiteral(" 3 "),
                           .total = 7,
                           .waiterName = QStringLiteral(" Aysel ")},
                          std::nullopt, c.orderId));
        ASSERT_EQ(mainPrinter->connectionCount(), 1);
        const QByteArray ticket = mainPrinter->connections().first();
        EXPECT_TRUE(has(ticket, c.reference)) << ticket.toStdString();
        EXPECT_TRUE(has(ticket, QStringLiteral("Dolma x2")));
        EXPECT_TRUE(has(ticket, QStringLiteral("Ayran x1")));
        // Table and waiter were given with blanks around them and are printed trimmed; the total 7
        // gets its two decimals.
        EXPECT_TRUE(has(ticket, QStringLiteral("MASA: 3")));
        EXPECT_TRUE(has(ticket, QStringLiteral("Ofisiant: Aysel")));
        EXPECT_TRUE(has(ticket, QStringLiteral("CƏMİ: 7.00")));
        // A single request in all: the failed fetch is not repeated within the call.
        ASSERT_EQ(backend.requests().size(), 1);
        EXPECT_EQ(backend.requests().first().path, c.requestedPath);
    }
}

// The announced order id comes from the server's event: in the path of the
// server's copy it is one segment, or the copy is not asked for.
TEST_F(WaiterOrderPrinterTest, TheOrderIdIsOneSegmentOfThePathOfTheServersCopyOrNotSent)
{
    for (const PathIdCase &c : pathIdCases()) {
        SCOPED_TRACE(("id \"" + c.id + "\"").toStdString());
        fresh();
        failOrder();
        // The result is left unchecked, as this test is about the request paths. pathFor gives the
        // expected list for each id, which is empty where the copy must not be asked for.
        print({given(QStringLiteral("Dolma"), 1)}, "cashier", "17", routing("cashier"), {},
              std::nullopt, c.id);
        EXPECT_EQ(pathsSentBesides(backend.requests(), {}),
                  pathFor(c, QStringLiteral("/api/v1/orders/")));
    }
}

TEST_F(WaiterOrderPrinterTest, AnOrderAnnouncedAgainPrintsNothingAndSaysSo)
{
    struct Case
    {
        const char *name;
        bool serverAnswers;
        // The order is that of the messages. The cashier copy is held back as well but reports
        // nothing, so it has no entry here.
        QStringList duplicates; // the scopes reported on the second call
    };
    const QList<Case> cases{
            {"keys of the server's lines", true, {"Qril", "Əsas Mətbəx", "Bar"}},
            {"given lines without keys", false, {"Əsas Mətbəx"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // When the fetch fails, the two given lines have no product id and both belong to the main
        // kitchen, so that is the one scope to report a duplicate.
        c.serverAnswers ? answerOrder() : failOrder();
        const QList<WaiterTicketLine> lines{given(kTea, 1), given(kSalad, 1)};
        ASSERT_TRUE(print(lines, "both", QStringLiteral("42"), routing("both")));
        const int first = printedCount();
        // At least the copy and one station ticket, otherwise the comparison after the second call
        // would prove little.
        ASSERT_GT(first, 1);

        // The same order again counts as success, not as a failure: true is returned and no
        // printer gets a further connection.
        EXPECT_TRUE(print(lines, "both", QStringLiteral("42"), routing("both")));
        EXPECT_EQ(printedCount(), first);
        QStringList expected;
        for (const QString &scope : c.duplicates)
            expected << QStringLiteral("info Dublikat bilet dayandırıldı (") + scope
                            + QStringLiteral(") — bütün məhsullar artıq çap olunub.");
        // The whole list is compared, so the first call must have written nothing and the second
        // exactly one message for each scope.
        EXPECT_EQ(diagnosticsTexts(), expected);
    }
}

TEST_F(WaiterOrderPrinterTest, TwoEqualLinesWithoutKeysBothPrint)
{
    failOrder();
    // Nothing distinguishes these two lines, yet they are two portions. The guard must not take
    // the second for a repeat of the first within one call, but must recognise both when the call
    // is repeated.
    const QList<WaiterTicketLine> lines{given(kTea, 1), given(kTea, 1)};
    ASSERT_TRUE(print(lines, "cashier", QStringLiteral("7"), routing("cashier")));
    ASSERT_EQ(mainPrinter->connectionCount(), 1);
    // The ticket holds the name in its plain ASCII form, so the search text is converted the same
    // way before its occurrences are counted.
    EXPECT_EQ(mainPrinter->connections().first().count(PrintText::ascii(kTea + " x1").toLatin1()),
              2);

    EXPECT_TRUE(print(lines, "cashier", QStringLiteral("7"), routing("cashier")));
    EXPECT_EQ(mainPrinter->connectionCount(), 1);
}

TEST_F(WaiterOrderPrinterTest, AFailedTicketSaysWhyGivesFalseAndPrintsOnTheNextCall)
{
    struct Case
    {
        const char *name;
        bool barRefuses;
        bool mainRefuses;
        bool noPrinters;
        QStringList errors; // "%1": the refusing printer's target
        // A line counts as sent only after its station ticket came out: with the bar refusing,
        // loc_line_2 is absent. A refused cashier copy makes the call give false but holds back
        // none of the three lines.
        QStringList sentAfterFirst;
    };
    const QList<Case> cases{
            {"bar printer refuses",
             true,
             false,
             false,
             {"error Ofisiant sifarişi #42: \"%1\" printeri bileti QƏBUL ETMƏDİ — növbə təkrar "
              "cəhd edəcək."},
             {"itm_1", "itm_3"}},
            {"main printer refuses the copy",
             false,
             true,
             false,
             {},
             {"itm_1", "itm_3", "loc_line_2"}},
            {"no printer anywhere",
             false,
             false,
             true,
             {"error Ofisiant sifarişi #42: \"Qril\" stansiyası üçün printer TƏYİN OLUNMAYIB — "
              "bilet çıxmadı.",
              "error Ofisiant sifarişi #42: \"Mətbəx\" stansiyası üçün printer TƏYİN OLUNMAYIB — "
              "bilet çıxmadı.",
              "error Ofisiant sifarişi #42: \"Bar\" stansiyası üçün printer TƏYİN OLUNMAYIB — "
              "bilet çıxmadı.",
              "error Ofisiant sifarişi #42: əsas (kassa) printer TƏYİN OLUNMAYIB — kassa nüsxəsi "
              "çıxmadı."},
             {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        answerOrder();
        storeLocalOrder();
        if (c.barRefuses)
            barPrinter = std::make_unique<FakeRawPrinter>(
                    FakeRawPrinter::Options{.mode = FakeRawPrinter::Mode::refuse});
        if (c.mainRefuses)
            mainPrinter = std::make_unique<FakeRawPrinter>(
                    FakeRawPrinter::Options{.mode = FakeRawPrinter::Mode::refuse});
        // Taken after the printers were exchanged, so that it describes the refusing ones.
        HardwareConfig config = hardware();
        if (c.noPrinters)
            config = HardwareConfig{};
        // Has to be read before the printers are replaced below, because the message names the
        // target of the printer that refused.
        const QString refusing = c.barRefuses ? targetOf(*barPrinter) : targetOf(*mainPrinter);

        EXPECT_FALSE(print({}, "both", QString(), routing("both"), {}, config));
        QStringList errors;
        for (const QString &error : c.errors)
            errors << (error.contains("%1") ? error.arg(refusing) : error);
        EXPECT_EQ(diagnosticsTexts(), errors);
        EXPECT_EQ(sentLines(), c.sentAfterFirst);

        // The printers work again: only what did not print comes out.
        const int before = printedCount();
        barPrinter = std::make_unique<FakeRawPrinter>();
        mainPrinter = std::make_unique<FakeRawPrinter>();
        // The same order a second time. The guard must have kept the failed tickets open and
        // closed the printed ones, so this call completes the first instead of repeating it.
        EXPECT_TRUE(print({}, "both", QString(), routing("both")));
        if (c.barRefuses) {
            expectTickets("bar", *barPrinter, {{QStringLiteral("BAR"), {kTea}}});
            // The new main printer stays untouched: the copy was printed by the first call and is
            // not repeated.
            EXPECT_EQ(mainPrinter->connectionCount(), 0);
        }
        if (c.mainRefuses) {
            expectTickets("main", *mainPrinter, {{QStringLiteral("KASSA"), kServerProducts}});
            EXPECT_EQ(barPrinter->connectionCount(), 0);
        }
        if (c.noPrinters) {
            EXPECT_EQ(before, 0);
            // One ticket each for cashier, main kitchen, bar and grill, since nothing had been
            // printed before.
            EXPECT_EQ(printedCount(), 4);
        }
        // Whichever way the first call failed, the second leaves the same three lines sent.
        EXPECT_EQ(sentLines(), (QStringList{"itm_1", "itm_3", "loc_line_2"}));
    }
}

TEST_F(WaiterOrderPrinterTest, AddedLinesPrintAloneUnderTheirTrigger)
{
    answerOrder();
    // The product id leads this line to the bar, and no order number is given, so the 42 checked
    // below can come only from the server's copy.
    const QList<WaiterTicketLine> added{WaiterTicketLine{.itemKey = QStringLiteral("ci_9"),
                                                         .name = QStringLiteral("Ayran"),
                                                         .productId = QStringLiteral("prd_ayran"),
                                                         .qty = 2}};
    ASSERT_TRUE(print(added, "kitchen", QString(), routing("kitchen"),
                      {.auditTrigger = QStringLiteral("REALTIME_EVENT"), .newItemsOnly = true}));

    // The server's products are searched for together with the new one: its copy supplies number
    // and table, but its items must not be printed again.
    expectTickets("bar", *barPrinter, {{QStringLiteral("BAR"), {QStringLiteral("Ayran")}}},
                  kServerProducts + QStringList{QStringLiteral("Ayran")});
    EXPECT_TRUE(has(barPrinter->connections().first(), QStringLiteral("KOT #42")));
    EXPECT_TRUE(has(barPrinter->connections().first(), QStringLiteral("MASA: 5 · Terras")));
    EXPECT_EQ(kitchenPrinter->connectionCount() + grillPrinter->connectionCount()
                      + mainPrinter->connectionCount(),
              0);

    // The audit names the trigger the caller gave.
    const bool audited = settle([] {
        for (const DiagEntry &entry : DiagnosticsLog::instance().entries())
            if (entry.message.contains(QStringLiteral("[REALTIME_EVENT] KOT → Bar")))
                return true;
        return false;
    });
    EXPECT_TRUE(audited);
}

TEST_F(WaiterOrderPrinterTest, TheMainKitchenSharesItsGuardWithTheKitchenSend)
{
    answerOrder();
    // The kitchen send already printed the hot dish on the main kitchen.
    ASSERT_EQ(waitOrThrow(ledger->filterUnprinted(kMainKitchenTitle, {QStringLiteral("ci_1")})),
              QSet<QString>{QStringLiteral("ci_1")});
    waitOrThrow(ledger->confirm(kMainKitchenTitle, {QStringLiteral("ci_1")}));

    ASSERT_TRUE(print({}, "kitchen", QString(), routing("kitchen")));
    expectTickets("kitchen", *kitchenPrinter, {{QStringLiteral("MƏTBƏX"), {kSalad}}});
    // The guard is kept per scope: ci_1 is closed for the main kitchen, so plov is missing there,
    // but it still prints on the grill.
    expectTickets("grill", *grillPrinter, {{QStringLiteral("QRIL"), {kPlov}}});

    // And a kitchen send after waiter printing finds the salad printed there.
    EXPECT_TRUE(waitOrThrow(ledger->filterUnprinted(kMainKitchenTitle, {QStringLiteral("itm_3")}))
                        .isEmpty());
}

TEST_F(WaiterOrderPrinterTest, PrintedLinesAreMarkedSentOnTheOrderFoundByLocalOrServerId)
{
    struct Case
    {
        const char *name;
        QString orderId;
        // Keys may be client item ids or line ids, mixed in one call: ci_2 finds loc_line_2 and
        // itm_3 finds itself. A key that fits no line, like "nope", is passed over.
        QStringList keys;
        QStringList sent;
    };
    const QList<Case> cases{
            {"server id, client item ids and ids",
             "ord_1",
             {"ci_2", "itm_3", "nope"},
             {"itm_3", "loc_line_2"}},
            {"local id", "loc_1", {"ci_1", "loc_line_4"}, {"itm_1", "loc_line_4"}},
            {"unknown order", "ord_9", {"ci_1"}, {}},
            {"no keys", "loc_1", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        storeLocalOrder();
        // An unknown order and an empty key list are both harmless: the call ends without an
        // exception and no line changes, so "no keys" does not mean "all lines".
        waitOrThrow(orders->markLinesSentByKey(c.orderId, c.keys));
        EXPECT_EQ(sentLines(), c.sent);
    }
}

// The server's copy read field by field.
TEST(WaiterOrderDetailsTest, ServerOrderFillsWhatTheCallerLeftOpen)
{
    struct Case
    {
        const char *name;
        QJsonValue body;
        bool readItems = true;
        // What the caller already knows before the server's copy is read into it.
        WaiterOrderDetails start = {};
        WaiterOrderDetails expected = {};
        // On a throw `expected` still applies: it then holds what was taken before the reading
        // stopped.
        bool throws = false;
    };
    const auto line = [](std::optional<QString> key, QString name, double qty,
                         std::optional<QString> productId = std::nullopt,
                         std::optional<QString> notes = std::nullopt, QStringList modifiers = {}) {
        // Designated initialisers must follow the order in which the members are declared, hence
        // not the order of the parameters.
        return WaiterTicketLine{.itemKey = std::move(key),
                                .modifiers = std::move(modifiers),
                                .name = std::move(name),
                                .notes = std::move(notes),
                                .productId = std::move(productId),
                                .qty = qty};
    };
    // Six entries give five lines, as the plain text is skipped. "2" is read as 2, while "iki" or
    // no quantity becomes 1. clientItemId goes before id, and the number 7 becomes the key "7".
    // Without a name the line is called "Məhsul". Of the modifiers, " X " is trimmed and 3 becomes
    // text; the blank one and the one that is no object are dropped.
    const QJsonObject items{
            {"items",
             QJsonArray{
                     QJsonObject{{"quantity", "2"},
                                 {"productName", "A"},
                                 {"clientItemId", "c1"},
                                 {"id", "i1"}},
                     QJsonObject{{"quantity", "iki"}, {"name", "B"}, {"id", 7}},
                     QJsonObject{{"quantity", 1.5}, {"productName", QJsonValue::Null}},
                     QJsonObject{
                             {"productId", "p4"},
                             {"notes", "  az duz "},
                             {"modifiers",
                              QJsonArray{QJsonObject{{"name", " X "}}, "y",
                                         QJsonObject{{"name", "  "}}, QJsonObject{{"name", 3}}}}},
                     QJsonObject{{"notes", "   "}, {"modifiers", "X"}},
                     "not an object",
             }}};
    const QList<WaiterTicketLine> itemLines{
            line("c1", "A", 2),
            line("7", "B", 1),
            line(std::nullopt, "Məhsul", 1.5),
            line(std::nullopt, "Məhsul", 1, "p4", "az duz", {"X", "3"}),
            line(std::nullopt, "Məhsul", 1),
    };
    // The caller's number and waiter win over the server's, but the server's table wins when it
    // has a number. The last two cases fix the reading order: type, note, number, items. Notes of
    // 5 stop it after the type, so number 8 is not taken. A numeric productId stops it after the
    // number, and the good line "A" is dropped with the bad one.
    const QList<Case> cases{
            {"items", items, true, {}, {.lines = itemLines}},
            {"items inside data", QJsonObject{{"data", items}}, true, {}, {.lines = itemLines}},
            {"added lines: items not read", items, false, {}, {}},
            {"number, type, note, waiter and table",
             QJsonObject{{"orderNumber", "#12"},
                         {"orderType", "TAKEAWAY"},
                         {"notes", "[BOLT_FOOD]  qapıda"},
                         {"waiterName", " Nigar "},
                         {"table", QJsonObject{{"number", 5}, {"floor", "Terras"}}}},
             true,
             {.tableLabel = QStringLiteral("9")},
             {.orderType = QStringLiteral("TAKEAWAY"),
              .note = QStringLiteral("qapıda"),
              .reference = QStringLiteral("12"),
              .waiterName = QStringLiteral("Nigar"),
              .tableLabel = QStringLiteral("5 · Terras")}},
            {"the caller's number and waiter stay",
             QJsonObject{{"orderNumber", 12},
                         {"waiterName", "Nigar"},
                         {"table", QJsonObject{{"number", " 7 "}, {"floor", " "}}}},
             true,
             {.reference = QStringLiteral("3"), .waiterName = QStringLiteral("Aysel")},
             {.reference = QStringLiteral("3"),
              .waiterName = QStringLiteral("Aysel"),
              .tableLabel = QStringLiteral("7")}},
            {"a table without number keeps the caller's",
             QJsonObject{{"table", QJsonObject{{"floor", "Terras"}}}, {"waiterName", "  "}},
             true,
             {.tableLabel = QStringLiteral("9")},
             {.tableLabel = QStringLiteral("9")}},
            {"null data is the body itself",
             QJsonObject{{"data", QJsonValue::Null}, {"orderNumber", "0"}},
             true,
             {},
             {}},
            {"a list", QJsonArray{items}, true, {}, {}, true},
            {"wrong type keeps what was read before it",
             QJsonObject{{"orderType", "DELIVERY"},
                         {"notes", 5},
                         {"orderNumber", 8},
                         {"items", items.value("items")}},
             true,
             {},
             {.orderType = QStringLiteral("DELIVERY")},
             true},
            {"a bad line drops every line",
             QJsonObject{{"orderNumber", 8},
                         {"items",
                          QJsonArray{QJsonObject{{"productName", "A"}},
                                     QJsonObject{{"productId", 4}}}}},
             true,
             {},
             {.reference = QStringLiteral("8")},
             true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, since takeServerOrder changes the details in place.
        WaiterOrderDetails details = c.start;
        bool threw = false;
        try {
            details.takeServerOrder(c.body, c.readItems);
        } catch (const WaiterOrderUnreadable &) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws);
        // Compared after a throw as well, because a partly read order must keep its earlier
        // fields.
        EXPECT_EQ(details.orderType, c.expected.orderType);
        EXPECT_EQ(details.note, c.expected.note);
        EXPECT_EQ(details.reference, c.expected.reference);
        EXPECT_EQ(details.waiterName, c.expected.waiterName);
        EXPECT_EQ(details.tableLabel, c.expected.tableLabel);
        // Lines are taken all together or not at all, so after a throw this list is empty.
        EXPECT_EQ(details.lines, c.expected.lines);
    }
}

TEST(WaiterOrderDetailsTest, OrderNumbersNormalise)
{
    // Blanks are trimmed first, then one leading "#" is removed, so "##17" keeps its second. Zero,
    // as number or text, and the word "null" count as no number. Otherwise the text stays as it
    // is: "0012" keeps its zeros and "A-5" its letter.
    const QList<std::pair<QJsonValue, QString>> cases{
            {QJsonValue(), ""},
            {QJsonValue::Null, ""},
            {"  ", ""},
            {"null", ""},
            {"0", ""},
            {" 0 ", ""},
            {0, ""},
            {42, "42"},
            {"#17", "17"},
            {"##17", "#17"},
            {" #A-5 ", "A-5"},
            {"0012", "0012"},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(normalizeOrderNumber(value), expected) << jsonValueText(value).toStdString();
}

} // namespace
