#include "PrintAudit.h"

#include "core/api/ApiClient.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/storage/JsonMembers.h"
#include "core/support/DiagnosticsLog.h"
#include "core/sync/SyncService.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAudit, "velmora.printer.audit")

namespace {

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

QString PrintAudit::terminalNameOf(const QString &configured)
{
    const QString trimmed = configured.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("POS") : trimmed;
}

QString PrintAudit::diagnosticsText(const PrintAuditEvent &e, const QString &terminalName)
{
    QString text = QStringLiteral("🖨 [") + e.trigger + QStringLiteral("] ") + e.docType
            + QStringLiteral(" → ") + e.station + QStringLiteral(" (") + e.printerTarget
            + QStringLiteral(")");
    if (hasText(e.orderNumber))
        text += QStringLiteral(" · №") + *e.orderNumber;
    return text + QStringLiteral(" · terminal: ") + terminalName;
}

QByteArray PrintAudit::recordText(const PrintAuditEvent &e, const QString &deviceId,
                                  const QString &terminalName)
{
    QList<QPair<QString, QJsonValue>> members{
            {QStringLiteral("deviceId"), deviceId},
            {QStringLiteral("deviceName"), terminalName},
    };
    if (e.orderId)
        members.append({QStringLiteral("orderId"), *e.orderId});
    if (hasText(e.orderNumber))
        members.append({QStringLiteral("orderNumber"), *e.orderNumber});
    members.append({QStringLiteral("station"), e.station});
    members.append({QStringLiteral("printerTarget"), e.printerTarget});
    members.append({QStringLiteral("trigger"), e.trigger});
    members.append({QStringLiteral("docType"), e.docType});
    return jsonObjectTextInOrder(members);
}

QCoro::Task<> PrintAudit::record(PrintAuditEvent event)
{
    // The device id from the terminal's own sync service, which keeps it: the
    // application frame's stand-in for that service (until the frame installs
    // the real one) has none, and the server refuses a record without it.
    co_await record(
            std::move(event), ApiClient::instance(),
            [] { return SyncService::instance().getDeviceId(); },
            terminalNameOf(hardwareConfigProvider().state().terminalName));
}

QCoro::Task<> PrintAudit::record(PrintAuditEvent event, ApiClient &api, DeviceIdSource deviceId,
                                 QString terminalName)
{
    DiagnosticsLog::instance().add(QStringLiteral("printer"), QStringLiteral("info"),
                                   diagnosticsText(event, terminalName));
    try {
        const QString id = co_await deviceId();
        co_await api.postJsonText(QStringLiteral("/print-events"),
                                  recordText(event, id, terminalName),
                                  ApiRequestOptions{.silent = true});
    } catch (const std::exception &e) {
        qCInfo(lcAudit) << "print event not recorded on the server:" << e.what();
    }
}
