#pragma once

#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class ApiClient;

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
    // The name the audit writes for the hardware configuration's terminal
    // name: trimmed, "POS" when blank.
    static QString terminalNameOf(const QString &configured);

    // The diagnostics line of an event printed on `terminalName`.
    static QString diagnosticsText(const PrintAuditEvent &event, const QString &terminalName);
    // The record posted to "/print-events", members in their order.
    static QByteArray recordText(const PrintAuditEvent &event, const QString &deviceId,
                                 const QString &terminalName);

    // This terminal's device id, asked when the record is posted; a failure
    // leaves the record unposted.
    using DeviceIdSource = std::function<QCoro::Task<QString>()>;

    // Never fails; ends when the server call is over. Without a client, a
    // device id and a name: the terminal's client, the device id its sync
    // service keeps and the name of its hardware configuration as it is when
    // called.
    static QCoro::Task<> record(PrintAuditEvent event);
    static QCoro::Task<> record(PrintAuditEvent event, ApiClient &api, DeviceIdSource deviceId,
                                QString terminalName);
};
