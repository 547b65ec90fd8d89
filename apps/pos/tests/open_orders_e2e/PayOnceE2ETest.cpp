/*
 * Runs two copies of the test program as two terminals against one demo back end and checks that
 * an order is paid once. The parent test starts both with a role and a shared folder in the
 * environment, waits for them to end, and then reads the order from the server. The terminals keep
 * step through marker files: A writes "created", B answers "b-ready" once its detail is open, and
 * A writes "a-paid" after its payment is pushed. The helpers between the tests find widgets by
 * object name and work on the services of whichever process calls them.
 */
#include "core/auth/AuthService.h"
#include "fixtures/OwnerServices.h"
#include "core/database/AppDatabase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/orders/OrderService.h"
#include "core/app/TerminalServices.h"
#include "core/realtime/PosSocketService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "core/sync/SyncService.h"
#include "features/orders/OpenOrdersScreen.h"
#include "features/orders/OrderDetailDialog.h"
#include "platform/i18n/keys/ops.h"
#include "uikit/TopToast.h"

#include "ChildTempFolder.h"
#include "DemoBackendProcess.h"
#include "TaskWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "fixtures/TestSellingData.h"
#include "fixtures/ProgramServices.h"

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

// Two terminals on one back end pay one table's order once. Terminal B has
// the order's detail open while terminal A walks the board, the table's sheet
// and the detail to a cash payment (the pay button pressed twice). B's board
// lets the table go on its own, through the server's "order.paid" and the
// pull it starts; B's stale detail then asks the server before opening a
// payment dialog, learns the order is paid and opens none.
//
// Each terminal is a run of this program of its own (its own home, store,
// secure store and device id, its services pointed at the back end this test
// started). They take turns through marker files in a folder they share; the
// server is checked from here.
namespace {

const char *const kPayOnceRole = "VELMORA_PAY_ONCE_ROLE";
const char *const kPayOnceFolder = "VELMORA_PAY_ONCE_FOLDER";
const QString kPayOnceTable = QStringLiteral("tbl_salon_1");
// Limit for each single wait inside a terminal; the parent has its own limit of 100000 ms for both
// runs together.
constexpr int kPayOnceWaitMs = 40000;

// Keeps a terminal's process together with its own temporary folder. The process is declared last
// and so destroyed first, which means the folder outlives it.
struct TerminalRun
{
    explicit TerminalRun(const QString &role)
        : name(role)
    {
    }
    QString name;
    ChildTempFolder temp;
    QProcess process;
};

// Starts this same executable with a filter that selects one test. The environment from the
// temporary folder is extended with the server's address, the role and the shared folder, and has
// to be set before start to take effect.
void startTerminal(TerminalRun &run, const DemoBackendProcess &demo, const QString &shared,
                   const QString &filter)
{
    QProcessEnvironment env = run.temp.environment();
    env.insert(QStringLiteral("VELMORA_SERVER_URL"), demo.baseUrl());
    env.insert(QLatin1String(kPayOnceRole), run.name);
    env.insert(QLatin1String(kPayOnceFolder), shared);
    run.process.setProcessEnvironment(env);
    // Merges the error output into the standard output, so one readAll gives the whole log for the
    // failure messages.
    run.process.setProcessChannelMode(QProcess::MergedChannels);
    run.process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=") + filter});
}

TEST(PayOnceE2E, TwoTerminalsPayATableOnceAndTheSecondOpensNoDialog)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    const QString token = demo.signIn();
    ASSERT_FALSE(token.isEmpty());

    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    TerminalRun a(QStringLiteral("A")), b(QStringLiteral("B"));
    startTerminal(a, demo, shared.path(), QStringLiteral("PayOnceTerminal.PaysTheTable"));
    startTerminal(b, demo, shared.path(), QStringLiteral("PayOnceTerminal.FindsItPaidElsewhere"));
    // Both run at once, so both outputs are read while they run.
    const bool ended = QTest::qWaitFor(
            [&] {
                // Both must have ended, since each terminal waits for a marker from the other and
                // neither can finish alone.
                return a.process.state() == QProcess::NotRunning
                        && b.process.state() == QProcess::NotRunning;
            },
            100000);
    for (TerminalRun *run : {&a, &b}) {
        // Reached only on a timeout. Killing the process and waiting for it lets the output so far
        // be read and leaves no terminal running against the back end.
        if (!ended) {
            run->process.kill();
            run->process.waitForFinished(5000);
        }
        SCOPED_TRACE(run->name.toStdString());
        const QByteArray output = run->process.readAll();
        EXPECT_TRUE(ended) << "the terminals' runs did not finish:\n" << output.toStdString();
        EXPECT_EQ(run->process.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(run->process.exitCode(), 0) << output.toStdString();
        // The exit code is also 0 when the test was skipped or the filter matched nothing, so the
        // output must show that one test passed and none was skipped.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test") && !output.contains("[  SKIPPED ]"))
                << output.toStdString();
    }
    // If a terminal failed, the order may not exist or may be unpaid, and the checks below would
    // only add noise to its log.
    if (::testing::Test::HasFailure())
        return;

    // Terminal A writes the id the server gave the order, which the parent needs for asking about
    // that very order.
    QFile named(QDir(shared.path()).filePath(QStringLiteral("server-id")));
    ASSERT_TRUE(named.open(QIODevice::ReadOnly)) << "terminal A named no order";
    const QString serverId = QString::fromUtf8(named.readAll()).trimmed();
    const DemoBackendProcess::Reply reply =
            demo.request("GET", QStringLiteral("/orders/") + serverId, {}, token);
    ASSERT_EQ(reply.status, 200);
    const QJsonObject order = reply.body.toObject().value("data").toObject();
    EXPECT_EQ(order.value("status").toString(), QStringLiteral("PAID"));
    const QJsonArray payments = order.value("payments").toArray();
    // The central check: A's double press and B's late press together must leave a single payment.
    ASSERT_EQ(payments.size(), 1) << "paid once, by terminal A";
    EXPECT_EQ(payments.first().toObject().value("method").toString(), QStringLiteral("CASH"));
    EXPECT_GT(order.value("totalAmount").toDouble(), 0.0);
    // The one payment covers the whole bill. The check above that the total is more than zero
    // keeps two zeros from passing as equal.
    EXPECT_DOUBLE_EQ(payments.first().toObject().value("amount").toDouble(),
                     order.value("totalAmount").toDouble());

    // Each terminal spoke to the server as a device of its own.
    QSet<QString> devices;
    // The requests the back end received are reduced to their distinct device ids.
    for (const QJsonValue &item : demo.received())
        devices.insert(item.toObject().value("deviceId").toString());
    EXPECT_TRUE(devices.contains(QStringLiteral("pos-pay-once-A")));
}

// --- the terminals' parts, run by the test above ---------------------------

QString payOnceMarker(const QString &name)
{
    // Both terminals get the same folder from the environment, so the same name gives the same
    // file in both processes.
    return QDir(qEnvironmentVariable(kPayOnceFolder)).filePath(name);
}

// A marker counts as soon as the file exists, which can be before its content is written. The
// markers that a terminal waits for are therefore empty, and "server-id" is read only after both
// processes have ended.
void markPayOnce(const QString &name, const QByteArray &content = {})
{
    QFile file(payOnceMarker(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Keeps the event loop running while it waits, so the terminal goes on handling its socket, pulls
// and redraws in the meantime.
bool waitForPayOnceMarker(const QString &name)
{
    return QTest::qWaitFor([&] { return QFile::exists(payOnceMarker(name)); }, kPayOnceWaitMs);
}

// The visible widget of that name anywhere (dialogs are windows of their own).
template<class W = QWidget>
W *visibleWidget(const QString &name)
{
    // Searches all widgets of the application and takes the first that has the name, is visible
    // and is of type W. Hidden widgets with the same name, such as those left from an earlier
    // drawing, are passed over.
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == name && w->isVisible())
            if (auto *found = qobject_cast<W *>(w))
                return found;
    return nullptr;
}

// Gives null after the time limit instead of failing, so the caller has to check the result or
// pass it to tapWidget, which asserts on it.
template<class W = QWidget>
W *waitVisible(const QString &name)
{
    W *found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = visibleWidget<W>(name)) != nullptr; },
                          kPayOnceWaitMs);
    return found;
}

// Takes a null widget as a failed assertion, which lets the callers pass the result of a search
// straight in.
void tapWidget(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Counts the payment dialogs that appear, each once.
class PaymentDialogsSeen : public QObject
{
public:
    // Installed on the application, the filter sees the events of objects in all windows. The
    // counter must therefore be created before the board is shown and live until the last count.
    PaymentDialogsSeen() { qApp->installEventFilter(this); }
    ~PaymentDialogsSeen() override { qApp->removeEventFilter(this); }
    int count() const { return int(m_seen.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The objects are kept in a set, so a dialog that is hidden and shown again still counts
        // as one, while two dialogs count as two.
        if (event->type() == QEvent::Show
            && watched->objectName() == QLatin1String("paymentDialog"))
            m_seen.insert(watched);
        // Returning false lets the event go on to its receiver, so watching does not change how
        // the dialogs behave.
        return false;
    }

private:
    QSet<QObject *> m_seen;
};

// Signs in as the demo cashier on a device of the role's name and pulls the
// menu, the tables and the open orders.
void signInAsCashier(const QString &role)
{
    translationsProvider().setLanguage(QStringLiteral("en"));
    // Written before the first sign-in, so that the terminal's requests carry the role's device
    // id, for example pos-pay-once-A.
    waitOrThrow(programSecureStorage().write(SecureStoreKeys::kDeviceId,
                                             QStringLiteral("pos-pay-once-") + role));
    AuthService &auth = TerminalServices::current().authService();
    // The sign-in goes step by step: the brand, then the owner's account, then the cashier's PIN,
    // whose rights the payment is made with.
    ASSERT_TRUE(QCoro::waitFor(auth.checkBrand(QStringLiteral("velmora-demo"))));
    ASSERT_TRUE(QCoro::waitFor(auth.loginWithEmail(QStringLiteral("owner@velmora-demo.test"),
                                                   QStringLiteral("demo1234"))));
    const Result<> signedIn = QCoro::waitFor(auth.loginWithPin(QStringLiteral("3333")));
    ASSERT_TRUE(signedIn) << signedIn.failure().message.toStdString();
    waitOrThrow(TerminalServices::current().sync().syncNow());
}

int pendingPayOnceEntries()
{
    AppDatabase &db = TerminalServices::current().database();
    return waitOrThrow(db.syncQueue().count(db.syncQueue().col("status").eq("pending")));
}

// Pushes in rounds, because one push may leave entries behind. The limit of 20 keeps an entry that
// cannot be sent from looping for ever, and the closing check turns that case into a failure.
void pushAllPending()
{
    for (int round = 0; round < 20 && pendingPayOnceEntries() > 0; ++round)
        waitOrThrow(TerminalServices::current().sync().pushPending());
    ASSERT_EQ(pendingPayOnceEntries(), 0);
}

// Gives the first order found at the table, whatever its status, so a paid order is still found.
// It relies on the demo data and the test putting only one order there.
std::optional<OrderEntity> localOrderAtTable()
{
    AppDatabase &db = TerminalServices::current().database();
    for (const OrderEntity &order : waitOrThrow(db.orders().select(Query{})))
        if (order.tableId() == kPayOnceTable)
            return order;
    return std::nullopt;
}

// Gives the detail that is visible now and does not wait, so the callers first wait for its pay
// button.
OrderDetailDialog *openDetail()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *detail = qobject_cast<OrderDetailDialog *>(w); detail && detail->isVisible())
            return detail;
    return nullptr;
}

// Builds the board on the live sources of this process's services, so that a pull changes what it
// shows.
std::unique_ptr<OpenOrdersScreen> showBoard()
{
    const std::shared_ptr<SellingScreenData> data = makeTestSellingData();
    auto board = std::make_unique<OpenOrdersScreen>(
            liveOpenOrdersSources(*data, orderScreenServicesOf(TerminalServices::current())));
    // Ties the selling data to the board, since the local pointer ends with this function while
    // the board lives on.
    keepSellingData(*board, *data);
    board->resize(1366, 768);
    board->show();
    return board;
}

TEST(PayOnceTerminal, PaysTheTable)
{
    // Without the role this is an ordinary run of the program, with no shared folder and no other
    // terminal to wait for.
    if (qEnvironmentVariable(kPayOnceRole) != QLatin1String("A"))
        GTEST_SKIP() << "runs only as terminal A of PayOnceE2E";
    signInAsCashier(QStringLiteral("A"));
    const AuthState auth = TerminalServices::current().authService().state();

    // A waiter's order for the table, stored and pushed.
    CartItem tea;
    tea.product = CartProduct{.id = QStringLiteral("prd_tea"),
                              .tenantId = auth.tenantId.value_or(QString()),
                              .categoryId = QStringLiteral("cat_drinks"),
                              .name = QStringLiteral("Çay"),
                              .price = 1.5};
    tea.quantity = 3;
    CartState cart;
    cart.items = {tea};
    cart.tableId = kPayOnceTable;
    const Result<OrderEntity> created =
            waitOrThrow(TerminalServices::current().orderService().createOrder(
                    cart, auth.userId.value_or(QString()), auth.tenantId.value_or(QString()),
                    auth.userId.value_or(QString()), auth.userName.value_or(QString()), 0));
    ASSERT_TRUE(created) << created.failure().message.toStdString();
    // The order has to reach the server before B is told about it, otherwise B's pull would find
    // nothing.
    pushAllPending();
    const std::optional<OrderEntity> pushed = localOrderAtTable();
    ASSERT_TRUE(pushed && pushed->serverId()) << "the push gave the order no server id";
    // Written before "created", so the order's id is on disk before B goes on.
    markPayOnce(QStringLiteral("server-id"), pushed->serverId()->toUtf8());
    markPayOnce(QStringLiteral("created"));
    // Paying earlier would let B open its detail on an order that is already paid, and the stale
    // case would not be tested.
    ASSERT_TRUE(waitForPayOnceMarker(QStringLiteral("b-ready"))) << "terminal B never got ready";

    // Board, the table's card, its sheet, Take payment, the detail.
    PaymentDialogsSeen dialogs;
    const std::unique_ptr<OpenOrdersScreen> board = showBoard();
    tapWidget(waitVisible(QStringLiteral("tableCard-") + kPayOnceTable));
    tapWidget(waitVisible<QAbstractButton>(QStringLiteral("sheetTakePayment")));
    auto *pay = waitVisible<QAbstractButton>(QStringLiteral("detailPay"));
    ASSERT_NE(pay, nullptr);
    OrderDetailDialog *detail = openDetail();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(pay->isEnabled());
    // A hurried double press.
    tapWidget(pay);
    // Looked up again because the first press may have redrawn the detail. If no pay button is
    // visible any more there is nothing to press, and that is fine too.
    QAbstractButton *again = visibleWidget<QAbstractButton>(QStringLiteral("detailPay"));
    if (again)
        tapWidget(again);
    ASSERT_NE(waitVisible(QStringLiteral("paymentMethod_CASH")), nullptr);
    // Gives a second dialog time to appear before the count, as the wait above ends with the first
    // one.
    QTest::qWait(200);
    EXPECT_EQ(dialogs.count(), 1);
    tapWidget(visibleWidget(QStringLiteral("paymentMethod_CASH")));
    tapWidget(waitVisible(QStringLiteral("paymentComplete")));
    // Waits for both signs, since the payment must have ended and the snapshot must have been
    // reloaded with the new status.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !detail->isPaying() && detail->snapshot()
                        && detail->snapshot()->order.status() == QLatin1String("PAID");
            },
            kPayOnceWaitMs))
            << "the detail never showed the order paid";
    // Counted again at the end, to catch a dialog that the second press opened only after the
    // first was completed.
    EXPECT_EQ(dialogs.count(), 1);
    // Anything the payment left in the queue must be on the server before B is told to go on.
    pushAllPending();
    markPayOnce(QStringLiteral("a-paid"));
}

TEST(PayOnceTerminal, FindsItPaidElsewhere)
{
    if (qEnvironmentVariable(kPayOnceRole) != QLatin1String("B"))
        GTEST_SKIP() << "runs only as terminal B of PayOnceE2E";
    signInAsCashier(QStringLiteral("B"));
    PosSocketService &socket = TerminalServices::current().posSocket();
    // The socket is connected before B reports ready, so A's payment cannot happen while B is not
    // yet listening.
    waitOrThrow(socket.connect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.isConnected(); }, kPayOnceWaitMs));
    ASSERT_TRUE(waitForPayOnceMarker(QStringLiteral("created")));
    // This pull only brings the order here. After "b-ready" the test starts no pull itself, so
    // what changes the board later must come from the terminal.
    waitOrThrow(TerminalServices::current().sync().pullOpenOrders());
    ASSERT_TRUE(localOrderAtTable().has_value()) << "the pull did not bring A's order";

    // The board, the table's sheet, the order's row: its detail stays open.
    PaymentDialogsSeen dialogs;
    const std::unique_ptr<OpenOrdersScreen> board = showBoard();
    tapWidget(waitVisible(QStringLiteral("tableCard-") + kPayOnceTable));
    // Opens the detail through the order's row in the sheet and not through Take payment, so no
    // payment is begun on this side.
    tapWidget(waitVisible(QStringLiteral("sheetOrder-") + localOrderAtTable()->id()));
    auto *pay = waitVisible<QAbstractButton>(QStringLiteral("detailPay"));
    ASSERT_NE(pay, nullptr);
    OrderDetailDialog *detail = openDetail();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(pay->isEnabled());
    // Written only now, with the detail open and its pay button enabled, which makes sure that the
    // snapshot dates from before A's payment.
    markPayOnce(QStringLiteral("b-ready"));

    // A pays; the board lets the table go without anyone here pulling.
    EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // An emptied board shows its empty page over the last grid.
                auto *card =
                        board->findChild<QWidget *>(QStringLiteral("tableCard-") + kPayOnceTable);
                // A deleted card and a hidden one both count as gone. The board is searched afresh
                // in each round, since the card can be deleted during the wait.
                return !card || !card->isVisible();
            },
            kPayOnceWaitMs))
            << "the board still shows the table A paid";
    ASSERT_TRUE(waitForPayOnceMarker(QStringLiteral("a-paid")));

    // The detail still shows its snapshot, unpaid; its pay asks the server first.
    ASSERT_TRUE(detail->snapshot().has_value());
    // Makes sure the detail is really stale; had it already reloaded, the press below would not
    // test the question to the server.
    EXPECT_NE(detail->snapshot()->order.status(), QLatin1String("PAID"));
    // The button found earlier may have been replaced by a redraw while A was paying.
    pay = visibleWidget<QAbstractButton>(QStringLiteral("detailPay"));
    ASSERT_NE(pay, nullptr);
    ASSERT_TRUE(pay->isEnabled());
    tapWidget(pay);
    const QString paidElsewhere = t(tr::opsOrderPaidElsewhere);
    EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QWidget *toast = TopToast::current();
                auto *text = toast ? toast->findChild<QLabel *>(QStringLiteral("TopToastContent"))
                                   : nullptr;
                return text && text->text() == paidElsewhere;
            },
            kPayOnceWaitMs))
            << "no toast saying the order was paid elsewhere";
    // Besides the toast, the detail must take over the paid order and leave its paying state, so
    // that it no longer offers an old bill.
    EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return !detail->isPaying() && detail->snapshot()
                        && detail->snapshot()->order.status() == QLatin1String("PAID");
            },
            kPayOnceWaitMs))
            << "the detail did not reload the paid order";
    // The counter has watched since before the board was shown, so this covers the whole run of B
    // and not just the last press.
    EXPECT_EQ(dialogs.count(), 0) << "a payment dialog opened for a paid order";
    // The row in B's own store must be paid too, not only the snapshot in the detail.
    EXPECT_EQ(localOrderAtTable()->status(), QStringLiteral("PAID"));
    socket.disconnect();
}

} // namespace
