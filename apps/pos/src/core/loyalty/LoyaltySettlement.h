#pragma once

#include "platform/async/CoalescingRun.h"
#include "core/loyalty/PaidCartLoyalty.h"
#include "core/database/tables/LoyaltySettlements.h"

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class DiagnosticsLog;
}
namespace velmora::platform {
class NetworkMonitor;
}

namespace velmora::pos {

class AppDatabase;
class EventReporter;
class Session;
class SyncService;

// How the settlement of one payment went, for the screen's messages.
struct LoyaltySettled
{
    enum class Step {
        skipped,  // not asked for
        sent,     // the server took it
        deferred, // stored, sent after a later sync cycle
        refused,  // the server refused it (logged)
    };
    // The paid order the calls were about; none: nothing was sent.
    std::optional<QString> orderId;
    Step redeem = Step::skipped;
    Step award = Step::skipped;
    // From the award's answer, only when it carried a numeric new balance:
    // the points awarded as the server wrote them ("?" when absent).
    std::optional<QString> pointsAwarded;
    std::optional<double> newBalance;
};

// Settles a paid cart's loyalty points with the server: the points spent on
// it (POST "/loyalty/redeem") and the points it earns (POST
// "/loyalty/award-for-order/<order id>"). Points spent are always settled,
// whatever the tenant's switches say by now: the discount was given.
//
// The calls a paid cart owes are rows of "loyalty_settlements", written in the
// transaction that records the payment (`recordIn`, called by the order
// service), so a terminal stopped at any moment after the payment still owes
// them and sends them after its restart. Each row keeps the idempotency key it
// was made with, sent as "Idempotency-Key" with every attempt: a call whose
// answer was lost counts once on the server. A row is sent only once the
// server has the order's entries (its create, paid status and payments); until
// then, or while the server cannot be reached or fails, it stays pending and
// goes out after a later sync cycle. Only a refusal (4xx) is final: a refused
// redeem is an error in the diagnostics log and a payment-error report, a
// refused award a warning.
class LoyaltySettlement
{
public:
    static const QString kRedeemPath; // "/loyalty/redeem"
    static const QString kAwardPath;  // "/loyalty/award-for-order/"

    LoyaltySettlement(AppDatabase &db, velmora::platform::ApiClient &api, SyncService &sync,
                      velmora::platform::NetworkMonitor &network,
                      velmora::platform::DiagnosticsLog &diagnostics, EventReporter &events);
    LoyaltySettlement(const LoyaltySettlement &) = delete;
    LoyaltySettlement &operator=(const LoyaltySettlement &) = delete;

    // Inside the transaction that makes the order `orderId` paid: stores the
    // calls `paid` owes for it (a redeem when points were spent, an award when
    // awarding is on), unless the order has its settlement already. Gives
    // whether rows were written. Runs on the database worker.
    static bool recordIn(Session &session, const AppDatabase &db, const QString &orderId,
                         const PaidCartLoyalty &paid);

    // After the payment of the cart: finds the customer's paid order, stores
    // its settlement when the payment did not, brings the order's entries to
    // the server (pushing when online) and sends what is pending. Never fails.
    QCoro::Task<LoyaltySettled> settle(PaidCartLoyalty paid);
    // Sends every pending settlement call whose order the server has, oldest
    // first (after each sync cycle that reached the server). A call that
    // could not be sent ends the run; it stays pending. Never fails.
    QCoro::Task<> sendPending();

    // {"customerId","orderId","points"}.
    static QByteArray redeemBody(const QString &customerId, const QString &orderId, double points);
    // What the award's answer says, as `settle` gives it; false when its
    // "newBalance" is there but not a number.
    static bool readAward(const QJsonValue &answer, LoyaltySettled &into);

private:
    QCoro::Task<std::optional<QString>> paidOrderOf(QString customerId);
    QCoro::Task<bool> waitsForQueue(QString orderId);
    QCoro::Task<bool> orderKnownToServer(QString orderId);
    QCoro::Task<> sendPendingOnce();
    // false: not sent for want of a connection or a server error; it stays.
    QCoro::Task<bool> send(LoyaltySettlementRow row);
    void reportRedeemRefused(const QString &orderId, double points, const QString &details);
    void reportAwardFailed(const QString &details);

    AppDatabase &m_db;
    velmora::platform::ApiClient &m_api;
    SyncService &m_sync;
    velmora::platform::NetworkMonitor &m_network;
    velmora::platform::DiagnosticsLog &m_diagnostics;
    EventReporter &m_events;
    velmora::platform::CoalescingRun m_sending;
    // The orders a `settle` is sending for, and the answers of their calls
    // by row id, until that `settle` reads them.
    QSet<QString> m_settling;
    QHash<QString, QJsonValue> m_answers;
    // Ends the sync listener with this object.
    QObject m_listener;
};

} // namespace velmora::pos
