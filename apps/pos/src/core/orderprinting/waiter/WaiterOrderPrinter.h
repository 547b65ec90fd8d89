#pragma once

#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "printing/PrintDocuments.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class DiagnosticsLog;
}
namespace velmora::printing {
class PrintLayoutHolder;
}

namespace velmora::pos {

class AppDatabase;
class OrderService;
class PrintLedger;

// One line of an order sent from a waiter's handheld, as it is printed.
struct WaiterTicketLine
{
    std::optional<QString> itemKey; // the line's client item id, else its id
    QStringList modifiers;          // modifier names
    QString name;
    std::optional<QString> notes;
    std::optional<QString> productId;
    double qty = 1;

    // What the ticket layouts print of it.
    velmora::printing::TicketLine toLine() const;

    bool operator==(const WaiterTicketLine &) const = default;
};

// The caller's details of one waiter order print.
struct WaiterPrintOptions
{
    // The print audit's trigger: "MASTER_WAITER" for a new waiter order,
    // "REALTIME_EVENT" for lines added to one.
    QString auditTrigger = QStringLiteral("MASTER_WAITER");
    // Lines added to an order: only the given lines print, never the server's.
    bool newItemsOnly = false;
    std::optional<QString> tableNumber;
    double total = 0; // printed on the cashier's copy
    std::optional<QString> waiterName;
};

// Prints an order that a waiter sent from a handheld and the server announced:
// one ticket per station that prepares its lines and, when wanted, a copy for
// the cashier on the main printer. The server's copy of the order (GET
// "/orders/{id}") gives its lines, number, table and waiter; without it the
// caller's lines print. The duplicate-print guard (PrintLedger) keeps a line
// from coming out twice on a station, so an order announced again prints only
// what did not print before. Keeps no state between calls.
class WaiterOrderPrinter
{
public:
    // The guard scope and printed title of the cashier's copy.
    static inline const QString kCashierScope = QStringLiteral("KASSA");

    // The tickets are built in `printLayout`'s layout current at each print
    // and sent through `dispatch` over `network` (the real transport unless
    // given).
    WaiterOrderPrinter(velmora::platform::ApiClient &api, AppDatabase &db, PrintLedger &ledger,
                       OrderService &orders, velmora::platform::DiagnosticsLog &diagnostics,
                       const velmora::printing::PrintLayoutHolder &printLayout,
                       PrintDispatch &dispatch, PrintNetworkSettings network = {});

    // True when everything that had to print printed (lines already printed
    // count as printed). `waiterOrderPrint` is the older mode text ("off",
    // "cashier", "kitchen", "both"), used when the routing has no explicit
    // waiter choice. Never throws.
    QCoro::Task<bool> printOrder(QList<WaiterTicketLine> lines, HardwareConfig hardware,
                                 QString waiterOrderPrint, QString orderId, QString orderNumber,
                                 PrintRoutingConfig routing, bool showOrderRef,
                                 WaiterPrintOptions options = {});

    // The names of a server line's "modifiers": for an array, each object
    // element's "name" as text, trimmed, the non-empty ones in order;
    // anything else gives no names.
    static QStringList modifierNames(const QJsonValue &value);

private:
    velmora::platform::ApiClient &m_api;
    AppDatabase &m_db;
    PrintLedger &m_ledger;
    OrderService &m_orders;
    velmora::platform::DiagnosticsLog &m_diagnostics;
    const velmora::printing::PrintLayoutHolder &m_printLayout;
    PrintDispatch &m_dispatch;
    PrintNetworkSettings m_network;
};

} // namespace velmora::pos
