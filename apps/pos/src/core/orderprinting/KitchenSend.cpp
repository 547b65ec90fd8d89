// Which lines go to which station, the ticket of each, and what becomes of
// the lines once it printed.
#include "core/orderprinting/KitchenSend.h"

#include "platform/async/Detached.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "printing/PrintLabels.h"
#include "printing/ReceiptTemplate.h"
#include "printing/ThermalPrinterService.h"
#include "core/orderprinting/OrderPrintRecords.h"
#include "core/orders/OrderService.h"
#include "orders/OrderVocabulary.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/OrderPayloads.h"
#include "core/sync/SyncService.h"

#include <QHash>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::printing;

namespace velmora::pos {

// The kitchen send is part of an order's work: its warnings are the orders'.
Q_LOGGING_CATEGORY(lcKitchen, "velmora.orders")

namespace {

// The key of a line in the duplicate-print guard: the id the line was created
// with everywhere (its client item id), else its own id.
QString ledgerKeyOf(const OrderItemEntity &line)
{
    // The client item id survives when a pull replaces the line with the server's copy under
    // another id, so the guard still recognises a line it has seen.
    const std::optional<QString> clientItemId = line.clientItemId();
    return clientItemId && !clientItemId->isEmpty() ? *clientItemId : line.id();
}

bool hasClientItemId(const OrderItemEntity &line)
{
    // An empty id counts as none; otherwise unrelated lines without an id would all meet under the
    // same empty key in `byClientItemId`.
    return line.clientItemId() && !line.clientItemId()->isEmpty();
}

std::optional<QString> nonBlank(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The lines of one station's ticket, stations in the order they first occur.
struct StationGroup
{
    QString stationId; // empty: the main kitchen
    QList<OrderItemEntity> lines;
};

// The outcome of routing: lines that need tickets, grouped by station, and lines that get no
// ticket at all. One line can be in several groups, but never both in a group and in
// `cashierOnly`.
struct Routed
{
    QList<StationGroup> groups;
    QList<OrderItemEntity> cashierOnly;
};

// Splits lines by the stations of their product's category. If A goes to the bar, B to the main
// kitchen and the bar, and C is cashier-only, the groups are bar [A, B] and main kitchen [B], with
// C in `cashierOnly`.
Routed routeByStation(const QList<OrderItemEntity> &lines,
                      const QHash<QString, QString> &categoryOfProduct,
                      const PrintRoutingConfig &routing)
{
    Routed routed;
    for (const OrderItemEntity &line : lines) {
        const auto category = categoryOfProduct.constFind(line.productId());
        // A product with no known category is still routed: the routing is asked with no category
        // and decides where such lines go.
        const QStringList stations = routing.stationsForCategory(
                category == categoryOfProduct.cend() ? std::nullopt
                                                     : std::optional<QString>(*category));
        // The first entry is read without a check, so `stationsForCategory` has to give at least
        // one station for every category, and for none. Cashier-only in first place overrides
        // whatever follows it.
        if (stations.first() == PrintRoutingConfig::kCashierOnly) {
            routed.cashierOnly.append(line);
            continue;
        }
        for (const QString &stationId : stations) {
            auto group =
                    std::find_if(routed.groups.begin(), routed.groups.end(),
                                 [&](const StationGroup &g) { return g.stationId == stationId; });
            if (group == routed.groups.end())
                routed.groups.append(StationGroup{stationId, {line}});
            else
                group->lines.append(line);
        }
    }
    return routed;
}

// A station id the routing does not list gets the main kitchen's title, so a ticket always has a
// heading. The title is also the scope used in the duplicate-print guard.
QString stationTitle(const PrintRoutingConfig &routing, const QString &stationId)
{
    if (stationId.isEmpty())
        return kMainKitchenTitle;
    for (const PrintStation &station : routing.stations) {
        if (station.id == stationId)
            return station.name;
    }
    return kMainKitchenTitle;
}

// Turns the empty id that stands for the main kitchen into "no station", the form
// `printerForStation` is asked with.
std::optional<QString> stationOf(const QString &stationId)
{
    return stationId.isEmpty() ? std::nullopt : std::optional<QString>(stationId);
}

} // namespace

KitchenSend::KitchenSend(AppDatabase &db, OrderService &orders, Peers peers)
    : m_db(db)
    , m_orders(orders)
    , m_peers(std::move(peers))
{
}

// Marks the order as preparing, works out which of `lines` are still unsent in the database and
// prints those through `sendKitchen`. Gives true when nothing asked for is left unprinted, or when
// automatic printing is off; false when a ticket did not print or a line is no longer stored; a
// failure when the order could not be updated or read, or something threw.
QCoro::Task<Result<bool>> KitchenSend::sendToKitchen(HardwareConfig config,
                                                     QList<OrderItemEntity> lines,
                                                     OrderEntity order, PrintRoutingConfig routing,
                                                     RestaurantSettings settings, bool showOrderRef)
{
    const QString orderId = order.id();
    // One gate per order: sends of the same order wait for each other, while different orders
    // print side by side. The shared pointer keeps the gate alive for a send that waits on it,
    // even after the map has let it go.
    std::shared_ptr<SerialGate> gate = m_kitchenSends.value(orderId);
    if (!gate) {
        gate = std::make_shared<SerialGate>();
        m_kitchenSends.insert(orderId, gate);
    }
    Result<bool> result = false;
    {
        // The surrounding block ends the turn before `isBusy` is asked below; still holding it
        // there, this send would see its own turn.
        const SerialGate::Turn turn = co_await gate->enter();
        try {
            // Done before the print setting is looked at, so the order becomes preparing even when
            // no ticket is wanted. If it fails, nothing is printed.
            const Result<> preparing = co_await m_orders.markPreparing(orderId);
            if (!preparing) {
                result = preparing.failure();
            } else if (!settings.autoPrintKot) {
                // Success without a ticket; the lines are not marked "SENT" here.
                result = true;
            } else {
                // Read after the status change and inside the turn, so the tickets are made from
                // the order as stored now and not from the caller's copy, which may have aged
                // while waiting.
                const Result<OrderEntity> stored = co_await m_orders.readBack(orderId);
                if (!stored) {
                    result = stored.failure();
                } else {
                    // The lines as stored now: a send that waited for this
                    // order's previous one finds what that one printed "SENT".
                    // A line an open-orders pull has since replaced with the
                    // server's copy (the server's id, the same client item id)
                    // is found by its client item id within the order; a
                    // combo line by the ids its parts went to the server with.
                    QVariantList ids;
                    for (const OrderItemEntity &line : lines)
                        ids << line.id();
                    // A single query fetches both the lines asked for by id and all lines of the
                    // order; the latter are needed to find replaced lines by client item id.
                    const OrderItemsTable &items = m_db.orderItems();
                    QHash<QString, OrderItemEntity> byId;
                    QHash<QString, OrderItemEntity> byClientItemId;
                    qsizetype orderLines = 0;
                    for (const OrderItemEntity &row : co_await items.select(
                                 Query{items.col(QStringLiteral("id")).isIn(ids)
                                       || items.col(QStringLiteral("order_id")).eq(orderId)})) {
                        // Rows of any order go in here, so a line now stored under another order
                        // is still found by its id. The client item ids and the count below take
                        // rows of this order only.
                        byId.insert(row.id(), row);
                        if (row.orderId() != orderId)
                            continue;
                        ++orderLines;
                        if (hasClientItemId(row))
                            byClientItemId.insert(*row.clientItemId(), row);
                    }
                    QList<OrderItemEntity> unsent;
                    // Two of the lines asked for can lead to the same stored row, for example one
                    // by its id and one by its client item id; this set lets the row on the ticket
                    // once.
                    QSet<QString> taken;
                    QStringList gone;
                    const QString sent = orderLineStatusWord(OrderLineStatus::sent);
                    for (const OrderItemEntity &line : lines) {
                        // Points into the two hashes, which must not change while these pointers
                        // are in use; both are filled completely before this loop.
                        QList<const OrderItemEntity *> rows;
                        if (const auto same = byId.constFind(line.id()); same != byId.cend())
                            rows << &*same;
                        else if (hasClientItemId(line)
                                 && byClientItemId.contains(*line.clientItemId()))
                            rows << &*byClientItemId.constFind(*line.clientItemId());
                        // Tried only when neither id finds a row. One combo line can turn into
                        // several rows here, one for each part found, and each is then checked for
                        // "SENT" on its own.
                        if (rows.isEmpty() && OrderPayloads::isComboProductId(line.productId())) {
                            for (const QString &part :
                                 OrderPayloads::comboComponentItemIds(line.id(), orderLines))
                                if (const auto copy = byClientItemId.constFind(part);
                                    copy != byClientItemId.cend())
                                    rows << &*copy;
                        }
                        if (rows.isEmpty())
                            gone << line.id();
                        for (const OrderItemEntity *row : rows) {
                            // A row already "SENT" is skipped without being added to `gone`: it
                            // was found, there is just nothing left to do for it.
                            if (row->status() == sent || taken.contains(row->id()))
                                continue;
                            taken.insert(row->id());
                            unsent.append(*row);
                        }
                    }
                    // Stays true when nothing is unsent, so asking again for lines that are all
                    // "SENT" succeeds without printing.
                    bool printed = true;
                    if (!unsent.isEmpty())
                        printed = co_await sendKitchen(config, unsent, stored.value(), routing,
                                                       showOrderRef);
                    // A line no longer stored in any form never reached the
                    // kitchen: the send did not do what it was asked.
                    if (!gone.isEmpty())
                        qCWarning(lcKitchen) << "kitchen send of order" << orderId
                                             << "found these lines no longer stored:" << gone;
                    // With one line already "SENT", one unsent and one gone, the unsent one is
                    // printed and marked, yet the answer is false because of the missing one.
                    result = printed && gone.isEmpty();
                }
            }
        } catch (const std::exception &error) {
            // Turned into a result instead of leaving the function, so the gate is still cleaned
            // up below.
            qCWarning(lcKitchen) << "kitchen send of order" << orderId << "failed:" << error.what();
            result = Failure{FailureKind::unexpected, error.what()};
        }
    }
    // The last send out removes the gate, so the map does not grow with every order. The
    // comparison matters because another send may have removed this gate and a later one stored a
    // new gate under the same order, which must stay.
    if (!gate->isBusy() && m_kitchenSends.value(orderId) == gate)
        m_kitchenSends.remove(orderId);
    co_return result;
}

// Prints the given lines on the tickets their routing asks for and marks each line "SENT" once its
// last ticket is out. True only when every ticket printed; an order with nothing but cashier-only
// lines is true as well, as there is no ticket to fail.
QCoro::Task<bool> KitchenSend::sendKitchen(HardwareConfig config, QList<OrderItemEntity> lines,
                                           OrderEntity order, PrintRoutingConfig routing,
                                           bool showOrderRef)
{
    const std::optional<QString> tableLabel = co_await m_orders.resolveTableNumber(order.tableId());

    // Without routing all lines share one main kitchen ticket. A blank kitchen printer is passed
    // on as no target, which leaves the choice of printer to `sendTicket`.
    if (!routing.isConfigured()) {
        const bool printed = co_await printKotRouted(
                config, lines, kMainKitchenTitle, order, showOrderRef, tableLabel,
                nonBlank(config.kitchenPrinterTarget), std::nullopt, true);
        if (printed)
            co_await m_orders.markItemsSent(lines);
        co_return printed;
    }

    QVariantList productIds;
    for (const OrderItemEntity &line : lines)
        productIds << line.productId();
    const ProductsTable &products = m_db.products();
    QHash<QString, QString> categoryOfProduct;
    for (const ProductEntity &product :
         co_await products.select(Query{products.col(QStringLiteral("id")).isIn(productIds)})) {
        // Products without a category, like those no longer stored, stay out of the hash;
        // `routeByStation` treats a missing entry as "no category".
        if (product.categoryId())
            categoryOfProduct.insert(product.id(), *product.categoryId());
    }
    const Routed routed = routeByStation(lines, categoryOfProduct, routing);

    // Served from the counter: no ticket, whatever becomes of the others.
    co_await m_orders.markItemsSent(routed.cashierOnly);

    // A line on several tickets is "SENT" only once every one of them printed;
    // until then a later send prints it again where it is missing, and the
    // guard keeps it off the tickets that have it already.
    QHash<QString, int> ticketsToGo;
    // Example: X goes to the kitchen and the bar, Y to the kitchen only, so X starts at 2 and Y at
    // 1. The kitchen ticket prints: Y reaches 0 and is marked, X drops to 1. X is marked when the
    // bar's ticket prints too; if that fails, X stays unsent.
    for (const StationGroup &group : routed.groups)
        for (const OrderItemEntity &line : group.lines)
            ++ticketsToGo[line.id()];
    QSet<QString> failed;
    bool all = true;
    for (const StationGroup &group : routed.groups) {
        const QString title = stationTitle(routing, group.stationId);
        const bool printed = co_await printKotRouted(
                config, group.lines, title, order, showOrderRef, tableLabel,
                config.printerForStation(stationOf(group.stationId)), std::nullopt, true);
        QList<OrderItemEntity> done;
        for (const OrderItemEntity &line : group.lines) {
            if (!printed)
                failed.insert(line.id());
            else if (--ticketsToGo[line.id()] == 0 && !failed.contains(line.id()))
                done.append(line);
        }
        if (!printed) {
            // One station's failure does not stop the others: the loop goes on, and only the
            // overall answer turns false.
            all = false;
            qCWarning(lcKitchen) << "kitchen ticket of station" << title << "for order"
                                 << order.id() << "not printed";
            continue;
        }
        co_await m_orders.markItemsSent(done);
    }
    co_return all;
}

// Prints one ticket, with or without the duplicate-print guard. With it, lines are claimed under
// the title first, only those claimed are printed, and the claim is confirmed or released by the
// outcome. Kitchen sends use the guard; reprints do not, since they are meant to repeat lines that
// were printed before.
QCoro::Task<bool> KitchenSend::printKotRouted(std::optional<HardwareConfig> config,
                                              QList<OrderItemEntity> lines, QString title,
                                              OrderEntity order, bool showOrderRef,
                                              std::optional<QString> tableLabel,
                                              std::optional<QString> target,
                                              std::optional<QString> waiterName, bool useLedger)
{
    QStringList claimed;
    if (useLedger) {
        QStringList keys;
        for (const OrderItemEntity &line : lines)
            keys << ledgerKeyOf(line);
        // The title is the scope, so a line that belongs on the tickets of two differently named
        // stations is claimed separately for each.
        const QSet<QString> unprinted = co_await m_ledger.filterUnprinted(title, keys);
        QList<OrderItemEntity> kept;
        for (const OrderItemEntity &line : lines) {
            if (unprinted.contains(ledgerKeyOf(line)))
                kept.append(line);
        }
        // All lines were held back by the guard. That counts as printed, so the caller goes on to
        // its "SENT" marking instead of reporting a failed ticket.
        if (kept.isEmpty())
            co_return true;
        lines = kept;
        // Taken from the guard's answer and not from `lines`: confirming or releasing must touch
        // only what this call claimed, never a claim that belongs to another send.
        claimed = QStringList(unprinted.cbegin(), unprinted.cend());
    }

    bool printed = false;
    // An exception must not skip the release below, or the lines would stay claimed and a later
    // send would leave them out. The release cannot be done in the handler itself, because C++
    // does not allow `co_await` there.
    try {
        printed = co_await sendTicket(config, lines, title, order, showOrderRef, tableLabel, target,
                                      waiterName, claimed);
    } catch (const std::exception &error) {
        reportTicketError(title, order, QStringLiteral("local"), QString::fromUtf8(error.what()));
    }

    if (useLedger) {
        // Confirmed before the caller marks the lines "SENT": a line is never
        // "SENT" while its ticket's claim could still be taken back.
        if (printed)
            co_await m_ledger.confirm(title, claimed);
        else
            co_await m_ledger.unmark(title, claimed);
    }
    co_return printed;
}

// Builds one ticket, picks its printer and hands both to the dispatcher. False when no printer can
// be found or the dispatcher could not print; exceptions are left to `printKotRouted`.
QCoro::Task<bool> KitchenSend::sendTicket(std::optional<HardwareConfig> config,
                                          QList<OrderItemEntity> lines, QString title,
                                          OrderEntity order, bool showOrderRef,
                                          std::optional<QString> tableLabel,
                                          std::optional<QString> target,
                                          std::optional<QString> waiterName, QStringList ledgerKeys)
{
    QList<PrintOrderLine> printLines;
    for (const OrderItemEntity &line : lines)
        printLines << printLineOf(line);
    const QList<QList<PrintComboPart>> parts = co_await comboPartsOf(m_db, lines);
    // Parts belong to lines by position. Should there be fewer part lists than lines, the
    // remaining lines print without parts.
    for (qsizetype i = 0; i < printLines.size() && i < parts.size(); ++i)
        printLines[i].comboParts = parts.at(i);
    const PrintOrder printOrder = printOrderOf(order);

    // The caller's target comes first. Without one, the terminal's own network printer is used
    // when the mode is network or there is no configuration, else the configuration's bridge
    // target.
    std::optional<QString> resolved = target;
    // Without a configuration the width is 80. It is replaced below only when the ticket goes to
    // the terminal's own printer, which has a width of its own.
    int paperWidth = config ? config->paperWidth : 80;
    if (!resolved) {
        if (!config || config->printerMode == PrinterMode::network) {
            // The older single-printer setup: the terminal's own network printer.
            if (const std::optional<PrinterConfig> direct = m_peers.directPrinter.config()) {
                resolved = QStringLiteral("network:%1:%2").arg(direct->host).arg(direct->port);
                paperWidth = direct->paperWidth;
            }
        } else {
            resolved = config->bridgeTarget();
        }
    }
    // Checked again because each fallback can come up empty as well. The trimming is only for the
    // test; the target is passed on as it is.
    if (!resolved || resolved->trimmed().isEmpty()) {
        qCWarning(lcKitchen) << "kitchen ticket" << title << "of order" << order.id()
                             << "not printed: no printer is set up for it";
        co_return false;
    }

    // The ticket is made in two forms from the same lines, title and order: content for a bridge,
    // and bytes laid out for the paper width. Both are handed over together, so a change to what a
    // ticket shows has to reach both builders.
    PrintDocument document;
    document.bridgeContent = ReceiptTemplate::buildKot(printLines, title, printOrder, showOrderRef,
                                                       tableLabel, waiterName);
    // A layout maker given with the peers replaces the thermal printer service's own.
    const KotLayoutMaker layout =
            m_peers.kotLayout ? m_peers.kotLayout : &ThermalPrinterService::buildKotBytes;
    document.bytes = co_await layout(m_peers.directPrinter.layout(), printLines, title, printOrder,
                                     paperWidth, showOrderRef, tableLabel, waiterName);
    // An empty number counts as missing, so the label never ends in a bare "#". Title "Bar" with
    // number 42 gives "Bar bileti #42", without a number "Bar bileti".
    const std::optional<QString> number = order.orderNumber() && !order.orderNumber()->isEmpty()
            ? order.orderNumber()
            : std::nullopt;
    PrintSendOptions options;
    options.label = number ? title + QStringLiteral(" bileti #") + *number
                           : title + QStringLiteral(" bileti");
    options.auditTrigger = QStringLiteral("LOCAL_SEND");
    options.auditDocType = QStringLiteral("KOT");
    options.auditStation = title;
    options.auditOrderId = order.id();
    options.auditOrderNumber = number;
    options.auditDevice = &m_orders.syncService();
    // A failed ticket printed again from the journal is then confirmed as
    // this send would have been: its lines guarded and "SENT".
    if (!ledgerKeys.isEmpty())
        options.ticket = PrintTicketLines{order.id(), title, ledgerKeys};
    options.network = m_peers.network;
    co_return co_await m_peers.dispatch.print(*resolved, document, options);
}

// Records a ticket that threw in the log, the diagnostics log and an order error event. It is a
// plain function and not a coroutine, so it can be called from an exception handler.
void KitchenSend::reportTicketError(const QString &title, const OrderEntity &order,
                                    const QString &road, const QString &error)
{
    qCWarning(lcKitchen) << "kitchen ticket" << title << "of order" << order.id()
                         << "failed:" << error;
    DiagnosticsLog::instance().add(QStringLiteral("printer"), QStringLiteral("error"),
                                   QStringLiteral("Mətbəx bileti çap olunmadı — %1").arg(title),
                                   error);
    // Not waited for: the caller goes on to release its claims without depending on how long the
    // report takes.
    startDetached(m_peers.events.orderError(QStringLiteral("KOT çap olunmadı (%1)").arg(road),
                                            QStringLiteral("%1: %2").arg(title, error)),
                  "order error report");
}

// Prints the whole order again, including lines already "SENT", and changes neither the guard nor
// any line's status. No claimed keys means the ticket names no lines, so if it fails, a retry from
// the journal simply sends its bytes again. False when the order is unknown, has no lines or a
// ticket did not print; a failure only when something threw.
QCoro::Task<Result<bool>> KitchenSend::reprintKot(std::optional<QString> fixedTarget,
                                                  std::optional<HardwareConfig> config,
                                                  QString orderId, PrintRoutingConfig routing,
                                                  bool showOrderRef)
{
    try {
        const OrdersTable &orders = m_db.orders();
        const std::optional<OrderEntity> order =
                co_await orders.getSingleOrNull(orders.col(QStringLiteral("id")).eq(orderId));
        if (!order)
            co_return false;
        const QList<OrderItemEntity> lines = co_await m_db.getOrderItems(orderId);
        if (lines.isEmpty())
            co_return false;
        const std::optional<QString> tableLabel =
                co_await m_orders.resolveTableNumber(order->tableId());
        const std::optional<QString> waiter = order->waiterName();

        // A fixed printer overrides the routing: every line goes on one ticket there, cashier-only
        // lines included.
        if (const std::optional<QString> fixed = nonBlank(fixedTarget.value_or(QString())))
            co_return co_await printKotRouted(config, lines, kMainKitchenTitle, *order,
                                              showOrderRef, tableLabel, fixed, waiter, false);

        if (!routing.isConfigured()) {
            const std::optional<QString> kitchen =
                    config ? nonBlank(config->kitchenPrinterTarget) : std::nullopt;
            co_return co_await printKotRouted(config, lines, kMainKitchenTitle, *order,
                                              showOrderRef, tableLabel, kitchen, waiter, false);
        }

        QVariantList productIds;
        for (const OrderItemEntity &line : lines)
            productIds << line.productId();
        const ProductsTable &products = m_db.products();
        QHash<QString, QString> categoryOfProduct;
        for (const ProductEntity &product :
             co_await products.select(Query{products.col(QStringLiteral("id")).isIn(productIds)})) {
            if (product.categoryId())
                categoryOfProduct.insert(product.id(), *product.categoryId());
        }
        const Routed routed = routeByStation(lines, categoryOfProduct, routing);
        // Only cashier-only lines, so nothing would be printed. Unlike in `sendKitchen` this is
        // false, because a reprint was asked for and no paper came out.
        if (routed.groups.isEmpty())
            co_return false;
        bool all = true;
        for (const StationGroup &group : routed.groups) {
            // Without a configuration there is no station printer to look up; `sendTicket` then
            // tries the terminal's own network printer.
            const std::optional<QString> target =
                    config ? config->printerForStation(stationOf(group.stationId)) : std::nullopt;
            // The print stands left of `&&` on purpose: the other way round, one failed station
            // would short-circuit the expression and the remaining tickets would not be printed.
            all = co_await printKotRouted(config, group.lines,
                                          stationTitle(routing, group.stationId), *order,
                                          showOrderRef, tableLabel, target, waiter, false)
                    && all;
        }
        co_return all;
    } catch (const std::exception &error) {
        qCWarning(lcKitchen) << "kitchen tickets of order" << orderId
                             << "not reprinted:" << error.what();
        co_return Failure{FailureKind::unexpected, error.what()};
    }
}

namespace {
// The history kitchen printer, unless it is blank.
std::optional<QString> historyKitchenPrinter(const QString &target)
{
    // Blank text is dropped here, and `reprintKot` trims whatever remains before using it as the
    // target.
    return target.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(target);
}
} // namespace

// Reprints a past order's kitchen tickets with the terminal's current hardware and routing
// settings, on the history printer when one is set.
QCoro::Task<bool> reprintHistoryKot(KitchenSend &kitchen, HardwareConfigService &hardware,
                                    PrintRoutingService &routing, RestaurantSettings settings,
                                    QString orderId)
{
    // Both services have to be ready before their state is read, or the tickets could be routed by
    // settings that are not loaded yet.
    co_await hardware.ready();
    co_await routing.ready();
    // A copy, so the history printer and the routing passed along come from the same state,
    // whatever changes while the tickets print.
    const PrintRoutingConfig route = routing.state();
    const Result<bool> printed =
            co_await kitchen.reprintKot(historyKitchenPrinter(route.historyKotPrinter),
                                        hardware.state(), orderId, route, settings.kotShowOrderRef);
    // A failure and a plain "not printed" both become false; callers who need the reason have to
    // use `reprintKot` directly.
    co_return printed &&printed.value();
}

} // namespace velmora::pos
