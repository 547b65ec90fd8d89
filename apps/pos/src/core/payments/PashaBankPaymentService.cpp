/*
 * Starts online bank payments through the server and reads their status. initiate converts the
 * amount to minor units, posts the order and returns the transaction id and page address;
 * pollStatus later takes that id and maps the server's word to a status. Failures are logged and
 * turned into an empty result or pending, so callers get no reason with them.
 * isOpenablePaymentPage is a separate check of the page address, which initiate does not make
 * itself.
 */
#include "core/payments/PashaBankPaymentService.h"

#include "platform/i18n/LanguageCase.h"
#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/storage/JsonMembers.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrlQuery>

#include <cmath>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcPashaBank, "velmora.payments.pashabank")

namespace {

// The bank's name is upper case in the start path and lower case in the
// status path: that is how the server spells them.
const QString kInitiatePath = QStringLiteral("/integrations/payments/PASHABANK/initiate");
// Ends with a slash because pollStatus appends the transaction id's segment directly.
const QString kStatusPath = QStringLiteral("/integrations/payments/pashabank/status/");

} // namespace

PashaBankPaymentService::PashaBankPaymentService(ApiClient &api)
    : m_api(api)
{
}

std::optional<qint64> PashaBankPaymentService::minorUnits(double amount)
{
    // Not Money::round: the bank gets the plain double product rounded, so an
    // amount whose product lies just below a half rounds down.
    const double product = std::round(amount * 100.0);
    // Below 9.0e15 a double still holds each whole number exactly and the cast to qint64 is
    // defined. NaN and infinity pass through std::round unchanged and are caught here. For
    // example, 19.99 gives a product just below 1999, is rounded to 1999 and accepted.
    if (!std::isfinite(product) || std::fabs(product) >= 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(product);
}

// The texts are taken by value so that the coroutine owns them while it is suspended; references
// could dangle by then.
QCoro::Task<std::optional<PashaBankInitResult>>
PashaBankPaymentService::initiate(QString orderId, QString orderNumber, QString tenantId,
                                  double amount)
{
    const std::optional<qint64> minor = minorUnits(amount);
    // Checked before the request, so an amount that cannot be converted never reaches the server.
    if (!minor) {
        qCWarning(lcPashaBank) << "online bank payment not started: the amount" << amount
                               << "cannot be sent";
        co_return std::nullopt;
    }
    const QByteArray body = jsonObjectTextInOrder({
            {QStringLiteral("orderId"), orderId},
            {QStringLiteral("orderNumber"), orderNumber},
            {QStringLiteral("amount"), *minor},
            {QStringLiteral("currency"), QStringLiteral("AZN")},
            {QStringLiteral("tenantId"), tenantId},
    });
    QJsonValue answer;
    try {
        answer = co_await m_api.postJsonText(kInitiatePath, body, {.idempotent = true});
    } catch (const std::exception &error) {
        qCWarning(lcPashaBank) << "online bank payment not started:" << error.what();
        co_return std::nullopt;
    }
    // An answer that is no object becomes an empty one here; its members are then undefined and
    // the check below refuses it.
    const QJsonObject object = answer.toObject();
    const QJsonValue success = object.value(QLatin1String("success"));
    const QJsonValue transactionId = object.value(QLatin1String("transactionId"));
    const QJsonValue paymentUrl = object.value(QLatin1String("paymentUrl"));
    if (!success.isBool() || !success.toBool() || !transactionId.isString()
        || !paymentUrl.isString()) {
        qCWarning(lcPashaBank) << "online bank payment not started: the server's answer has no"
                                  " transaction and page";
        co_return std::nullopt;
    }
    co_return PashaBankInitResult{transactionId.toString(), paymentUrl.toString()};
}

QCoro::Task<PashaBankStatus> PashaBankPaymentService::pollStatus(QString tenantId,
                                                                 QString transactionId)
{
    // The id becomes part of the path. One that does not fit sends no request and gives pending on
    // each call, so a caller that polls until another status comes needs its own limit.
    const std::optional<QString> segment = apiPathSegment(transactionId);
    if (!segment)
        co_return PashaBankStatus::pending;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("tenantId"), tenantId);
    QString status;
    try {
        const QJsonValue answer =
                co_await m_api.get(kStatusPath + *segment, query, {.silent = true});
        const QJsonValue value = answer.toObject().value(QLatin1String("status"));
        // Upper-casing makes the comparison ignore case: "Success" matches SUCCESS. A missing
        // status or one that is no text becomes empty and ends as pending.
        status = value.isString() ? upperAscii(value.toString()) : QString();
    } catch (const std::exception &error) {
        // A short outage must not end the wait: keep asking.
        qCInfo(lcPashaBank) << "online bank payment status not read:" << error.what();
        co_return PashaBankStatus::pending;
    }
    if (status == QLatin1String("SUCCESS"))
        co_return PashaBankStatus::success;
    if (status == QLatin1String("FAILED"))
        co_return PashaBankStatus::failed;
    if (status == QLatin1String("EXPIRED"))
        co_return PashaBankStatus::expired;
    // A word not listed above also keeps the wait going instead of ending it as a failure.
    co_return PashaBankStatus::pending;
}

bool isOpenablePaymentPage(const QUrl &url)
{
    // An address without a host, such as a bare path, is refused before its scheme is looked at.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https")
            || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

} // namespace velmora::pos
