#pragma once

#include "core/database/tables/OrderItems.h"
#include "core/database/tables/Orders.h"
#include "core/database/tables/Payments.h"
#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "core/orders/OrderReceiptsInterface.h"
#include "platform/result/Result.h"
#include "orders/RestaurantSettings.h"

#include <QCoroTask>

#include <QList>
#include <QString>

#include <optional>

namespace velmora::platform {
class AlertTones;
}
namespace velmora::printing {
class PrintBridgeClient;
}
namespace velmora::printing {
class ThermalPrinterService;
}

class OrderReceiptsPeer; // the tests'

namespace velmora::pos {

class AppDatabase;
class CashDrawerService;
class EkassaService;
class EventReporter;
class SyncService;

// An order's print-outs besides the kitchen tickets: the work after a payment
// (drawer, receipt, alert tone, control copy), the customer receipt with the
// fiscal block when the fiscal record came in time, its reprint, the
// cancellation chits of deleted lines and the drawer kick. Reads the order as
// stored; writes nothing.
class OrderReceipts : public OrderReceiptsInterface
{
public:
    // What receipts, chits and the drawer kick go through and report to.
    // Every document is built in the layout of `directPrinter` current at
    // that print.
    struct PrintPeers
    {
        EkassaService &ekassa;
        EventReporter &events;
        velmora::printing::ThermalPrinterService &directPrinter;
        velmora::printing::PrintBridgeClient &bridge;
        CashDrawerService &drawer;
        // The road of the receipts, chits and kicks to the terminal's printers.
        PrintDispatch &dispatch;
        // The network printers' transport; the real one unless given.
        PrintNetworkSettings network = {};
    };

    // `sync`'s device id names this terminal in the print audit; `tones`
    // sounds the beep after a printed receipt.
    OrderReceipts(AppDatabase &db, SyncService &sync, velmora::platform::AlertTones &tones,
                  PrintPeers peers);

    QCoro::Task<velmora::platform::Result<>>
    finalizePayment(HardwareConfig hardware, bool paidInCash, bool online, OrderEntity order,
                    bool printReceipt, double tipAmount,
                    velmora::orders::RestaurantSettings settings) override;
    QCoro::Task<bool> reprintReceipt(std::optional<HardwareConfig> hardware, QString orderId,
                                     velmora::orders::RestaurantSettings settings,
                                     std::optional<QString> fixedTarget) override;
    QCoro::Task<bool> printCancelChitFor(QString cancelledBy, HardwareConfig hardware,
                                         QString orderId, QString productId, QString productName,
                                         double quantity, std::optional<QString> reason,
                                         PrintRoutingConfig routing,
                                         std::optional<QString> orderNumberOverride) override;
    QCoro::Task<bool> printItemCancelChit(QString cancelledBy, HardwareConfig hardware,
                                          OrderItemEntity line, QString orderId,
                                          std::optional<QString> reason, PrintRoutingConfig routing,
                                          velmora::orders::RestaurantSettings settings) override;

private:
    friend class ::OrderReceiptsPeer; // tests

    // Where a receipt goes besides the main printer, and its tip.
    struct ReceiptRoute
    {
        // Lets the receipt print on a kitchen or station printer.
        bool allowAnyTarget = false;
        // A non-blank text replaces the main printer (the control copy).
        std::optional<QString> targetOverride;
        double tipAmount = 0;
    };
    // Prints the receipt of an order as stored after a payment. Unless
    // `skipFiscalWait`, a fully paid order waits (about 3 s at most) for its
    // fiscal record and prints its fiscal block when one came. Without an
    // override, network mode (or no configuration) prints on the direct network
    // printer; a receipt aimed at a kitchen or station printer that is not the
    // main printer is refused and reported as "blocked".
    QCoro::Task<bool> printReceiptRouted(std::optional<HardwareConfig> hardware,
                                         QList<OrderItemEntity> lines, OrderEntity order,
                                         QList<PaymentEntity> payments,
                                         velmora::orders::RestaurantSettings settings,
                                         bool skipFiscalWait, std::optional<QString> tableLabel,
                                         ReceiptRoute route);
    // Opens the cash drawer: through the drawer service on a serial line or in
    // network mode, else with the kick on the main printer. True when delivered.
    QCoro::Task<bool> openDrawerRouted(HardwareConfig hardware);

    EkassaService &ekassa() const { return m_printPeers.ekassa; }
    EventReporter &events() const { return m_printPeers.events; }
    velmora::printing::ThermalPrinterService &directPrinter() const
    {
        return m_printPeers.directPrinter;
    }
    velmora::printing::PrintBridgeClient &bridge() const { return m_printPeers.bridge; }
    CashDrawerService &drawer() const { return m_printPeers.drawer; }

    AppDatabase &m_db;
    SyncService &m_sync;
    velmora::platform::AlertTones &m_tones;
    PrintPeers m_printPeers;
};

} // namespace velmora::pos
