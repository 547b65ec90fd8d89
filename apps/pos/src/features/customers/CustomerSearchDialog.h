#pragma once

#include "core/database/tables/Customers.h"
#include "core/featureflags/FeatureFlags.h"
#include "features/customers/SearchDebounce.h"
#include "features/dashboard/LauncherServices.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class DiagnosticsLog;
}

namespace velmora::pos {

class AppDatabase;
class AuthService;
class NfcEnrollmentStore;
class NfcService;
class SyncService;
class UsbCardReaderService;

// The program's services the customer picker works over.
struct CustomerPickerServices
{
    AppDatabase &db;
    velmora::platform::ApiClient &api;
    // Made at its first use, with its neighbours.
    std::function<SyncService &()> sync;
    velmora::platform::DiagnosticsLog &diagnostics;
    NfcService &nfc;
    NfcEnrollmentStore &cards;
    UsbCardReaderService &cardReader;
    // The signed-in restaurant.
    AuthService &auth;
    // The tenant's loyalty switches of the moment (the points a manat earns).
    std::function<LoyaltyFlags()> loyalty;
};

// The services the customer picker works over; `live(services)` gives the
// program's.
struct CustomerPickerSources
{
    AppDatabase *db = nullptr;
    velmora::platform::ApiClient *api = nullptr;
    SyncService *sync = nullptr;
    velmora::platform::DiagnosticsLog *diagnostics = nullptr;
    NfcService *nfc = nullptr;
    NfcEnrollmentStore *cards = nullptr;
    UsbCardReaderService *cardReader = nullptr;
    std::function<std::optional<QString>()> tenantId;
    std::function<double()> pointsPerManat;
    // None: `timerDebounce()`.
    std::function<std::unique_ptr<SearchDebounce>()> debounce;

    static CustomerPickerSources live(const CustomerPickerServices &services);
};

// The customer picker of the launcher and the cart: finds a customer of the
// signed-in restaurant in the local store as the cashier types (the list
// follows the store live), refreshes the store from the server 350 ms after
// the last key (only the newest refresh clears the spinner and sets or clears
// the "Server:" line), adds a customer locally (row and queue entry together),
// picks the customer of a card swiped on the USB reader and links an NFC
// card to a listed customer. Closing by any path removes the card listener
// and the pending refresh; a reply or a card read after closing changes
// nothing. It answers the chosen row and never changes the cart itself.
class CustomerSearchDialog final : public CustomerPickerInterface
{
public:
    // The program's services, reached when the picker opens.
    explicit CustomerSearchDialog(CustomerPickerServices services);
    explicit CustomerSearchDialog(CustomerPickerSources sources);
    QCoro::Task<std::optional<CustomerEntity>> show(QWidget *page) override;
    // Opens the picker over `page`; `done` gets the answer while `page` lives.
    void open(QWidget *page, std::function<void(std::optional<CustomerEntity>)> done);

private:
    std::function<CustomerPickerSources()> m_sources;
};

// The tier a customer's points give ("" for none), as the cart names them.
QString customerTierOf(double points);

} // namespace velmora::pos
