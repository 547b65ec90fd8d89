#pragma once

#include "core/audit/AuditRecords.h"
#include "platform/result/Result.h"

#include <QCoroTask>

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

// The first page of the audit log and the count the server gives for it.
struct AuditLogPage
{
    QList<AuditEntry> items;
    qint64 total = 0;
};

// The terminal's read-only client of the server's tenant audit: the summary
// of a period, the operation log, the staff sessions, and the address of the
// log as CSV. The server records and evaluates the audit; nothing is written
// from here and nothing is kept. Start times go out in UTC (auditWireTime).
// A failure (the network, a status, an answer of the wrong shape, one bad
// entry) comes back as a Failure; a sessions answer of another shape is an
// empty list.
class AuditService
{
public:
    explicit AuditService(velmora::platform::ApiClient &api);

    // `period` is "today", "week" or "month"; the server works out its bounds.
    QCoro::Task<velmora::platform::Result<AuditSummary>> getSummary(QString period);
    // At most 200 entries of the period, in the server's order; `search` is
    // sent as given (the caller trims it) and left out when empty.
    QCoro::Task<velmora::platform::Result<AuditLogPage>> listLogs(std::optional<QString> action,
                                                                  QDateTime from, QString search);
    QCoro::Task<velmora::platform::Result<QList<StaffSessionEntry>>> listSessions(QDateTime from);

    // The log's CSV address under the client's base address; makes no request.
    QString exportCsvUrl(const std::optional<QString> &action, const QDateTime &from) const;
    // The text at that address, asked with the signed-in user's token: the
    // address alone carries no credentials, so it cannot be handed to a browser.
    QCoro::Task<velmora::platform::Result<QString>> exportCsv(std::optional<QString> action,
                                                              QDateTime from);

private:
    velmora::platform::ApiClient &m_api;
};

// UTC ISO-8601 with milliseconds and "Z": "2026-12-12T20:00:00.000Z".
QString auditWireTime(const QDateTime &at);
// application/x-www-form-urlencoded: letters, digits and -_.!~*'() stay, a
// blank is "+", every other UTF-8 byte is "%XX".
QString auditFormEncode(const QString &text);

} // namespace velmora::pos
