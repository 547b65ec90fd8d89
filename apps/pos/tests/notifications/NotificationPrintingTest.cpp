// What the notification holder prints of what other devices announce: which
// terminal prints, once only, the local kitchen tickets' echo, added and
// deleted lines, and the server's print jobs.
#include "NotificationFixture.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using Tone = AlertTones::Tone;

// The tests rely on where these two print: tea on the bar printer, plov's cancel chit on both the
// grill and the main kitchen printer.
const QString kTea = QStringLiteral("prd_tea");
const QString kPlov = QStringLiteral("prd_plov");

// The item id and the quantity are fixed, so two calls with the same order give the same event
// twice. Another order id makes it a new one.
ItemsAddedNotification addedTea(const QString &orderId = QStringLiteral("ord_1"))
{
    return {orderId, {AddedItem{QStringLiteral("ci_9"), kTea, QStringLiteral("Çay"), 2}}};
}

// Leaves deviceId unset, which is how a deletion made in the back office or on a handheld arrives;
// a test that needs a terminal's deletion sets it.
ItemDeletedNotification deletedPlov(bool wasSent = true)
{
    ItemDeletedNotification event;
    event.orderId = QStringLiteral("ord_1");
    event.productId = kPlov;
    event.productName = QStringLiteral("Şah plov");
    event.quantity = 1;
    event.orderNumber = QStringLiteral("42");
    event.reason = QStringLiteral("Müştəri imtina etdi");
    event.actorName = QStringLiteral("Leyla");
    event.wasSent = wasSent;
    return event;
}

// The types are mixed on purpose: the quantity is text and the table a number. A job with this
// payload still has to print.
const QJsonObject kWaiterJobPayload{
        {"items", QJsonArray{QJsonObject{{"productName", "Çay"}, {"quantity", "2"}}}},
        {"totalAmount", 5},
        {"tableNumber", 5},
        {"waiterName", "Orxan"}};

class NotificationPrintingTest : public NotificationFixture
{
protected:
    void SetUp() override
    {
        NotificationFixture::SetUp();
        // Gives the back end its reply for the order. Tests that call freshNotifier() have to do
        // this again, since it sets up the world anew.
        answerOrder();
    }
    bool job(const QString &kind, const QJsonObject &payload, const QString &orderId = kOrderId)
    {
        // Returns what the holder would report for the job: true for done, false for failed. Done
        // does not mean that paper came out; that takes a look at the printer counts.
        return waitOrThrow(notifier->handleQueueJob(kind, orderId, QStringLiteral("#42"), payload));
    }
};

// Walks through who may print an order heard over the socket, then shows that a job is exempt.
TEST_F(NotificationPrintingTest, OnlyTheTerminalThatMayPrintPrintsAWaiterOrder)
{
    struct Case
    {
        const char *name;
        WaiterPrintSituation situation;
        bool prints;
    };
    // A chosen terminal outweighs the role: a slave prints when it is the one chosen, and a master
    // does not when another is. With none chosen the role decides, and only the slave stays
    // silent.
    const QList<Case> cases = {
            {"chosen, this terminal",
             {.terminalChosen = true, .chosenIsMe = true, .role = LanRole::slave},
             true},
            {"another terminal chosen",
             {.terminalChosen = true, .chosenIsMe = false, .role = LanRole::master},
             false},
            {"none chosen, master", {.role = LanRole::master}, true},
            {"none chosen, standalone", {.role = LanRole::standalone}, true},
            {"none chosen, slave", {.role = LanRole::slave}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every row uses the same order id, so a holder kept from the row before would take the
        // order as already printed.
        freshNotifier();
        answerOrder();
        situation = c.situation;
        listeners.order(waiterOrder());
        settlePrints();
        // Listed and sounded everywhere; printed on one terminal.
        EXPECT_EQ(notifier->state().items.size(), 1);
        EXPECT_EQ(tones.played, QList<Tone>{Tone::order});
        EXPECT_EQ(printedCount() > 0, c.prints);
    }

    // A job the server assigned to this terminal skips the rule.
    freshNotifier();
    answerOrder();
    // The same kind of situation kept a socket order from printing in the table above.
    situation = {.terminalChosen = true, .chosenIsMe = false};
    EXPECT_TRUE(job(QStringLiteral("ORDER_CREATED"), kWaiterJobPayload));
    EXPECT_GT(printedCount(), 0);
}

TEST_F(NotificationPrintingTest, AnOrderHeardOverTheSocketAndClaimedAsAJobPrintsOnce)
{
    listeners.order(waiterOrder());
    listeners.order(waiterOrder()); // the socket's echo while the first prints
    // There is no settling before this call, so the job can meet the print the socket started. It
    // has to share that result, not begin a second print.
    EXPECT_TRUE(job(QStringLiteral("ORDER_CREATED"), kWaiterJobPayload));
    settlePrints();
    EXPECT_EQ(backend.countOf("GET", kOrderPath), 1); // one print of the order
    const int printed = printedCount();
    EXPECT_GT(printed, 0);
    EXPECT_EQ(notifier->state().items.size(), 1);

    // Once printed, a later arrival prints nothing more.
    listeners.order(waiterOrder());
    // Still reported as done although nothing more is printed, because the order is already on
    // paper.
    EXPECT_TRUE(job(QStringLiteral("ORDER_CREATED"), kWaiterJobPayload));
    settlePrints();
    EXPECT_EQ(printedCount(), printed);
}

TEST_F(NotificationPrintingTest, AJobFindingThePrintUnderWayReportsItsRealOutcome)
{
    FakeRawPrinter refusing(FakeRawPrinter::Options{.mode = FakeRawPrinter::Mode::refuse});
    HardwareConfig down = hardware();
    // Kitchen, bar and grill all point at the refusing printer, so no station of this order has a
    // way out.
    down.kitchenPrinterTarget = targetOf(refusing);
    down.stationPrinters = {{QStringLiteral("bar"), targetOf(refusing)},
                            {QStringLiteral("grill"), targetOf(refusing)}};
    setHardware(down);

    listeners.order(waiterOrder());
    // The answer is false because the print already under way fails. Reporting done just because
    // the order was known would lose the ticket.
    EXPECT_FALSE(job(QStringLiteral("ORDER_CREATED"), kWaiterJobPayload));
    settlePrints();

    // The failure forgot the order: the next arrival prints it.
    setHardware(hardware());
    // Prints with the working printers back in place, which shows that the failed attempt left no
    // mark of the order as printed.
    EXPECT_TRUE(job(QStringLiteral("ORDER_CREATED"), kWaiterJobPayload));
    EXPECT_GT(printedCount(), 0);
}

TEST_F(NotificationPrintingTest, WaiterPrintingOffIsNotedForEachArrivingOrder)
{
    setRouting(routing(QStringLiteral("off")));
    listeners.order(waiterOrder());
    settlePrints();
    // The first arrival printed nothing and so is not remembered as printed; the second is looked
    // at again and leaves its own note.
    listeners.order(waiterOrder());
    settlePrints();
    const QString note = QStringLiteral(
            "warn Ofisiant sifarişi #42 gəldi, amma avtomatik çap SÖNDÜRÜLÜB — Çap Mərkəzi → "
            "\"Ofisiant mobil sifariş çapı\" ayarını açın.");
    // The #42 in the note is the orderNumber from waiterOrder(), and the leading warn is the level
    // of the entry.
    EXPECT_EQ(printerNotes(), (QStringList{note, note}));
    EXPECT_EQ(printedCount(), 0);
    // A job counts as failed, so the server hands it on.
    EXPECT_FALSE(job(QStringLiteral("ORDER_CREATED"), kWaiterJobPayload));
}

// Moves the clock over the 60 s limit for the echo, then covers repeats, the same lines as a job,
// and a slave.
TEST_F(NotificationPrintingTest, AddedLinesPrintOnceAndNotAsTheEchoOfOurOwnTickets)
{
    // The key is the order id, a colon, then product x quantity joined by commas. A whole quantity
    // has no decimals, so 2 gives x2 while 1.5 gives x1.5, and the product name does not count.
    EXPECT_EQ(NotificationNotifier::itemsAddedKey(
                      {QStringLiteral("ord_1"),
                       {AddedItem{std::nullopt, kTea, QStringLiteral("Çay"), 2},
                        AddedItem{std::nullopt, kPlov, QStringLiteral("Şah plov"), 1.5}}}),
              QStringLiteral("ord_1:prd_teax2,prd_plovx1.5"));

    // Tickets this terminal printed itself: the echo within 60 s prints nothing.
    recentPrints->registerKot(QStringLiteral("ord_1"));
    // One second inside the limit: the event is taken for the echo of our own tickets and makes
    // neither a print nor a sound.
    now = now.addSecs(59);
    listeners.added(addedTea());
    settlePrints();
    EXPECT_EQ(printedCount(), 0);
    EXPECT_TRUE(tones.played.isEmpty());

    // 59 + 2 = 61 s after registering, just past the limit. The event ignored before was not
    // remembered as printed, so the same lines can print now.
    now = now.addSecs(2); // 61 s after the tickets
    listeners.added(addedTea());
    // Fired again before the first print has settled; one ticket and one tone are all that may
    // come of the pair.
    listeners.added(addedTea());
    settlePrints();
    EXPECT_EQ(barPrinter->connectionCount(), 1);
    EXPECT_EQ(tones.played, QList<Tone>{Tone::order});

    // The same lines claimed as a job are done without printing again.
    const QJsonObject payload{{"addedItems",
                               QJsonArray{QJsonObject{{"productId", kTea},
                                                      {"productName", "Çay"},
                                                      {"quantity", 2},
                                                      {"clientItemId", "ci_9"}}}}};
    // The payload repeats the line from addedTea(), item id included, which is what lets the
    // holder see that it has been printed.
    EXPECT_TRUE(job(QStringLiteral("ITEMS_ADDED"), payload));
    EXPECT_EQ(barPrinter->connectionCount(), 1);

    // A slave leaves socket events to its master.
    situation = {.role = LanRole::slave};
    // A new order id, so the event cannot be held back as a repeat and only the role of slave
    // stops it.
    listeners.added(addedTea(QStringLiteral("ord_2")));
    settlePrints();
    EXPECT_EQ(barPrinter->connectionCount(), 1);
}

// Covers three reasons to print no chit or no second one: the line was never sent, this terminal
// prints the chit itself, or the event is a repeat.
TEST_F(NotificationPrintingTest, DeletedLinesPrintAChitOnlyForWhatTheKitchenSaw)
{
    // Never sent: nothing to cancel.
    listeners.deleted(deletedPlov(false));
    settlePrints();
    EXPECT_EQ(printedCount(), 0);

    // This terminal is printing that chit itself.
    recentPrints->registerCancelChit(QStringLiteral("ord_1"), kPlov);
    listeners.deleted(deletedPlov());
    settlePrints();
    EXPECT_EQ(printedCount(), 0);

    // 60 s on, the event prints the chits (grill and main kitchen), once.
    now = now.addSecs(61);
    // Neither of the two events passed over above counts as printed, so this one still gets its
    // chits; the one after it adds nothing.
    listeners.deleted(deletedPlov());
    listeners.deleted(deletedPlov());
    settlePrints();
    EXPECT_EQ(grillPrinter->connectionCount(), 1);
    EXPECT_EQ(kitchenPrinter->connectionCount(), 1);
    EXPECT_EQ(tones.played, QList<Tone>{Tone::order});
    // Holding back a chit for a good reason is not a failure and leaves no warning.
    EXPECT_TRUE(printerNotes().isEmpty());
}

TEST_F(NotificationPrintingTest, ADeletionMadeOnATerminalLeavesTheChitToThatTerminal)
{
    // Deleted on another terminal, which prints its own chit (it may never
    // have registered it here).
    ItemDeletedNotification fromTerminal = deletedPlov();
    // The device id is the only difference from the event fired further down, so it alone decides
    // who prints.
    fromTerminal.deviceId = QStringLiteral("pos-1700000000000");
    listeners.deleted(fromTerminal);
    settlePrints();
    EXPECT_EQ(printedCount(), 0);

    // Deleted in the back office or on a handheld: printed here as before.
    listeners.deleted(deletedPlov());
    settlePrints();
    EXPECT_EQ(grillPrinter->connectionCount(), 1);
    EXPECT_EQ(kitchenPrinter->connectionCount(), 1);
}

TEST_F(NotificationPrintingTest, AFailedChitIsNotedAndTriedAgainByTheNextEvent)
{
    HardwareConfig none; // no printer for any station
    // Only the mode is set and no target is named, so the chit finds no printer for its station
    // and fails.
    none.printerMode = PrinterMode::usb;
    setHardware(none);
    listeners.deleted(deletedPlov());
    settlePrints();
    // An identical event. The failed one was not remembered, so it is tried again and leaves a
    // second note.
    listeners.deleted(deletedPlov());
    settlePrints();
    const QString note =
            QStringLiteral("warn Ləğv çeki (uzaqdan silmə) çap olunmadı — \"Şah plov\". "
                           "Stansiya printeri təyin olunubmu?");
    EXPECT_EQ(printerNotes(), (QStringList{note, note}));
    // A chit that did not come out makes no sound either; in the tests above the tone goes with a
    // successful print.
    EXPECT_TRUE(tones.played.isEmpty());
}

// Separates three outcomes: done with nothing to print, failed because a setting keeps this
// terminal from printing, and done with paper.
TEST_F(NotificationPrintingTest, JobsCountAsDoneOrFailedByKind)
{
    struct Case
    {
        const char *name;
        QString kind;
        QJsonObject payload;
        QString waiterMode;
        bool autoPrintKot;
        bool done;
        // False unless a row says otherwise, so only the last row expects paper.
        bool prints = false;
    };
    const QString kitchen = QStringLiteral("kitchen");
    const QString off = QStringLiteral("off");
    // In the row without product ids, neither the object lacking productId nor the bare number 7
    // makes a usable line, so the job has nothing to print and is done. Rows with a usable line
    // but the matching setting off count as failed: kitchen tickets for a deleted line, waiter
    // printing for added ones.
    const QList<Case> cases = {
            {"a kind not printed here", QStringLiteral("TABLE_MOVED"), {}, kitchen, true, true},
            {"added lines without product ids",
             QStringLiteral("ITEMS_ADDED"),
             {{"addedItems", QJsonArray{QJsonObject{{"productName", "Çay"}}, 7}}},
             kitchen,
             true,
             true},
            {"deleted line without product",
             QStringLiteral("ITEM_DELETED"),
             {},
             kitchen,
             true,
             true},
            {"deleted line never sent",
             QStringLiteral("ITEM_DELETED"),
             {{"productId", kPlov}, {"wasSent", false}},
             kitchen,
             true,
             true},
            {"order from the QR menu",
             QStringLiteral("ORDER_CREATED"),
             {{"source", "QR_MENU"}},
             kitchen,
             true,
             true},
            {"deleted line, kitchen tickets off",
             QStringLiteral("ITEM_DELETED"),
             {{"productId", kPlov}},
             kitchen,
             false,
             false},
            {"added lines, waiter printing off",
             QStringLiteral("ITEMS_ADDED"),
             {{"addedItems", QJsonArray{QJsonObject{{"productId", kTea}, {"quantity", 1}}}}},
             off,
             true,
             false},
            // Only the JSON value false means unsent.
            {"deleted line printed",
             QStringLiteral("ITEM_DELETED"),
             {{"productId", kPlov}, {"wasSent", "false"}},
             kitchen,
             true,
             true,
             true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Several rows share an order id and a product, so each needs a holder that remembers no
        // earlier print.
        freshNotifier();
        answerOrder();
        setRouting(routing(c.waiterMode));
        // Changes this one setting and keeps the rest; the holder reads it through the lambda
        // given in makeNotifier().
        settings = settings.copyWith({.autoPrintKot = c.autoPrintKot});
        EXPECT_EQ(job(c.kind, c.payload), c.done);
        settlePrints();
        // The job was awaited, but settling first also catches a print started on the side in a
        // row that expects none.
        EXPECT_EQ(printedCount() > 0, c.prints);
    }
}

// Claiming is worthwhile as soon as one of the two kinds of printing is on.
TEST_F(NotificationPrintingTest, JobsAreClaimedByATerminalThatPrintsSomething)
{
    struct Case
    {
        QString waiterMode;
        bool autoPrintKot;
        bool claims;
    };
    // Waiter printing alone is enough, and so are kitchen tickets alone; only with both off are
    // jobs left to others. Nothing is printed here, so one holder serves all rows.
    for (const Case &c :
         {Case{QStringLiteral("kitchen"), false, true}, Case{QStringLiteral("off"), true, true},
          Case{QStringLiteral("off"), false, false}}) {
        // These rows have no name, so the trace is put together from the two settings, for example
        // "off kot".
        SCOPED_TRACE(c.waiterMode.toStdString() + (c.autoPrintKot ? " kot" : " no kot"));
        setRouting(routing(c.waiterMode));
        settings = settings.copyWith({.autoPrintKot = c.autoPrintKot});
        EXPECT_EQ(waitOrThrow(notifier->canClaimPrintJobs()), c.claims);
    }
}

} // namespace
