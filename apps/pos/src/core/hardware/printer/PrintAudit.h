#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

class HardwareConfigService;
class SyncServiceInterface;

// One printed document of an order, as the audit records it.
struct PrintAuditEvent
{
    QString docType; // "KOT", "CANCEL", "RECEIPT"
    std::optional<QString> orderId;
    std::optional<QString> orderNumber;
    QString printerTarget; // as the caller gave it (may join several with "|")
    QString station;
    QString trigger; // "LOCAL_SEND", "REALTIME_EVENT", "MASTER_WAITER", "CANCEL_CHIT", "RECEIPT"
};

// The trace of each printed document: a line in the diagnostics log, then a
// print-event record on the server (best effort: nothing is retried or shown).
class PrintAudit
{
public:
    // Records go to `api`, naming the terminal as `hardware` has it at each
    // record. Both outlive the audit.
    PrintAudit(velmora::platform::ApiClient &api, HardwareConfigService &hardware);

    // The name the audit writes for the hardware configuration's terminal
    // name: trimmed, "POS" when blank.
    static QString terminalNameOf(const QString &configured);

    // The diagnostics line of an event printed on `terminalName`.
    static QString diagnosticsText(const PrintAuditEvent &event, const QString &terminalName);
    // The record posted to "/print-events", members in their order.
    static QByteArray recordText(const PrintAuditEvent &event, const QString &deviceId,
                                 const QString &terminalName);

    // Never fails; ends when the server call is over. The record names the
    // device id `device` gives (none: no id). Without a client and a name:
    // this audit's client and the name of its hardware configuration as it
    // is when called.
    QCoro::Task<> record(PrintAuditEvent event, SyncServiceInterface *device);
    static QCoro::Task<> record(PrintAuditEvent event, velmora::platform::ApiClient &api,
                                QString terminalName, SyncServiceInterface *device);

private:
    velmora::platform::ApiClient &m_api;
    HardwareConfigService &m_hardware;
};

} // namespace velmora::pos
