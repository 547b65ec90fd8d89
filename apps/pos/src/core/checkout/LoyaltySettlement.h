#pragma once

#include "core/featureflags/FeatureFlags.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <QCoroTask>

#include <optional>

class ApiClient;
class AppDatabase;
class DiagnosticsLog;
class EventReporter;
class NetworkMonitor;
class SyncService;

// What the cart held when it was paid, read before the payment dialog emptied it.
struct PaidCartLoyalty
{
    QString customerId; // empty: no customer
    double redeemedPoints = 0;
    LoyaltyFlags flags;
};

// How the settlement of one payment went, for the screen's messages.
struct LoyaltySettled
{
    enum class Step {
        skipped,  // not asked for
        sent,     // the server took it
        deferred, // kept among the pending server writes, sent after a later push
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
// Both calls name the order, which the server knows only once the order's
// "order" "create" entry was processed: they wait for the push under way
// (pushing the entry when online). When that did not happen, or a call fails
// for want of a connection or with a server error, the call waits among the
// pending server writes (after that entry) and goes out with a later replay.
// Only a refusal (4xx) is final: a refused redeem is an error in the
// diagnostics log and a payment-error report, a refused award a warning.
class LoyaltySettlement
{
public:
    static const QString kRedeemPath; // "/loyalty/redeem"
    static const QString kAwardPath;  // "/loyalty/award-for-order/"

    static LoyaltySettlement &instance();

    LoyaltySettlement(AppDatabase &db, ApiClient &api, SyncService &sync, NetworkMonitor &network,
                      DiagnosticsLog &diagnostics, EventReporter &events);
    LoyaltySettlement(const LoyaltySettlement &) = delete;
    LoyaltySettlement &operator=(const LoyaltySettlement &) = delete;

    // Never fails.
    QCoro::Task<LoyaltySettled> settle(PaidCartLoyalty paid);

    // {"customerId","orderId","points"}.
    static QByteArray redeemBody(const QString &customerId, const QString &orderId, double points);
    // What the award's answer says, as `settle` gives it; false when its
    // "newBalance" is there but not a number.
    static bool readAward(const QJsonValue &answer, LoyaltySettled &into);

private:
    QCoro::Task<std::optional<QString>> paidOrderOf(QString customerId);
    QCoro::Task<bool> orderKnownToServer(QString orderId);
    QCoro::Task<LoyaltySettled::Step> call(QString key, QString path, QByteArray body,
                                           QString orderId, bool readyToSend, QJsonValue *answer,
                                           QString *refusal);
    void defer(const QString &key, const QString &path, const QByteArray &body,
               const QString &orderId);
    void reportRedeemRefused(const QString &orderId, double points, const QString &details);
    void reportAwardFailed(const QString &details);

    AppDatabase &m_db;
    ApiClient &m_api;
    SyncService &m_sync;
    NetworkMonitor &m_network;
    DiagnosticsLog &m_diagnostics;
    EventReporter &m_events;
};
