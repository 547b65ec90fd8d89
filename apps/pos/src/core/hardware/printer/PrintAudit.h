#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

class ApiClient;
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
    // The terminal name of the hardware configuration; blank forgets it ("POS").
    static void setTerminalName(const QString &name);
    static QString terminalName();

    // The diagnostics line of an event.
    static QString diagnosticsText(const PrintAuditEvent &event);
    // The record posted to "/print-events", members in their order.
    static QByteArray recordText(const PrintAuditEvent &event, const QString &deviceId);

    // Never fails; ends when the server call is over. The record names the
    // device id `device` gives (none: no id).
    static QCoro::Task<> record(PrintAuditEvent event, SyncServiceInterface *device);
    static QCoro::Task<> record(PrintAuditEvent event, ApiClient &api,
                                SyncServiceInterface *device);
};
