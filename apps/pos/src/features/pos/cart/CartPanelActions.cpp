/*
 * Carries out the cart's Send, Payment and print-bill presses, from the first checks to the toast
 * that tells the result. At a press, liveCartPanelActions() gathers the services into a
 * CheckoutDeps and cartPanelActions() turns that into the action to run. Send is a SendRun object
 * kept alive by the callbacks it hands out, while Payment and the bill are functions whose
 * callbacks carry copies of what they need. The work is asynchronous and may outlast the panel, so
 * the panel is held by QPointer and `finished` is called only while it exists.
 */
#include "CartPanelActions.h"

#include "CartCheckout.h"

#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/checkout/BillPrint.h"
#include "core/checkout/CartSend.h"
#include "core/loyalty/LoyaltySettlement.h"
#include "core/featureflags/FeatureFlagsService.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/orders/OrderService.h"
#include "orders/OrderVocabulary.h"
#include "core/checkout/SellingScreenData.h"
#include "core/settings/SettingsService.h"
#include "theme/AppTheme.h"
#include "features/customers/DeliveryDetailsScreen.h"
#include "features/payment/PaymentDialog.h"
#include "features/tables/TableSelectorDialog.h"
#include "platform/i18n/keys/bill.h"
#include "platform/i18n/keys/cart.h"
#include "uikit/TopToast.h"

#include <QCoreApplication>
#include <QPointer>

#include <QCoroTask>

#include <cmath>
#include <memory>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// The toast tones of the cart's actions.
void toast(QWidget *panel, const QString &text, std::optional<QColor> colour)
{
    // Late callbacks may pass a panel that has gone; their QPointer then gives null and the toast
    // is dropped.
    if (panel)
        TopToast::showSnack(panel, SnackBar{text, colour, std::nullopt});
}

QString wholeNumber(double value)
{
    // Rounds half away from zero, so 12.5 gives "13"; the 'f' format keeps large values out of
    // exponent notation.
    return QString::number(std::round(value), 'f', 0);
}

// Puts the delivery details screen behind the step interface that SendRun calls. It holds
// references, so the cart and the API client must outlive it.
class DeliveryDetailsScreenStep final : public DeliveryDetailsStep
{
public:
    DeliveryDetailsScreenStep(CartNotifier &cart, ApiClient &api)
        : m_cart(cart)
        , m_api(api)
    {
    }

    // Asked only by a Send under way, which holds the cart.
    void open(QWidget *context, std::function<void(bool)> done) override
    {
        showDeliveryDetailsScreen(context, DeliveryDetailsSources::live(m_cart, m_api),
                                  std::move(done));
    }

private:
    CartNotifier &m_cart;
    ApiClient &m_api;
};

// One Send: the checks in front of the order service, then its work.
class SendRun : public std::enable_shared_from_this<SendRun>
{
public:
    // Must be owned by a shared_ptr before start() is called, as the steps use shared_from_this()
    // to keep the run alive while a dialog or the order service is at work.
    SendRun(CheckoutDeps deps, QWidget *panel, std::function<void()> finished)
        : m_deps(std::move(deps))
        , m_panel(panel)
        , m_finished(std::move(finished))
    {
    }

    void start()
    {
        const AuthState auth = m_deps.auth();
        // Sign-in is checked before the right to send, so that someone signed out is told to sign
        // in and not that sending is forbidden.
        if (!auth.isSignedIn()) {
            toast(m_panel, t(tr::cartNotLoggedIn), AppTheme::color(Semantic::danger));
            return finish();
        }
        if (!maySendOrders(auth)) {
            toast(m_panel, t(tr::cartSendNotAllowed), AppTheme::color(Semantic::danger));
            return finish();
        }
        const CartState &cart = m_deps.cart->state();
        if (cart.isEmpty())
            return finish();
        // A dine-in order needs a table before it can be sent. With one already set, or with
        // another order type, the run goes straight on to the delivery check.
        if (orderTypeFromWord(cart.orderType) == OrderType::dineIn && !cart.tableId) {
            m_deps.pickTable(
                    m_panel,
                    [self = shared_from_this()](std::optional<RestaurantTableEntity> table) {
                        // Closing the picker without a choice ends the run before anything has
                        // been sent or changed in the cart.
                        if (!table)
                            return self->finish();
                        // The table is written to the cart first, because the later steps read the
                        // cart and not this callback's argument.
                        self->m_deps.cart->setTable(table->id());
                        self->askDelivery();
                    });
            return;
        }
        askDelivery();
    }

private:
    void askDelivery()
    {
        // Read again rather than passed on from start(), since the table picker may have been open
        // and the cart changed in between.
        const CartState &cart = m_deps.cart->state();
        // An address made only of spaces counts as missing: "  " trims to an empty text and opens
        // the details screen.
        if (orderTypeFromWord(cart.orderType) == OrderType::delivery
            && cart.deliveryAddress.value_or(QString()).trimmed().isEmpty()) {
            m_deps.deliveryDetails->open(m_panel, [self = shared_from_this()](bool saved) {
                if (!saved)
                    return self->finish();
                self->store();
            });
            return;
        }
        store();
    }

    void store()
    {
        // The panel may have gone while a dialog was open. There is then nobody to tell, and
        // finish() would do nothing either, so the run just ends.
        if (!m_panel)
            return;
        // The sign-in state and settings are asked for again here, so the order goes out with
        // those in force after the dialogs and not those at the press. With the panel as context,
        // the callback is not run once the panel is destroyed.
        QCoro::connect(m_deps.send->send(m_deps.auth(), m_deps.settings()), m_panel.data(),
                       [self = shared_from_this()](const CartSendOutcome &outcome) {
                           self->tell(outcome);
                           self->finish();
                       });
    }

    void tell(const CartSendOutcome &outcome)
    {
        using Kind = CartSendOutcome::Kind;
        // A busy service and an empty cart end without a toast. The sign-in and permission cases
        // repeat the messages of start() because the service gives its own verdict, on a state
        // read later.
        switch (outcome.kind) {
        case Kind::busy:
        case Kind::nothingToSend: return;
        case Kind::notSignedIn:
            return toast(m_panel, t(tr::cartNotLoggedIn), AppTheme::color(Semantic::danger));
        case Kind::notAllowed:
            return toast(m_panel, t(tr::cartSendNotAllowed), AppTheme::color(Semantic::danger));
        case Kind::attachedOrderClosed:
            return toast(m_panel, t(tr::cartAttachedOrderClosed),
                         AppTheme::color(Semantic::danger));
        case Kind::failed:
            return toast(m_panel, outcome.message, AppTheme::color(Semantic::danger));
        case Kind::savedNoPrinter:
            return toast(m_panel, t(tr::cartSavedNoPrinter), AppTheme::color(Semantic::warning));
        case Kind::created:
            // Shows the first eight characters of the order id as a short reference; an id shorter
            // than that is shown whole.
            return toast(m_panel,
                         QStringLiteral("✓ ") + t(tr::cartKotSent) + QStringLiteral(" (")
                                 + outcome.orderId.left(8) + QLatin1Char(')'),
                         AppTheme::success());
        case Kind::added:
            // Here the count of lines is told in place of an order id: three lines give "✓ 3 " and
            // then the translated text.
            return toast(m_panel,
                         QStringLiteral("✓ ") + QString::number(outcome.lineCount)
                                 + QLatin1Char(' ') + t(tr::cartItemsAddedToTable),
                         AppTheme::success());
        }
    }

    void finish()
    {
        // The callback is taken out of the member before it is called, so a second finish() finds
        // it empty and does nothing, even from within the first. Without a panel it is not called
        // at all.
        if (m_finished && m_panel)
            std::exchange(m_finished, nullptr)();
    }

    // A copy of its own, as the action that started the run may be destroyed while the run goes
    // on; its `keep` also holds on to the selling screen's data.
    CheckoutDeps m_deps;
    QPointer<QWidget> m_panel;
    std::function<void()> m_finished;
};

// Reports redeeming and awarding separately, so one payment may show two toasts, one or none.
void tellLoyalty(QWidget *panel, const LoyaltySettled &settled, double redeemedPoints)
{
    const QColor info = AppTheme::control();
    if (settled.redeem == LoyaltySettled::Step::sent)
        toast(panel,
              QStringLiteral("🎟 ") + wholeNumber(redeemedPoints) + QLatin1Char(' ')
                      + t(tr::cartPointsUsedToast),
              info);
    else if (settled.redeem == LoyaltySettled::Step::refused)
        toast(panel, t(tr::cartPointsNotRedeemed), AppTheme::color(Semantic::danger));
    // The award is told only with a new balance to show; a missing number of points is written as
    // "?".
    if (settled.award == LoyaltySettled::Step::sent && settled.newBalance)
        toast(panel,
              QStringLiteral("⭐ ") + settled.pointsAwarded.value_or(QStringLiteral("?"))
                      + QLatin1Char(' ') + t(tr::cartPointsAwardSuffix) + QStringLiteral(": ")
                      + wholeNumber(*settled.newBalance),
              info);
}

// Takes a snapshot of the cart's loyalty data, opens the payment dialog and, after a completed
// payment by a known customer, settles the points from that snapshot.
void pay(const CheckoutDeps &deps, QWidget *panel, std::function<void()> finished)
{
    // Read before the dialog empties the cart, with the switches in force for this sale.
    const CartState &cart = deps.cart->state();
    const PaidCartLoyalty paid{cart.customerId.value_or(QString()), cart.redeemedPoints,
                               deps.loyalty()};
    const QPointer<QWidget> shown(panel);
    // Copied into the nested callbacks so that whichever branch ends the work can call it; it
    // checks the panel at the moment of the call.
    const auto finish = [shown, finished] {
        if (shown && finished)
            finished();
    };
    // Over the window rather than the panel: a panel rebuilt while the dialog
    // is open must not cost the loyalty settlement of a completed payment.
    deps.openPayment(
            panel->window(), paid, [deps, shown, paid, finish](std::optional<bool> completed) {
                // An empty optional compares unequal to true, so a dialog closed without an answer
                // ends here just as a false one does.
                if (completed != true)
                    return finish();
                toast(shown, t(tr::cartOrderCompleted), AppTheme::success());
                // Without a customer there is no one to settle points for, so the completed
                // payment ends the work.
                if (paid.customerId.isEmpty())
                    return finish();
                // Anchored to the application: the points spent must reach the server
                // even when the panel goes meanwhile; only the toasts need the panel.
                QCoro::connect(deps.loyaltySettlement->settle(paid), QCoreApplication::instance(),
                               [shown, paid, finish](const LoyaltySettled &settled) {
                                   tellLoyalty(shown, settled, paid.redeemedPoints);
                                   finish();
                               });
            });
}

// Finds the open order of the cart's table and prints that stored order, not the lines now in the
// cart. The two requests are chained: the second starts in the callback of the first.
void printBill(const CheckoutDeps &deps, QWidget *panel, std::function<void()> finished)
{
    const QPointer<QWidget> shown(panel);
    const auto finish = [shown, finished] {
        if (shown && finished)
            finished();
    };
    // Copied out of the cart, so a later change of table cannot alter which one this bill is for.
    const std::optional<QString> tableId = deps.cart->state().tableId;
    if (!tableId)
        return finish();
    QCoro::connect(deps.orders->findOpenOrderForTable(*tableId), panel,
                   [deps, shown, finish](const Result<std::optional<OrderEntity>> &open) {
                       // The answer has two layers: the Result tells whether the lookup worked,
                       // and the optional inside it whether the table has an open order. The outer
                       // one must be tested first, as value() is meaningful only on success.
                       if (!open) {
                           toast(shown, open.failure().message, AppTheme::color(Semantic::danger));
                           return finish();
                       }
                       if (!open.value()) {
                           toast(shown, t(tr::billNoOpenOrder), std::nullopt);
                           return finish();
                       }
                       // The panel is still there at this point, because this callback runs with
                       // it as context; that makes `shown` fit to be the context of the print as
                       // well.
                       QCoro::connect(printStoredBill(*deps.orders, *deps.hardware,
                                                      open.value()->id(), deps.settings()),
                                      shown.data(), [shown, finish](bool printed) {
                                          if (printed)
                                              toast(shown, t(tr::billSent), AppTheme::success());
                                          else
                                              toast(shown, t(tr::billFailed),
                                                    AppTheme::color(Semantic::danger));
                                          finish();
                                      });
                   });
}

} // namespace

std::shared_ptr<DeliveryDetailsStep> makeDeliveryDetailsScreenStep(CartNotifier &cart,
                                                                   ApiClient &api)
{
    return std::make_shared<DeliveryDetailsScreenStep>(cart, api);
}

// Builds the dependencies for one press. The getters hold the services and not their states, so
// each call reads what is in force at that moment.
CheckoutDeps liveCheckoutDeps(std::shared_ptr<DeliveryDetailsStep> deliveryDetails,
                              SellingScreenData &data, const CheckoutServices &services)
{
    CheckoutDeps deps;
    deps.auth = [&auth = services.auth] { return auth.state(); };
    deps.settings = [&settings = services.settings] { return settings.state(); };
    deps.loyalty = [&flags = services.featureFlags] { return flags.state().loyalty; };
    deps.cart = &data.cart();
    deps.send = &data.cartSend();
    // This call is what reaches the order service, so it happens when the dependencies are built
    // at a press.
    deps.orders = &services.orders();
    deps.hardware = &services.hardware;
    deps.loyaltySettlement = &services.loyaltySettlement;
    deps.pickTable = [&data, tables = services.tables](
                             QWidget *context,
                             std::function<void(std::optional<RestaurantTableEntity>)> done) {
        showTableSelectorDialog(context, data, tables, std::move(done));
    };
    deps.deliveryDetails = std::move(deliveryDetails);
    // `orders` is bound to the service itself and not to the local `deps`, so the reference stays
    // good after this function returns.
    deps.openPayment = [&data, &orders = *deps.orders,
                        payment = services.payment](QWidget *context, PaidCartLoyalty loyalty,
                                                    std::function<void(std::optional<bool>)> done) {
        PaymentDialogDeps paying = livePaymentDialogDeps(data, orders, payment);
        // The loyalty data must be tied to the payment actions before `paying` is moved into the
        // dialog on the next line.
        recordLoyaltyWithPayment(paying.actions, orders, std::move(loyalty));
        showPaymentDialog(context, std::nullopt, std::move(done), std::move(paying));
    };
    // Holds the data alive for as long as a copy of these dependencies exists. Locking the weak
    // pointer gives null for data not owned by a shared_ptr, where shared_from_this() would throw.
    deps.keep = data.weak_from_this().lock();
    return deps;
}

CartPanelActions cartPanelActions(CheckoutDeps deps)
{
    CartPanelActions actions;
    actions.send = [deps](QWidget *panel, std::function<void()> finished) {
        // The temporary shared_ptr goes at the end of this statement; from then on the run lives
        // by the callbacks it gave away, or ends if start() finished at once.
        std::make_shared<SendRun>(deps, panel, std::move(finished))->start();
    };
    actions.pay = [deps](QWidget *panel, std::function<void()> finished) {
        pay(deps, panel, std::move(finished));
    };
    actions.printBill = [deps](QWidget *panel, std::function<void()> finished) {
        printBill(deps, panel, std::move(finished));
    };
    return actions;
}

CartPanelActions liveCartPanelActions(SellingScreenData &data, CheckoutServices services)
{
    // The services are reached at the press, not when the panel is built; the
    // delivery-details step is the actions' own.
    const std::shared_ptr<DeliveryDetailsStep> delivery =
            makeDeliveryDetailsScreenStep(data.cart(), services.api);
    CartPanelActions actions;
    actions.send = [delivery, &data, services](QWidget *panel, std::function<void()> finished) {
        // The CartPanelActions made here is gone when the statement ends, though its work may
        // still be going on. That holds because the run and the callbacks carry their own copies
        // of the dependencies.
        cartPanelActions(liveCheckoutDeps(delivery, data, services))
                .send(panel, std::move(finished));
    };
    actions.pay = [delivery, &data, services](QWidget *panel, std::function<void()> finished) {
        cartPanelActions(liveCheckoutDeps(delivery, data, services))
                .pay(panel, std::move(finished));
    };
    actions.printBill = [delivery, &data, services](QWidget *panel,
                                                    std::function<void()> finished) {
        cartPanelActions(liveCheckoutDeps(delivery, data, services))
                .printBill(panel, std::move(finished));
    };
    return actions;
}

} // namespace velmora::pos
