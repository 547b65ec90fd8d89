// The kitchen send and the kitchen tickets of the order service: which lines
// go to which station, which road each ticket takes to its printer, and what
// becomes of the lines once it printed.
#include "core/orders/OrderService.h"

#include "core/async/Detached.h"
#include "core/catalog/ComboItem.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "core/hardware/printer/PrintBridgeClient.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "core/hardware/printer/PrintLabels.h"
#include "core/hardware/printer/ReceiptTemplate.h"
#include "core/hardware/printer/ThermalPrinterService.h"
#include "core/sync/OrderPayloads.h"
#include "core/orders/OrderServiceSupport.h"
#include "core/orders/OrderVocabulary.h"
#include "core/settings/RestaurantSettings.h"
#include "core/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/SyncService.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace {

// The key of a line in the duplicate-print guard: the id the line was created
// with everywhere (its client item id), else its own id.
QString ledgerKeyOf(const OrderItemEntity &line)
{
    const std::optional<QString> clientItemId = line.clientItemId();
    return clientItemId && !clientItemId->isEmpty() ? *clientItemId : line.id();
}

// An empty id counts as none; otherwise unrelated lines without an id would be taken for the same
// line.
bool hasClientItemId(const OrderItemEntity &line)
{
    return line.clientItemId() && !line.clientItemId()->isEmpty();
}

// A printer target of spaces only counts as not set, and one with spaces around it is used without
// them.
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

// A line lands either in `cashierOnly` or in one or more groups, not in both.
struct Routed
{
    QList<StationGroup> groups;
    QList<OrderItemEntity> cashierOnly;
};

// Builds the tickets in one pass over the lines. With line A going to stations "grill" and "bar"
// and line B to "bar", the result is "grill" with A and "bar" with A and B.
Routed routeByStation(const QList<OrderItemEntity> &lines,
                      const QHash<QString, QString> &categoryOfProduct,
                      const PrintRoutingConfig &routing)
{
    Routed routed;
    for (const OrderItemEntity &line : lines) {
        // A product that is not stored, or has no category, is missing from the map; the routing
        // is then asked with no category and decides where it goes.
        const auto category = categoryOfProduct.constFind(line.productId());
        const QStringList stations = routing.stationsForCategory(
                category == categoryOfProduct.cend() ? std::nullopt
                                                     : std::optional<QString>(*category));
        // The station list must not be empty, as first() needs an entry. The counter marker counts
        // only in first place and then keeps the line off the kitchen tickets.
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

// A station id missing from the configuration gets the main kitchen's title, as the empty id does.
// The title is more than a heading: printKotRouted hands it to the duplicate-print guard together
// with the line keys.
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

// The groups write the main kitchen as an empty id, while the printer lookup expects no value for
// it.
std::optional<QString> stationOf(const QString &stationId)
{
    return stationId.isEmpty() ? std::nullopt : std::optional<QString>(stationId);
}

} // namespace

// The table label and the waiter's name are not part of this copy; they travel beside it as
// separate arguments down to the layout.
PrintOrder printOrderOf(const OrderEntity &order)
{
    PrintOrder out;
    out.id = order.id();
    out.orderNumber = order.orderNumber();
    out.orderType = order.orderType();
    out.salesChannelName = order.salesChannelName();
    out.notes = order.notes();
    out.openedAt = order.openedAt();
    out.subtotal = order.subtotal();
    out.discountAmount = order.discountAmount();
    out.vatAmount = order.vatAmount();
    out.serviceCharge = order.serviceCharge();
    out.deliveryFee = order.deliveryFee();
    out.totalAmount = order.totalAmount();
    return out;
}

// The combo parts stay unset here, since they need a read of the store; sendTicket fills them in
// afterwards.
PrintOrderLine printLineOf(const OrderItemEntity &line)
{
    PrintOrderLine out;
    out.productName = line.productName();
    out.quantity = line.quantity();
    out.unitPrice = line.unitPrice();
    out.discountAmount = line.discountAmount();
    out.totalAmount = line.totalAmount();
    out.modifiersJson = line.modifiersJson();
    out.notes = line.notes();
    return out;
}

// Sends of one order run one after the other, each working from the lines as stored when its turn
// comes. The answer is a failure when the order could not be marked or read back or an exception
// came up, false when a ticket did not print or a line was gone, and true otherwise, also when
// nothing was left to send.
QCoro::Task<Result<bool>> OrderService::sendToKitchen(HardwareConfig config,
                                                      QList<OrderItemEntity> lines,
                                                      OrderEntity order, PrintRoutingConfig routing,
                                                      RestaurantSettings settings,
                                                      bool showOrderRef)
{
    const QString orderId = order.id();
    // The shared pointer keeps the gate alive for this send even after its entry has left the map.
    // No suspension lies between the lookup and the insert, so sends on the same thread can't each
    // make their own gate.
    std::shared_ptr<SerialGate> gate = m_kitchenSends.value(orderId);
    if (!gate) {
        gate = std::make_shared<SerialGate>();
        m_kitchenSends.insert(orderId, gate);
    }
    Result<bool> result = false;
    {
        // The turn lasts to the end of this block, so it is given back before the gate is asked
        // below whether it is still busy.
        const SerialGate::Turn turn = co_await gate->enter();
        try {
            // The order is marked before the print setting is looked at, so it moves on even on a
            // terminal that prints no kitchen tickets.
            const Result<> preparing = co_await markPreparing(orderId);
            if (!preparing) {
                result = preparing.failure();
            } else if (!settings.autoPrintKot) {
                // Automatic printing is off: this counts as done, and the lines are not marked
                // "SENT".
                result = true;
            } else {
                // The ticket is made from the order as it is after the marking, not from the
                // caller's copy.
                const Result<OrderEntity> stored = co_await readBack(orderId);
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
                    const OrderItemsTable &items = m_db.orderItems();
                    QHash<QString, OrderItemEntity> byId;
                    QHash<QString, OrderItemEntity> byClientItemId;
                    qsizetype orderLines = 0;
                    // The condition covers both the asked ids and the whole order, so one read
                    // serves the three ways of finding a line below.
                    for (const OrderItemEntity &row : co_await items.select(
                                 Query{items.col(QStringLiteral("id")).isIn(ids)
                                       || items.col(QStringLiteral("order_id")).eq(orderId)})) {
                        byId.insert(row.id(), row);
                        // A row found by its id may belong to another order by now. It can still
                        // be printed by that id, but it neither counts as a line of this order nor
                        // answers for a client item id.
                        if (row.orderId() != orderId)
                            continue;
                        ++orderLines;
                        if (hasClientItemId(row))
                            byClientItemId.insert(*row.clientItemId(), row);
                    }
                    QList<OrderItemEntity> unsent;
                    QSet<QString> taken;
                    QStringList gone;
                    const QString sent = orderLineStatusWord(OrderLineStatus::sent);
                    for (const OrderItemEntity &line : lines) {
                        // Holds pointers into the two maps. They stay valid because nothing is
                        // inserted into the maps after this point.
                        QList<const OrderItemEntity *> rows;
                        if (const auto same = byId.constFind(line.id()); same != byId.cend())
                            rows << &*same;
                        else if (hasClientItemId(line)
                                 && byClientItemId.contains(*line.clientItemId()))
                            rows << &*byClientItemId.constFind(*line.clientItemId());
                        // Tried only when neither id was found. One combo line may then stand for
                        // several stored rows, one for each part that is there.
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
                            // Two asked lines can lead to the same stored row, for example a line
                            // and its replaced copy; `taken` keeps it from being on the ticket
                            // twice. A row already "SENT" is passed over without counting as gone,
                            // so repeating a finished send answers true.
                            if (row->status() == sent || taken.contains(row->id()))
                                continue;
                            taken.insert(row->id());
                            unsent.append(*row);
                        }
                    }
                    // Stays true when no line is left to print.
                    bool printed = true;
                    if (!unsent.isEmpty())
                        printed = co_await sendKitchen(config, unsent, stored.value(), routing,
                                                       showOrderRef);
                    // A line no longer stored in any form never reached the
                    // kitchen: the send did not do what it was asked.
                    if (!gone.isEmpty())
                        qCWarning(lcOrders) << "kitchen send of order" << orderId
                                            << "found these lines no longer stored:" << gone;
                    // A missing line makes the answer false even when the remaining lines printed
                    // and were marked.
                    result = printed && gone.isEmpty();
                }
            }
        } catch (const std::exception &error) {
            // Caught inside the block so that the clean-up of the gate below still runs after an
            // error.
            qCWarning(lcOrders) << "kitchen send of order" << orderId << "failed:" << error.what();
            result = orderFailureOf(error);
        }
    }
    // A busy gate must stay in the map: without it the next send would make a second gate and run
    // beside the one still working. The comparison keeps this send from removing a newer gate that
    // was put in under the same order.
    if (!gate->isBusy() && m_kitchenSends.value(orderId) == gate)
        m_kitchenSends.remove(orderId);
    co_return result;
}

// Answers true only when each ticket printed. Lines become "SENT" as their tickets succeed, so
// after a partial failure a later send takes up just the rest.
QCoro::Task<bool> OrderService::sendKitchen(HardwareConfig config, QList<OrderItemEntity> lines,
                                            OrderEntity order, PrintRoutingConfig routing,
                                            bool showOrderRef)
{
    const std::optional<QString> tableLabel = co_await resolveTableNumber(order.tableId());

    // Without routing the lines share one ticket under the main kitchen's title. A blank kitchen
    // target is passed on as none, which leaves the choice of printer to sendTicket.
    if (!routing.isConfigured()) {
        const bool printed = co_await printKotRouted(
                config, lines, kMainKitchenTitle, order, showOrderRef, tableLabel,
                nonBlank(config.kitchenPrinterTarget), std::nullopt, true);
        if (printed)
            co_await markItemsSent(lines);
        co_return printed;
    }

    // The categories of all the lines are read in one query rather than one for each line.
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

    // Served from the counter: no ticket, whatever becomes of the others.
    co_await markItemsSent(routed.cashierOnly);

    // A line on several tickets is "SENT" only once every one of them printed;
    // until then a later send prints it again where it is missing, and the
    // guard keeps it off the tickets that have it already.
    QHash<QString, int> ticketsToGo;
    // Counts the tickets each line is on. A line for two stations starts at 2: the first print
    // brings it to 1, the second to 0, and only then is it done. If the second fails the count
    // stays at 1 and the line is not marked.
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
        // The lines for which this was the last ticket outstanding.
        QList<OrderItemEntity> done;
        for (const OrderItemEntity &line : group.lines) {
            if (!printed)
                failed.insert(line.id());
            else if (--ticketsToGo[line.id()] == 0 && !failed.contains(line.id()))
                done.append(line);
        }
        // A station that fails doesn't hold up the others; it only turns the overall answer to
        // false.
        if (!printed) {
            all = false;
            qCWarning(lcOrders) << "kitchen ticket of station" << title << "for order" << order.id()
                                << "not printed";
            continue;
        }
        // Marked after each ticket rather than once at the end, so an error at a later station
        // doesn't undo what the earlier ones achieved.
        co_await markItemsSent(done);
    }
    co_return all;
}

// Wraps the printing of one ticket in the duplicate-print guard. With `useLedger` it drops the
// lines this title has printed already, prints the others and then confirms their keys or gives
// them back. Without it, as for a reprint, the lines all go to paper. It doesn't mark lines
// "SENT"; that is left to the caller.
QCoro::Task<bool> OrderService::printKotRouted(std::optional<HardwareConfig> config,
                                               QList<OrderItemEntity> lines, QString title,
                                               OrderEntity order, bool showOrderRef,
                                               std::optional<QString> tableLabel,
                                               std::optional<QString> target,
                                               std::optional<QString> waiterName, bool useLedger)
{
    // Stays empty without the guard, and sendTicket then attaches no line keys to the print job.
    QStringList claimed;
    if (useLedger) {
        QStringList keys;
        for (const OrderItemEntity &line : lines)
            keys << ledgerKeyOf(line);
        const QSet<QString> unprinted = co_await m_ledger.filterUnprinted(title, keys);
        QList<OrderItemEntity> kept;
        for (const OrderItemEntity &line : lines) {
            if (unprinted.contains(ledgerKeyOf(line)))
                kept.append(line);
        }
        // Nothing left to print under this title is a success, so the caller can go on and mark
        // the lines.
        if (kept.isEmpty())
            co_return true;
        // Only this coroutine's copy shrinks. The caller keeps its full list and, on success, also
        // counts the lines that had been printed earlier.
        lines = kept;
        claimed = QStringList(unprinted.cbegin(), unprinted.cend());
    }

    bool printed = false;
    // An error must not leave this method before the guard is settled: the keys would be neither
    // confirmed nor given back. It is reported and treated as not printed.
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

// A combo line tells the kitchen what is in it: each component's product and
// its quantity times the line's, as the combo and products are stored now. A
// product no longer stored is left out; a combo no longer stored prints its
// line alone. A failed read prints the lines as they are.
QCoro::Task<QList<QList<PrintComboPart>>> comboPartsOf(AppDatabase &db,
                                                       QList<OrderItemEntity> lines)
{
    // One entry for each line at the same index; an ordinary line keeps an empty one.
    QList<QList<PrintComboPart>> parts(lines.size());
    QVariantList comboIds;
    for (const OrderItemEntity &line : lines)
        if (OrderPayloads::isComboProductId(line.productId()))
            comboIds << OrderPayloads::comboIdOf(line.productId());
    // A ticket without combos needs no read of the store.
    if (comboIds.isEmpty())
        co_return parts;
    try {
        QHash<QString, QList<ComboItem>> itemsOf;
        QVariantList productIds;
        for (const ComboEntity &combo : co_await db.combos().select(
                     Query{db.combos().col(QStringLiteral("id")).isIn(comboIds)})) {
            const QList<ComboItem> items = parseComboItems(combo.itemsJson());
            itemsOf.insert(combo.id(), items);
            // The product ids of all the combos are gathered first, so that their names take a
            // single query.
            for (const ComboItem &item : items)
                productIds << item.productId;
        }
        QHash<QString, QString> names;
        for (const ProductEntity &product : co_await db.products().select(
                     Query{db.products().col(QStringLiteral("id")).isIn(productIds)}))
            names.insert(product.id(), product.name());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString productId = lines.at(i).productId();
            if (!OrderPayloads::isComboProductId(productId))
                continue;
            // A combo that wasn't found gives an empty list here, which leaves the line without
            // parts.
            for (const ComboItem &item : itemsOf.value(OrderPayloads::comboIdOf(productId))) {
                const auto name = names.constFind(item.productId);
                // A component with quantity 2 in a combo ordered 3 times is printed with 6.
                if (name != names.cend())
                    parts[i] << PrintComboPart{*name, item.quantity * lines.at(i).quantity()};
            }
        }
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "combo components not read for a ticket:" << error.what();
        // Starts again with empty entries, so that an error halfway can't leave some combos with
        // parts and others without.
        parts = QList<QList<PrintComboPart>>(lines.size());
    }
    co_return parts;
}

// Lays out one ticket and sends it by one of three roads: the terminal's own network printer when
// no target is given and the configuration is absent or in network mode, the bridge for a target
// that is not native, and PrintDispatch for a native one. The answer is whether it printed; the
// guard and the status of the lines are the callers' business.
QCoro::Task<bool>
OrderService::sendTicket(std::optional<HardwareConfig> config, QList<OrderItemEntity> lines,
                         QString title, OrderEntity order, bool showOrderRef,
                         std::optional<QString> tableLabel, std::optional<QString> target,
                         std::optional<QString> waiterName, QStringList ledgerKeys)
{
    QList<PrintOrderLine> printLines;
    for (const OrderItemEntity &line : lines)
        printLines << printLineOf(line);
    const QList<QList<PrintComboPart>> parts = co_await comboPartsOf(m_db, lines);
    for (qsizetype i = 0; i < printLines.size() && i < parts.size(); ++i)
        printLines[i].comboParts = parts.at(i);
    const PrintOrder printOrder = printOrderOf(order);

    // The older single-printer setup: the terminal's own network printer.
    if (!target && (!config || config->printerMode == PrinterMode::network)) {
        // Both ways out of this block return, so a network error doesn't go on to try the bridge
        // or the dispatcher.
        try {
            co_return co_await directPrinter().printKot(printLines, title, printOrder, showOrderRef,
                                                        tableLabel, waiterName);
        } catch (const std::exception &error) {
            reportTicketError(title, order, QStringLiteral("network"),
                              QString::fromUtf8(error.what()));
            co_return false;
        }
    }

    // A given target wins over the configured one. Reading `config` is sound here: with neither a
    // target nor a configuration the block above has already returned.
    const std::optional<QString> resolved = target ? target : config->bridgeTarget();
    // A printer that isn't set up is logged and answered with false; it doesn't go through
    // reportTicketError as a failed print does.
    if (!resolved || resolved->trimmed().isEmpty()) {
        qCWarning(lcOrders) << "kitchen ticket" << title << "of order" << order.id()
                            << "not printed: no printer is set up for it";
        co_return false;
    }

    // The bridge is given the ticket as JSON content, whereas the native road below needs finished
    // bytes.
    if (!PrintDispatch::isNative(*resolved)) {
        try {
            const QJsonArray content = ReceiptTemplate::buildKot(
                    printLines, title, printOrder, showOrderRef, tableLabel, waiterName);
            co_return co_await bridge().print(content, *resolved);
        } catch (const std::exception &error) {
            reportTicketError(title, order, QStringLiteral("bridge"),
                              QString::fromUtf8(error.what()));
            co_return false;
        }
    }

    // Without a configuration the layout is made for a paper width of 80.
    const int paperWidth = config ? config->paperWidth : 80;
    // A layout maker set in `m_printPeers` takes the place of the built-in one; both are called
    // with the same arguments.
    const KotLayoutMaker layout =
            m_printPeers.kotLayout ? m_printPeers.kotLayout : &ThermalPrinterService::buildKotBytes;
    const QByteArray bytes =
            co_await layout(directPrinter().layout(), printLines, title, printOrder, paperWidth,
                            showOrderRef, tableLabel, waiterName);
    // An empty number becomes none, so the label has no bare "#" at its end: title "Bar" and
    // number "12" give "Bar bileti #12", and without a number it is "Bar bileti".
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
    options.auditDevice = &m_sync;
    // A failed ticket printed again from the journal is then confirmed as
    // this send would have been: its lines guarded and "SENT".
    if (!ledgerKeys.isEmpty())
        options.ticket = PrintTicketLines{order.id(), title, ledgerKeys};
    options.network = m_printPeers.network;
    // Errors of the layout or of this send are not caught here; they reach printKotRouted, which
    // reports them under the road "local".
    co_return co_await PrintDispatch::sendBytes(*resolved, bytes, options);
}

// Leaves the failure in the log, in the diagnostics and in an event. The event is started
// detached, so the print's answer doesn't wait for it; `road` appears only there and tells which
// way the ticket was going.
void OrderService::reportTicketError(const QString &title, const OrderEntity &order,
                                     const QString &road, const QString &error)
{
    qCWarning(lcOrders) << "kitchen ticket" << title << "of order" << order.id()
                        << "failed:" << error;
    DiagnosticsLog::instance().add(QStringLiteral("printer"), QStringLiteral("error"),
                                   QStringLiteral("Mətbəx bileti çap olunmadı — %1").arg(title),
                                   error);
    startDetached(events().orderError(QStringLiteral("KOT çap olunmadı (%1)").arg(road),
                                      QStringLiteral("%1: %2").arg(title, error)),
                  "order error report");
}

// Prints the kitchen tickets of a stored order again, whatever the status of its lines. It goes
// past the duplicate-print guard and changes no status. False means the order is not stored, has
// no lines, has nothing for a kitchen station, or a ticket did not print; an exception becomes a
// failure.
QCoro::Task<Result<bool>> OrderService::reprintKot(std::optional<QString> fixedTarget,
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
        const std::optional<QString> tableLabel = co_await resolveTableNumber(order->tableId());
        // A reprint carries the waiter's name, which sendKitchen leaves out of its tickets.
        const std::optional<QString> waiter = order->waiterName();

        // A fixed target overrides the routing: the whole order goes on one ticket to that
        // printer, including lines that are otherwise served from the counter.
        if (const std::optional<QString> fixed = nonBlank(fixedTarget.value_or(QString())))
            co_return co_await printKotRouted(config, lines, kMainKitchenTitle, *order,
                                              showOrderRef, tableLabel, fixed, waiter, false);

        if (!routing.isConfigured()) {
            // No value is allowed here: sendTicket then falls back to the network printer or the
            // bridge's target.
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
        // Every line is served from the counter, so there is no ticket to print again.
        if (routed.groups.isEmpty())
            co_return false;
        bool all = true;
        for (const StationGroup &group : routed.groups) {
            const std::optional<QString> target =
                    config ? config->printerForStation(stationOf(group.stationId)) : std::nullopt;
            // The print stands before `&& all` on purpose: the other way round, one failed station
            // would short-circuit the expression and the stations after it would get no ticket.
            all = co_await printKotRouted(config, group.lines,
                                          stationTitle(routing, group.stationId), *order,
                                          showOrderRef, tableLabel, target, waiter, false)
                    && all;
        }
        co_return all;
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "kitchen tickets of order" << orderId
                            << "not reprinted:" << error.what();
        co_return orderFailureOf(error);
    }
}
