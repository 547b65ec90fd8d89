#include "PrintAudit.h"

#include "core/api/ApiClient.h"
#include "core/placeholders/NeighbourServices.h"
#include "core/storage/JsonMembers.h"
#include "core/support/DiagnosticsLog.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAudit, "velmora.printer.audit")

namespace {

std::optional<QString> &storedTerminalName()
{
    static std::optional<QString> name;
    return name;
}

// The device id `device` gives; none without one.
QCoro::Task<QString> deviceIdOf(SyncServiceInterface *device)
{
    if (!device)
        co_return QString();
    co_return co_await device->getDeviceId();
}

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

void PrintAudit::setTerminalName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        storedTerminalName().reset();
    else
        storedTerminalName() = trimmed;
}

QString PrintAudit::terminalName()
{
    return storedTerminalName().value_or(QStringLiteral("POS"));
}

QString PrintAudit::diagnosticsText(const PrintAuditEvent &e)
{
    QString text = QStringLiteral("🖨 [") + e.trigger + QStringLiteral("] ") + e.docType
            + QStringLiteral(" → ") + e.station + QStringLiteral(" (") + e.printerTarget
            + QStringLiteral(")");
    if (hasText(e.orderNumber))
        text += QStringLiteral(" · №") + *e.orderNumber;
    return text + QStringLiteral(" · terminal: ") + terminalName();
}

QByteArray PrintAudit::recordText(const PrintAuditEvent &e, const QString &deviceId)
{
    QList<QPair<QString, QJsonValue>> members{
            {QStringLiteral("deviceId"), deviceId},
            {QStringLiteral("deviceName"), terminalName()},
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

QCoro::Task<> PrintAudit::record(PrintAuditEvent event, SyncServiceInterface *device)
{
    co_await record(std::move(event), ApiClient::instance(), device);
}

QCoro::Task<> PrintAudit::record(PrintAuditEvent event, ApiClient &api,
                                 SyncServiceInterface *device)
{
    DiagnosticsLog::instance().add(QStringLiteral("printer"), QStringLiteral("info"),
                                   diagnosticsText(event));
    try {
        const QString id = co_await deviceIdOf(device);
        co_await api.postJsonText(QStringLiteral("/print-events"), recordText(event, id),
                                  ApiRequestOptions{.silent = true});
    } catch (const std::exception &e) {
        qCInfo(lcAudit) << "print event not recorded on the server:" << e.what();
    }
}
