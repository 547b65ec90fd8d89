/*
 * Maintains the low-stock list from two sources. A socket warning is merged into the list and
 * sounds the alert, while a server refresh replaces the list silently once its whole answer has
 * been read. Both, like dismiss and clear, store through setItems, which announces the change. The
 * listener registered at construction is removed at destruction, so the socket object must outlive
 * this one.
 */
#include "LowStockNotifier.h"

#include "platform/api/ApiClient.h"
#include "platform/realtime/AlertTones.h"
#include "orders/ServerNumber.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcLowStock, "velmora.realtime.lowstock")

LowStockNotifier::LowStockNotifier(RealtimeListeners &socket, ApiClient &api, AlertTones &tones,
                                   QObject *parent)
    : Observable(parent)
    , m_socket(socket)
    , m_api(api)
    , m_tones(tones)
{
    // The callback captures this, so the handle must be kept for the destructor to unregister it.
    m_listener = m_socket.addLowStockListener(
            [this](const LowStockNotification &warning) { onLowStock(warning); });
}

LowStockNotifier::~LowStockNotifier()
{
    m_socket.removeLowStockListener(m_listener);
}

void LowStockNotifier::setItems(QList<LowStockNotification> items)
{
    m_state.items = std::move(items);
    emit changed();
}

// Rebuilds the list with the warning in front and any older entry for the same product left out:
// A, B followed by a new warning for B becomes B, A. The limit counts the new entry, so with 50
// other products listed the first 49 stay and the last drops off. A longer list from a refresh is
// also cut to 50 here.
void LowStockNotifier::onLowStock(const LowStockNotification &warning)
{
    QList<LowStockNotification> items{warning};
    for (const LowStockNotification &entry : m_state.items) {
        if (items.size() >= kMaxSocketEntries)
            break;
        if (entry.productId != warning.productId)
            items.append(entry);
    }
    setItems(std::move(items));
    m_tones.playAlert();
}

// One bad element rejects the whole answer, so a partial list never replaces a full one. A body
// with no array, either at the top or under "data", gives an empty list, which is not the same as
// nullopt.
std::optional<QList<LowStockNotification>> LowStockNotifier::readServerList(const QJsonValue &body)
{
    QJsonArray list;
    if (body.isArray())
        list = body.toArray();
    else if (body.isObject() && body.toObject().value(QLatin1String("data")).isArray())
        list = body.toObject().value(QLatin1String("data")).toArray();

    QList<LowStockNotification> items;
    for (const QJsonValue &element : list) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject json = element.toObject();
        const QJsonValue id = json.value(QLatin1String("id"));
        const QJsonValue name = json.value(QLatin1String("name"));
        if (!id.isString() || !name.isString())
            return std::nullopt;
        LowStockNotification item;
        item.productId = id.toString();
        item.name = name.toString();
        // A quantity that serverNumber cannot give counts as 0 and does not reject the entry; only
        // id and name are required.
        item.currentStock = serverNumber(json.value(QLatin1String("stockQuantity"))).value_or(0);
        item.reorderPoint = serverNumber(json.value(QLatin1String("reorderPoint"))).value_or(0);
        items.append(item);
    }
    return items;
}

QCoro::Task<> LowStockNotifier::refreshFromServer()
{
    // The notifier may be destroyed while the request is awaited. This guard lives in the
    // coroutine and must be checked before members are touched again.
    const QPointer<LowStockNotifier> self(this);
    QJsonValue body;
    try {
        body = co_await m_api.get(QStringLiteral("/inventory/stock/low-stock"));
    } catch (const std::exception &error) {
        qCInfo(lcLowStock) << "low-stock refresh failed:" << error.what();
        co_return;
    }
    if (!self)
        co_return;
    std::optional<QList<LowStockNotification>> items = readServerList(body);
    if (!items) {
        qCInfo(lcLowStock) << "low-stock refresh: an entry cannot be read; the list stays";
        co_return;
    }
    setItems(std::move(*items));
}

void LowStockNotifier::dismiss(const QString &productId)
{
    QList<LowStockNotification> items = m_state.items;
    const auto removed = items.removeIf(
            [&](const LowStockNotification &entry) { return entry.productId == productId; });
    // Observers are not notified when no entry matched.
    if (removed > 0)
        setItems(std::move(items));
}

void LowStockNotifier::clear()
{
    if (!m_state.items.isEmpty())
        setItems({});
}

} // namespace velmora::pos
