/*
 * Plays one table's order in two processes: an outer test starts the demo back end and a second
 * run of this program, and an inner test works the screens in that run. Environment variables tell
 * the inner test that it may run and where to write its result; the JSON file it leaves there
 * gives the outer test the order to ask the server for and the values to expect. The inner test
 * finds widgets by object name or type, waiting for each, and empties the sync queue after each
 * sending round and again after the payment, because the outer test sees only what reached the
 * server.
 */
#include "CancelE2ESupport.h"

#include "core/app/TerminalServices.h"
#include "core/cart/CartNotifier.h"
#include "orders/Money.h"
#include "core/orders/OrderService.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/router/AppRouter.h"
#include "features/app/FeatureModules.h"
#include "features/app/FrameAssembly.h"
#include "features/app/VelmoraApp.h"
#include "features/module/FeatureRegistry.h"
#include "features/catalog/PicturePicker.h"
#include "features/orders/OrderDetailDialog.h"
#include "features/orders/OrderHistoryRows.h"
#include "features/orders/OrderHistoryScreen.h"
#include "features/pos/CatalogColumn.h"
#include "features/pos/PosScreen.h"
#include "features/pos/catalog/CategoryCardGrid.h"
#include "features/pos/catalog/CategoryGridView.h"
#include "features/pos/catalog/ProductGrid.h"
#include "uikit/AppDialog.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVariantAnimation>

#include <memory>

using namespace velmora::orders;
using namespace velmora::pos;
using namespace velmora::uikit;

// A table's order through the program's own screens against the demo back
// end, with its kitchen printer a raw printer of the test's: the cashier
// sends it from the selling screen; on the board, the table's card, its sheet
// and the order's detail, she adds one more product and sends again; back in
// the detail she deletes the first line (the kitchen has it) with a reason,
// which prints one cancellation chit, and takes the payment in cash. The day's
// history lists the order paid with the total left after the deletion. The
// server is checked from here: paid once, the line gone from its lines and
// kept among its deleted ones, its total the terminal's.
namespace {

// Set only for the second run; without it the session test skips itself, as it has no demo server
// of its own to talk to.
const char *const kDeletePaySession = "VELMORA_DELETE_PAY_SESSION";
const char *const kDeletePayResult = "VELMORA_DELETE_PAY_RESULT";
// Used three ways: put on the cart, looked up among the stored orders, and as the end of the board
// card's object name.
const QString kDeletePayTable = QStringLiteral("tbl_terrace_1");

TEST(DeleteThenPayE2E, ASentLineIsDeletedWithOneChitAndTheRestIsPaid)
{
    // Has to stay alive past the terminal's run, since the order is requested from it afterwards.
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    const QString token = demo.signIn();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString resultPath = dir.filePath(QStringLiteral("result.json"));
    cancel_e2e::TerminalRun terminal(QStringLiteral("terminal"));
    // The filter must select exactly one test, because expectPassed looks for "1 test" in the
    // output; a second test in that suite would fail the check.
    terminal.start(demo, QStringLiteral("DeleteThenPaySession.*"),
                   {{kDeletePaySession, "1"}, {kDeletePayResult, resultPath}});
    // One limit for the whole session. Each wait inside may take up to 40 seconds, so four that
    // use up their time already pass these 150 seconds, and expectPassed then kills the run.
    const bool ended = terminal.process.waitForFinished(150000);
    terminal.expectPassed(ended);
    // The session writes its result file as its last step, so after a failed run there may be
    // nothing to read.
    if (::testing::Test::HasFailure())
        return;

    QFile result(resultPath);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << "the terminal's run named no order";
    const QJsonObject told = QJsonDocument::fromJson(result.readAll()).object();
    const DemoBackendProcess::Reply reply = demo.request(
            "GET", QStringLiteral("/orders/") + told.value("serverId").toString(), {}, token);
    ASSERT_EQ(reply.status, 200);
    const QJsonObject order = reply.body.toObject().value("data").toObject();
    EXPECT_EQ(order.value("status").toString(), QStringLiteral("PAID"));
    // Both totals have been through JSON as doubles, so they are compared as money rather than bit
    // by bit.
    EXPECT_TRUE(Money::equal(order.value("totalAmount").toDouble(), told.value("total").toDouble()))
            << order.value("totalAmount").toDouble() << " vs " << told.value("total").toDouble();
    QStringList products;
    for (const QJsonValue &line : order.value("items").toArray())
        products << line.toObject().value("productId").toString();
    // Sorted so that the order in which the server lists the lines does not matter.
    products.sort();
    EXPECT_EQ(products, (QStringList{"prd_cheese_plate", "prd_qayganaq"}));
    const QJsonArray deleted = order.value("deletedItems").toArray();
    ASSERT_EQ(deleted.size(), 1);
    // The client's item id is the name for the line that both sides know, so it ties the server's
    // deleted entry to the line pressed in the session.
    EXPECT_EQ(deleted.at(0).toObject().value("clientItemId").toString(),
              told.value("deletedLine").toString());
    EXPECT_EQ(deleted.at(0).toObject().value("reason").toString(),
              QStringLiteral("Səhvən əlavə edildi"));
    // The deletion came after the kitchen ticket, and the server must have kept that fact with the
    // line.
    EXPECT_TRUE(deleted.at(0).toObject().value("wasSent").toBool());
    const QJsonArray payments = order.value("payments").toArray();
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments.at(0).toObject().value("method").toString(), QStringLiteral("CASH"));
    // The single payment must match the total left after the deletion, so the deleted line was not
    // charged.
    EXPECT_TRUE(Money::equal(payments.at(0).toObject().value("amount").toDouble(),
                             told.value("total").toDouble()));
}

// --- the terminal's part, run by the test above ------------------------------

// The visible widget of that name once no dialog is still fading in.
template<class W = QWidget>
W *onScreen(const QString &name, const std::function<bool(W *)> &matches = {})
{
    // Stays null if the wait runs out; the failure is recorded here and the null returned, which
    // press then refuses.
    W *found = nullptr;
    (void)QTest::qWaitFor(
            [&] {
                // This pass over all widgets comes before the search by name, so one fading dialog
                // holds back every match, even for a widget outside it.
                for (QWidget *w : QApplication::allWidgets()) {
                    if (auto *d = qobject_cast<AppDialog *>(w)) {
                        auto *fade = d->findChild<QVariantAnimation *>();
                        if (d->isVisible() && fade && fade->state() == QAbstractAnimation::Running)
                            return false;
                    }
                }
                // Object names can repeat, as with the delete button of each line, so visibility,
                // type and the optional test together decide; the first widget that meets them is
                // taken.
                for (QWidget *w : QApplication::allWidgets())
                    if (w->objectName() == name && w->isVisible())
                        if (auto *typed = qobject_cast<W *>(w);
                            typed && (!matches || matches(typed)))
                            return (found = typed) != nullptr;
                return false;
            },
            cancel_e2e::kWaitMs);
    if (!found)
        ADD_FAILURE() << name.toStdString() << " is not on screen";
    return found;
}

// Clicks the centre unless given a point. A QPoint of (0, 0) counts as null, so that corner cannot
// be asked for. A failed assertion leaves only this function, and the caller carries on with its
// next statement.
void press(QWidget *widget, QPoint at = {})
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

// Waits by type instead of by name. Unlike onScreen it neither waits for fading dialogs nor
// records a failure, so the caller has to check for null.
template<class W>
W *visibleOfType()
{
    W *found = nullptr;
    (void)QTest::qWaitFor(
            [&] {
                for (QWidget *w : QApplication::allWidgets())
                    if (auto *typed = qobject_cast<W *>(w); typed && typed->isVisible())
                        return (found = typed) != nullptr;
                return false;
            },
            cancel_e2e::kWaitMs);
    return found;
}

// Taps the product of that name on the selling screen's grid.
void pressProduct(const QString &name)
{
    PosScreen *pos = visibleOfType<PosScreen>();
    ASSERT_NE(pos, nullptr);
    ProductGrid *grid = nullptr;
    QModelIndex index;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Asked for again on every poll, because the catalog swaps its widget: while the
                // category cards are showing, the cast gives null and the wait goes on.
                grid = qobject_cast<ProductGrid *>(pos->catalog()->viewWidget());
                if (!grid || !grid->view()->isVisible())
                    return false;
                // Searches from the first row for one exact match on the displayed text, so a
                // product whose name merely contains this one is not taken.
                const QModelIndexList found =
                        grid->view()->model()->match(grid->view()->model()->index(0, 0),
                                                     Qt::DisplayRole, name, 1, Qt::MatchExactly);
                index = found.isEmpty() ? QModelIndex() : found.first();
                // A row in the model is not enough: the click needs a place in the view, and an
                // empty rectangle means there is none yet.
                return index.isValid() && !grid->view()->visualRect(index).isEmpty();
            },
            cancel_e2e::kWaitMs))
            << name.toStdString() << " is not on the product grid";
    // The view's viewport receives the mouse events, and visualRect is given in the viewport's
    // coordinates.
    press(grid->view()->viewport(), grid->view()->visualRect(index).center());
}

// Returns once the cart is empty. The kitchen ticket and the SENT marks can still be on their way
// then, so the session waits for those separately.
void pressSend()
{
    PosScreen *pos = visibleOfType<PosScreen>();
    ASSERT_NE(pos, nullptr);
    press(pos->cartPanel()->findChild<QWidget *>(QStringLiteral("cartSend")));
    ASSERT_TRUE(
            QTest::qWaitFor([pos] { return pos->cart().state().isEmpty(); }, cancel_e2e::kWaitMs))
            << "the cart was not sent";
}

// Takes the first stored order for the table, so the table must have no other order in the
// terminal's database. If there is none, a failure is recorded and an empty entity returned.
OrderEntity tableOrder()
{
    AppDatabase &db = TerminalServices::current().database();
    for (const OrderEntity &order : waitOrThrow(db.orders().select(Query{})))
        if (order.tableId() == kDeletePayTable)
            return order;
    ADD_FAILURE() << "no order at the table";
    return {};
}

// Board, the table's card, its sheet and the order's row: the detail.
OrderDetailDialog *openTheDetail(const QString &orderId)
{
    // Starts from the router, so it works from whichever screen is showing.
    TerminalServices::current().router().go(QStringLiteral("/orders/open"));
    press(onScreen(QStringLiteral("tableCard-") + kDeletePayTable));
    press(onScreen(QStringLiteral("sheetOrder-") + orderId));
    auto *detail = visibleOfType<OrderDetailDialog>();
    // The dialog can be visible before its order has loaded, and callers read the snapshot's lines
    // straight away.
    if (detail)
        (void)QTest::qWaitFor([&] { return detail->snapshot().has_value(); }, cancel_e2e::kWaitMs);
    return detail;
}

TEST(DeleteThenPaySession, SendAddDeletePayThroughTheScreens)
{
    if (!qEnvironmentVariableIsSet(kDeletePaySession))
        GTEST_SKIP() << "runs only inside the terminal run started by DeleteThenPayE2E";
    // The program's frame: its assembly, its modules and its root.
    TerminalServices &services = TerminalServices::current();
    // Locals are destroyed in reverse order, so the assembly, the picker and the registry outlive
    // the root window declared after them.
    FrameAssembly assembly(services.frameServices());
    FileDialogPicker pictures;
    FeatureRegistry features;
    features.install(featureModules(assembly.frame(), services.featureServices(), pictures,
                                    assembly.pictures()));
    AppRouter &router = TerminalServices::current().router();
    // The route is set before the root is built, so the window opens on the login screen.
    router.go(QStringLiteral("/login"));
    VelmoraApp root(router, services.designScale(), services.settings(), assembly.frame());
    root.resize(1366, 768);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    // Ends with a full sync, so the menu and the tables are stored locally before the selling
    // screen opens.
    cancel_e2e::signInCashierOn(QStringLiteral("pos-delete-pay"));
    // Two printers keep receipts out of the kitchen's counts, which the steps below read as
    // tickets and chits.
    FakeRawPrinter kitchen, receipts;
    cancel_e2e::useRawPrinters(kitchen, receipts);
    router.go(QStringLiteral("/pos"));

    // The first round: an omelette and a cheese plate for the table.
    PosScreen *pos = visibleOfType<PosScreen>();
    ASSERT_NE(pos, nullptr);
    CategoryGridView *categories = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Before a category is chosen the catalog shows cards; an empty rectangle means
                // the breakfast card has not been laid out yet.
                auto *home = qobject_cast<CategoryCardGrid *>(pos->catalog()->viewWidget());
                categories = home ? home->view() : nullptr;
                return categories && !categories->cardRect("card-cat_breakfast").isEmpty();
            },
            cancel_e2e::kWaitMs));
    // The cards are areas inside one view, not widgets of their own, so the click goes to the
    // viewport at the card's rectangle.
    press(categories->viewport(), categories->cardRect("card-cat_breakfast").center());
    pressProduct(QStringLiteral("Omlet"));
    pressProduct(QStringLiteral("Pendir boşqabı"));
    // Has to come before the send: tableOrder finds the placed order by this table.
    pos->cart().setTable(kDeletePayTable);
    pressSend();
    ASSERT_TRUE(QTest::qWaitFor([&] { return kitchen.finishedCount() >= 1; }, cancel_e2e::kWaitMs))
            << "no kitchen ticket";
    const OrderEntity placed = tableOrder();
    const QList<OrderItemEntity> firstLines =
            waitOrThrow(TerminalServices::current().database().getOrderItems(placed.id()));
    ASSERT_EQ(firstLines.size(), 2);
    // The database's line order is not relied on: of two lines, if the first is not the omelette,
    // the second is taken.
    OrderItemEntity omelette = firstLines.at(0).productId() == QLatin1String("prd_omelette")
            ? firstLines.at(0)
            : firstLines.at(1);
    // The send ends after its ticket printed, marking its lines sent and
    // queueing that for the server: only then is everything queued.
    const auto allSent = [&] {
        // Reads the database afresh on each poll, so the same check covers two lines now and three
        // after the second round. An empty list would pass it, which is why the line count is
        // asserted before each use.
        for (const OrderItemEntity &line :
             waitOrThrow(TerminalServices::current().database().getOrderItems(placed.id())))
            if (line.status() != QLatin1String("SENT"))
                return false;
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(allSent, cancel_e2e::kWaitMs)) << "the lines were not marked sent";
    // Pushing before the lines were marked could find the queue empty and leave the SENT change
    // behind for later.
    cancel_e2e::pushEverything();

    // Add items from the order's detail: one more product, sent.
    OrderDetailDialog *detail = openTheDetail(placed.id());
    ASSERT_NE(detail, nullptr);
    press(onScreen(QStringLiteral("detailAddItems")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return router.location() == QStringLiteral("/pos"); },
                                cancel_e2e::kWaitMs));
    pressProduct(QStringLiteral("Qayğanaq"));
    pressSend();
    // The printer's count runs on from the first round, so the second ticket makes it 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return kitchen.finishedCount() >= 2; }, cancel_e2e::kWaitMs))
            << "no ticket for the added line";
    // Three lines under the same order id show that the added product joined the placed order
    // instead of opening another.
    ASSERT_EQ(waitOrThrow(TerminalServices::current().database().getOrderItems(placed.id())).size(),
              3);
    ASSERT_TRUE(QTest::qWaitFor(allSent, cancel_e2e::kWaitMs)) << "the lines were not marked sent";
    cancel_e2e::pushEverything();
    // Read after the third line was added, so the deletion is the only change between this total
    // and the one it is compared with.
    const double totalBefore =
            waitOrThrow(TerminalServices::current().orderService().getOrderById(placed.id()))
                    .value()
                    ->totalAmount();

    // Back in the detail, the omelette goes with a reason: one chit.
    detail = openTheDetail(placed.id());
    // The dialog from the first visit is not reused; this pointer comes from the second opening.
    ASSERT_NE(detail, nullptr);
    // The line as stored now (a pull may have stored the server's copy of it).
    for (const OrderItemEntity &line : detail->snapshot()->lines)
        if (line.productId() == QLatin1String("prd_omelette"))
            omelette = line;
    // Every line has a delete button of this name, so the lineId property picks the omelette's.
    press(onScreen<QToolButton>(QStringLiteral("detailDeleteLine"), [&](QToolButton *button) {
        return button->property("lineId").toString() == omelette.id();
    }));
    // A wide choice takes a press on its circle or text only: clicked as such.
    auto *reason = onScreen<QRadioButton>(QStringLiteral("deletionReason-1"));
    ASSERT_NE(reason, nullptr);
    // The choice at index 1 must be the reason the outer test expects from the server, "Səhvən
    // əlavə edildi".
    reason->click();
    press(onScreen(QStringLiteral("deletionConfirm")));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The chit and the screen's refresh can come in either order, so both are awaited.
                // Not deleting is also true before the deletion begins, so it proves nothing
                // alone; the snapshot going from 3 lines to 2 shows that it took effect.
                return cancel_e2e::chitsAt(kitchen) == 1 && !detail->isDeleting()
                        && detail->snapshot() && detail->snapshot()->lines.size() == 2;
            },
            cancel_e2e::kWaitMs))
            << "the line was not deleted with its chit";
    const OrderEntity afterDeletion =
            *waitOrThrow(TerminalServices::current().orderService().getOrderById(placed.id()))
                     .value();
    // The total must fall by exactly the omelette line's own total: 20 with an omelette of 6 would
    // have to leave 14.
    EXPECT_TRUE(Money::equal(afterDeletion.totalAmount(), totalBefore - omelette.totalAmount()))
            << afterDeletion.totalAmount() << " after " << totalBefore;

    // Paid in cash from the same detail.
    press(onScreen(QStringLiteral("detailPay")));
    press(onScreen(QStringLiteral("paymentMethod_CASH")));
    press(onScreen(QStringLiteral("paymentComplete")));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Not paying also holds before the payment starts, so the PAID status in the
                // snapshot is what ends the wait.
                return !detail->isPaying() && detail->snapshot()
                        && detail->snapshot()->order.status() == QLatin1String("PAID");
            },
            cancel_e2e::kWaitMs))
            << "the detail never showed the order paid";
    // Dialogs can be children of the root or windows of their own, so both places are searched
    // before moving to the history. The detail pointer is not used after this.
    for (AppDialog *dialog : root.findChildren<AppDialog *>())
        dialog->reject();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<AppDialog *>(w))
            dialog->reject();
    // The payment has to leave the terminal before this run ends, because the outer test asks the
    // server for it.
    cancel_e2e::pushEverything();

    // Today's history lists it paid with the total left.
    router.go(QStringLiteral("/orders/history"));
    auto *history = visibleOfType<OrderHistoryScreen>();
    ASSERT_NE(history, nullptr);
    std::optional<OrderEntity> row;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The id alone would not do: the list may still hold the order with its earlier
                // status, so the wait goes on until a PAID row appears.
                for (const OrderEntity &order : history->model().orders())
                    if (order.id() == placed.id() && order.status() == QLatin1String("PAID"))
                        row = order;
                return row.has_value();
            },
            cancel_e2e::kWaitMs))
            << "the history does not list the order paid";
    const HistoryRowLook look = historyRowLook(*row, std::nullopt);
    EXPECT_EQ(look.statusLabel, QStringLiteral("ÖDƏNİLDİ"));
    EXPECT_EQ(look.amount, Money::format(afterDeletion.totalAmount()) + QStringLiteral(" ₼"));
    // Counted again at the end, as the payment must not have printed another chit.
    EXPECT_EQ(cancel_e2e::chitsAt(kitchen), 1);

    // Written last, after the final push. The total is the one read between deletion and payment,
    // so the outer test can hold both the server's total and the amount paid against it.
    QFile result(qEnvironmentVariable(kDeletePayResult));
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.write(
            QJsonDocument(QJsonObject{{"serverId",
                                       QJsonValue(afterDeletion.serverId().value_or(QString()))},
                                      {"total", afterDeletion.totalAmount()},
                                      {"deletedLine",
                                       QJsonValue(omelette.clientItemId().value_or(QString()))}})
                    .toJson());
}

} // namespace
