#pragma once

#include "core/auth/AuthState.h"
#include "core/database/tables/OrderItems.h"
#include "core/database/tables/Orders.h"
#include "orders/RestaurantSettings.h"

#include <QCoroTask>

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

class AppDatabase;
class HardwareConfigService;
class OrderService;
class PrintRoutingService;
class RecentLocalPrints;
class SyncService;

// Taking back what the kitchen may already have: one line of an open order,
// or the whole order.
//
// A line is deleted with its reason, the server first:
// DELETE /orders/{id}/items/{line} with the line's figures in a fixed member
// order and this terminal's id as "deviceId" (so the terminals that hear of
// it leave the kitchen chit to this one). Only when the server deleted it, or
// says it has no such line (404; the server's own id of the line is looked up
// once and tried), is the line deleted here, with its log row, in one
// transaction; a line the kitchen had gets one cancellation chit after that
// commit. A deletion that would leave the order costing less than was paid is
// refused before the server is asked. One deletion per order at a time.
//
// A void is refused while anything is paid (the payments are refunded
// first); online the server's copy is read first, and an order closed or paid
// there is not voided (the open orders are pulled instead). After the void
// commits, each line the kitchen had gets its chit with the void reason.
class OrderCancellations
{
public:
    OrderCancellations(AppDatabase &db, velmora::platform::ApiClient &api, OrderService &orders,
                       SyncService &sync, HardwareConfigService &hardware,
                       PrintRoutingService &routing, RecentLocalPrints &recentPrints,
                       std::function<velmora::orders::RestaurantSettings()> settings);

    struct Request
    {
        QString orderId; // local id
        QString lineId;  // local id
        QString reason;
        AuthState auth; // who deletes: role and name
    };

    struct Outcome
    {
        enum class Kind {
            deleted,       // here and on the server (or the server had it no more)
            busy,          // another deletion of the order is running: nothing done
            notAllowed,    // the role sells nothing: nothing done
            closed,        // the order is paid, void or not stored: nothing done
            lineGone,      // the line is not stored (deleted before): nothing done
            belowPaid,     // the total would fall below what is paid: nothing done
            serverRefused, // no answer or a refusal: nothing changed here; `message`
            localFailed,   // the server deleted it, the local store did not: pulled again
        };
        Kind kind = Kind::deleted;
        QString message;
        bool wasSent = false; // the line had gone to the kitchen
    };

    // The whole deletion. `chitPrinted` is called once a cancellation chit
    // for it printed (it prints after the outcome, whoever still waits).
    QCoro::Task<Outcome> deleteLine(Request request, std::function<void()> chitPrinted = {});

    bool isDeleting(const QString &orderId) const { return m_running.contains(orderId); }

    struct VoidOutcome
    {
        enum class Kind {
            voided,
            notAllowed,     // the role sells nothing: nothing done
            closed,         // paid, void or not stored here: nothing done
            refundFirst,    // something is paid: nothing done
            closedOnServer, // paid or closed on the server: pulled, nothing done
            failed,         // the store refused: nothing done; `message`
        };
        Kind kind = Kind::voided;
        QString message;
    };
    // Voids the order `orderId` (local id) with the reason. `online`: the
    // server's copy is asked for first (within `serverCheckMs`).
    QCoro::Task<VoidOutcome> voidOrder(QString orderId, QString reason, AuthState auth, bool online,
                                       int serverCheckMs);

    // The text of a refusal's body: "error"."message", else "message", else
    // none.
    static std::optional<QString> serverMessageOf(const QJsonValue &body);
    // The server's id of the line in its copy of the order (`serverOrder`:
    // the order object): the first item whose "clientItemId" equals the
    // line's client item id, or whose "id" equals the line's local id.
    static std::optional<QString> serverLineIdIn(const QJsonObject &serverOrder,
                                                 const OrderItemEntity &line);

    // The body of the DELETE, members in this order: reason, productName,
    // quantity, unitPrice, totalAmount, orderNumber, productId, wasSent, deviceId.
    static QByteArray bodyOf(const OrderEntity &order, const OrderItemEntity &line,
                             const QString &reason, const std::optional<QString> &deviceId);

private:
    struct ServerStep
    {
        enum class Kind { deleted, gone, failed };
        Kind kind = Kind::failed;
        QString message; // failed: what to show
    };
    QCoro::Task<ServerStep> deleteOnServer(QString serverOrderId, OrderItemEntity line,
                                           QByteArray body);
    QCoro::Task<> printChitThen(QString cancelledBy, OrderItemEntity line, QString orderId,
                                QString reason, std::function<void()> printed);

    AppDatabase &m_db;
    velmora::platform::ApiClient &m_api;
    OrderService &m_orders;
    SyncService &m_sync;
    HardwareConfigService &m_hardware;
    PrintRoutingService &m_routing;
    RecentLocalPrints &m_recentPrints;
    std::function<velmora::orders::RestaurantSettings()> m_settings;
    QSet<QString> m_running;
};

} // namespace velmora::pos
