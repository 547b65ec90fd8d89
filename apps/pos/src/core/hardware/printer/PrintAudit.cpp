/*
 * Reports a printed document to the diagnostics log and to the server. The member record() adds
 * this audit's client and terminal name and hands over to the static one, which writes the log
 * line before its first await, then fetches the device id and posts the JSON. The event travels by
 * value, so a caller may let the task run on after its own data is gone.
 */
#include "PrintAudit.h"

#include "platform/api/ApiClient.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/sync/SyncServiceInterface.h"
#include "platform/storage/JsonMembers.h"
#include "platform/support/DiagnosticsLog.h"

#include <QLoggingCategory>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcAudit, "velmora.printer.audit")

namespace {

// The device id `device` gives; none without one.
QCoro::Task<QString> deviceIdOf(SyncServiceInterface *device)
{
    // Without a device the record still has its "deviceId" member, as an empty string.
    if (!device)
        co_return QString();
    co_return co_await device->getDeviceId();
}

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

PrintAudit::PrintAudit(ApiClient &api, HardwareConfigService &hardware)
    : m_api(api)
    , m_hardware(hardware)
{
}

QString PrintAudit::terminalNameOf(const QString &configured)
{
    const QString trimmed = configured.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("POS") : trimmed;
}

// Gives for example "🖨 [RECEIPT] RECEIPT → Bar (system:Bar) · №12 · terminal: POS"; the number
// part is left out when absent or empty.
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
    // A list of pairs keeps this order, whereas a QJsonObject would sort its keys.
    QList<QPair<QString, QJsonValue>> members{
            {QStringLiteral("deviceId"), deviceId},
            {QStringLiteral("deviceName"), terminalName},
    };
    // Only presence counts here, so an empty order id is still written; an empty order number is
    // not.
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
    // The name is read before anything suspends, so a configuration change during the server call
    // does not affect this event.
    co_await record(std::move(event), m_api, terminalNameOf(m_hardware.state().terminalName),
                    device);
}

QCoro::Task<> PrintAudit::record(PrintAuditEvent event, ApiClient &api, QString terminalName,
                                 SyncServiceInterface *device)
{
    DiagnosticsLog::instance().add(QStringLiteral("printer"), QStringLiteral("info"),
                                   diagnosticsText(event, terminalName));
    // The id lookup is inside as well: if it throws, nothing is posted and the failure is logged
    // like that of the post.
    try {
        const QString id = co_await deviceIdOf(device);
        co_await api.postJsonText(QStringLiteral("/print-events"),
                                  recordText(event, id, terminalName),
                                  ApiRequestOptions{.silent = true});
    } catch (const std::exception &e) {
        qCInfo(lcAudit) << "print event not recorded on the server:" << e.what();
    }
}

} // namespace velmora::pos
