/*
 * Fetches the audit CSV through the service, names a file after the caller's clock and saves the
 * text. A failed stage ends the export: a failed fetch passes the service's failure on unchanged,
 * while an unusable folder or a failed write is logged and comes back as an unexpected failure
 * without a message.
 */
#include "core/audit/AuditCsvFile.h"

#include "core/audit/AuditService.h"

#include <QDir>
#include <QLoggingCategory>
#include <QSaveFile>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcAuditCsv, "velmora.audit.csv")

bool writeAuditCsv(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set while the temporary file is still empty, so the mode is applied before audit text goes
    // in.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(text.toUtf8()) < 0)
        return false;
    // The target path changes only here.
    return file.commit();
}

QCoro::Task<Result<QString>> exportAuditCsv(AuditService &service, std::optional<QString> action,
                                            QDateTime from, QString folder, QDateTime now)
{
    Result<QString> csv = co_await service.exportCsv(std::move(action), std::move(from));
    if (!csv)
        co_return csv.failure();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        qCWarning(lcAuditCsv) << "no folder to save the audit CSV in";
        co_return Failure{FailureKind::unexpected, QString()};
    }
    const QString path = QDir(folder).filePath(QStringLiteral("audit-")
                                               + now.toString(QStringLiteral("yyyy-MM-dd-HHmmss"))
                                               + QStringLiteral(".csv"));
    if (!writeAuditCsv(path, csv.value())) {
        qCWarning(lcAuditCsv) << "the audit CSV could not be written";
        co_return Failure{FailureKind::unexpected, QString()};
    }
    co_return path;
}

} // namespace velmora::pos
