#pragma once

#include "platform/async/SerialGate.h"
#include "core/database/tables/OrderItems.h"
#include "core/database/tables/Orders.h"
#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "printing/PrintDocuments.h"
#include "printing/PrintLayout.h"
#include "core/hardware/printer/PrintLedger.h"
#include "platform/result/Result.h"
#include "orders/RestaurantSettings.h"

#include <QCoroTask>

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::printing {
class ThermalPrinterService;
}

namespace velmora::pos {

class AppDatabase;
class EventReporter;
class HardwareConfigService;
class OrderService;
class PrintRoutingService;

// The kitchen send and the kitchen tickets: which lines go to which station,
// the ticket of each, and what becomes of the lines once it printed. A ticket
// is laid out once and handed with its target to `PrintDispatch::print`,
// which picks the road (the terminal's own printer or the print bridge) and
// journals and audits it; the order's changes go through `OrderService`.
//
// Printing never fails towards the caller: a ticket that cannot be laid out
// or sent goes to the diagnostics log and an order-error event, and counts as
// not printed. Lines become "SENT" only once every ticket they belong on
// printed, after the duplicate-print guard confirmed them.
class KitchenSend
{
public:
    // How a kitchen ticket is laid out as ESC/POS bytes.
    using KotLayoutMaker = std::function<QCoro::Task<QByteArray>(
            velmora::printing::PrintLayout layout, QList<velmora::printing::PrintOrderLine> lines,
            QString title, velmora::printing::PrintOrder order, int paperWidth, bool showOrderRef,
            std::optional<QString> tableLabel, std::optional<QString> waiterName)>;
    struct Peers
    {
        EventReporter &events;
        // Its layout is the tickets' layout at each print; its network printer
        // is the older single-printer setup's, which takes the tickets that
        // have no target in network mode.
        velmora::printing::ThermalPrinterService &directPrinter;
        // The road of the tickets, with their journal entries and audit.
        PrintDispatch &dispatch;
        // None: the thermal printer service's kitchen ticket layout.
        KotLayoutMaker kotLayout = {};
        // The network printers' transport; the real one unless given.
        PrintNetworkSettings network = {};
    };

    KitchenSend(AppDatabase &db, OrderService &orders, Peers peers);

    // Sets the order "PREPARING" (an order paid or voided meanwhile keeps its
    // status), then prints the given stored lines that are
    // not "SENT" yet (as stored when the send's turn comes): one ticket per
    // station of the routing, in the order the stations first occur, or one
    // main-kitchen ticket without routing. Lines of a counter-only category
    // become "SENT" without a ticket. Sends of one order run one at a time.
    // A given line an open-orders pull replaced is found as the server's copy
    // (a combo line: as its parts). Gives true when every ticket printed (also
    // when nothing had to print or automatic tickets are off), false when a
    // station's ticket did not or a given line is no longer stored in any
    // form; a failed status change or store read is the failure.
    QCoro::Task<velmora::platform::Result<bool>>
    sendToKitchen(HardwareConfig config, QList<OrderItemEntity> lines, OrderEntity order,
                  PrintRoutingConfig routing, velmora::orders::RestaurantSettings settings,
                  bool showOrderRef);
    // Prints the order's tickets again with every line, whatever its status,
    // with the waiter's name and without the duplicate-print guard: all on
    // `fixedTarget` when it is not blank, else by station as the routing says,
    // else one main-kitchen ticket. Marks nothing. False when the order (by
    // its local id) or its lines are not stored or a ticket did not print.
    QCoro::Task<velmora::platform::Result<bool>>
    reprintKot(std::optional<QString> fixedTarget, std::optional<HardwareConfig> config,
               QString orderId, PrintRoutingConfig routing, bool showOrderRef);

private:
    // One ticket: the lines (under the duplicate-print guard when `useLedger`,
    // whose claims it confirms after the print and removes after a failure),
    // to `target`, or the terminal's default printer without one. True when it
    // printed or the guard found every line printed already.
    QCoro::Task<bool> printKotRouted(std::optional<HardwareConfig> config,
                                     QList<OrderItemEntity> lines, QString title, OrderEntity order,
                                     bool showOrderRef, std::optional<QString> tableLabel,
                                     std::optional<QString> target,
                                     std::optional<QString> waiterName, bool useLedger);
    QCoro::Task<bool> sendTicket(std::optional<HardwareConfig> config, QList<OrderItemEntity> lines,
                                 QString title, OrderEntity order, bool showOrderRef,
                                 std::optional<QString> tableLabel, std::optional<QString> target,
                                 std::optional<QString> waiterName, QStringList ledgerKeys);
    QCoro::Task<bool> sendKitchen(HardwareConfig config, QList<OrderItemEntity> lines,
                                  OrderEntity order, PrintRoutingConfig routing, bool showOrderRef);
    void reportTicketError(const QString &title, const OrderEntity &order, const QString &road,
                           const QString &error);

    AppDatabase &m_db;
    OrderService &m_orders;
    Peers m_peers;
    // The guard over the same store as the lines it keeps from printing twice.
    PrintLedger m_ledger{m_db};
    // One kitchen send at a time per order id; a gate goes once nobody waits at it.
    QHash<QString, std::shared_ptr<velmora::platform::SerialGate>> m_kitchenSends;
};

// One order's kitchen tickets again on the history kitchen printer (by station
// when none is set). True when every ticket printed.
QCoro::Task<bool> reprintHistoryKot(KitchenSend &kitchen, HardwareConfigService &hardware,
                                    PrintRoutingService &routing,
                                    velmora::orders::RestaurantSettings settings, QString orderId);

} // namespace velmora::pos
