/*
 * Checks the top bar as staff use it: a test sets up data through the fixture, taps real widgets
 * and then compares the cart, the sign-in state, the recorded navigation or the texts on screen.
 * Refusals are tested by comparing the whole cart state before and after, so an unexpected change
 * in any compared field shows up. Dialogs, menus and lists change through the event loop, so tests
 * wait for a condition and do not assume it. The tests about staff changes also run the signed-in
 * sessions, whose objects must be set up before the first sign-in they are to follow.
 */
#include "fixtures/TopBarFixture.h"

#include "core/app/SignedInSession.h"
#include "core/app/TerminalServices.h"
#include "core/auth/AuthSession.h"
#include "core/checkout/SellingScreenData.h"
#include "core/orders/TablesFeed.h"
#include "core/realtime/RealtimeInterfaces.h"
#include "core/router/RouterSession.h"
#include "core/app/StandInServices.h"
#include "theme/AppTheme.h"
#include "features/notifications/NotificationPanel.h"
#include "features/notifications/NotificationRow.h"
#include "features/pos/topbar/NotificationBell.h"
#include "features/pos/topbar/OrderTypeChip.h"
#include "features/pos/topbar/OrderTypeSelector.h"
#include "features/pos/topbar/SalesChannelChips.h"
#include "features/pos/topbar/TopBarStyle.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QWidgetAction>

using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

const CartProduct kTeaProduct{.id = QStringLiteral("tea"),
                              .tenantId = QStringLiteral("t1"),
                              .name = QStringLiteral("Tea"),
                              .price = 2.0};

// Each call stamps the current time; id and read state are what the tests vary.
QrOrderNotification incoming(const QString &id, bool read = false)
{
    QrOrderNotification record;
    record.id = id;
    record.source = QStringLiteral("QR");
    record.receivedAt = QDateTime::currentDateTime();
    record.isRead = read;
    return record;
}

// One channel of each kind: a tap on "phone" changes the cart at once, a tap on "wolt" asks for an
// address first.
const QJsonArray kChannels{
        QJsonObject{{"id", "phone"}, {"name", "Telefon sifarişi"}, {"requiresAddress", false}},
        QJsonObject{{"id", "wolt"}, {"name", "Wolt"}, {"requiresAddress", true}}};

// The entries of a menu that can be chosen, by name, in order.
QStringList entriesOf(const QMenu &menu)
{
    QStringList names;
    // Widget actions are left out along with separators, because they hold content such as labels
    // and not a choice. A manager's menu gives nav.dashboard, nav.settings, auth.logout.
    for (QAction *action : menu.actions())
        if (!action->isSeparator() && !qobject_cast<QWidgetAction *>(action))
            names << action->objectName();
    return names;
}

// Chooses the entry of the open menu as a finger would: the menu closes and
// the entry runs.
void choose(QMenu *menu, const char *entry)
{
    ASSERT_NE(menu, nullptr);
    QAction *action = menu->findChild<QAction *>(QString::fromLatin1(entry));
    ASSERT_NE(action, nullptr) << entry;
    // The wait is for the menu's destruction, so the caller's pointer to it is dead once this
    // returns. An action has no widget of its own, hence the click on the menu at the centre of
    // the action's rectangle.
    QPointer<QMenu> open = menu;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open; }, 2000)) << entry;
}

// The realtime channels a signed-in session starts, doing nothing here.
class QuietSessionSocket final : public PosSocketServiceInterface
{
public:
    // Awaits nothing, so the task is complete as soon as it is called.
    QCoro::Task<> connect() override { co_return; }
    void disconnect() override { }
};
class QuietSessionPrintJobs final : public PrintJobsClientInterface
{
public:
    // The function passed in is not called, so no notifier is looked up through it.
    void start(std::function<QObject *()>) override { }
    void stop() override { }
};

} // namespace

// The badge adds unread orders and low-stock products and ignores orders already read: 3 unread
// and 2 low make "5", while 4 read alone show nothing. From 10 on the text is "9+", though count()
// still gives the full number, 12 in the last case.
TEST_F(TopBarTest, TheBellCountsWhatIsNewAndLowStockWithABadgeUpToNinePlus)
{
    openBar();
    const struct
    {
        int unread;
        int read;
        int lowStock;
        QString badge;
    } cases[] = {
            {0, 0, 0, ""}, {9, 0, 0, "9"}, {10, 0, 0, "9+"}, {3, 0, 2, "5"},
            {0, 4, 0, ""}, {1, 3, 0, "1"}, {0, 0, 12, "9+"},
    };
    // Runs on across the cases, so no order id is used twice in this test. Low-stock ids start at
    // p0 again, after clear().
    int serial = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.badge.toStdString() + " from " + std::to_string(c.unread) + "/"
                     + std::to_string(c.read) + "/" + std::to_string(c.lowStock));
        notifications->clearAll();
        lowStock->clear();
        // The first c.unread records are unread and the rest read: with 1 and 3, i = 0 is unread
        // and i = 1 to 3 are read.
        for (int i = 0; i < c.unread + c.read; ++i)
            notifications->onOrder(incoming(QStringLiteral("o%1").arg(++serial), i >= c.unread));
        for (int i = 0; i < c.lowStock; ++i)
            realtime.warn(QStringLiteral("p%1").arg(i));
        NotificationBell *bell = bar->bell();
        EXPECT_EQ(bell->count(), c.unread + c.lowStock);
        EXPECT_EQ(bell->badgeText(), c.badge);
        EXPECT_EQ(bell->bellColor(),
                  c.badge.isEmpty() ? TopBarStyle::onBar() : AppTheme::color(Semantic::bellActive));
    }
    // A count below zero gives no text, just as zero does.
    EXPECT_EQ(bellBadgeText(-1), QString());
}

TEST_F(TopBarTest, TheBellTogglesThePanelWhichMarksRowsReadAndClosesOnATapOutside)
{
    signIn(QStringLiteral("CASHIER"));
    openBar();
    notifications->onOrder(incoming(QStringLiteral("o1")));
    notifications->onOrder(incoming(QStringLiteral("o2")));
    realtime.warn(QStringLiteral("milk"));
    // Two unread orders and one low-stock product.
    ASSERT_EQ(bar->bell()->badgeText(), QStringLiteral("3"));

    tap(bar->bell());
    NotificationPanel *panel = bar->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // Under the bar, at the window's right edge.
    const QRect placed(panel->mapTo(&window, QPoint()), panel->size());
    EXPECT_GE(placed.top(), bar->geometry().bottom());
    // QRect::right() is left + width - 1. In the 1366 wide window the panel's right edge is
    // therefore at 1350 or beyond, which puts its left edge at 1011 or beyond.
    EXPECT_LE(window.width() - placed.right(), 16);
    EXPECT_EQ(placed.width(), 340);
    // Opening marked the rows read: only the low-stock entry still counts.
    EXPECT_EQ(notifications->state().unreadCount(), 0);
    EXPECT_EQ(bar->bell()->badgeText(), QStringLiteral("1"));
    // Something new after opening counts again.
    notifications->onOrder(incoming(QStringLiteral("o3")));
    // The new order o3 and the milk. The panel is open, but its opening marked only what was there
    // at that time.
    EXPECT_EQ(bar->bell()->badgeText(), QStringLiteral("2"));

    // A press on the panel itself keeps it; the bell closes it.
    QWidget *layer = panel->parentWidget();
    // The point 20 pixels into the panel is converted to the coordinates of the layer behind it
    // and sent to that layer, which has to tell a press over the panel from one beside it.
    tap(layer, layer->mapFromGlobal(panel->mapToGlobal(QPoint(20, 20))));
    EXPECT_NE(bar->panel(), nullptr);
    tap(bar->bell());
    EXPECT_EQ(bar->panel(), nullptr);

    // Open again: a tap anywhere else (here over the catalog) closes it.
    tap(bar->bell());
    ASSERT_NE(bar->panel(), nullptr);
    // Fetched anew, because the earlier layer belonged to the panel that has been closed.
    layer = bar->panel()->parentWidget();
    EXPECT_EQ(layer->geometry(), window.rect());
    tap(layer, QPoint(300, 500));
    EXPECT_EQ(bar->panel(), nullptr);
    // None of the taps so far opened another page.
    EXPECT_TRUE(pushed.isEmpty());

    // The bar going away takes an open panel with it.
    tap(bar->bell());
    // The panel sits in a layer the size of the window and not inside the bar's own area, so its
    // removal together with the bar is checked separately.
    QPointer<QWidget> open = bar->panel();
    ASSERT_TRUE(open);
    bar.reset();
    EXPECT_FALSE(open);
}

namespace {

// The realtime socket and the print-job poll of a signed-in session here:
// nothing to connect to.
class IdleSessionSocket final : public PosSocketServiceInterface
{
public:
    QCoro::Task<> connect() override { co_return; }
    void disconnect() override { }
};
class IdleSessionPrintJobs final : public PrintJobsClientInterface
{
public:
    void start(std::function<QObject *()>) override { }
    void stop() override { }
};

// The ids of the notification rows the panel shows, sorted.
QStringList shownNotificationIds(const NotificationPanel &panel)
{
    // Hidden rows are skipped, since a row may exist without being shown. The ids are sorted
    // because the search order of child widgets says nothing reliable about their place on screen.
    QStringList ids;
    for (const NotificationRow *row : panel.findChildren<NotificationRow *>())
        if (row->isVisible())
            ids << row->notification().id;
    ids.sort();
    return ids;
}

} // namespace

// Staff change at the terminal all day: an incoming order nobody has taken yet
// waits for whoever signs in next, and a bar with its panel open across the
// change goes on following the list.
TEST_F(TopBarTest, IncomingOrdersWaitForTheNextStaffMemberAfterASignOut)
{
    // The objects handed to sessions are declared before it. Locals are destroyed in reverse
    // order, so sessions ends first and does not outlive what it refers to.
    AuthSession session(*auth);
    IdleSessionSocket socket;
    IdleSessionPrintJobs printJobs;
    NoSync sync;
    NoLowStockRefresh lowStockRefresh;
    // Follows the sign-in service through session, so it must exist before signIn; the checks of
    // current() confirm that a session starts and ends with each change of staff.
    SignedInSessions sessions(
            session,
            {.socket = socket,
             .printJobs = printJobs,
             .sync = sync,
             .lowStock = lowStockRefresh,
             .notifications = [this] { return static_cast<QObject *>(notifications.get()); },
             .db = TerminalServices::current().database()});

    signIn(QStringLiteral("MANAGER"), QStringLiteral("Murad Manager"));
    ASSERT_NE(sessions.current(), nullptr);
    openBar();
    for (const char *id : {"o1", "o2", "o3"})
        notifications->onOrder(incoming(QString::fromLatin1(id)));
    // Leaves o1, o2 and the milk, hence the badge of 3. The dismissal matters again at the end,
    // when o3 arrives a second time.
    notifications->dismiss(QStringLiteral("o3"));
    realtime.warn(QStringLiteral("milk"));
    ASSERT_EQ(bar->bell()->badgeText(), QStringLiteral("3"));
    tap(bar->bell());
    // A guarded pointer, because the test must notice if the sign-out or the next sign-in destroys
    // the open panel.
    const QPointer<NotificationPanel> panel = bar->panel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(shownNotificationIds(*panel), (QStringList{"o1", "o2"}));
    // Opening took the two orders out of the count and left the milk. The value is kept so that
    // the next staff member's badge can be compared with it.
    const QString badgeBefore = bar->bell()->badgeText(); // the open panel read the orders

    // Signed out with the panel still open; a waiter signs in.
    QCoro::waitFor(auth->logout());
    ASSERT_EQ(sessions.current(), nullptr);
    signIn(QStringLiteral("WAITER"), QStringLiteral("Elvin Waiter"));
    ASSERT_NE(sessions.current(), nullptr);
    // The new session neither marks the orders unread again nor drops the low-stock warning.
    EXPECT_EQ(bar->bell()->badgeText(), badgeBefore);
    ASSERT_TRUE(panel);
    EXPECT_EQ(shownNotificationIds(*panel), (QStringList{"o1", "o2"}));
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("notifStockSection"))->isVisible());

    // What arrives now joins them; the dismissed one stays out.
    for (const char *id : {"o3", "o4"})
        notifications->onOrder(incoming(QString::fromLatin1(id)));
    // o3 was dismissed under the manager and stays out under the waiter, so the notifier's memory
    // of dismissals outlasts the session; o4 is new and is added.
    EXPECT_EQ(shownNotificationIds(*panel), (QStringList{"o1", "o2", "o4"}));
}

TEST_F(TopBarTest, NewOrderAsksOnlyWithLinesAndOnlyYesClearsTheCart)
{
    signIn(QStringLiteral("CASHIER"));
    openBar();
    // An empty take-away cart at a table on a channel: no question, no change.
    cart().setTable(QStringLiteral("t9"));
    cart().setSalesChannel(QStringLiteral("phone"), QStringLiteral("Phone"));
    const CartState empty = cart().state();
    tap(find(QStringLiteral("topBarNewOrder")));
    // A dialog that should not come can only be waited for, so the limit is cut to 300 ms instead
    // of the usual 3 seconds.
    EXPECT_EQ(dialogOnScreen(300), nullptr);
    EXPECT_EQ(cart().state(), empty);

    cart().addProduct(kTeaProduct);
    const CartState withLine = cart().state();
    // The two refusals come first because they must leave the cart as it was; "Yes" empties it and
    // so has to be last.
    const struct
    {
        const char *how;
        bool cleared;
    } answers[] = {{"newOrderConfirmNo", false}, {"outside", false}, {"newOrderConfirmYes", true}};
    for (const auto &a : answers) {
        SCOPED_TRACE(a.how);
        tap(find(QStringLiteral("topBarNewOrder")));
        AppDialog *dialog = dialogOnScreen();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("dialogBody"))->text(),
                  QStringLiteral("The current cart will be cleared. Do you want to continue?"));
        if (QString::fromLatin1(a.how) == QStringLiteral("outside"))
            tapOutsideDialog();
        else
            answer(QString::fromLatin1(a.how));
        // After "Yes" the state equals a newly made one, so the table and the channel are gone as
        // well as the lines.
        EXPECT_EQ(cart().state(), a.cleared ? CartState{} : withLine);
    }
}

TEST_F(TopBarTest, TheLeftGroupShowsTableClockAndLineCount)
{
    // Hours and minutes have two digits on a 24-hour clock, and seconds are cut off: 23:59:59
    // gives 23:59, not 00:00.
    EXPECT_EQ(TopNavBar::formatTime(QTime(0, 0)), QStringLiteral("00:00"));
    EXPECT_EQ(TopNavBar::formatTime(QTime(23, 59, 59)), QStringLiteral("23:59"));

    addTable(QStringLiteral("t1"), QStringLiteral("7"));
    // An inactive table keeps its row in the database, but the label shows "Table ?" for it, just
    // as for an id that is not stored.
    addTable(QStringLiteral("t2"), QStringLiteral("8"), /*active=*/false);
    openBar();
    EXPECT_EQ(bar->clockLabel()->text(), QStringLiteral("09:05"));
    ASSERT_TRUE(clockTicker);
    EXPECT_TRUE(clockTicker->started);
    now = QTime(13, 40);
    // Setting now does not itself notify the bar; the tick is what makes it read the time again.
    clockTicker->fire();
    EXPECT_EQ(bar->clockLabel()->text(), QStringLiteral("13:40"));

    // Lines are counted, not quantities.
    EXPECT_FALSE(bar->lineCount()->isVisible());
    // Three teas are one line, so the text is "#1".
    cart().addProduct(kTeaProduct, {.quantity = 3});
    EXPECT_TRUE(bar->lineCount()->isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("topBarLineCountText"))->text(), QStringLiteral("#1"));

    EXPECT_FALSE(bar->tableLabel()->isVisible());
    const struct
    {
        const char *table;
        QString label;
    } cases[] = {{"t1", "Table 7"}, {"t2", "Table ?"}, {"missing", "Table ?"}};
    for (const auto &c : cases) {
        cart().setTable(QString::fromLatin1(c.table));
        // The table list loads asynchronously. Without this wait "Table ?" could be read before
        // the list arrived, and the two unknown cases would prove nothing.
        ASSERT_TRUE(QTest::qWaitFor([this] { return selling->tables().state().hasData(); }, 3000));
        EXPECT_EQ(bar->tableLabel()->text(), c.label) << c.table;
        EXPECT_TRUE(bar->tableLabel()->isVisible());
    }
    // A table stored later is found as soon as the list has it.
    addTable(QStringLiteral("missing"), QStringLiteral("12"));
    // setTable is not called again: the cart already holds "missing", and the insert alone must
    // turn "Table ?" into "Table 12".
    EXPECT_TRUE(QTest::qWaitFor([this] { return bar->tableLabel()->text() == "Table 12"; }, 3000));
    cart().setTable(std::nullopt);
    EXPECT_FALSE(bar->tableLabel()->isVisible());
}

TEST_F(TopBarTest, DineInAsksForATableUnlessAlreadySeatedAndAClosedPickerChangesNothing)
{
    // The picker needs a table to offer; its tile is found below by the name "table-t1".
    addTable(QStringLiteral("t1"), QStringLiteral("7"));
    openBar();
    OrderTypeSelector *types = bar->orderTypes();

    // Take-away: the picker opens; closing it keeps take-away.
    tap(types->takeawayChip());
    ASSERT_EQ(cart().state().orderType, QStringLiteral("TAKEAWAY"));
    EXPECT_TRUE(types->takeawayChip()->isSelected());
    tap(types->dineInChip());
    // Waits until the picker has finished opening, so that the next click meets a dialog ready to
    // be answered.
    ASSERT_NE(dialogOnScreen(), nullptr);
    answer(QStringLiteral("tableClose"));
    EXPECT_EQ(cart().state().orderType, QStringLiteral("TAKEAWAY"));
    EXPECT_FALSE(cart().state().tableId);

    // On a channel: the chosen table makes it dine-in there and drops the channel.
    cart().setSalesChannel(QStringLiteral("phone"), QStringLiteral("Phone"));
    tap(types->dineInChip());
    ASSERT_NE(dialogOnScreen(), nullptr);
    QWidget *tile = find(QStringLiteral("table-t1"));
    // The tiles may appear after the dialog does, so the lookup is repeated until it finds one.
    // The assignment inside the condition also leaves the found tile in the variable for the tap.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (tile = find(QStringLiteral("table-t1"))); }, 3000));
    QPointer<AppDialog> picker = dialogOnScreen();
    tap(tile);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker; }, 3000));
    // One tap on a table changes three things together: the order type, the table and the channel,
    // which is dropped. A cart is not left both at a table and on a channel.
    EXPECT_EQ(cart().state().orderType, QStringLiteral("DINE_IN"));
    EXPECT_EQ(cart().state().tableId, QStringLiteral("t1"));
    EXPECT_FALSE(cart().state().salesChannelId);
    EXPECT_TRUE(types->dineInChip()->isSelected());

    // Already dine-in at a table: nothing opens.
    tap(types->dineInChip());
    // Needs both the dine-in type and a table. With take-away the same tap opened the picker
    // above.
    EXPECT_EQ(dialogOnScreen(300), nullptr);
    EXPECT_EQ(cart().state().tableId, QStringLiteral("t1"));
}

// The order type and the channel are separate fields of the cart, and the chips show their
// combination: DELIVERY with a channel lights that channel's chip, DELIVERY without one lights the
// delivery chip.
TEST_F(TopBarTest, ChannelsMakeADeliveryWhateverTheSwitchAndTheDeliveryChipDropsTheChannel)
{
    openBar();
    OrderTypeSelector *types = bar->orderTypes();
    // Defaults before any switch arrives: take-away on, delivery off; no channels yet.
    EXPECT_TRUE(types->takeawayChip()->isVisible());
    EXPECT_FALSE(types->deliveryChip()->isVisible());
    EXPECT_TRUE(bar->salesChannels()->chips().isEmpty());

    // Set after the bar was opened, so this also shows that the bar follows changes of the list.
    setChannels(kChannels);
    ASSERT_EQ(bar->salesChannels()->chips().size(), 2);
    OrderTypeChip *phone = find<OrderTypeChip>(QStringLiteral("channel-phone"));
    ASSERT_NE(phone, nullptr);
    EXPECT_TRUE(phone->isVisible());

    // Dine-in at a table, then a channel: a delivery on that channel, off the table.
    cart().setTable(QStringLiteral("t1"));
    tap(phone);
    // Delivery is still switched off at this point; choosing a channel sets the type all the same.
    // "phone" needs no address, so no dialog comes between the tap and the change.
    EXPECT_EQ(cart().state().orderType, QStringLiteral("DELIVERY"));
    EXPECT_EQ(cart().state().salesChannelId, QStringLiteral("phone"));
    EXPECT_EQ(cart().state().salesChannelName, QStringLiteral("Telefon sifarişi"));
    EXPECT_FALSE(cart().state().tableId);
    EXPECT_TRUE(phone->isSelected());
    EXPECT_FALSE(types->dineInChip()->isSelected());

    // The switches: take-away off, delivery on. The delivery chip is not lit
    // while a channel is chosen; tapping it drops the channel.
    setSwitches(false, true);
    // The switches change which chips are visible; the cart keeps its delivery and its channel.
    EXPECT_FALSE(types->takeawayChip()->isVisible());
    ASSERT_TRUE(types->deliveryChip()->isVisible());
    EXPECT_FALSE(types->deliveryChip()->isSelected());
    tap(types->deliveryChip());
    EXPECT_EQ(cart().state().orderType, QStringLiteral("DELIVERY"));
    // The type stays DELIVERY and only the channel goes, which moves the light from the phone chip
    // to the delivery chip.
    EXPECT_FALSE(cart().state().salesChannelId);
    EXPECT_TRUE(types->deliveryChip()->isSelected());
    EXPECT_FALSE(phone->isSelected());

    // The list emptied: no chips.
    setChannels(QJsonArray{});
    // The phone chip may be destroyed along with the list, so its pointer is not used from here
    // on.
    EXPECT_TRUE(QTest::qWaitFor([this] { return bar->salesChannels()->chips().isEmpty(); }, 1000));
    EXPECT_FALSE(bar->salesChannels()->isVisible());
}

TEST_F(TopBarTest, AnAddressChannelAsksForTheAddressAndOnlyAConfirmedOneChangesTheCart)
{
    addTable(QStringLiteral("t1"), QStringLiteral("7"));
    openBar();
    setChannels(kChannels);
    cart().setTable(QStringLiteral("t1"));
    // Details from earlier give the dialog something to fill in, and give a cancelled dialog
    // something it could damage.
    cart().setDeliveryDetails({.address = QStringLiteral("Köhnə ünvan"),
                               .phone = QStringLiteral("+994 55 000 00 00")});
    const CartState before = cart().state();

    // Cancelled, or a tap outside: nothing changes.
    for (const char *how : {"deliveryCancel", "outside"}) {
        SCOPED_TRACE(how);
        tap(find(QStringLiteral("channel-wolt")));
        AppDialog *dialog = dialogOnScreen();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("deliveryTitle"))->text(),
                  QStringLiteral("Wolt — delivery details")); // the bar's language
        EXPECT_EQ(dialog->findChild<QPlainTextEdit *>(QStringLiteral("deliveryAddress"))
                          ->toPlainText(),
                  QStringLiteral("Köhnə ünvan"));
        if (QString::fromLatin1(how) == QStringLiteral("outside"))
            tapOutsideDialog();
        else
            answer(QString::fromLatin1(how));
        // Covers the table, the channel and the delivery details at once.
        EXPECT_EQ(cart().state(), before);
    }

    // Spaces only: the error line, the dialog stays. Letters typed into the
    // phone are dropped; both values come back trimmed.
    tap(find(QStringLiteral("channel-wolt")));
    AppDialog *dialog = dialogOnScreen();
    ASSERT_NE(dialog, nullptr);
    auto *address = dialog->findChild<QPlainTextEdit *>(QStringLiteral("deliveryAddress"));
    auto *phone = dialog->findChild<QLineEdit *>(QStringLiteral("deliveryPhone"));
    auto *error = dialog->findChild<QLabel *>(QStringLiteral("deliveryError"));
    // The address has the keyboard when the dialog opens, so staff can type without tapping first.
    EXPECT_EQ(dialog->window()->focusWidget(), address);
    EXPECT_TRUE(error->text().isEmpty());
    address->clear();
    QTest::keyClicks(address, QStringLiteral("   "));
    tap(dialog->findChild<QAbstractButton *>(QStringLiteral("deliveryConfirm")));
    EXPECT_EQ(error->text(), QStringLiteral("The address cannot be empty"));
    // The very same dialog and not a second one, so the field pointers taken above are still good.
    EXPECT_EQ(dialogOnScreen(), dialog);
    EXPECT_EQ(cart().state(), before);

    // The keys follow the three spaces already in the field, which then holds "   Nizami 5  "; the
    // cart gets "Nizami 5".
    QTest::keyClicks(address, QStringLiteral("Nizami 5  "));
    phone->clear();
    QTest::keyClicks(phone, QStringLiteral(" +994 (50) abc 123-45-67x "));
    // Letters are dropped one by one and the spaces around them stay: " abc " leaves two spaces
    // after "(50)", and the "x" leaves one at the end. Trimming then removes only the outer
    // spaces, so the cart's number keeps the double space inside.
    EXPECT_EQ(phone->text(), QStringLiteral(" +994 (50)  123-45-67 "));
    answer(QStringLiteral("deliveryConfirm"));
    EXPECT_EQ(cart().state().deliveryAddress, QStringLiteral("Nizami 5"));
    EXPECT_EQ(cart().state().deliveryPhone, QStringLiteral("+994 (50)  123-45-67"));
    EXPECT_EQ(cart().state().salesChannelId, QStringLiteral("wolt"));
    EXPECT_EQ(cart().state().orderType, QStringLiteral("DELIVERY"));
    EXPECT_FALSE(cart().state().tableId);

    // Confirmed with an empty phone: the cart keeps no phone.
    tap(find(QStringLiteral("channel-wolt")));
    // The previous dialog was destroyed when it was answered, so the pointer is set to the new one
    // before use.
    dialog = dialogOnScreen();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit *>(QStringLiteral("deliveryPhone"))->clear();
    answer(QStringLiteral("deliveryConfirm"));
    // The address was not typed again: the dialog opened with the one confirmed before and gave it
    // back.
    EXPECT_EQ(cart().state().deliveryAddress, QStringLiteral("Nizami 5"));
    // The phone is absent, not an empty string.
    EXPECT_FALSE(cart().state().deliveryPhone);
}

TEST_F(TopBarTest, TheProfileMenuOffersEachRoleWhatItMayOpen)
{
    // What a role may open is checked as the exact list in order, so an extra entry fails as
    // surely as a lacking one.
    const QStringList everything{"nav.dashboard", "nav.settings", "auth.logout"};
    const QStringList noSettings{"nav.dashboard", "auth.logout"};
    const struct
    {
        const char *role;
        QStringList entries;
        bool history;
    } cases[] = {
            // The settings hub is for owners, administrators and managers.
            {"OWNER", everything, true},   {"MANAGER", everything, true},
            {"admin", everything, true},   {"CASHIER", noSettings, true},
            {"WAITER", noSettings, false}, {"KITCHEN", noSettings, true},
    };
    // The bar is opened once, before anyone signs in, so each case also tests that an existing bar
    // adapts to the new role.
    openBar();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        signIn(QString::fromLatin1(c.role));
        // The history button has its own rule, apart from the settings entry: a cashier has the
        // button without the settings, and a waiter has neither.
        EXPECT_EQ(find(QStringLiteral("topBarHistory"))->isVisible(), c.history);
        EXPECT_EQ(find<QAbstractButton>(QStringLiteral("topBarProfile"))->text(),
                  QStringLiteral("Nərgiz Restoran"));
        tap(find(QStringLiteral("topBarProfile")));
        QMenu *menu = bar->profileMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(entriesOf(*menu), c.entries);
        EXPECT_EQ(menu->findChild<QLabel *>(QStringLiteral("profileName"))->text(),
                  QStringLiteral("Aysel"));
        // The role is shown as the server sent it. "admin" in small letters therefore appears that
        // way, although it is given the same entries as OWNER.
        EXPECT_EQ(menu->findChild<QLabel *>(QStringLiteral("profileDetail"))->text(),
                  QString::fromLatin1(c.role) + QStringLiteral(" • Nərgiz Restoran"));
        menu->close();
        // The bar must have let go of the old menu before the next case, or profileMenu() could
        // still return it with the former role's entries.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !bar->profileMenu(); }, 1000));
    }

    // The launcher opens on top; the history button too.
    tap(find(QStringLiteral("topBarProfile")));
    ASSERT_NE(bar->profileMenu(), nullptr);
    choose(bar->profileMenu(), "nav.dashboard");
    tap(find(QStringLiteral("topBarHistory")));
    tap(find(QStringLiteral("topBarOpenTables")));
    // The order of the list is the order of the three taps: the menu entry, the history button,
    // the open tables button.
    EXPECT_EQ(pushed, (QStringList{"/dashboard", "/orders/history", "/orders/open"}));

    // No restaurant name: "Velmora" on the chip, an empty place in the header.
    signIn(QStringLiteral("CASHIER"), QString(), QString());
    // Each place has its own fallback: the chip shows the product's name, the name line "?", and
    // the detail line keeps its separator with nothing after it.
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("topBarProfile"))->text(),
              QStringLiteral("Velmora"));
    tap(find(QStringLiteral("topBarProfile")));
    ASSERT_NE(bar->profileMenu(), nullptr);
    EXPECT_EQ(bar->profileMenu()->findChild<QLabel *>(QStringLiteral("profileName"))->text(),
              QStringLiteral("?"));
    EXPECT_EQ(bar->profileMenu()->findChild<QLabel *>(QStringLiteral("profileDetail"))->text(),
              QStringLiteral("CASHIER • "));
    bar->profileMenu()->close();
}

TEST_F(TopBarTest, TheMenuSignsOutAtOnceTheIconOnlyAfterItsQuestion)
{
    signIn(QStringLiteral("WAITER"));
    openBar();
    // The icon asks first; cancel and a tap outside keep the session.
    for (const char *how : {"logoutConfirmNo", "outside"}) {
        SCOPED_TRACE(how);
        tap(find(QStringLiteral("topBarSignOut")));
        AppDialog *dialog = dialogOnScreen();
        ASSERT_NE(dialog, nullptr);
        // The cart is empty here, so the text ends after the PIN sentence; with unsent lines a
        // further paragraph is added.
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("dialogBody"))->text(),
                  QStringLiteral("You are logging out as Aysel.\n"
                                 "The next waiter must log in with their PIN."));
        if (QString::fromLatin1(how) == QStringLiteral("outside"))
            tapOutsideDialog();
        else
            answer(QString::fromLatin1(how));
        EXPECT_TRUE(auth->state().isSignedIn());
        // Refusing must neither end the session nor open the login page.
        EXPECT_TRUE(replaced.isEmpty());
    }
    EXPECT_EQ(find(QStringLiteral("topBarSignOut"))->toolTip(), QStringLiteral("Logout (Aysel)"));
    tap(find(QStringLiteral("topBarSignOut")));
    answer(QStringLiteral("logoutConfirmYes"));
    // Signing out is asynchronous, so the recorded page change is awaited before the state is
    // checked.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !replaced.isEmpty(); }, 5000));
    EXPECT_EQ(replaced, QStringList{"/login"});
    EXPECT_FALSE(auth->state().isSignedIn());
    // Once for one confirmed sign-out; the two refusals sent nothing to the server.
    EXPECT_EQ(backend.countOf("POST", "/api/v1/auth/logout"), 1);

    // The menu's logout does not ask.
    replaced.clear();
    // The list is emptied as well as the bar replaced, since an old "/login" would satisfy the
    // wait below at once.
    bar.reset();
    signIn(QStringLiteral("CASHIER"));
    openBar();
    tap(find(QStringLiteral("topBarProfile")));
    ASSERT_NE(bar->profileMenu(), nullptr);
    choose(bar->profileMenu(), "auth.logout");
    EXPECT_EQ(dialogOnScreen(300), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !replaced.isEmpty(); }, 5000));
    EXPECT_EQ(replaced, QStringList{"/login"});
    EXPECT_FALSE(auth->state().isSignedIn());
    // The back end counts over the whole test, so the second sign-out brings it to 2.
    EXPECT_EQ(backend.countOf("POST", "/api/v1/auth/logout"), 2);
}

// One staff member's lines never reach the next: a sign-out asks before it
// drops lines not sent (from the icon and the menu alike) and leaves the next
// one an empty cart.
TEST_F(TopBarTest, ASignOutAsksBeforeDroppingUnsentLinesAndTheNextStaffMemberStartsEmpty)
{
    // The program's signed-in sessions, following the sign-ins; the bar is
    // built over the live session's data, as the program builds its pages.
    QuietSessionSocket socket;
    QuietSessionPrintJobs printJobs;
    NoSync noSync;
    NoLowStockRefresh noLowStock;
    // This session is not tied to the sign-in service. The handler below passes the changes on by
    // hand, so that selling can be switched right after sessions has handled one.
    SignedOutSession neverChanges;
    SignedInSessions sessions(neverChanges,
                              {.socket = socket,
                               .printJobs = printJobs,
                               .sync = noSync,
                               .lowStock = noLowStock,
                               .notifications = [] { return nullptr; },
                               .db = TerminalServices::current().database()});
    // Changes are reported as a pair of old and new state, so the state before the first sign-in
    // has to be recorded here.
    RouterSession last = AuthSession::toRouterSession(auth->state());
    // The context of the connection. It is declared after sessions and last and so is destroyed
    // before them, which cuts the connection while the captured references are still valid; the
    // sign-in service itself lives on into TearDown.
    QObject frame;
    QObject::connect(auth.get(), &AuthService::changed, &frame,
                     [this, &last, &sessions](const AuthState &state) {
                         // onChange must run first, because it makes the session whose data is
                         // picked up below, and last moves on only after it was used as the old
                         // state.
                         const RouterSession next = AuthSession::toRouterSession(state);
                         sessions.onChange(last, next);
                         last = next;
                         // The ended session's page (and cart) stays until replaced.
                         if (next.signedIn)
                             selling = sessions.sellingData();
                     });
    const QString question = QStringLiteral(
            "You are logging out as Nigar Kitchen.\nThe next waiter must log in with their PIN.\n\n"
            "The cart has lines not sent to the kitchen; signing out removes them.");

    signIn(QStringLiteral("KITCHEN"), QStringLiteral("Nigar Kitchen"));
    // Opened after the sign-in, when selling already points to this session's data.
    openBar();
    cart().addProduct(kTeaProduct);
    const CartState withLine = cart().state();
    for (const char *how : {"logoutConfirmNo", "outside"}) {
        SCOPED_TRACE(how);
        tap(find(QStringLiteral("topBarSignOut")));
        AppDialog *dialog = dialogOnScreen();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("dialogBody"))->text(), question);
        if (QString::fromLatin1(how) == QStringLiteral("outside"))
            tapOutsideDialog();
        else
            answer(QString::fromLatin1(how));
        EXPECT_TRUE(auth->state().isSignedIn());
        // Neither way of refusing touches the line that was being asked about.
        EXPECT_EQ(cart().state(), withLine);
    }
    tap(find(QStringLiteral("topBarSignOut")));
    answer(QStringLiteral("logoutConfirmYes"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !replaced.isEmpty(); }, 5000));
    EXPECT_FALSE(auth->state().isSignedIn());
    // Checked before the next sign-in, so the cart is emptied by the sign-out itself and not by
    // the new session.
    EXPECT_EQ(cart().state(), CartState{});

    // The manager finds an empty cart. The menu's logout, at once with an
    // empty cart, asks the same question while there are lines.
    bar.reset();
    // Without this the wait for the manager's sign-out would be met by the "/login" left from the
    // first one.
    replaced.clear();
    signIn(QStringLiteral("MANAGER"), QStringLiteral("Murad Manager"));
    EXPECT_EQ(cart().state(), CartState{});
    openBar();
    cart().addProduct(kTeaProduct, {.quantity = 2});
    const CartState managersCart = cart().state();
    // "No" has to come first: the cart it leaves in place is what makes the menu ask again for
    // "Yes".
    for (const char *how : {"logoutConfirmNo", "logoutConfirmYes"}) {
        SCOPED_TRACE(how);
        tap(find(QStringLiteral("topBarProfile")));
        choose(bar->profileMenu(), "auth.logout");
        AppDialog *dialog = dialogOnScreen();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("dialogBody"))
                            ->text()
                            .endsWith(QStringLiteral("signing out removes them.")));
        answer(QString::fromLatin1(how));
        if (QString::fromLatin1(how) == QStringLiteral("logoutConfirmNo")) {
            EXPECT_TRUE(auth->state().isSignedIn());
            EXPECT_EQ(cart().state(), managersCart);
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return !replaced.isEmpty(); }, 5000));
    EXPECT_FALSE(auth->state().isSignedIn());

    // The bar built over the manager's session is removed before the owner's sign-in replaces
    // selling.
    bar.reset();
    signIn(QStringLiteral("OWNER"), QStringLiteral("Aysel Owner"));
    // The third person also starts empty, this time after a sign-out through the menu.
    EXPECT_EQ(cart().state(), CartState{});
}

TEST_F(TopBarTest, TheSignOutQuestionNamesAUserWhenTheSessionHasNoName)
{
    signIn(QStringLiteral("CASHIER"), QString());
    openBar();
    tap(find(QStringLiteral("topBarSignOut")));
    AppDialog *dialog = dialogOnScreen();
    ASSERT_NE(dialog, nullptr);
    // With no name to show, the sentence uses the word "user" and does not leave a gap.
    EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("dialogBody"))
                        ->text()
                        .startsWith(QStringLiteral("You are logging out as user.")));
    answer(QStringLiteral("logoutConfirmNo"));
}

// However wide the window, a chip of the bar is drawn whole or not at all, and
// every chip not drawn is offered by the "+N" chip's menu, which acts as the
// chip would.
TEST_F(TopBarTest, ChipsAreShownWholeOrOfferedBehindTheMoreChip)
{
    signIn(QStringLiteral("MANAGER"), QStringLiteral("Murad Manager"),
           QStringLiteral("Nərgiz Restoran"));
    setSwitches(true, true);
    setChannels(QJsonArray{
            QJsonObject{{"id", "phone"}, {"name", "Telefon sifarişi"}, {"requiresAddress", false}},
            QJsonObject{{"id", "wolt"}, {"name", "Wolt"}, {"requiresAddress", true}},
            QJsonObject{{"id", "bolt"}, {"name", "Bolt Food"}, {"requiresAddress", false}},
            QJsonObject{{"id", "yango"}, {"name", "Yango Deli"}, {"requiresAddress", false}}});
    openBar();

    // The bar gets the window's width less 56: 1864, 1310, 1224 and 968 pixels. Only the first has
    // room for the whole set.
    const struct
    {
        int windowWidth;
        bool allFit;
    } cases[] = {{1920, true}, {1366, false}, {1280, false}, {1024, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.windowWidth);
        window.resize(c.windowWidth, 768);
        // Resizing the window does not move the bar, which no layout manages here.
        bar->setGeometry(56, 0, c.windowWidth - 56, bar->height());
        QTest::qWait(20);

        QStringList shown, notShown;
        // Sorts the chips by what is painted. isVisibleTo drops chips that were hidden outright;
        // those that remain but have an empty visible region are the ones that found no room and
        // must be in the menu.
        for (OrderTypeChip *chip : bar->findChildren<OrderTypeChip *>()) {
            if (chip->objectName() == QLatin1String("topBarMoreChips")
                || !chip->isVisibleTo(bar.get()))
                continue;
            const QRegion drawn = chip->visibleRegion();
            if (drawn.isEmpty()) {
                notShown << chip->text();
                continue;
            }
            // The visible region must equal the full rectangle, so a chip cut at one edge fails.
            EXPECT_EQ(drawn, QRegion(chip->rect())) << chip->text().toStdString() << " is cut";
            // A chip could also be whole and yet squeezed; its width must be at least what its
            // content asks for.
            EXPECT_GE(chip->width(), chip->sizeHint().width()) << chip->text().toStdString();
            // Nothing on the bar's right covers it.
            const QRect onBar(chip->mapTo(bar.get(), QPoint()), chip->size());
            EXPECT_LT(onBar.right(), find<QWidget>(QStringLiteral("topBarNewOrder"))->x());
            shown << chip->text();
        }
        // Three order types and four channels. A chip that got lost would be neither shown nor
        // waiting, and the sum would fall short.
        EXPECT_EQ(shown.size() + notShown.size(), 7);
        EXPECT_EQ(notShown.isEmpty(), c.allFit);

        auto *more = find<OrderTypeChip>(QStringLiteral("topBarMoreChips"));
        if (notShown.isEmpty()) {
            // With everything in place the chip may be hidden or not exist at all.
            EXPECT_TRUE(!more || !more->isVisible());
            continue;
        }
        ASSERT_NE(more, nullptr);
        ASSERT_TRUE(more->isVisible());
        EXPECT_EQ(more->visibleRegion(), QRegion(more->rect()));
        // With five chips drawn, two wait and the text is "+2".
        EXPECT_EQ(more->text(), QStringLiteral("+%1").arg(notShown.size()));
        EXPECT_GE(more->height(), AppTheme::kMinTouchSize);
        tap(more);
        auto *menu = find<QMenu>(QStringLiteral("topBarMoreMenu"));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
        QStringList offered;
        for (QAction *action : menu->actions())
            offered << action->text();
        // Compares order as well as content: the menu lists the waiting chips in the order the bar
        // holds them.
        EXPECT_EQ(offered, notShown);
        QPointer<QMenu> open = menu;
        menu->close();
        // The next lookup goes by the same object name, so this menu must be destroyed first or it
        // could be found again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !open; }, 2000));
    }

    // In the narrowest bar a channel waiting behind "+N" is chosen from its
    // menu, and "+N" then shows the choice.
    auto *more = find<OrderTypeChip>(QStringLiteral("topBarMoreChips"));
    // The window still has the width of the last case, 1024.
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->isSelected());
    tap(more);
    auto *menu = find<QMenu>(QStringLiteral("topBarMoreMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    // This channel needs no address, so choosing it changes the cart without a dialog.
    choose(menu, "channel-yango");
    EXPECT_TRUE(QTest::qWaitFor([this] { return cart().state().salesChannelId == "yango"; }, 2000));
    // The chosen chip itself is out of sight, so the light on "+N" is what tells staff that a
    // choice lies behind it.
    EXPECT_TRUE(more->isSelected());
}
