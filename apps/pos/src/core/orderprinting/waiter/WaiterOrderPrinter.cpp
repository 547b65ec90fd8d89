/*
 * Prints a waiter's order as one ticket per station and, when wanted, a cashier's copy. printOrder
 * settles the order's values from the caller and the server, gives each line a key, groups the
 * lines by station through their product's category, then prints station after station and the
 * cashier last. Before a ticket the ledger is asked which keys are still unprinted, and afterwards
 * it is told the outcome with confirm or unmark under the same scope. Line indices stay those of
 * the whole order throughout, so `lines` and `keys` must keep the same length and order.
 */
#include "WaiterOrderPrinter.h"

#include "platform/i18n/LanguageCase.h"
#include "WaiterOrderDetails.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "printing/PrintLabels.h"
#include "core/hardware/printer/PrintLedger.h"
#include "printing/ThermalPrinterService.h"
#include "core/orders/OrderService.h"
#include "platform/support/DiagnosticsLog.h"
#include "platform/utils/JsonText.h"
#include "core/sync/SyncService.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QSet>

using namespace velmora::platform;
using namespace velmora::printing;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcWaiterPrint, "velmora.printer.waiter")

namespace {

const QString kPrinter = QStringLiteral("printer");
const QString kInfo = QStringLiteral("info");
const QString kError = QStringLiteral("error");
const QString kDocType = QStringLiteral("KOT");
// The main kitchen as waiter tickets name it; its guard scope is the kitchen
// send's, so a line printed there by either road does not print again.
const QString kMainKitchenName = QStringLiteral("Mətbəx");
const QString kMainKitchenHeading = QStringLiteral("MƏTBƏX");
const QString kCashierStation = QStringLiteral("Kassa");

// The comparison is exact, so an unknown mode text matches nothing and turns nothing on; `b` may
// be left out.
bool modeIs(const QString &mode, const char *a, const char *b = nullptr)
{
    return mode == QLatin1String(a) || (b && mode == QLatin1String(b));
}

// A quantity with at least one digit after the point: 2 is "2.0".
QString quantityText(double qty)
{
    QString text = QString::number(qty, 'g', QLocale::FloatingPointShortest);
    // 0.5 stays "0.5", and a text with an exponent is left alone. This text is part of the made-up
    // line keys, so another format would make lines already printed look new.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString orderPrefix(const QString &reference)
{
    return QStringLiteral("Ofisiant sifarişi #") + reference + QStringLiteral(": ");
}

// The lines whose key the guard let through, in order, with those keys.
struct Claimed
{
    QList<WaiterTicketLine> lines;
    QStringList keys;
};

Claimed claimedOf(const QList<int> &indices, const QList<WaiterTicketLine> &lines,
                  const QStringList &keys, const QSet<QString> &unprinted)
{
    Claimed claimed;
    for (int index : indices) {
        if (!unprinted.contains(keys[index]))
            continue;
        claimed.lines.append(lines[index]);
        if (!claimed.keys.contains(keys[index]))
            claimed.keys.append(keys[index]);
    }
    return claimed;
}

QList<TicketLine> ticketLines(const QList<WaiterTicketLine> &lines)
{
    QList<TicketLine> out;
    for (const WaiterTicketLine &line : lines)
        out.append(line.toLine());
    return out;
}

} // namespace

// The item key and product id are left out: they serve the guard and the routing, not the paper.
TicketLine WaiterTicketLine::toLine() const
{
    return TicketLine{.modifiers = modifiers, .name = name, .notes = notes, .qty = qty};
}

QStringList WaiterOrderPrinter::modifierNames(const QJsonValue &value)
{
    QStringList names;
    if (!value.isArray())
        return names;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonValue name = element.toObject().value(QLatin1String("name"));
        if (name.isNull() || name.isUndefined())
            continue;
        const QString text = jsonValueText(name).trimmed();
        if (!text.isEmpty())
            names.append(text);
    }
    return names;
}

// The services are held by reference and must outlive this object and any printOrder still
// running; only the network settings are its own.
WaiterOrderPrinter::WaiterOrderPrinter(ApiClient &api, AppDatabase &db, PrintLedger &ledger,
                                       OrderService &orders, DiagnosticsLog &diagnostics,
                                       const PrintLayoutHolder &printLayout,
                                       PrintDispatch &dispatch, PrintNetworkSettings network)
    : m_api(api)
    , m_db(db)
    , m_ledger(ledger)
    , m_orders(orders)
    , m_diagnostics(diagnostics)
    , m_printLayout(printLayout)
    , m_dispatch(dispatch)
    , m_network(std::move(network))
{
}

// The parameters are taken by value because the coroutine outlives the call expression: after the
// first wait, references to the caller's objects could dangle.
QCoro::Task<bool> WaiterOrderPrinter::printOrder(QList<WaiterTicketLine> givenLines,
                                                 HardwareConfig hardware, QString waiterOrderPrint,
                                                 QString orderId, QString orderNumber,
                                                 PrintRoutingConfig routing, bool showOrderRef,
                                                 WaiterPrintOptions options)
{
    // Either source can ask for the cashier's copy; the mode text cannot switch off what the
    // routing wants.
    const bool cashierCopy =
            routing.effectiveCashierCopy() || modeIs(waiterOrderPrint, "cashier", "both");
    // The mode text counts for stations only when the routing names none. "both" with an empty
    // routing thus gives all stations and the cashier's copy.
    QStringList stationList = routing.effectiveWaiterStations();
    if (stationList.isEmpty() && modeIs(waiterOrderPrint, "kitchen", "both"))
        stationList = {PrintRoutingConfig::kAllStations};
    // Nothing is wanted on this terminal, which is a success, and the server is not asked.
    if (stationList.isEmpty() && !cashierCopy)
        co_return true;

    WaiterOrderDetails details;
    // The caller's values go in before the server's copy is read. A blank waiter name is left
    // unset so that the server's can fill it, while the table label set here gives way to the
    // server's when that has a table number.
    details.reference = orderNumber.trimmed();
    if (options.waiterName && !options.waiterName->trimmed().isEmpty())
        details.waiterName = options.waiterName->trimmed();
    if (options.tableNumber)
        details.tableLabel = options.tableNumber->trimmed();

    // The server's copy has the lines with their keys and modifiers, the
    // number and the table; without it the announced lines print as given.
    if (const std::optional<QString> segment = apiPathSegment(orderId)) {
        try {
            const QJsonValue body = co_await m_api.get(QStringLiteral("/orders/") + *segment, {},
                                                       ApiRequestOptions{.silent = true});
            // With newItemsOnly the server's lines are not read, so `details.lines` stays empty
            // and the given lines print, still with the server's note and table.
            details.takeServerOrder(body, !options.newItemsOnly);
        } catch (const std::exception &error) {
            // No reason to stop: a failed request or an unreadable answer leaves the values taken
            // so far, and the ticket prints with those.
            qCInfo(lcWaiterPrint) << "waiter order" << orderId
                                  << "printed without the server's copy:" << error.what();
        }
    }
    // Neither side gave a number, so the order id stands in: a short one whole, one of 12 or more
    // characters cut to its first 6, as "a1b2c3d4e5f6" to "a1b2c3".
    if (details.reference.isEmpty())
        details.reference = orderId.size() < 12 ? orderId : orderId.left(6);
    const QString reference = details.reference;

    const QList<WaiterTicketLine> lines = details.lines.isEmpty() ? givenLines : details.lines;
    if (lines.isEmpty())
        co_return true;

    // A line without key is known by its position too, so two equal lines of
    // one order both print while a repeat of the order is still recognised.
    QStringList keys;
    // For reference 57, a first line "Tea" with quantity 2 and no key of its own gets
    // "57:0:Teax2.0". The position is the one in the whole order, so the line has the same key on
    // each station and on the cashier's copy.
    for (int i = 0; i < lines.size(); ++i) {
        const WaiterTicketLine &line = lines[i];
        keys.append(line.itemKey
                            ? *line.itemKey
                            : reference + QLatin1Char(':') + QString::number(i) + QLatin1Char(':')
                                    + line.name + QLatin1Char('x') + quantityText(line.qty));
    }

    const int paperWidth = hardware.paperWidth;
    // What every ticket of this order carries; each adds its heading and lines.
    KotTicket orderTicket;
    orderTicket.referenceText = QStringLiteral("KOT #") + reference;
    orderTicket.note = details.note;
    // An order whose type is unknown is labelled as DINE_IN.
    orderTicket.orderTypeLabel =
            kotOrderTypeLabel(details.orderType.value_or(QStringLiteral("DINE_IN")));
    orderTicket.tableLabel = details.tableLabel;
    orderTicket.waiterName = details.waiterName;

    bool result = true;
    // Keys of the lines that at least one station printed, for marking them sent at the end.
    QStringList sentKeys;

    if (!stationList.isEmpty()) {
        // Product id to category. A product that is not found or has no category gives none, and
        // the routing then decides where lines without a category go.
        QHash<QString, std::optional<QString>> categories;
        QVariantList productIds;
        for (const WaiterTicketLine &line : lines) {
            // A product ordered on several lines is asked for once.
            if (line.productId && !productIds.contains(*line.productId))
                productIds.append(*line.productId);
        }
        if (!productIds.isEmpty()) {
            try {
                const ProductsTable &products = m_db.products();
                const QList<ProductEntity> found = co_await products.select(
                        Query{products.col(QStringLiteral("id")).isIn(productIds)});
                for (const ProductEntity &product : found)
                    categories.insert(product.id(), product.categoryId());
            } catch (const std::exception &error) {
                qCWarning(lcWaiterPrint)
                        << "product categories unreadable, main kitchen for all:" << error.what();
                // Dropped whole, so that no line is routed by a half-read result.
                categories.clear();
            }
        }

        const bool allStations = stationList.contains(PrintRoutingConfig::kAllStations);
        // QHash has no useful iteration order, so this list keeps the stations in the order in
        // which the lines first need them.
        QStringList groupOrder;
        QHash<QString, QList<int>> groups;
        for (int i = 0; i < lines.size(); ++i) {
            const std::optional<QString> &productId = lines[i].productId;
            const std::optional<QString> category =
                    productId ? categories.value(*productId) : std::nullopt;
            const QStringList stations = routing.stationsForCategory(category);
            // Such a line gets no station ticket but still appears on the cashier's copy, which
            // takes all lines. value(0) gives an empty text for an empty list, where an index
            // would be out of range.
            if (stations.value(0) == PrintRoutingConfig::kCashierOnly)
                continue;
            // A category may belong to several stations; the line then goes on the ticket of each
            // one that is wanted.
            for (const QString &stationId : stations) {
                if (!allStations && !stationList.contains(stationId))
                    continue;
                // Must come before the append below, because operator[] creates the group and the
                // station would then never be listed.
                if (!groups.contains(stationId))
                    groupOrder.append(stationId);
                groups[stationId].append(i);
            }
        }

        for (const QString &stationId : std::as_const(groupOrder)) {
            // An empty station id stands for the main kitchen.
            const bool mainKitchen = stationId.isEmpty();
            QString stationName = kMainKitchenName;
            if (!mainKitchen) {
                for (const PrintStation &station : std::as_const(routing.stations)) {
                    if (station.id == stationId) {
                        stationName = station.name;
                        break;
                    }
                }
            }
            // The scope keeps one station's printed lines apart from another's. The ledger calls
            // below must all get this text, not the upper-case heading, which is only for the
            // paper.
            const QString scope = mainKitchen ? kMainKitchenTitle : stationName;
            const QString heading = mainKitchen ? kMainKitchenHeading
                                                : upperInLanguage(kPaperLanguage, stationName);

            QStringList groupKeys;
            for (int index : groups.value(stationId))
                groupKeys.append(keys[index]);
            const Claimed claimed = claimedOf(groups.value(stationId), lines, keys,
                                              co_await m_ledger.filterUnprinted(scope, groupKeys));
            // All lines came out here before, so this is a repeat and not a failure: `result`
            // stays as it is.
            if (claimed.lines.isEmpty()) {
                m_diagnostics.add(
                        kPrinter, kInfo,
                        QStringLiteral("Dublikat bilet dayandırıldı (") + scope
                                + QStringLiteral(") — bütün məhsullar artıq çap olunub."));
                continue;
            }

            const std::optional<QString> target = hardware.printerForStation(
                    mainKitchen ? std::nullopt : std::optional<QString>(stationId));
            if (!target || target->trimmed().isEmpty()) {
                m_diagnostics.add(kPrinter, kError,
                                  orderPrefix(reference) + quoted(stationName)
                                          + QStringLiteral(" stansiyası üçün printer TƏYİN "
                                                           "OLUNMAYIB — bilet çıxmadı."));
                // Given back to the guard, so that a repeat of the order can print these lines
                // once a printer is assigned. The other stations still get their tickets.
                co_await m_ledger.unmark(scope, claimed.keys);
                result = false;
                continue;
            }

            bool printed = false;
            std::optional<QString> error;
            try {
                // A fresh copy for each station, so that heading and lines do not carry over to
                // the next ticket.
                KotTicket ticket = orderTicket;
                ticket.lines = ticketLines(claimed.lines);
                ticket.stationName = heading;
                // Building is inside the try as well, so a ticket that cannot be built is handled
                // like one that cannot be sent. The layout is read again for each ticket.
                const QByteArray bytes = co_await ThermalPrinterService::buildKotBytesRaw(
                        m_printLayout.current(), ticket, paperWidth, showOrderRef);
                printed = co_await m_dispatch.sendBytes(
                        *target, bytes,
                        PrintSendOptions{.label = QStringLiteral("Ofisiant bileti — ") + stationName
                                                 + QStringLiteral(" #") + reference,
                                         .auditTrigger = options.auditTrigger,
                                         .auditDocType = kDocType,
                                         .auditOrderId = orderId,
                                         .auditOrderNumber = reference,
                                         .auditStation = stationName,
                                         .auditDevice = &m_orders.syncService(),
                                         .network = m_network});
            } catch (const std::exception &e) {
                // Only the text is kept here, because C++ does not allow co_await in a catch
                // block; the ledger is told after it.
                error = QString::fromUtf8(e.what());
            }
            if (printed) {
                co_await m_ledger.confirm(scope, claimed.keys);
                // Made-up keys are confirmed in the ledger but left out here, since the order's
                // own lines do not know them.
                for (const WaiterTicketLine &line : claimed.lines) {
                    if (line.itemKey && !sentKeys.contains(*line.itemKey))
                        sentKeys.append(*line.itemKey);
                }
                continue;
            }
            // Reached both when the send returned false and when something threw; `error` tells
            // the two apart for the message below.
            co_await m_ledger.unmark(scope, claimed.keys);
            m_diagnostics.add(
                    kPrinter, kError,
                    orderPrefix(reference) + quoted(*target)
                            + (error ? QStringLiteral(" printerinə çap ALINMADI — ") + *error
                                     : QStringLiteral(" printeri bileti QƏBUL ETMƏDİ — "
                                                      "növbə təkrar cəhd edəcək.")));
            // One failed station makes the whole print count as failed, but the loop goes on to
            // the next.
            result = false;
        }
    }

    // Done once after all stations and also when some of them failed. A line meant for two
    // stations counts as sent as soon as one has printed it.
    if (!sentKeys.isEmpty()) {
        try {
            co_await m_orders.markLinesSentByKey(orderId, sentKeys);
        } catch (const std::exception &error) {
            // The paper is already out, so a failure to mark the lines is logged and does not
            // change the result.
            qCWarning(lcWaiterPrint) << "printed waiter lines not marked sent:" << error.what();
        }
    }

    if (!cashierCopy)
        co_return result;

    // The copy starts from all lines, including those no station took or managed to print. It has
    // its own guard scope, so lines printed in the kitchen are not held back here.
    QList<int> all;
    for (int i = 0; i < lines.size(); ++i)
        all.append(i);
    const Claimed claimed =
            claimedOf(all, lines, keys, co_await m_ledger.filterUnprinted(kCashierScope, keys));
    if (claimed.lines.isEmpty())
        co_return result;

    const std::optional<QString> target = hardware.bridgeTarget();
    if (!target || target->isEmpty()) {
        m_diagnostics.add(kPrinter, kError,
                          orderPrefix(reference)
                                  + QStringLiteral("əsas (kassa) printer TƏYİN OLUNMAYIB — kassa "
                                                   "nüsxəsi çıxmadı."));
        // As with the stations, the keys are released so that a later attempt can print the copy.
        co_await m_ledger.unmark(kCashierScope, claimed.keys);
        co_return false;
    }
    bool printed = false;
    std::optional<QString> error;
    try {
        KotTicket ticket = orderTicket;
        ticket.lines = ticketLines(claimed.lines);
        ticket.stationName = kCashierScope;
        // The caller's figure, not a sum over the lines printed here; the station tickets do not
        // set it.
        ticket.total = options.total;
        const QByteArray bytes = co_await ThermalPrinterService::buildKotBytesRaw(
                m_printLayout.current(), ticket, paperWidth, showOrderRef);
        printed = co_await m_dispatch.sendBytes(
                *target, bytes,
                PrintSendOptions{.label = QStringLiteral("Ofisiant bileti — Kassa #") + reference,
                                 .auditTrigger = options.auditTrigger,
                                 .auditDocType = kDocType,
                                 .auditOrderId = orderId,
                                 .auditOrderNumber = reference,
                                 .auditStation = kCashierStation,
                                 .auditDevice = &m_orders.syncService(),
                                 .network = m_network});
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (printed) {
        co_await m_ledger.confirm(kCashierScope, claimed.keys);
        // The stations' outcome is returned, so a good cashier's copy does not hide a failed
        // station.
        co_return result;
    }
    co_await m_ledger.unmark(kCashierScope, claimed.keys);
    if (error)
        m_diagnostics.add(kPrinter, kError,
                          orderPrefix(reference)
                                  + QStringLiteral("kassa printerinə çap ALINMADI — ") + *error);
    // A copy that did not print makes the whole call false, even when each station ticket came
    // out.
    co_return false;
}

} // namespace velmora::pos
