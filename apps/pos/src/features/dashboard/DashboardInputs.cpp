// The launcher wired to the program's own services.
#include "DashboardInputs.h"
#include "LauncherServices.h"
#include "DashboardScreen.h"

#include "core/auth/AuthService.h"
#include "core/orders/OpenOrdersFeed.h"
#include "core/checkout/SellingScreenData.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/router/AppRouter.h"
#include "core/cart/CartNotifier.h"

#include <QDebug>

using namespace velmora::platform;

namespace velmora::pos {

namespace {
// Keeps no copy of any value: each getter reads its service when asked. A change in the open
// orders, the texts, the sign-in or the low stock list goes out as the same `changed` signal,
// which does not say what changed, so a listener has to read again whatever it shows. The services
// are held by reference and must outlive this object.
class LiveDashboardInputs final : public DashboardInputs
{
public:
    LiveDashboardInputs(SellingScreenData &data, LowStockListInterface &lowStock, AuthService &auth,
                        QObject *parent)
        : DashboardInputs(parent)
        , m_data(data)
        , m_lowStock(lowStock)
        , m_auth(auth)
    {
        connect(&m_data.openOrders(), &Observable::changed, this, &DashboardInputs::changed);
        // Passing `this` as the context ends the connection with this object, so a later language
        // change cannot call into a deleted one.
        connect(&translationsProvider(), &TranslationsProvider::changed, this,
                [this] { emit changed(); });
        connect(&m_auth, &AuthService::changed, this, [this] { emit changed(); });
        connect(&m_lowStock, &LowStockListInterface::changed, this, &DashboardInputs::changed);
    }

    DashboardSession session() const override
    {
        const AuthState &auth = m_auth.state();
        return DashboardSession{auth.userName, auth.isManager(), auth.isAdministrator()};
    }
    Translations texts() const override { return translationsProvider().state(); }
    int openOrdersCount() const override { return m_data.openOrders().count(); }
    int lowStockCount() const override { return m_lowStock.count(); }

private:
    SellingScreenData &m_data;
    LowStockListInterface &m_lowStock;
    AuthService &m_auth;
};
} // namespace

DashboardInputs *DashboardInputs::live(SellingScreenData &data, LowStockListInterface &lowStock,
                                       AuthService &auth, QObject *parent)
{
    return new LiveDashboardInputs(data, lowStock, auth, parent);
}

// The lambdas hold the picker, the cart and the router by reference, so these three must outlive
// every copy of the actions returned.
DashboardActions DashboardActions::live(CustomerPickerInterface &customerPicker, CartNotifier &cart,
                                        AppRouter &router)
{
    DashboardActions actions;
    actions.push = [&router](const QString &location) { router.push(location); };
    // The path is looked up at each call and not stored here, so the caller gets the value as it
    // is at that moment.
    actions.kdsProgramPath = [] { return KdsProgram::configuredPath(); };
    actions.startProgram = &KdsProgram::startDetached;
    // A picker that fails counts as closed without a choice.
    actions.pickCustomer =
            [&customerPicker](QWidget *page) -> QCoro::Task<std::optional<CustomerEntity>> {
        try {
            // Awaiting inside the try also catches what the picker throws after it has been
            // suspended; returning its task unawaited would let such an exception past the
            // handlers.
            co_return co_await customerPicker.show(page);
        } catch (const std::exception &e) {
            qWarning() << "customer picker failed:" << e.what();
        } catch (...) {
            qWarning() << "customer picker failed";
        }
        co_return std::nullopt;
    };
    actions.setCartCustomer = [&cart](const CustomerEntity &customer) {
        // Only the id, the full name and the loyalty points go into the cart's own customer type;
        // the rest of the entity stays behind.
        cart.setCustomer(
                CartCustomer{customer.id(), customer.fullName(), customer.loyaltyPoints()});
    };
    return actions;
}

} // namespace velmora::pos
