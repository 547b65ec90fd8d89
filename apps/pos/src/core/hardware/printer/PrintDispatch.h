#pragma once

#include "printing/PrintJournal.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace velmora::printing {
class PrintBridgeClient;
}

namespace velmora::pos {

class PrintAudit;
class SyncServiceInterface;

// The "network:" transport: the connect time-out of each attempt and how the
// pauses between attempts are waited. The defaults are the real ones; a test
// hands quicker ones to what it builds (tests record the pauses instead).
struct PrintNetworkSettings
{
    using Sleeper = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
    std::chrono::milliseconds connectTimeout{5000};
    Sleeper sleep; // none: a real pause
};

// How a document that goes through `PrintDispatch::sendBytes` is journalled
// and audited. Without `auditTrigger` nothing is audited.
struct PrintSendOptions
{
    QString label;
    bool journal = true;
    std::optional<QString> auditTrigger;
    std::optional<QString> auditDocType;
    std::optional<QString> auditOrderId;
    std::optional<QString> auditOrderNumber;
    std::optional<QString> auditStation;
    // Whose device id the audit record names; none: the record has no id (and
    // the server does not keep it).
    SyncServiceInterface *auditDevice = nullptr;
    // A kitchen ticket's guarded lines, kept in its journal entry.
    std::optional<velmora::printing::PrintTicketLines> ticket;
    PrintNetworkSettings network;
};

// One document in the two forms the terminal's printers take: ESC/POS bytes
// for its own printers, print-bridge content for the devices of the bridge.
struct PrintDocument
{
    QByteArray bytes;
    QJsonArray bridgeContent;
};

// The one road by which ready ESC/POS bytes reach a printer of the terminal.
//
// A printer target is one text: "system:NAME" (a queue of the print service;
// "printer:NAME" and a bare name mean the same), "network:HOST[:PORT]" (raw
// TCP, port 9100 when absent or not a number), "usbraw:PATH" (a USB printer
// device) or "usb:REF" (a printer of the local print bridge, never printed
// as bytes from here). Several targets joined with "|" print the same
// document at the same time; the print succeeds only when every one does.
//
// Every operation that prints finishes with a truth value and never throws.
// Each takes the network transport's settings with the call (the real ones
// unless given). What is journalled or audited goes through the dispatch
// object; the tools that neither journal nor audit need none.
class PrintDispatch
{
public:
    using NetworkSettings = PrintNetworkSettings;

    // Print-bridge devices are printed through `bridge`, every journalled
    // print is recorded in `journal` and every audited one in `audit`; all
    // three outlive the dispatch.
    PrintDispatch(velmora::printing::PrintBridgeClient &bridge,
                  velmora::printing::PrintJournal &journal, PrintAudit &audit);

    static constexpr quint16 kDefaultPort = 9100;
    // A "network:" print is tried up to this often (pauses of 500 and 1000 ms),
    // but never again once the printer acknowledged every byte: a printer that
    // closes badly after taking the document must not print it twice.
    static constexpr int kNetworkAttempts = 3;

    // The canonical form of one target: trimmed; "printer:" and bare names
    // become "system:"; the empty text stays empty.
    static QString normalizeTarget(const std::optional<QString> &target);
    // The single targets of a "|" text, trimmed, empty pieces dropped.
    static QStringList splitTargets(const QString &targets);
    // Printed by the terminal itself ("system:", "network:", "usbraw:").
    static bool isNative(const QString &target);

    // Host and port of what follows "network:". The port is 9100 when it is
    // absent or not a whole number; a whole number outside 1..65535 is
    // returned as it is, and nothing can be sent to it.
    struct NetworkAddress
    {
        QString host;
        int port = kDefaultPort;
        bool operator==(const NetworkAddress &) const = default;
    };
    static NetworkAddress networkAddress(const QString &rest);

    // ESC @ followed by the bytes, to one target or to every target of a "|"
    // text. One journal entry per target (unless `journal` is off); one audit
    // record for the whole call when `auditTrigger` is given (not awaited).
    QCoro::Task<bool> sendBytes(QString target, QByteArray bytes, PrintSendOptions options = {});
    // The document to one target or to every target of a "|" text, each on
    // its road: the terminal's own printers get the bytes (as sendBytes sends
    // them), a print-bridge device the content. Every target gets its journal
    // entry (unless `journal` is off; a bridge print's entry keeps the bytes,
    // which only a printer of the terminal can be sent again); one audit
    // record for the whole call when `auditTrigger` is given (not awaited).
    QCoro::Task<bool> print(QString target, PrintDocument document, PrintSendOptions options = {});
    // Print-bridge content: native targets get it as ESC/POS bytes through
    // sendBytes (journalled, not audited), the others through the print
    // bridge. Content that cannot be converted is false for native targets.
    QCoro::Task<bool> send(QString targets, QJsonArray content, int paperWidthMm,
                           NetworkSettings network = {});
    // Stored bytes again, exactly as they are: no reset, no journal, no audit.
    static QCoro::Task<bool> sendRaw(QString targets, QByteArray bytes,
                                     NetworkSettings network = {});

    // Printer tools; no journal, no audit.
    static QCoro::Task<bool> cutPaper(QString targets, NetworkSettings network = {});
    static QCoro::Task<bool> feedPaper(QString targets, NetworkSettings network = {});
    static QCoro::Task<bool> resetPrinter(QString targets, NetworkSettings network = {});
    // A reset of each target, one printer after the other, never in parallel.
    static QCoro::Task<QList<bool>> resetEach(QStringList targets, NetworkSettings network = {});
    static QByteArray cutPaperBytes();
    static QByteArray feedPaperBytes();
    static QByteArray resetPrinterBytes();

    // The ESC/POS test page (80 mm geometry only for exactly 80).
    static QByteArray testBytes(int paperWidthMm);
    // Print-bridge content as ESC/POS bytes, ending with the cut; "image",
    // "qr" and unknown items print nothing. None when a "feed" item's "lines"
    // is present but not a whole number.
    static std::optional<QByteArray> contentBytes(const QJsonArray &content, int paperWidthMm);

private:
    void audit(const QString &target, const PrintSendOptions &options);
    QCoro::Task<bool> printOne(QString target, PrintDocument document, PrintSendOptions options);
    QCoro::Task<bool> sendOne(QString target, QByteArray bytes, bool journal, QString label,
                              std::optional<velmora::printing::PrintTicketLines> ticket,
                              NetworkSettings network);
    QCoro::Task<bool> sendContentTo(QString target, QJsonArray content, int paperWidthMm,
                                    NetworkSettings network);
    static QCoro::Task<bool> transport(QString normalizedTarget, QByteArray bytes,
                                       NetworkSettings network);
    static QCoro::Task<bool> sendNetwork(QString rest, QByteArray bytes, NetworkSettings network);
    static QCoro::Task<bool> fanOut(QString targets,
                                    std::function<QCoro::Task<bool>(QString)> action);

    velmora::printing::PrintBridgeClient &m_bridge;
    velmora::printing::PrintJournal &m_journal;
    PrintAudit &m_audit;
};

} // namespace velmora::pos
