/*
 * Runs the payment dialog in a window against in-memory fakes, so that a test can press its
 * buttons and read back what it tried to write. FakeInputs supplies what the dialog reads,
 * FakeOrders hands out the actions it calls and records their effects, and PaymentDialogTest joins
 * the two in open(). A test prepares both fakes, opens, taps and types, then waits, because the
 * awaited actions finish through the event loop and not inside the tap. The answers of successive
 * dialogs gather in one list, which has to be cleared before the next dialog is waited for.
 */
#pragma once

#include "fixtures/DialogOnScreen.h"
#include "fixtures/ShortDialogTransitions.h"
#include "core/auth/AuthState.h"
#include "core/cart/CartState.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/theme/AppFonts.h"
#include "theme/AppTheme.h"
#include "features/payment/PaymentDialog.h"
#include "features/payment/PaymentParts.h"
#include "features/payment/TipSection.h"
#include "uikit/AppDialog.h"
#include "uikit/ThemeApplication.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include "TestPaths.h"

namespace paytest {

// The id doubles as the product name, so it is also the text a test can expect for the product.
// The discount is in percent: a price of 25.0, quantity 2 and discount 10 stand for 50.00 before
// and 45.00 after it.
inline velmora::pos::CartItem line(const QString &id, double price, double quantity = 1,
                                   double discountPercent = 0)
{
    velmora::pos::CartItem item;
    item.product.id = id;
    item.product.tenantId = QStringLiteral("t1");
    item.product.categoryId = QStringLiteral("c1");
    item.product.name = id;
    item.product.price = price;
    item.quantity = quantity;
    item.discountPercent = discountPercent;
    return item;
}

inline velmora::pos::CartState cartOf(QList<velmora::pos::CartItem> items)
{
    velmora::pos::CartState cart;
    cart.items = std::move(items);
    return cart;
}

// A signed-in user with the CASHIER role. The user id matters to the tip tests, which expect it as
// the recipient when the order has no waiter; passing false takes away only the payment grant.
inline velmora::pos::AuthState cashier(bool mayTakePayment = true)
{
    velmora::pos::AuthState state;
    state.status = velmora::pos::AuthStatus::authenticated;
    state.tenantId = QStringLiteral("t1");
    state.userId = QStringLiteral("u-cashier");
    state.userName = QStringLiteral("Leyla Cashier");
    state.role = QStringLiteral("CASHIER");
    state.canAcceptPaymentGrant = mayTakePayment;
    return state;
}

// What is still owed is total less paid, so 30.0 and 10.0 make an order with 20.00 open. Without a
// waiterId the order has no waiter name either.
inline velmora::pos::OrderEntity storedOrder(const QString &id, double total, double paid,
                                             std::optional<QString> waiterId = std::nullopt,
                                             std::optional<QString> serverId = std::nullopt)
{
    // The designated initialisers have to follow the order in which Data declares its fields.
    // waiterId is copied and not moved, because the waiter name still asks whether it is set.
    return velmora::pos::OrderEntity(velmora::pos::OrderEntity::Data{
            .id = id,
            .serverId = std::move(serverId),
            .tenantId = QStringLiteral("t1"),
            .orderType = QStringLiteral("DINE_IN"),
            .status = QStringLiteral("SERVED"),
            .waiterId = waiterId,
            .waiterName = waiterId ? std::optional<QString>(QStringLiteral("Orxan")) : std::nullopt,
            .totalAmount = total,
            .paidAmount = paid});
}

// The dialog's inputs as a test sets them.
class FakeInputs : public velmora::pos::PaymentInputsSource
{
public:
    // Writing to this directly sends no signal, which suits the time before open(). With a dialog
    // on screen, use change() so that the dialog hears of it.
    velmora::pos::PaymentInputs value;
    // Independent of value.connection: setting the connection to offline there leaves this true.
    bool network = true;

    velmora::pos::PaymentInputs current() const override { return value; }
    bool networkUp() const override { return network; }
    velmora::pos::HardwareConfig hardware() const override { return {}; }

    // Edits the value first and signals second, so a slot that calls current() already gets the
    // new state. An edit that does nothing is still useful, as it makes the dialog read everything
    // again.
    void change(const std::function<void(velmora::pos::PaymentInputs &)> &edit)
    {
        edit(value);
        emit changed();
    }
};

// Filled by position from the arguments of addPayment. The first three fields share one type, so a
// changed order would compile and mix them up silently.
struct RecordedPayment
{
    QString paymentId;
    QString method;
    QString orderId;
    std::optional<QString> reference;
    double amount = 0;
};

struct RecordedTips
{
    QString clientId;
    QString orderId;
    QList<velmora::orders::TipSplit> splits;
};

// Stand-ins for the order service, the bank dialog and the staff list that
// behave like the real ones where the dialog relies on it: the payment and the
// tip entry are kept once per id. Each can be told to fail its next call.
struct FakeOrders
{
    // Counts only the orders that were made; a call that failCreate turned down is not included.
    int created = 0;
    QList<velmora::pos::CartState> createdCarts;
    QList<double> serviceCharges;
    // Holds only the discounts that were applied, one entry per successful call, so a discount
    // applied twice shows up as two entries.
    QList<double> discounts;
    // Every attempt, failed ones included. Compared with payments it tells a repeated request from
    // a second stored payment.
    QList<RecordedPayment> paymentCalls;
    QList<RecordedPayment> payments; // stored, one per payment id
    QList<RecordedTips> tipCalls;
    QList<RecordedTips> tips; // queued, one per client id
    QStringList kitchenSends; // the order id of each kitchen send
    int finalized = 0;
    QList<bool> finalizedInCash;
    int cartCleared = 0;
    int bankCalls = 0;
    QList<double> bankAmounts;
    // Copied when the bank is called, so a test sets it before the press it is meant for. An empty
    // optional stands for a bank dialog that gave no result.
    std::optional<velmora::pos::PashaBankResult> bankAnswer =
            velmora::pos::PashaBankResult::success(QStringLiteral("tx-1"));
    std::optional<velmora::pos::OrderEntity> storedCopy; // what readOrder finds
    QList<velmora::pos::StaffMember> staff;
    // Unlike the counters below it is not used up: the staff call throws for as long as it is set.
    bool failStaff = false;

    // How many of the coming calls fail. Each failure takes one off, so with 1 the first call
    // fails and a retry succeeds.
    int failCreate = 0;
    int failDiscount = 0;
    int failPayment = 0;
    int failTips = 0;
    int failFinalize = 0;
    int pauseMs = 0; // each call waits this long, so presses can overlap

    // The one order the fake keeps. Creating and discounting rewrite its amounts but not its id,
    // so each order made here is "local-1".
    velmora::pos::OrderEntity order = storedOrder(QStringLiteral("local-1"), 0, 0);

    static velmora::platform::Failure failure()
    {
        return velmora::platform::Failure{velmora::platform::FailureKind::unreachable,
                                          QStringLiteral("Boom")};
    }

    // The closures keep a pointer to this object, so it must stay at its address while a dialog
    // uses them. Assigning a new FakeOrders over it resets the records and keeps that pointer
    // good. The closures must also outlive their suspended calls, since a coroutine lambda reaches
    // its captures through the closure.
    velmora::pos::PaymentActions actions()
    {
        velmora::pos::PaymentActions a;
        a.createOrder = [this](velmora::pos::CartState cart, QString, QString, QString, QString,
                               double serviceCharge)
                -> QCoro::Task<velmora::platform::Result<velmora::pos::OrderEntity>> {
            co_await pause();
            // The test for more than zero comes first so that the counter stops at 0 and does not
            // run negative. Leaving here, before anything is recorded, makes a failed call look as
            // if no order was written.
            if (failCreate > 0 && failCreate--)
                co_return failure();
            ++created;
            createdCarts << cart;
            serviceCharges << serviceCharge;
            velmora::pos::OrderEntity::Data data = order.data();
            // The order's total comes from the cart and the charge passed in, so lines of 45.00
            // with a charge of 5.0 give 50.00.
            data.totalAmount = cart.total() + serviceCharge;
            data.serviceCharge = serviceCharge;
            order = velmora::pos::OrderEntity(data);
            co_return velmora::pos::OrderEntity(order);
        };
        a.applyOrderDiscount = [this](QString, double amount)
                -> QCoro::Task<velmora::platform::Result<velmora::pos::OrderEntity>> {
            co_await pause();
            if (failDiscount > 0 && failDiscount--)
                co_return failure();
            discounts << amount;
            velmora::pos::OrderEntity::Data data = order.data();
            // Discounts add up on the stored order: 2.0 on a total of 10.0 leaves 8.0, and a
            // second call would leave 6.0.
            data.discountAmount += amount;
            data.totalAmount -= amount;
            order = velmora::pos::OrderEntity(data);
            co_return velmora::pos::OrderEntity(order);
        };
        a.addPayment = [this](QString id, QString method, QString orderId,
                              std::optional<QString> reference,
                              double amount) -> QCoro::Task<velmora::platform::Result<>> {
            co_await pause();
            const RecordedPayment payment{id, method, orderId, reference, amount};
            // Recorded before the failure check, so that a test can compare the id of the failed
            // attempt with that of the retry.
            paymentCalls << payment;
            if (failPayment > 0 && failPayment--)
                co_return failure();
            // A known id is answered with success but not stored again. A retry with a new id
            // would therefore leave two payments.
            if (std::none_of(payments.begin(), payments.end(),
                             [&](const RecordedPayment &p) { return p.paymentId == id; }))
                payments << payment;
            co_return velmora::platform::Result<>{};
        };
        a.queueTips = [this](QString clientId, velmora::pos::OrderEntity o,
                             QList<velmora::orders::TipSplit> splits)
                -> QCoro::Task<velmora::platform::Result<>> {
            co_await pause();
            // The order is reduced to its id, which is enough to tell whose tips these are. As
            // with payments, the attempt is noted before it may fail and stored once per client
            // id.
            const RecordedTips entry{clientId, o.id(), splits};
            tipCalls << entry;
            if (failTips > 0 && failTips--)
                co_return failure();
            if (std::none_of(tips.begin(), tips.end(),
                             [&](const RecordedTips &t) { return t.clientId == clientId; }))
                tips << entry;
            co_return velmora::platform::Result<>{};
        };
        a.sendToKitchen = [this](velmora::pos::OrderEntity o,
                                 velmora::orders::RestaurantSettings) -> QCoro::Task<bool> {
            co_await pause();
            kitchenSends << o.id();
            co_return true;
        };
        a.finalizePayment = [this](velmora::pos::HardwareConfig, bool cash, bool,
                                   velmora::pos::OrderEntity, bool, double,
                                   velmora::orders::RestaurantSettings)
                -> QCoro::Task<velmora::platform::Result<>> {
            co_await pause();
            if (failFinalize > 0 && failFinalize--)
                co_return failure();
            ++finalized;
            finalizedInCash << cash;
            co_return velmora::platform::Result<>{};
        };
        a.readOrder = [this](QString)
                -> QCoro::Task<
                        velmora::platform::Result<std::optional<velmora::pos::OrderEntity>>> {
            co_await pause();
            // The id asked for is ignored. An empty storedCopy is a successful read that found no
            // order, not a failure.
            co_return std::optional<velmora::pos::OrderEntity>(storedCopy);
        };
        a.clearCart = [this] { ++cartCleared; };
        a.onlineBank =
                [this](QWidget *, QString, QString, QString, double amount,
                       std::function<void(std::optional<velmora::pos::PashaBankResult>)> done) {
                    ++bankCalls;
                    bankAmounts << amount;
                    // The answer arrives on a later turn of the event loop, after this call has
                    // returned, and not from within it. The lambda holds its own copies of the
                    // answer and the callback.
                    QTimer::singleShot(0, [answer = bankAnswer, done] { done(answer); });
                };
        a.staff = [this]() -> QCoro::Task<QList<velmora::pos::StaffMember>> {
            co_await pause();
            if (failStaff)
                throw std::runtime_error("no connection");
            co_return QList<velmora::pos::StaffMember>(staff);
        };
        return a;
    }

    // Even with 0 ms the timer has to fire from the event loop, so an awaiting action does not
    // complete before its caller regains control. A test therefore has to wait after a press.
    QCoro::Task<> pause()
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(pauseMs);
        co_await timer;
    }
};

// The dialog on screen once its opening transition has run, or null.
inline velmora::uikit::AppDialog *openDialogNamed(const QString &contentName, int timeoutMs = 3000)
{
    return dialogOnScreen(timeoutMs, contentName);
}

// A window of the design size with the payment dialog opened over it the way
// the selling screen opens it, driven by taps and typing.
class PaymentDialogTest : public ::testing::Test
{
protected:
    // First, so that it is the last to go.
    ShortDialogTransitions shortTransitions;

    void SetUp() override
    {
        // Font and theme come before the window, so that the widgets are laid out and painted with
        // them from the start.
        velmora::platform::AppFonts::loadInter();
        velmora::uikit::applyThemeToApplication(velmora::theme::AppTheme::current());
        window = std::make_unique<QWidget>();
        window->resize(1366, 768);
        window->show();
        // If this fails, the test body is skipped but TearDown still runs; it copes, as no dialog
        // has been opened yet.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        inputs = std::make_shared<FakeInputs>();
        inputs->value.auth = cashier();
        // One tea at 10.00 is the bill on which the amounts rest in the tests that set no cart of
        // their own.
        inputs->value.cart = cartOf({line(QStringLiteral("tea"), 10.0)});
        inputs->value.methods = {QStringLiteral("CASH"), QStringLiteral("CARD"),
                                 QStringLiteral("PASHABANK")};
    }
    void TearDown() override
    {
        // Some tests end with the dialog still open. It has to be gone before the window and the
        // fakes it points to are destroyed.
        if (dialog)
            dialog->closeWith(std::nullopt);
        EXPECT_TRUE(waitGone());
        window.reset();
    }

    velmora::pos::PaymentDialog *
    open(std::optional<velmora::pos::OrderEntity> existing = std::nullopt)
    {
        // The inputs are shared with the test, so later edits reach the open dialog, while the
        // actions lead back to this fixture's orders.
        velmora::pos::showPaymentDialog(
                window.get(), std::move(existing),
                [this](std::optional<bool> paid) { answers << paid; },
                velmora::pos::PaymentDialogDeps{inputs, orders.actions()});
        dialog = openDialogNamed(QStringLiteral("paymentDialog"));
        // Null when no dialog appeared in time. That makes open() return null, which is why the
        // tests wrap it in ASSERT_TRUE.
        modal = dialog ? qobject_cast<velmora::pos::PaymentDialog *>(dialog->content()) : nullptr;
        return modal;
    }

    template<class W = QWidget>
    W *find(const QString &name) const
    {
        W *w = dialog->findChild<W *>(name);
        // Throwing ends the test with the missing name in its message, where a null would crash
        // the caller.
        if (!w)
            throw std::runtime_error(("no widget " + name).toStdString());
        return w;
    }
    // A widget shown a moment ago gets its size from the pending layout pass first.
    static void settle()
    {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    void tap(const QString &name) const
    {
        settle();
        QTest::mouseClick(find(name), Qt::LeftButton);
    }
    void type(const QString &name, const QString &text) const
    {
        settle();
        auto *field = find<QLineEdit>(name);
        // Replaces the old text by key presses, so the field reports edits as it does for a user.
        // It passes through an empty text on the way.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    QString text(const QString &name) const { return find<QLabel>(name)->text(); }
    bool shown(const QString &name) const { return find(name)->isVisible(); }
    // The dialog answered (or went away) and its closing transition ran.
    bool waitClosed(int timeoutMs = 3000)
    {
        // Satisfied by any entry in answers, including one left over from an earlier dialog. It
        // does not wait for the dialog to be deleted; waitGone() does that.
        return QTest::qWaitFor([&] { return !answers.isEmpty(); }, timeoutMs);
    }
    // The dialog that closed ran its closing transition and was deleted.
    bool waitGone(int timeoutMs = 3000)
    {
        return QTest::qWaitFor([&] { return dialog.isNull(); }, timeoutMs);
    }
    bool waitIdle(int timeoutMs = 3000)
    {
        // Ends when the payment stops, whether it succeeded or failed. The caller checks answers
        // to tell the two apart.
        return QTest::qWaitFor([&] { return !answers.isEmpty() || (modal && !modal->isBusy()); },
                               timeoutMs);
    }
    void savePng(const QString &file)
    {
        QTest::qWait(50);
        const QString dir = testOutputPath(QStringLiteral("payment_dialog"));
        // An ASSERT needs a function that returns void, and a failure here leaves only this
        // helper; the test goes on.
        ASSERT_TRUE(QDir().mkpath(dir));
        EXPECT_TRUE(window->grab().save(dir + QLatin1Char('/') + file));
    }

    std::unique_ptr<QWidget> window;
    std::shared_ptr<FakeInputs> inputs;
    FakeOrders orders;
    QPointer<velmora::uikit::AppDialog> dialog;
    QPointer<velmora::pos::PaymentDialog> modal;
    // One entry per closed dialog: true when paid, false when left through its own buttons without
    // paying, and empty when closed with no answer.
    QList<std::optional<bool>> answers;
};

} // namespace paytest
