#pragma once

#include "core/payments/PashaBankPayment.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

// The terminal's client of the server's online bank payments: the server
// talks to the bank; the terminal starts a payment, opens the page it gets
// back and asks for the status. Holds no state; never throws.
class PashaBankPaymentService
{
public:
    explicit PashaBankPaymentService(velmora::platform::ApiClient &api);

    // The amount the bank is asked for, in whole minor units: amount × 100 in
    // double precision, rounded half away from zero (12.345 → 1235; 1.005 →
    // 100, as its product lies just below 100.5). None for an amount that is no
    // finite number or lies beyond what a whole number holds.
    static std::optional<qint64> minorUnits(double amount);

    // Starts a payment; none when the server did not start one (any failure,
    // or an answer without "success": true and the two texts).
    QCoro::Task<std::optional<PashaBankInitResult>> initiate(QString orderId, QString orderNumber,
                                                             QString tenantId, double amount);
    // The payment's state; any failure counts as pending.
    QCoro::Task<PashaBankStatus> pollStatus(QString tenantId, QString transactionId);

private:
    velmora::platform::ApiClient &m_api;
};

// Whether the bank's page may go to the system's browser: an https address,
// or plain http to this machine (the demo back end). The address comes from
// the server; anything else (another scheme could start another program) is
// never opened.
bool isOpenablePaymentPage(const QUrl &url);

} // namespace velmora::pos
