/*
 * Reads the audit endpoints through the API client and gives the answers back as results. The JSON
 * reads build a query, await the answer, unwrap its envelope and hand the objects to the records'
 * fromJson, while the CSV read returns the text as it came. The await and the parsing share one
 * try block, so a standard exception from either is logged and becomes a Failure rather than
 * reaching the caller. Times go out in UTC, although the records hold local time.
 */
#include "core/audit/AuditService.h"

#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/api/FriendlyErrors.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QStringList>
#include <QUrlQuery>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcAuditReads, "velmora.audit")

namespace {

// Sent as the limit by both the log and the session read. Neither asks for a further page, so rows
// beyond it are not requested.
constexpr int kAuditPageSize = 200;

// A map answer, or the map under its "data"; anything else is no answer.
QJsonObject auditObject(const QJsonValue &answer)
{
    if (!answer.isObject())
        throw DataFormatError("audit: the answer is not an object");
    const QJsonObject body = answer.toObject();
    // A "data" that is not an object, such as a list or null, does not count as a wrapper, and the
    // outer object is used.
    const QJsonValue data = body.value(QLatin1String("data"));
    return data.isObject() ? data.toObject() : body;
}

// Splits the error in two: the raw text goes to the log with the name of the read, and the caller
// gets the failure kind with the friendly message.
Failure auditFailureOf(const std::exception &error, const char *what)
{
    qCWarning(lcAuditReads) << what << "not read:" << error.what();
    return Failure{failureKindOf(error), friendlyMessageOf(error)};
}

// The bytes that go into an address unescaped. Bytes of a multi-byte UTF-8 character match none of
// these ranges, so they end up percent-encoded.
bool auditUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || QByteArrayView("-_.!~*'()").contains(c);
}

} // namespace

// Converts to UTC before formatting, because the "Z" is appended as plain text: 14:30 at UTC+4 is
// sent as 10:30:00.000Z.
QString auditWireTime(const QDateTime &at)
{
    return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

// Works on UTF-8 bytes, not on characters, so one letter can give several escapes: "ə" becomes
// "%C9%99", and "a b" becomes "a+b".
QString auditFormEncode(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    for (const char c : text.toUtf8()) {
        if (auditUnreserved(c)) {
            out += QLatin1Char(c);
        } else if (c == ' ') {
            out += QLatin1Char('+');
        } else {
            // Where char is signed, a byte above 0x7F is negative, and shifting it would index
            // outside the hex table.
            const auto byte = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(hex[byte >> 4]);
            out += QLatin1Char(hex[byte & 0x0F]);
        }
    }
    return out;
}

AuditService::AuditService(ApiClient &api)
    : m_api(api)
{
}

QCoro::Task<Result<AuditSummary>> AuditService::getSummary(QString period)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("period"), period);
    try {
        const QJsonValue answer =
                co_await m_api.get(QStringLiteral("/audit/tenant/summary"), query);
        co_return AuditSummary::fromJson(auditObject(answer));
    } catch (const std::exception &error) {
        co_return auditFailureOf(error, "summary");
    }
}

QCoro::Task<Result<AuditLogPage>> AuditService::listLogs(std::optional<QString> action,
                                                         QDateTime from, QString search)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("from"), auditWireTime(from));
    if (action)
        query.addQueryItem(QStringLiteral("action"), *action);
    if (!search.isEmpty())
        query.addQueryItem(QStringLiteral("search"), search);
    query.addQueryItem(QStringLiteral("limit"), QString::number(kAuditPageSize));
    query.addQueryItem(QStringLiteral("offset"), QStringLiteral("0"));
    try {
        const QJsonValue answer = co_await m_api.get(QStringLiteral("/audit/tenant/logs"), query);
        const QJsonObject body = auditObject(answer);
        AuditLogPage page;
        const QJsonValue items = body.value(QLatin1String("items"));
        if (!items.isUndefined() && !items.isNull()) {
            if (!items.isArray())
                throw DataFormatError("audit: \"items\" is not a list");
            // Rows are accepted together or not at all: the first bad one throws, and the rows
            // already collected are dropped.
            for (const QJsonValue &item : items.toArray()) {
                if (!item.isObject())
                    throw DataFormatError("audit: a log entry is not an object");
                page.items.append(AuditEntry::fromJson(item.toObject()));
            }
        }
        // The server's total may exceed the rows in this page. Without one, the number of rows
        // received stands in for it.
        const QJsonValue total = body.value(QLatin1String("total"));
        if (total.isUndefined() || total.isNull())
            page.total = page.items.size();
        else if (total.isDouble())
            page.total = static_cast<qint64>(total.toDouble());
        else
            throw DataFormatError("audit: \"total\" is not a number");
        co_return page;
    } catch (const std::exception &error) {
        co_return auditFailureOf(error, "log");
    }
}

QCoro::Task<Result<QList<StaffSessionEntry>>> AuditService::listSessions(QDateTime from)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("from"), auditWireTime(from));
    query.addQueryItem(QStringLiteral("limit"), QString::number(kAuditPageSize));
    try {
        const QJsonValue answer =
                co_await m_api.get(QStringLiteral("/audit/tenant/sessions"), query);
        // The list may come bare or under "data". Any other shape gives an empty list and no
        // failure, but a bad row inside a real list still fails the read.
        QJsonValue rows = answer;
        if (answer.isObject())
            rows = answer.toObject().value(QLatin1String("data"));
        QList<StaffSessionEntry> out;
        if (!rows.isArray())
            co_return out;
        for (const QJsonValue &row : rows.toArray()) {
            if (!row.isObject())
                throw DataFormatError("audit: a session is not an object");
            out.append(StaffSessionEntry::fromJson(row.toObject()));
        }
        co_return out;
    } catch (const std::exception &error) {
        co_return auditFailureOf(error, "sessions");
    }
}

// Only builds the address and sends nothing. It carries the same parameters as exportCsv, encoded
// here by hand, so a filter added to one has to be added to the other.
QString AuditService::exportCsvUrl(const std::optional<QString> &action,
                                   const QDateTime &from) const
{
    QStringList pairs;
    const auto add = [&pairs](const QString &key, const QString &value) {
        pairs.append(auditFormEncode(key) + QLatin1Char('=') + auditFormEncode(value));
    };
    add(QStringLiteral("from"), auditWireTime(from));
    if (action)
        add(QStringLiteral("action"), *action);
    QString address = m_api.baseUrl() + QStringLiteral("/audit/tenant/export.csv");
    if (!pairs.isEmpty())
        address += QLatin1Char('?') + pairs.join(QLatin1Char('&'));
    return address;
}

QCoro::Task<Result<QString>> AuditService::exportCsv(std::optional<QString> action, QDateTime from)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("from"), auditWireTime(from));
    if (action)
        query.addQueryItem(QStringLiteral("action"), *action);
    try {
        co_return co_await m_api.getText(QStringLiteral("/audit/tenant/export.csv"), query);
    } catch (const std::exception &error) {
        co_return auditFailureOf(error, "CSV");
    }
}

} // namespace velmora::pos
