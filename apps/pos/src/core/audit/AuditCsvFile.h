#pragma once

#include "platform/result/Result.h"

#include <QCoroTask>

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora::pos {

class AuditService;

// The audit log's CSV as the server gives it (fields quoted, formula cells
// defused there), fetched with the user's token and written whole into
// `folder` as "audit-<yyyy-MM-dd-HHmmss>.csv", readable by the owner only.
// Gives the file's path. A failed fetch or write leaves no file behind.
QCoro::Task<velmora::platform::Result<QString>> exportAuditCsv(AuditService &service,
                                                               std::optional<QString> action,
                                                               QDateTime from, QString folder,
                                                               QDateTime now);

// Writes `text` whole as UTF-8 through a temporary file, owner-only; false
// when the folder or the file could not be written.
bool writeAuditCsv(const QString &path, const QString &text);

} // namespace velmora::pos
