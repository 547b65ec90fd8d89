/*
 * Does the paper and drawer work of an order: the receipt and its control copy after a payment,
 * receipt reprints, and the kitchen's cancellation chits. finalizePayment and reprintReceipt both
 * read the order, lines and payments from the database and hand them to printReceiptRouted, which
 * chooses between the directly driven printer, a native target and the print bridge. Cancellations
 * take a path of their own, from printItemCancelChit through printCancelChitFor to one chit for
 * each station that has a printer. Once finalizePayment has read the order, a drawer or printer
 * that fails is logged and does not turn its result into a failure. Bytes for native targets go
 * out through the dispatcher in the peers, with the peers' network settings.
 */
#include "core/orderprinting/OrderReceipts.h"

#include "platform/async/Detached.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "printing/PrintBridgeClient.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "printing/PrintLabels.h"
#include "core/hardware/printer/PrintTargetRules.h"
#include "printing/ReceiptTemplate.h"
#include "printing/ThermalPrinterService.h"
#include "platform/i18n/LanguageCase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/integrations/ekassa/EkassaService.h"
#include "core/orderprinting/OrderPrintRecords.h"
#include "orders/OrderVocabulary.h"
#include "core/orders/TableLabel.h"
#include "platform/realtime/AlertTones.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/SyncService.h"
#include "platform/i18n/keys/orders.h"

#include <QLoggingCategory>

#include <algorithm>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::printing;

namespace velmora::pos {

// The receipts are part of an order's work: their warnings are the orders'.
Q_LOGGING_CATEGORY(lcReceipts, "velmora.orders")

namespace {

// The diagnostics entries below share this category and the level after it. They are written for
// native receipts and for chits; what goes wrong on the other roads is a warning in the logging
// category.
const QString kPrinterCategory = QStringLiteral("printer");
const QString kError = QStringLiteral("error");
// The cancellation chit's name of the main kitchen (its tickets say more).
const QString kMainKitchenChitName = QStringLiteral("Mətbəx");
// What the receipt's print audit names as its station.
const QString kCashierStation = QStringLiteral("Kassa");
// reprintReceipt puts this in front of the footer message, so the footer "Sağ olun" prints as "***
// Təkrar Çap *** Sağ olun". The space at its end keeps the two apart, and a restaurant without a
// footer still gets the mark.
const QString kReprintMark = QStringLiteral("*** Təkrar Çap *** ");

// ESC p 0 25 250: a pulse on drawer pin 2, 50 ms on, 500 ms off.
const QByteArray kDrawerKick("\x1B\x70\x00\x19\xFA", 5);

QList<PrintOrderLine> printLinesOf(const QList<OrderItemEntity> &lines)
{
    QList<PrintOrderLine> out;
    out.reserve(lines.size());
    for (const OrderItemEntity &line : lines)
        out.append(printLineOf(line));
    return out;
}

QList<PrintPayment> printPaymentsOf(const QList<PaymentEntity> &payments)
{
    QList<PrintPayment> out;
    out.reserve(payments.size());
    for (const PaymentEntity &payment : payments)
        out.append(PrintPayment{.method = payment.method(), .amount = payment.amount()});
    return out;
}

// The part of the settings that the direct and the native receipt print. The bridge's template is
// given the whole settings instead.
ReceiptRestaurant restaurantOf(const RestaurantSettings &settings)
{
    return ReceiptRestaurant{.name = settings.name,
                             .address = settings.address,
                             .phone = settings.phone,
                             .vatNumber = settings.vatNumber,
                             .footerMessage = settings.footerMessage};
}

// The text, unless it is missing or empty.
std::optional<QString> givenText(const std::optional<QString> &text)
{
    // An empty text counts as missing, which lets callers fall through to their next choice.
    // Blanks are not trimmed, so a text of spaces still counts as given.
    return text && !text->isEmpty() ? text : std::nullopt;
}

// The reference a chit prints: the order's number, else the number the
// caller knows, else the order id (cut when it is a long one).
QString chitReference(const std::optional<OrderEntity> &order, const QString &orderId,
                      const std::optional<QString> &orderNumberOverride)
{
    if (order) {
        if (const auto number = givenText(order->orderNumber()))
            return QStringLiteral("KOT #") + *number;
    }
    // Reached without a stored order, and also with a stored one that has no number.
    if (const auto number = givenText(orderNumberOverride))
        return QStringLiteral("KOT #") + *number;
    // An id of up to 11 characters prints whole, a longer one as its first six: "3f2a9c1e-77b0"
    // has 13 characters and gives "KOT #3f2a9c".
    return QStringLiteral("KOT #") + (orderId.size() > 11 ? orderId.left(6) : orderId);
}

// One chit to print. The name goes on the chit in upper case and into the audit as it is. Two
// stations that share a printer give two entries and so two chits.
struct CancelTarget
{
    QString stationName;
    QString printer;
};

} // namespace

OrderReceipts::OrderReceipts(AppDatabase &db, SyncService &sync, AlertTones &tones,
                             PrintPeers peers)
    : m_db(db)
    , m_sync(sync)
    , m_tones(tones)
    , m_printPeers(std::move(peers))
{
}

// Only the id of the given order is used; what prints comes from the stored rows. A failure is
// returned only when those rows cannot be had. After that the result is success, whatever became
// of the drawer and the paper. The drawer comes first, so it does not wait for the fiscal record
// or for a slow printer.
QCoro::Task<Result<>> OrderReceipts::finalizePayment(HardwareConfig hardware, bool paidInCash,
                                                     bool online, OrderEntity order,
                                                     bool printReceipt, double tipAmount,
                                                     RestaurantSettings settings)
{
    const QString orderId = order.id();
    OrderEntity stored;
    QList<OrderItemEntity> lines;
    QList<PaymentEntity> payments;
    try {
        // printReceiptRouted tests the status of this row, not of the caller's copy, to decide
        // about the fiscal record. A copy taken before the payment was stored therefore does no
        // harm.
        const std::optional<OrderEntity> found = co_await m_db.orders().getSingleOrNull(
                m_db.orders().col(QStringLiteral("id")).eq(orderId));
        // A missing order is refused with a translated message, while a read that throws is an
        // unexpected failure with the error's own text. Both return before the drawer is touched.
        if (!found) {
            qCWarning(lcReceipts) << "work after the payment of order" << orderId
                                  << "not done: the order is not stored";
            co_return Failure{FailureKind::refused, t(tr::ordersOrderNotFound)};
        }
        stored = *found;
        lines = co_await m_db.getOrderItems(orderId);
        payments = co_await m_db.payments().select(
                Query{.where = m_db.payments().col(QStringLiteral("order_id")).eq(orderId)});
    } catch (const std::exception &error) {
        qCWarning(lcReceipts) << "work after the payment of order" << orderId
                              << "not done:" << error.what();
        co_return Failure{FailureKind::unexpected, error.what()};
    }

    // The payment must be in cash and the setting on; a card payment leaves the drawer shut.
    if (paidInCash && settings.cashDrawerAutoOpen) {
        bool opened = false;
        // The drawer's exceptions end here, so that a drawer that does not open cannot cost the
        // customer the receipt.
        try {
            opened = co_await openDrawerRouted(hardware);
        } catch (const std::exception &error) {
            qCWarning(lcReceipts) << "cash drawer after the payment of order" << orderId
                                  << "failed:" << error.what();
        }
        if (!opened)
            qCWarning(lcReceipts) << "cash drawer not opened after the payment of order" << orderId;
    }

    // The caller's wish and the setting must both say yes. The control copy lies behind this
    // return as well, so it is not printed on its own when receipts are off.
    if (!printReceipt || !settings.autoPrintReceipt)
        co_return Result<>{};

    // The fiscal record can only come while the server is reachable.
    const bool skipFiscalWait = !(online && settings.ekassaEnabled);
    std::optional<QString> tableLabel;
    // A table that cannot be read costs the receipt its label and nothing more.
    try {
        tableLabel = co_await tableLabelOf(m_db, stored.tableId());
    } catch (const std::exception &error) {
        qCWarning(lcReceipts) << "table of order" << orderId
                              << "not read for its receipt:" << error.what();
    }

    bool printed = false;
    try {
        // The route names no printer here, so the receipt goes the way of the terminal's printer
        // mode.
        printed = co_await printReceiptRouted(hardware, lines, stored, payments, settings,
                                              skipFiscalWait, tableLabel,
                                              ReceiptRoute{.tipAmount = tipAmount});
    } catch (const std::exception &error) {
        qCWarning(lcReceipts) << "receipt of order" << orderId << "not printed:" << error.what();
    }
    // The tone belongs to the first receipt: it sounds when that one printed and printerBeep is
    // on. The control copy below does not sound it, whether it prints or not.
    if (!printed)
        qCWarning(lcReceipts) << "receipt of order" << orderId << "did not print";
    else if (hardware.printerBeep)
        m_tones.playAlert();

    // The control copy, on a printer of its own, also when the first receipt failed.
    const QString control = hardware.controlPrinterTarget.trimmed();
    // Both targets are normalised before they are compared, so two spellings that normalizeTarget
    // makes equal do not bring two receipts out of one printer. A blank control target means no
    // copy.
    if (!control.isEmpty()
        && PrintDispatch::normalizeTarget(control)
                != PrintDispatch::normalizeTarget(hardware.bridgeTarget())) {
        bool copied = false;
        try {
            // The copy takes the whole route again, including the question for the fiscal record,
            // and differs from the first receipt only in its named target.
            copied = co_await printReceiptRouted(
                    hardware, lines, stored, payments, settings, skipFiscalWait, tableLabel,
                    ReceiptRoute{.targetOverride = control, .tipAmount = tipAmount});
        } catch (const std::exception &error) {
            qCWarning(lcReceipts) << "control copy of order" << orderId
                                  << "not printed:" << error.what();
        }
        if (!copied)
            qCWarning(lcReceipts) << "control copy of order" << orderId << "did not print on"
                                  << control;
    }
    co_return Result<>{};
}

// Works in a fixed order: fiscal data, target, the check against kitchen printers, then the print.
// The direct road leaves from the choice of the target and passes no later step. The answer is
// true only when the chosen road reports that it printed.
QCoro::Task<bool> OrderReceipts::printReceiptRouted(
        std::optional<HardwareConfig> hardware, QList<OrderItemEntity> lines, OrderEntity order,
        QList<PaymentEntity> payments, RestaurantSettings settings, bool skipFiscalWait,
        std::optional<QString> tableLabel, ReceiptRoute route)
{
    // Only a sale paid in full gets a fiscal record; the wait is short and a
    // receipt without the fiscal block is better than none.
    ReceiptFiscalData fiscal;
    if (!skipFiscalWait && order.status() == orderStatusWord(OrderStatus::paid)) {
        try {
            const Result<std::optional<EkassaReceiptEntry>> record =
                    co_await ekassa().waitForReceipt(order.id());
            // The three fiscal fields are filled together, and only from a record that has its
            // fiscal id. No record, or one without the id yet, leaves the block empty without a
            // warning; a failed lookup leaves it empty with one.
            if (record && record.value() && record.value()->hasFiscalId()) {
                fiscal.fiscalId = record.value()->fiscalId;
                fiscal.qrUrl = record.value()->qrUrl;
                fiscal.taxpayerId = record.value()->taxpayerId;
            } else if (!record) {
                qCWarning(lcReceipts)
                        << "receipt of order" << order.id()
                        << "prints without its fiscal record:" << record.failure().message;
            }
        } catch (const std::exception &error) {
            qCWarning(lcReceipts) << "receipt of order" << order.id()
                                  << "prints without its fiscal record:" << error.what();
        }
    }

    std::optional<QString> target;
    // A named target wins over the printer mode. A control copy or a reprint on a chosen printer
    // therefore leaves the direct road even in network mode or without a hardware config. A blank
    // target counts as none.
    if (route.targetOverride && !route.targetOverride->trimmed().isEmpty()) {
        target = route.targetOverride;
    } else if (!hardware || hardware->printerMode == PrinterMode::network) {
        ReceiptInput input{.order = printOrderOf(order),
                           .lines = printLinesOf(lines),
                           .payments = printPaymentsOf(payments),
                           .tip = route.tipAmount,
                           .restaurant = restaurantOf(settings),
                           .tableLabel = tableLabel,
                           .fiscal = fiscal};
        co_return co_await directPrinter().printReceipt(std::move(input));
    } else {
        // This may be missing or empty when no main printer is set, which the test before printing
        // catches.
        target = hardware->bridgeTarget();
    }

    // A customer receipt must never come out of a kitchen or station printer,
    // unless that printer is the main printer itself.
    if (!route.allowAnyTarget && hardware && target && !target->isEmpty()) {
        // The targets are compared in normalised form throughout, so that another spelling of a
        // kitchen printer is still recognised as one.
        const QString chosen = PrintDispatch::normalizeTarget(target);
        const QString mainTarget = hardware->bridgeTarget().value_or(QString());
        const QString main = PrintDispatch::normalizeTarget(mainTarget);
        const QString kitchen = PrintDispatch::normalizeTarget(hardware->kitchenPrinterTarget);
        // An unset kitchen printer is left out of the comparison, since a blank one must not match
        // anything.
        bool stationPrinter = !kitchen.isEmpty() && chosen == kitchen;
        for (const QString &station : hardware->stationPrinters)
            stationPrinter = stationPrinter || chosen == PrintDispatch::normalizeTarget(station);
        // With main printer A and kitchen printer B, a receipt for B is stopped. When B is the
        // main printer too, it passes; when no main printer is set, B is stopped as well. A target
        // that is neither the kitchen's nor a station's passes whatever the main printer is.
        if ((main.isEmpty() || main != chosen) && stationPrinter) {
            qCWarning(lcReceipts) << "receipt of order" << order.id() << "not printed on" << *target
                                  << ": a kitchen printer, not the main printer";
            // The report is started and not awaited, so the refusal goes back to the caller
            // without waiting for it.
            startDetached(events().blocked(QStringLiteral("target=") + *target
                                           + QStringLiteral(", main=") + mainTarget),
                          "blocked receipt report");
            co_return false;
        }
    }

    // The roads below read the target without asking again, so a missing or empty one has to end
    // here.
    if (!target || target->isEmpty()) {
        qCWarning(lcReceipts) << "receipt of order" << order.id() << "not printed: no printer";
        co_return false;
    }

    // A native target gets finished printer bytes built here and sent through the dispatcher. Any
    // other goes to the bridge as structured content.
    if (PrintDispatch::isNative(*target)) {
        try {
            ReceiptInput input{.order = printOrderOf(order),
                               .lines = printLinesOf(lines),
                               .payments = printPaymentsOf(payments),
                               .tip = route.tipAmount,
                               .restaurant = restaurantOf(settings),
                               .tableLabel = tableLabel,
                               .waiterName = order.waiterName(),
                               .fiscal = fiscal};
            // Without a hardware config this point is reached only through a target named by the
            // route; the paper width is then taken as 80.
            QByteArray bytes = co_await ThermalPrinterService::buildReceiptBytes(
                    directPrinter().layout(), std::move(input),
                    hardware ? hardware->paperWidth : 80);
            // A stored count beyond what the settings accept prints the most
            // they accept, never a roll of blank paper (or a huge buffer).
            if (hardware && hardware->printerTrailingLines > 0)
                bytes.append(QByteArray(std::min(hardware->printerTrailingLines,
                                                 PrintTargetRules::kMaxTrailingLines),
                                        '\n'));
            // A plain false from the dispatcher is passed on as it is. The handler below is for
            // exceptions, from the layout as well as from the send.
            co_return co_await m_printPeers.dispatch.sendBytes(
                    *target, bytes,
                    PrintSendOptions{.label = QStringLiteral("Ödəniş çeki"),
                                     .auditTrigger = QStringLiteral("RECEIPT"),
                                     .auditDocType = QStringLiteral("RECEIPT"),
                                     .auditStation = kCashierStation,
                                     .auditDevice = &m_sync,
                                     .network = m_printPeers.network});
        } catch (const std::exception &error) {
            // One text for the warning, the diagnostics log and the order-error event, so the same
            // reason can be found in all three.
            const QString reason = QString::fromUtf8(error.what());
            qCWarning(lcReceipts) << "receipt of order" << order.id() << "not printed on" << *target
                                  << ":" << reason;
            DiagnosticsLog::instance().add(kPrinterCategory, kError,
                                           QStringLiteral("Çek çap xətası (native ") + *target
                                                   + QStringLiteral("): ") + reason);
            startDetached(events().orderError(QStringLiteral("Çek çap olunmadı (native)"),
                                              QStringLiteral("target=") + *target
                                                      + QStringLiteral(" · ") + reason),
                          "receipt error report");
            co_return false;
        }
    }

    // The bridge gets a JSON array in place of bytes, so the paper width and trailing lines of the
    // hardware config play no part in this call.
    try {
        const QJsonArray content = ReceiptTemplate::buildReceipt(
                BridgeReceiptInput{.order = printOrderOf(order),
                                   .lines = printLinesOf(lines),
                                   .payments = printPaymentsOf(payments),
                                   .tip = route.tipAmount,
                                   .tableLabel = tableLabel,
                                   .fiscal = fiscal,
                                   .settings = settings});
        co_return co_await bridge().print(content, *target);
    } catch (const std::exception &error) {
        qCWarning(lcReceipts) << "receipt of order" << order.id() << "not printed on" << *target
                              << ":" << error.what();
        co_return false;
    }
}

// Gives false when the order is not stored, when any of the reads fails, or when the receipt did
// not print. The table label is read together with the rest, so unlike after a payment a failure
// there stops the print.
QCoro::Task<bool> OrderReceipts::reprintReceipt(std::optional<HardwareConfig> hardware,
                                                QString orderId, RestaurantSettings settings,
                                                std::optional<QString> fixedTarget)
{
    OrderEntity order;
    QList<OrderItemEntity> lines;
    QList<PaymentEntity> payments;
    std::optional<QString> tableLabel;
    try {
        const OrdersTable &orders = m_db.orders();
        const std::optional<OrderEntity> stored =
                co_await orders.getSingleOrNull(orders.col(QStringLiteral("id")).eq(orderId));
        if (!stored) {
            qCWarning(lcReceipts) << "receipt of order" << orderId << "not reprinted: not stored";
            co_return false;
        }
        order = *stored;
        lines = co_await m_db.getOrderItems(orderId);
        payments = co_await m_db.payments().select(
                Query{.where = m_db.payments().col(QStringLiteral("order_id")).eq(orderId)});
        tableLabel = co_await tableLabelOf(m_db, order.tableId());
    } catch (const std::exception &error) {
        qCWarning(lcReceipts) << "receipt of order" << orderId << "not reprinted:" << error.what();
        co_return false;
    }

    // Only this call's own copy of the settings changes. Each road of printReceiptRouted takes its
    // footer from these settings, so the mark reaches the paper on whichever is chosen.
    settings = settings.copyWith({.footerMessage = kReprintMark + settings.footerMessage});
    ReceiptRoute route;
    // A printer fixed for reprints may be a kitchen printer, so the check against those is lifted
    // along with naming it. Without a fixed one the receipt goes by the printer mode.
    if (fixedTarget && !fixedTarget->trimmed().isEmpty()) {
        route.targetOverride = fixedTarget;
        route.allowAnyTarget = true;
    }
    // The `true` is skipFiscalWait: a reprint does not ask for the fiscal record and prints
    // without that block.
    co_return co_await printReceiptRouted(std::move(hardware), std::move(lines), std::move(order),
                                          std::move(payments), std::move(settings), true,
                                          std::move(tableLabel), std::move(route));
}

// Finds the product's stations, then their printers, then what is known of the order, and sends
// one chit to each printer found. True means at least one chit printed, not that every station got
// its own. With no printer at all it ends before the order is read.
QCoro::Task<bool> OrderReceipts::printCancelChitFor(QString cancelledBy, HardwareConfig hardware,
                                                    QString orderId, QString productId,
                                                    QString productName, double quantity,
                                                    std::optional<QString> reason,
                                                    PrintRoutingConfig routing,
                                                    std::optional<QString> orderNumberOverride)
{
    // Which stations prepare the product; when that cannot be read, the main
    // kitchen still learns of the cancellation.
    QStringList stations{QString()};
    // The list starts with a single empty id, which stands for the main kitchen, and keeps it when
    // the read throws.
    try {
        const ProductsTable &products = m_db.products();
        const std::optional<ProductEntity> product =
                co_await products.getSingleOrNull(products.col(QStringLiteral("id")).eq(productId));
        // A product that is no longer stored is not an error: the routing is asked without a
        // category and decides where the chit goes.
        stations = routing.stationsForCategory(product ? product->categoryId() : std::nullopt);
    } catch (const std::exception &error) {
        qCWarning(lcReceipts) << "stations of product" << productId
                              << "not read, the chit goes to the main kitchen:" << error.what();
    }
    // The kitchen send marks lines of counter-only categories "SENT" without a ticket, so they get
    // this far, and no kitchen has to be told. On an empty list value(0) gives an empty string
    // instead of reading past the end; such a list then yields no targets.
    if (stations.value(0) == PrintRoutingConfig::kCashierOnly)
        co_return false;

    QList<CancelTarget> targets;
    for (const QString &stationId : std::as_const(stations)) {
        // The main kitchen is passed to printerForStation as no id, not as an empty one.
        std::optional<QString> id;
        QString name = kMainKitchenChitName;
        if (!stationId.isEmpty()) {
            id = stationId;
            for (const PrintStation &station : routing.stations) {
                if (station.id == stationId) {
                    name = station.name;
                    break;
                }
            }
        }
        const QString printer = hardware.printerForStation(id).value_or(QString());
        if (!printer.isEmpty()) {
            targets.append(CancelTarget{name, printer});
        } else {
            // A station without a printer is skipped and its chit is not sent elsewhere. This
            // entry is what tells that the station did not learn of the cancellation; the other
            // stations still get theirs.
            DiagnosticsLog::instance().add(
                    kPrinterCategory, kError,
                    QStringLiteral("Ləğv çeki: \"%1\" stansiyası üçün printer TƏYİN OLUNMAYIB — "
                                   "\"%2\" ləğvi ora çatmadı.")
                            .arg(name, productName));
        }
    }
    if (targets.isEmpty())
        co_return false;

    // The order may be known here by its server id, or not at all (a line
    // deleted on another terminal): the chit still prints with what is known.
    std::optional<OrderEntity> order;
    std::optional<QString> tableLabel;
    try {
        const OrdersTable &orders = m_db.orders();
        // The local id is tried first and the server's only when that finds nothing. The order is
        // kept before its table is read, so a failure at the table loses the label but not the
        // number or the waiter.
        order = co_await orders.getSingleOrNull(orders.col(QStringLiteral("id")).eq(orderId));
        if (!order)
            order = co_await orders.getSingleOrNull(
                    orders.col(QStringLiteral("server_id")).eq(orderId));
        if (order)
            tableLabel = co_await tableLabelOf(m_db, order->tableId());
    } catch (const std::exception &error) {
        qCWarning(lcReceipts) << "order" << orderId
                              << "not read for its cancellation chit:" << error.what();
    }
    const QString reference = chitReference(order, orderId, orderNumberOverride);
    // The audit's number follows the same preference as the chit's reference: with "57" stored and
    // "41" from the caller, both use 57. With neither, the chit falls back to the order id while
    // the audit has no number.
    std::optional<QString> orderNumber = orderNumberOverride;
    if (order && givenText(order->orderNumber()))
        orderNumber = order->orderNumber();
    const std::optional<QString> waiterName = order ? order->waiterName() : std::nullopt;

    bool printed = false;
    try {
        for (const CancelTarget &target : std::as_const(targets)) {
            // Built again for each station, because the layout takes the chit by move. The
            // station's name is put in upper case by the paper's language, as the capital of "i"
            // is not the same in every language.
            CancelChit chit{.cancelledBy = cancelledBy,
                            .lines = {TicketLine{.name = productName, .qty = quantity}},
                            .referenceText = reference,
                            .reason = reason,
                            .stationName = upperInLanguage(kPaperLanguage, target.stationName),
                            .tableLabel = tableLabel,
                            .waiterName = waiterName};
            const QByteArray bytes = co_await ThermalPrinterService::buildCancelChitBytes(
                    directPrinter().layout(), std::move(chit), hardware.paperWidth);
            // The audit gets the order id as the caller gave it, which can be the server's id, and
            // the station's name in its stored case.
            const bool ok = co_await m_printPeers.dispatch.sendBytes(
                    target.printer, bytes,
                    PrintSendOptions{.label = QStringLiteral("Ləğv çeki — ") + productName,
                                     .auditTrigger = QStringLiteral("CANCEL_CHIT"),
                                     .auditDocType = QStringLiteral("CANCEL"),
                                     .auditOrderId = orderId,
                                     .auditOrderNumber = orderNumber,
                                     .auditStation = target.stationName,
                                     .auditDevice = &m_sync,
                                     .network = m_printPeers.network});
            // A send that gives false is noted, and the loop goes on to the next station.
            if (ok) {
                printed = true;
            } else {
                DiagnosticsLog::instance().add(
                        kPrinterCategory, kError,
                        QStringLiteral("Ləğv çeki \"%1\" printerinə çap OLUNMADI — \"%2\" (%3).")
                                .arg(target.printer, productName, target.stationName));
            }
        }
    } catch (const std::exception &error) {
        // An exception, unlike a false from the dispatcher, ends the loop and makes the answer
        // false.
        DiagnosticsLog::instance().add(kPrinterCategory, kError,
                                       QStringLiteral("Ləğv çeki xətası (%1): %2")
                                               .arg(productName, QString::fromUtf8(error.what())));
        co_return false;
    }
    co_return printed;
}

// The check in front of printCancelChitFor: the line must be "SENT" and automatic kitchen tickets
// must be on. No number is handed over, so the chit's reference comes from the stored order or,
// failing that, from the order id.
QCoro::Task<bool> OrderReceipts::printItemCancelChit(QString cancelledBy, HardwareConfig hardware,
                                                     OrderItemEntity line, QString orderId,
                                                     std::optional<QString> reason,
                                                     PrintRoutingConfig routing,
                                                     RestaurantSettings settings)
{
    // A line the kitchen never got needs no stop order.
    if (line.status() != orderLineStatusWord(OrderLineStatus::sent) || !settings.autoPrintKot)
        co_return false;
    co_return co_await printCancelChitFor(std::move(cancelledBy), std::move(hardware),
                                          std::move(orderId), line.productId(), line.productName(),
                                          line.quantity(), std::move(reason), std::move(routing),
                                          std::nullopt);
}

// Chooses the drawer's road from the drawer mode first and the printer mode second. False covers a
// disabled drawer and a missing main printer as well as a failed opening.
QCoro::Task<bool> OrderReceipts::openDrawerRouted(HardwareConfig hardware)
{
    if (hardware.cashDrawerMode == CashDrawerMode::disabled)
        co_return false;
    // A serial drawer goes to the drawer service whatever the printer mode is, and so does any
    // enabled drawer in network mode. What remains is a drawer opened through the main printer.
    if (hardware.cashDrawerMode == CashDrawerMode::serial
        || hardware.printerMode == PrinterMode::network)
        co_return co_await drawer().open();
    const std::optional<QString> target = hardware.bridgeTarget();
    if (!target) {
        qCWarning(lcReceipts) << "cash drawer not opened: no main printer";
        co_return false;
    }
    // A native printer gets the pulse as raw bytes, with the journal switched off for this send
    // because it is no document.
    if (PrintDispatch::isNative(*target))
        co_return co_await m_printPeers.dispatch.sendBytes(
                *target, kDrawerKick,
                PrintSendOptions{.journal = false, .network = m_printPeers.network});
    // The bridge has a drawer command of its own, so it needs only the printer's name and not the
    // pulse.
    co_return co_await bridge().openCashDrawer(*target);
}

} // namespace velmora::pos
