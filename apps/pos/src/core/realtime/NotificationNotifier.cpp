/*
 * Keeps the notification list and prints for the kitchen from two sources: socket callbacks, which
 * enter the print coroutines as unassigned, and claimed server jobs, which handleQueueJob turns
 * into the same records and passes on as assigned. Each print coroutine claims its event before
 * its first co_await (m_autoPrintedIds, m_seenItemsAddedKeys or the chits in m_recent) and gives
 * the claim back when nothing was printed, so a later arrival can try again. These claims have no
 * locks and rely on everything running on one event loop. List changes go through setItems, which
 * tells the observers.
 */
#include "core/realtime/NotificationNotifier.h"

#include "platform/async/AsyncGate.h"
#include "platform/async/Detached.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "printing/PrintFormat.h"
#include "core/orderprinting/waiter/WaiterOrderPrinter.h"
#include "core/orders/OrderService.h"
#include "platform/realtime/AlertTones.h"
#include "core/orders/RecentLocalPrints.h"
#include "platform/support/DiagnosticsLog.h"
#include "orders/ServerOrder.h"

#include <QJsonArray>

#include <exception>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::printing;

namespace velmora::pos {

namespace {

const QString kOrderKind = QStringLiteral("order");
const QString kBillKind = QStringLiteral("bill_request");
const QString kManagerKind = QStringLiteral("manager_call");
const QString kPrinterCategory = QStringLiteral("printer");
const QString kWarn = QStringLiteral("warn");
const QString kUnnamedProduct = QStringLiteral("Məhsul");

QString quantityKeyText(double quantity)
{
    return QString::number(quantity, 'g', 15);
}

std::optional<QString> textOf(const QJsonObject &object, const char *key)
{
    return jsonText(object.value(QLatin1String(key)));
}

QString nameOf(const QJsonObject &object)
{
    return textOf(object, "productName").value_or(kUnnamedProduct);
}

// An order "7" and a bill request "7" are two entries; an empty kind matches both.
bool sameEntry(const QrOrderNotification &entry, const QString &id, const QString &kind)
{
    return entry.id == id && (kind.isEmpty() || entry.kind == kind);
}

} // namespace

// A waiter order being printed here: an assigned job that finds it waits for
// its real result.
struct NotificationNotifier::PrintInFlight
{
    AsyncGate done;
    // Has to be set before the gate opens, since a waiting job reads it as soon as it resumes. It
    // stays false unless the print succeeded.
    bool result = false;
};

int NotificationState::unreadCount() const
{
    return int(std::count_if(items.cbegin(), items.cend(),
                             [](const QrOrderNotification &n) { return !n.isRead; }));
}

NotificationState NotificationState::copyWith(QList<QrOrderNotification> nextItems) const
{
    NotificationState next = *this;
    next.items = std::move(nextItems);
    return next;
}

// The initialisers rely on the members' declaration order: m_deps takes over the argument first,
// then m_ownRecent is made if the deps bring none, and m_recent points to whichever of the two
// exists.
NotificationNotifier::NotificationNotifier(Deps deps, QObject *parent)
    : Observable(parent)
    , m_deps(std::move(deps))
    , m_ownRecent(m_deps.recentPrints ? nullptr : std::make_unique<RecentLocalPrints>())
    , m_recent(m_deps.recentPrints ? m_deps.recentPrints : m_ownRecent.get())
{
    if (RealtimeListeners *listeners = m_deps.listeners) {
        m_orderHandle = listeners->addOrderListener(
                [this](const QrOrderNotification &record) { onOrder(record); });
        m_itemsAddedHandle = listeners->addItemsAddedListener(
                [this](const ItemsAddedNotification &event) { onItemsAdded(event); });
        m_itemDeletedHandle = listeners->addItemDeletedListener(
                [this](const ItemDeletedNotification &event) { onItemDeleted(event); });
    }
}

NotificationNotifier::~NotificationNotifier()
{
    // The callbacks capture this, so they must be gone before the object is. The listeners object
    // therefore has to outlive the notifier.
    if (RealtimeListeners *listeners = m_deps.listeners) {
        listeners->removeOrderListener(m_orderHandle);
        listeners->removeItemsAddedListener(m_itemsAddedHandle);
        listeners->removeItemDeletedListener(m_itemDeletedHandle);
    }
}

void NotificationNotifier::setItems(QList<QrOrderNotification> items)
{
    // The new state is in place before the signal goes out, so an observer that calls state() in
    // its slot sees the new list.
    m_state = m_state.copyWith(std::move(items));
    emit changed();
}

void NotificationNotifier::markRead(const QString &id, const QString &kind)
{
    QList<QrOrderNotification> items = m_state.items;
    bool any = false;
    for (QrOrderNotification &entry : items) {
        if (sameEntry(entry, id, kind) && !entry.isRead) {
            entry = entry.copyWith();
            any = true;
        }
    }
    if (any)
        setItems(std::move(items));
}

void NotificationNotifier::dismiss(const QString &id, const QString &kind)
{
    // Remembered even when no entry matches, so an order dismissed before its record arrives stays
    // off the list.
    m_dismissedIds.insert(id);
    QList<QrOrderNotification> items = m_state.items;
    items.removeIf([&](const QrOrderNotification &entry) { return sameEntry(entry, id, kind); });
    if (items.size() != m_state.items.size())
        setItems(std::move(items));
}

void NotificationNotifier::clearAll()
{
    // The ids are collected before the list is emptied; afterwards there would be nothing left to
    // read them from.
    for (const QrOrderNotification &entry : m_state.items)
        m_dismissedIds.insert(entry.id);
    if (!m_state.items.isEmpty())
        setItems({});
}

void NotificationNotifier::onOrder(const QrOrderNotification &record)
{
    // Bill requests and manager calls pass, since the same id can ask again. For a dismissed order
    // the tone and the socket print are skipped too, but a claimed job still prints, because
    // handleQueueJob calls the print step itself.
    if (record.kind == kOrderKind && m_dismissedIds.contains(record.id))
        return;

    // The new record goes first and an older entry with the same id and kind is left out, so a
    // repeat replaces it and moves to the front. With 50 entries listed and a new id, the record
    // and the first 49 stay and the last one drops off.
    QList<QrOrderNotification> items{record};
    for (const QrOrderNotification &entry : m_state.items) {
        if (items.size() >= NotificationState::kMaxItems)
            break;
        if (!sameEntry(entry, record.id, record.kind))
            items.append(entry);
    }
    setItems(std::move(items));

    if (record.kind == kBillKind)
        playAlertBill();
    else if (record.kind == kManagerKind)
        playAlertManager();
    else
        playAlert();

    // The callback cannot wait for a printer, so the print runs on by itself; false says that no
    // server job assigned it to this terminal.
    startDetached(maybeAutoPrintWaiterOrder(record, false), "waiter order print");
}

void NotificationNotifier::onItemsAdded(const ItemsAddedNotification &event)
{
    startDetached(printItemsAdded(event, false), "added lines print");
}

void NotificationNotifier::onItemDeleted(const ItemDeletedNotification &event)
{
    startDetached(printItemDeleted(event, false), "cancellation chit print");
}

bool NotificationNotifier::mayPrintUnassigned() const
{
    WaiterPrintSituation situation = m_deps.situation ? m_deps.situation() : WaiterPrintSituation{};
    // Cleared whatever the callback reported, so the rule decides from the terminal's role alone.
    // An assigned job does not ask this method.
    situation.assignedHere = false;
    return printsWaiterOrderHere(situation);
}

QCoro::Task<> NotificationNotifier::waitForConfig()
{
    co_await m_deps.routing->ready();
    co_await m_deps.hardware->ready();
}

QCoro::Task<bool> NotificationNotifier::maybeAutoPrintWaiterOrder(QrOrderNotification record,
                                                                  bool assigned)
{
    // Nothing to print counts as done: a job for an order from another source must not be reported
    // as failed.
    if (record.source != QLatin1String("WAITER") || record.kind == kBillKind
        || record.kind == kManagerKind)
        co_return true;
    if (m_autoPrintedIds.contains(record.id)) {
        // Printed here already, or under way: a job waits for the real outcome.
        const std::shared_ptr<PrintInFlight> flight = m_printing.value(record.id);
        // An id that is recorded but has no print under way belongs to an order already printed,
        // since the id is removed again after every other outcome.
        if (!flight)
            co_return true;
        co_await flight->done.wait();
        co_return flight->result;
    }
    // Checked before the id is recorded, so an event this terminal leaves to another one does not
    // block a job for the same order that it claims later.
    if (!assigned && !mayPrintUnassigned())
        co_return false;

    m_autoPrintedIds.insert(record.id);
    auto flight = std::make_shared<PrintInFlight>();
    m_printing.insert(record.id, flight);
    std::optional<bool> printed; // none: waiter printing is off
    std::exception_ptr failure;
    // The exception is held back so that the cleanup below runs for success, failure and a throw
    // alike. Leaving at once would keep the id recorded and the gate closed, and a waiting job
    // would never resume.
    try {
        printed = co_await runWaiterOrderPrint(record);
    } catch (...) {
        failure = std::current_exception();
    }
    // Forgotten unless printed, so a later arrival or a job can print it.
    if (printed != true)
        m_autoPrintedIds.remove(record.id);
    if (m_printing.value(record.id) == flight)
        m_printing.remove(record.id);
    // A job waiting on the gate gets false both when printing failed and when waiter printing is
    // off. It holds its own shared pointer, so taking the flight out of m_printing first does no
    // harm.
    flight->result = printed.value_or(false);
    flight->done.open();
    if (failure)
        std::rethrow_exception(failure);
    // With waiter printing off a job counts as failed; an event heard over
    // the socket is simply not printed.
    co_return printed.value_or(!assigned);
}

// Gives none when waiter printing is switched off, otherwise whether the printer took the order.
// The caller needs the difference, because an unassigned event counts "off" as done and a job does
// not.
QCoro::Task<std::optional<bool>>
NotificationNotifier::runWaiterOrderPrint(QrOrderNotification record)
{
    co_await waitForConfig();
    // Read after the wait, since the settings may not be loaded before it, and copied so that one
    // ticket is made from one set of values even if they change while it prints.
    const PrintRoutingConfig routing = m_deps.routing->state();
    const HardwareConfig hardware = m_deps.hardware->state();

    if (!routing.waiterAnyEnabled()) {
        m_deps.diagnostics->add(
                kPrinterCategory, kWarn,
                QStringLiteral("Ofisiant sifarişi #") + record.orderNumber
                        + QStringLiteral(" gəldi, amma avtomatik çap SÖNDÜRÜLÜB — Çap Mərkəzi → "
                                         "\"Ofisiant mobil sifariş çapı\" ayarını açın."));
        co_return std::nullopt;
    }

    QList<WaiterTicketLine> lines;
    for (const OrderNotificationItem &item : record.items) {
        WaiterTicketLine line;
        line.name = item.productName;
        line.qty = item.quantity;
        lines.append(line);
    }
    WaiterPrintOptions options;
    options.tableNumber = record.tableNumber;
    options.waiterName = record.waiterName;
    options.total = record.totalAmount;
    co_return co_await m_deps.printer->printOrder(
            std::move(lines), hardware, routing.waiterOrderPrint, record.id, record.orderNumber,
            routing, m_deps.settings().kotShowOrderRef, std::move(options));
}

// Order "o1" with two of "p1" and half of "p2" gives "o1:p1x2,p2x0.5". The same lines in another
// order give another key.
QString NotificationNotifier::itemsAddedKey(const ItemsAddedNotification &event)
{
    QStringList lines;
    for (const AddedItem &item : event.addedItems)
        lines << item.productId + QLatin1Char('x') + quantityKeyText(item.quantity);
    return event.orderId + QLatin1Char(':') + lines.join(QLatin1Char(','));
}

QCoro::Task<bool> NotificationNotifier::printItemsAdded(ItemsAddedNotification event, bool assigned)
{
    if (!assigned && !mayPrintUnassigned())
        co_return false;
    if (m_recent->holdsKot(event.orderId))
        co_return true; // this terminal printed the order's tickets itself
    const QString key = itemsAddedKey(event);
    if (m_seenItemsAddedKeys.contains(key))
        co_return true;
    m_seenItemsAddedKeys.insert(key);

    bool printed = false;
    try {
        co_await waitForConfig();
        const PrintRoutingConfig routing = m_deps.routing->state();
        const HardwareConfig hardware = m_deps.hardware->state();
        if (!routing.waiterAnyEnabled()) {
            // Nothing was printed, so the key is given back and the event can print once the
            // switch is on. The result is false for a job and true for a socket event.
            m_seenItemsAddedKeys.remove(key);
            co_return !assigned;
        }
        // Sounds once printing is known to be on, but before the result is known; a cancellation
        // chit sounds after it has printed.
        playAlert();
        QList<WaiterTicketLine> lines;
        for (const AddedItem &item : event.addedItems) {
            WaiterTicketLine line;
            line.itemKey = item.itemKey;
            line.name = item.productName;
            line.productId = item.productId;
            line.qty = item.quantity;
            lines.append(line);
        }
        WaiterPrintOptions options;
        options.newItemsOnly = true;
        options.auditTrigger = QStringLiteral("REALTIME_EVENT");
        printed = co_await m_deps.printer->printOrder(
                std::move(lines), hardware, QStringLiteral("kitchen"), event.orderId, QString(),
                routing, m_deps.settings().kotShowOrderRef, std::move(options));
    } catch (...) {
        // Both a throw and a plain false give the key back; otherwise the next arrival would be
        // taken for printed and the kitchen would miss the lines.
        m_seenItemsAddedKeys.remove(key);
        throw;
    }
    if (!printed)
        m_seenItemsAddedKeys.remove(key);
    co_return printed;
}

QCoro::Task<bool> NotificationNotifier::printItemDeleted(ItemDeletedNotification event,
                                                         bool assigned)
{
    if (!assigned && !mayPrintUnassigned())
        co_return false;
    if (!event.wasSent)
        co_return true; // the kitchen never saw the line
    if (event.deviceId && !event.deviceId->isEmpty())
        co_return true; // deleted on a terminal, which prints its own chit
    if (m_recent->holdsCancelChit(event.orderId, event.productId))
        co_return true;
    // Claimed in the same record that local cancellations write to, so a chit from either side
    // holds back the other. Each way out below that prints no chit has to call forgetCancelChit.
    m_recent->registerCancelChit(event.orderId, event.productId);

    bool printed = false;
    try {
        co_await waitForConfig();
        // Chits follow the automatic kitchen ticket setting, not the waiter switches that the
        // other two print steps check. It is read after the wait, so a change made meanwhile
        // counts.
        if (!m_deps.settings().autoPrintKot) {
            m_recent->forgetCancelChit(event.orderId, event.productId);
            co_return !assigned;
        }
        printed = co_await m_deps.orders->printCancelChitFor(
                event.actorName.value_or(QString()), m_deps.hardware->state(), event.orderId,
                event.productId, event.productName, event.quantity, event.reason,
                m_deps.routing->state(), event.orderNumber);
    } catch (...) {
        m_recent->forgetCancelChit(event.orderId, event.productId);
        throw;
    }
    if (printed) {
        playAlert();
    } else {
        m_recent->forgetCancelChit(event.orderId, event.productId);
        m_deps.diagnostics->add(kPrinterCategory, kWarn,
                                QStringLiteral("Ləğv çeki (uzaqdan silmə) çap olunmadı — \"")
                                        + event.productName
                                        + QStringLiteral("\". Stansiya printeri təyin olunubmu?"));
    }
    co_return printed;
}

// Rebuilds from the payload the record the socket would have delivered, then runs the same print
// step as assigned, so this terminal prints whatever its role. Payload entries that are not
// objects are skipped.
QCoro::Task<bool> NotificationNotifier::handleQueueJob(QString kind, QString orderId,
                                                       QString orderNumber, QJsonObject payload)
{
    if (kind == QLatin1String("ORDER_CREATED")) {
        QrOrderNotification record;
        record.id = orderId;
        record.orderNumber = QrOrderNotification::normalizeOrderNumber(orderNumber);
        for (const QJsonValue &value : payload.value(QLatin1String("items")).toArray()) {
            if (!value.isObject())
                continue;
            const QJsonObject item = value.toObject();
            record.items.append(
                    {nameOf(item), serverAmount(item.value(QLatin1String("quantity")))});
        }
        record.totalAmount = serverAmount(payload.value(QLatin1String("totalAmount")));
        // The default matters: the print step handles source "WAITER" alone, so a job without a
        // source would otherwise count as done with nothing printed.
        record.source = textOf(payload, "source").value_or(QStringLiteral("WAITER"));
        record.status = textOf(payload, "status").value_or(QStringLiteral("OPEN"));
        record.tableNumber = textOf(payload, "tableNumber");
        record.waiterName = textOf(payload, "waiterName");
        record.kind = kOrderKind;
        record.receivedAt = QDateTime::currentDateTime();
        record.isRead = false;
        // Lists the order and sounds the tone, and may already start the print. QCoro tasks run at
        // once up to their first wait, so if this terminal prints unassigned orders, the id is
        // recorded when onOrder returns, and the call below waits for that print's result. If it
        // does not, or the order was dismissed, the call below prints it.
        onOrder(record);
        co_return co_await maybeAutoPrintWaiterOrder(record, true);
    }
    if (kind == QLatin1String("ITEMS_ADDED")) {
        ItemsAddedNotification event;
        event.orderId = orderId;
        for (const QJsonValue &value : payload.value(QLatin1String("addedItems")).toArray()) {
            if (!value.isObject())
                continue;
            const QJsonObject item = value.toObject();
            const std::optional<QString> productId = textOf(item, "productId");
            if (!productId)
                continue;
            AddedItem line;
            line.productId = *productId;
            line.productName = nameOf(item);
            line.quantity = serverAmount(item.value(QLatin1String("quantity")));
            line.itemKey = textOf(item, "clientItemId");
            // The client's own line id is preferred; the server's id is the fallback, and with
            // neither the key stays empty.
            if (!line.itemKey)
                line.itemKey = textOf(item, "itemId");
            event.addedItems.append(line);
        }
        // With no usable line left there is nothing to print, and the job counts as done instead
        // of failing each time it is tried.
        if (event.addedItems.isEmpty())
            co_return true;
        co_return co_await printItemsAdded(std::move(event), true);
    }
    if (kind == QLatin1String("ITEM_DELETED")) {
        const QString productId = textOf(payload, "productId").value_or(QString());
        if (productId.isEmpty())
            co_return true;
        ItemDeletedNotification event;
        event.orderId = orderId;
        event.productId = productId;
        event.productName = nameOf(payload);
        event.quantity = serverAmount(payload.value(QLatin1String("quantity")));
        event.orderNumber = textOf(payload, "orderNumber");
        event.reason = textOf(payload, "reason");
        event.actorName = textOf(payload, "actorName");
        event.deviceId = textOf(payload, "deviceId");
        const QJsonValue wasSent = payload.value(QLatin1String("wasSent"));
        // Only an explicit false counts as not sent. A missing field, null or the text "false"
        // leaves it true, so in doubt the kitchen gets a chit.
        event.wasSent = !(wasSent.isBool() && !wasSent.toBool());
        co_return co_await printItemDeleted(std::move(event), true);
    }
    // A job of an unknown kind is reported as done.
    co_return true;
}

// One switch is enough, because the job kinds depend on different ones: new orders and added lines
// on the waiter switches, cancellation chits on autoPrintKot. The routing has to be loaded before
// its state can be judged.
QCoro::Task<bool> NotificationNotifier::canClaimPrintJobs()
{
    co_await m_deps.routing->ready();
    if (m_deps.routing->state().waiterAnyEnabled())
        co_return true;
    co_return m_deps.settings().autoPrintKot;
}

void NotificationNotifier::playAlert()
{
    if (m_deps.tones)
        m_deps.tones->playAlert();
}
void NotificationNotifier::playAlertBill()
{
    if (m_deps.tones)
        m_deps.tones->playAlertBill();
}
void NotificationNotifier::playAlertManager()
{
    if (m_deps.tones)
        m_deps.tones->playAlertManager();
}

} // namespace velmora::pos
