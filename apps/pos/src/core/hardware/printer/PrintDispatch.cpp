/*
 * Brings print jobs to printers chosen by the prefix of a target text. The sending methods pass
 * their targets through fanOut, which runs one task for each target at the same time and reports
 * success only if all succeed. For a single target, system, network and raw USB printers get bytes
 * through transport(), while the rest get structured content through the print bridge. sendOne and
 * printOne also journal the outcome under the normalized target; sendRaw goes straight to
 * transport(). Coroutine arguments are taken by value, since they must last across suspensions.
 */
#include "PrintDispatch.h"

#include "printing/EscPosGenerator.h"
#include "printing/NativePrinter.h"
#include "PrintAudit.h"
#include "printing/PrintBridgeClient.h"
#include "printing/PrintJournal.h"
#include "printing/RawTcpSender.h"
#include "printing/UsbRawPrinter.h"

#include "platform/async/Detached.h"
#include "platform/support/DiagnosticsLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTimer>

#include <cmath>
#include <vector>

using namespace velmora::platform;
using namespace velmora::printing;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcDispatch, "velmora.printer.dispatch")

using namespace std::chrono_literals;

namespace {

const QString kSystem = QStringLiteral("system:");
const QString kPrinter = QStringLiteral("printer:");
const QString kNetwork = QStringLiteral("network:");
const QString kUsbRaw = QStringLiteral("usbraw:");
// The colon is part of each prefix, so "usb:" does not match a "usbraw:" target and the order of
// the tests does not matter.
const QString kUsb = QStringLiteral("usb:");

// ESC @ resets the printer; put before a document, it keeps bold, size or alignment of an earlier
// job from carrying over.
const QByteArray kInit("\x1B\x40", 2);

QString endpoint(const PrintDispatch::NetworkAddress &address)
{
    return address.host + QLatin1Char(':') + QString::number(address.port);
}

PrintStyle contentStyle(const QJsonObject &item)
{
    PrintStyle style;
    // Only a JSON true makes text bold; 1 or "true" does not.
    style.bold = item.value(QStringLiteral("bold")) == QJsonValue(true);
    const QString align = item.value(QStringLiteral("align")).toString();
    style.align = align == QLatin1String("center") ? PrintAlign::Center
            : align == QLatin1String("right")      ? PrintAlign::Right
                                                   : PrintAlign::Left;
    const QJsonValue size = item.value(QStringLiteral("size"));
    if (size == QJsonValue(QStringLiteral("large"))) {
        style.width = 2;
        style.height = 2;
    } else if (size == QJsonValue(QStringLiteral("small"))) {
        style.width = 1;
        style.height = 1;
    } else {
        // Normal text prints at double height.
        style.width = 1;
        style.height = 2;
    }
    return style;
}

// Turns any JSON value into printable text: null or missing gives an empty text, 12.0 gives "12",
// 2.5 gives "2.5", and arrays and objects give compact JSON.
QString contentText(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return {};
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Whole numbers go through qint64 because QString::number on a double keeps six
        // significant digits: 1234567 would print as "1.23457e+06". Below 1e15 the conversion is
        // exact.
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d);
    }
    return QString::fromUtf8(
            value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// A JSON number without a fraction that fits an int.
std::optional<int> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The bound of 1e9 keeps the cast below within the range of int.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e9)
        return std::nullopt;
    return int(d);
}

} // namespace

PrintDispatch::PrintDispatch(PrintBridgeClient &bridge, PrintJournal &journal, PrintAudit &audit)
    : m_bridge(bridge)
    , m_journal(journal)
    , m_audit(audit)
{
}

// Brings the spellings of a target into one form, so that routing and journal agree: "Bar" and
// "printer:Bar" both become "system:Bar". Known prefixes stay as they are, and a blank target
// stays blank rather than becoming a printer without a name.
QString PrintDispatch::normalizeTarget(const std::optional<QString> &target)
{
    const QString t = target.value_or(QString()).trimmed();
    if (t.isEmpty())
        return t;
    if (t.startsWith(kSystem) || t.startsWith(kNetwork) || t.startsWith(kUsbRaw)
        || t.startsWith(kUsb))
        return t;
    if (t.startsWith(kPrinter))
        return kSystem + t.mid(kPrinter.size());
    return kSystem + t;
}

// Splits a joined target at "|" and drops blank pieces: " system:A | | usb:B " gives "system:A"
// and "usb:B". Blank text or a lone "|" gives an empty list, which fanOut has to handle.
QStringList PrintDispatch::splitTargets(const QString &targets)
{
    const QString t = targets.trimmed();
    if (t.isEmpty())
        return {};
    if (!t.contains(QLatin1Char('|')))
        return {t};
    QStringList out;
    for (const QString &piece : t.split(QLatin1Char('|'))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

// True where transport() can deliver bytes. A bare printer name counts, since it normalizes to
// "system:"; "usb:" and blank targets do not and go to the bridge.
bool PrintDispatch::isNative(const QString &target)
{
    const QString t = normalizeTarget(target);
    return t.startsWith(kSystem) || t.startsWith(kNetwork) || t.startsWith(kUsbRaw);
}

// Reads "bar:9100" as host and port. A missing or non-numeric port leaves the default of
// NetworkAddress, and further pieces are ignored. The range is not checked here: 70000 comes back
// as it is and sendNetwork refuses it.
PrintDispatch::NetworkAddress PrintDispatch::networkAddress(const QString &rest)
{
    const QStringList pieces = rest.split(QLatin1Char(':'));
    NetworkAddress address;
    address.host = pieces.value(0);
    if (pieces.size() >= 2) {
        bool ok = false;
        const int port = pieces.at(1).toInt(&ok);
        if (ok)
            address.port = port;
    }
    return address;
}

void PrintDispatch::audit(const QString &target, const PrintSendOptions &options)
{
    // Without a trigger the job is not audited. The target is recorded whole, so a job for several
    // printers makes one event, written before the outcome is known.
    if (options.auditTrigger) {
        PrintAuditEvent event;
        event.docType = options.auditDocType.value_or(QString());
        event.orderId = options.auditOrderId;
        event.orderNumber = options.auditOrderNumber;
        event.printerTarget = target;
        event.station = options.auditStation.value_or(QString());
        event.trigger = *options.auditTrigger;
        // Its diagnostics line is written at once; the server post runs on
        // by itself and never changes the print's result.
        startDetached(m_audit.record(std::move(event), options.auditDevice), "print audit");
    }
}

QCoro::Task<bool> PrintDispatch::sendBytes(QString target, QByteArray bytes,
                                           PrintSendOptions options)
{
    audit(target, options);
    // A blank text is sent as it is: it fails and leaves a failed entry.
    co_return co_await fanOut(target, [this, bytes, options](QString one) {
        // The lambda is not a coroutine itself; sendOne gets its own copies, so the running task
        // does not depend on the captures.
        return sendOne(std::move(one), bytes, options.journal, options.label, options.ticket,
                       options.network);
    });
}

QCoro::Task<bool> PrintDispatch::print(QString target, PrintDocument document,
                                       PrintSendOptions options)
{
    audit(target, options);
    co_return co_await fanOut(target, [this, document, options](QString one) {
        return printOne(std::move(one), document, options);
    });
}

// Picks the form of the document that fits the target: bytes for a native printer, bridgeContent
// for the bridge. Native targets are journaled by sendOne, bridge targets here.
QCoro::Task<bool> PrintDispatch::printOne(QString target, PrintDocument document,
                                          PrintSendOptions options)
{
    if (isNative(target))
        co_return co_await sendOne(std::move(target), document.bytes, options.journal,
                                   options.label, options.ticket, std::move(options.network));
    const QString device = target.trimmed();
    const bool ok = co_await m_bridge.print(document.bridgeContent, device);
    // The bridge was given the content, yet the journal stores the byte form with the same ESC @
    // in front, so entries look alike whichever way a document was printed.
    if (options.journal)
        m_journal.record(kInit + document.bytes, options.label, ok, normalizeTarget(device),
                         options.ticket);
    co_return ok;
}

QCoro::Task<bool> PrintDispatch::sendOne(QString target, QByteArray bytes, bool journal,
                                         QString label, std::optional<PrintTicketLines> ticket,
                                         NetworkSettings network)
{
    const QString normalized = normalizeTarget(target);
    // The journal entry below holds exactly the bytes handed to the printer, this prefix included.
    const QByteArray document = kInit + bytes;
    const bool ok = co_await transport(normalized, document, std::move(network));
    if (journal)
        m_journal.record(document, label, ok, normalized, ticket);
    co_return ok;
}

// Expects a normalized target: a bare printer name has no prefix to match and would end in the
// false at the bottom. Both sendOne and sendRaw normalize before calling.
QCoro::Task<bool> PrintDispatch::transport(QString target, QByteArray bytes,
                                           NetworkSettings network)
{
    if (target.startsWith(kSystem)) {
        const QString name = target.mid(kSystem.size());
        // Blocking calls of the print service: off the event loop.
        co_return co_await QtConcurrent::run(
                [name, bytes] { return NativePrinter::rawPrint(name, bytes); });
    }
    if (target.startsWith(kUsbRaw)) {
        const QString path = target.mid(kUsbRaw.size());
        // The lambda owns copies of path and bytes, as it runs on a pool thread.
        co_return co_await QtConcurrent::run(
                [path, bytes] { return UsbRawPrinter::rawPrint(path, bytes); });
    }
    if (target.startsWith(kNetwork))
        co_return co_await sendNetwork(target.mid(kNetwork.size()), bytes, std::move(network));
    // Print-bridge targets and blanks are never printed as bytes.
    qCInfo(lcDispatch) << "no byte transport for printer target" << target;
    co_return false;
}

// Tries a network printer up to kNetworkAttempts times and returns true as soon as the whole
// document has arrived. Failed attempts are logged one by one; the diagnostics log gets a single
// line, either for a success after a retry or for the final failure.
QCoro::Task<bool> PrintDispatch::sendNetwork(QString rest, QByteArray bytes,
                                             NetworkSettings settings)
{
    const NetworkAddress address = networkAddress(rest);
    // Callers can supply their own pause; otherwise the wait suspends this coroutine and leaves
    // the event loop running.
    if (!settings.sleep)
        settings.sleep = [](std::chrono::milliseconds pause) -> QCoro::Task<> {
            co_await QCoro::sleepFor(pause);
        };
    QString lastError;
    for (int attempt = 1; attempt <= kNetworkAttempts; ++attempt) {
        RawTcpSender::Result result;
        // Tested before the cast to quint16, where 65537 would wrap to port 1. A bad port counts
        // as a failed attempt and takes the same path through pauses and warning.
        if (address.port < 1 || address.port > 65535) {
            result.error = QStringLiteral("no such port");
        } else {
            RawTcpSender::Timeouts timeouts;
            timeouts.connect = settings.connectTimeout;
            result = co_await RawTcpSender(timeouts).send(address.host, quint16(address.port),
                                                          bytes);
        }
        // Once the printer has acknowledged every byte the document is
        // there; a failed close must not print it a second time.
        if (result.ok || result.acknowledged) {
            if (!result.ok)
                qCInfo(lcDispatch) << "printer" << endpoint(address)
                                   << "took every byte, then:" << result.error;
            // A first attempt that succeeds leaves no diagnostics line; only a recovery is worth
            // noting.
            if (attempt > 1)
                DiagnosticsLog::instance().add(
                        QStringLiteral("printer"), QStringLiteral("info"),
                        QStringLiteral("Şəbəkə çapı %1. cəhdə uğur (%2) — tranzent xəta bərpa "
                                       "olundu")
                                .arg(attempt)
                                .arg(endpoint(address)));
            co_return true;
        }
        lastError = result.error;
        qCInfo(lcDispatch) << "network print attempt" << attempt << "to" << endpoint(address)
                           << "failed:" << lastError;
        // Waits 0.5 s, then 1 s, and not at all after later attempts, so three failures cost 1.5 s
        // on top of the connection times.
        if (attempt == 1)
            co_await settings.sleep(500ms);
        else if (attempt == 2)
            co_await settings.sleep(1000ms);
    }
    // The text has the number 3 written into it, so it must be changed together with
    // kNetworkAttempts.
    DiagnosticsLog::instance().add(
            QStringLiteral("printer"), QStringLiteral("warn"),
            QStringLiteral("Şəbəkə çapı 3 cəhdən sonra uğursuz oldu (%1): %2")
                    .arg(endpoint(address), lastError));
    co_return false;
}

QCoro::Task<bool> PrintDispatch::fanOut(QString targets,
                                        std::function<QCoro::Task<bool>(QString)> action)
{
    // With an empty list the loops below would report success without printing. The original text
    // is passed on instead, so the action decides the result for a blank target.
    QStringList list = splitTargets(targets);
    if (list.isEmpty())
        list = {targets};
    // Every target starts before the first is awaited: they run at the same
    // time, and a failure of one does not stop the others.
    std::vector<QCoro::Task<bool>> running;
    // A QCoro task runs from its creation to its first suspension, so calling the action is what
    // starts the job.
    for (const QString &one : std::as_const(list))
        running.push_back(action(one));
    bool all = true;
    // The await stands to the left of && so that each task is waited for even after one has
    // failed; the other way round, the first false would skip the remaining awaits.
    for (QCoro::Task<bool> &task : running)
        all = co_await std::move(task) && all;
    co_return all;
}

// Prints JSON content on one target. The bridge takes the content as it is, with the target as
// given; native printers get it converted by contentBytes and sent through sendBytes, which adds
// the ESC @ prefix.
QCoro::Task<bool> PrintDispatch::sendContentTo(QString target, QJsonArray content, int paperWidthMm,
                                               NetworkSettings network)
{
    if (!isNative(target))
        co_return co_await m_bridge.print(content, target);
    const std::optional<QByteArray> bytes = contentBytes(content, paperWidthMm);
    // Conversion finishes before anything is sent, so a bad item means no output at all rather
    // than half a document.
    if (!bytes) {
        qCWarning(lcDispatch) << "content not printed on" << target
                              << ": a feed item's \"lines\" is not a whole number";
        co_return false;
    }
    co_return co_await sendBytes(target, *bytes, {.network = std::move(network)});
}

QCoro::Task<bool> PrintDispatch::send(QString targets, QJsonArray content, int paperWidthMm,
                                      NetworkSettings network)
{
    co_return co_await fanOut(targets, [this, content, paperWidthMm, network](QString target) {
        return sendContentTo(std::move(target), content, paperWidthMm, network);
    });
}

// Sends the bytes unchanged, with no ESC @ added, no journal entry and no audit event. A "usb:"
// target gives false, as transport() has no byte route to it.
QCoro::Task<bool> PrintDispatch::sendRaw(QString targets, QByteArray bytes, NetworkSettings network)
{
    co_return co_await fanOut(targets, [bytes, network](QString target) {
        return transport(normalizeTarget(target), bytes, network);
    });
}

QByteArray PrintDispatch::cutPaperBytes()
{
    // ESC @, three line feeds, then GS V 1 for a partial cut; EscPosGenerator::cut() makes a full
    // cut after five feeds. The length must match the literal: 2 + 3 + 3 = 8.
    return QByteArray("\x1B\x40\x0A\x0A\x0A\x1D\x56\x01", 8);
}

QByteArray PrintDispatch::feedPaperBytes()
{
    return QByteArray("\x1B\x40\x0A\x0A\x0A\x0A\x0A", 7);
}

QByteArray PrintDispatch::resetPrinterBytes()
{
    return kInit;
}

QCoro::Task<bool> PrintDispatch::cutPaper(QString targets, NetworkSettings network)
{
    co_return co_await sendRaw(targets, cutPaperBytes(), std::move(network));
}

QCoro::Task<bool> PrintDispatch::feedPaper(QString targets, NetworkSettings network)
{
    co_return co_await sendRaw(targets, feedPaperBytes(), std::move(network));
}

QCoro::Task<bool> PrintDispatch::resetPrinter(QString targets, NetworkSettings network)
{
    co_return co_await sendRaw(targets, resetPrinterBytes(), std::move(network));
}

// Resets the printers one after the other, so the waits add up. The result at each index belongs
// to the target at that index; a target that joins several printers yields one value, true only if
// all were reached.
QCoro::Task<QList<bool>> PrintDispatch::resetEach(QStringList targets, NetworkSettings network)
{
    QList<bool> reached;
    for (const QString &target : targets)
        reached.append(co_await resetPrinter(target, network));
    co_return reached;
}

// Lays out the test page in plain ASCII letters. The pieces are joined in the order they are made,
// as the generator sends only style changes. No ESC @ is included here.
QByteArray PrintDispatch::testBytes(int paperWidthMm)
{
    AsciiGenerator g(paperSizeForWidth(paperWidthMm));
    const PrintAlign C = PrintAlign::Center;
    QByteArray out;
    out += g.text(QStringLiteral("Velmora"), styled(true, false, C, 2, 2));
    out += g.text(QStringLiteral("=== TEST CAP ==="), styled(false, false, C, 1, 1));
    out += g.rule();
    out += g.text(QStringLiteral("Azerbaycan herfleri: e s c g o u i"),
                  styled(false, false, C, 1, 1));
    out += g.text(QStringLiteral("Printer duzgun islyir."), styled(false, false, C, 1, 1));
    out += g.feed(2);
    out += g.cut();
    return out;
}

// Converts content items to printer bytes with a new generator, whose style tracking fits a
// printer just reset; sendBytes puts the ESC @ in front. Entries that are not objects or have an
// unknown type add nothing. The cut is added in any case, so an empty array yields just feeds and
// a cut.
std::optional<QByteArray> PrintDispatch::contentBytes(const QJsonArray &content, int paperWidthMm)
{
    AsciiGenerator g(paperSizeForWidth(paperWidthMm));
    QByteArray out;
    for (const QJsonValue &value : content) {
        const QJsonObject item = value.toObject();
        const QString type = item.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("text")) {
            out += g.text(contentText(item.value(QStringLiteral("text"))), contentStyle(item));
        } else if (type == QLatin1String("separator")) {
            out += g.rule(QLatin1Char('-'));
        } else if (type == QLatin1String("feed")) {
            const QJsonValue lines = item.value(QStringLiteral("lines"));
            // Only a missing "lines" means one line. An explicit null is not undefined, fails
            // wholeNumber and rejects the whole content, as 1.5 or "2" does.
            if (lines.isUndefined()) {
                out += g.feed(1);
            } else if (const std::optional<int> n = wholeNumber(lines)) {
                // A whole number outside 0 to 255, such as 300, gives no bytes, and the rest of
                // the content still prints.
                out += g.feed(*n);
            } else {
                return std::nullopt;
            }
        }
        // Pictures and QR codes are printed by the print bridge only.
    }
    out += g.cut();
    return out;
}

} // namespace velmora::pos
