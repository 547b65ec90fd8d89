/*
 * Checks whether the configured print destinations can print. A written target is split into
 * parts, and each part's prefix selects both its method label and its check. enumerate builds the
 * rows from the hardware and routing settings without contacting a printer; probed and probedAll
 * then fill in the results. Checks that block run on worker threads, and the part results are
 * merged into one verdict per destination.
 */
#include "core/hardware/diagnostics/PrinterDiagnostics.h"

#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "printing/NativePrinter.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "core/hardware/printer/PrinterReachability.h"
#include "printing/UsbRawPrinter.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/svcm.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace velmora::platform;
using namespace velmora::printing;

namespace velmora::pos {

namespace {

const QString kSystemScheme = QStringLiteral("system:");
const QString kNetworkScheme = QStringLiteral("network:");
const QString kUsbRawScheme = QStringLiteral("usbraw:");
const QString kBridgeScheme = QStringLiteral("usb:");

// The print service's states that stop a queue from printing: paused, error,
// paper jam, out or problem, offline, not available, out of memory, door open.
// Busy, printing and low toner do not count.
constexpr int kProblemMask = 0x6010db;

// One written field may name several printers. The parts are normalized here because methodOf and
// probeOne recognize a target by its exact prefix.
QStringList partsOf(const QString &written)
{
    QStringList parts;
    for (const QString &one : PrintDispatch::splitTargets(written))
        parts.append(PrintDispatch::normalizeTarget(one));
    return parts;
}

PrinterProbe failed(const QString &summary, const std::optional<QString> &detail)
{
    return PrinterProbe{.ok = false, .summary = summary, .detail = detail, .jobs = 0};
}

// Turns a queue's state into a verdict. Waiting jobs alone do not make it a failure: they appear
// as the detail of a ready printer.
PrinterProbe queueVerdict(const QString &name, const WinPrinterStatus &status)
{
    if (!status.found)
        return failed(t(tr::svcmNotFound), t(tr::svcmCupsMissingDetail).arg(name));
    // A negative number has its high bits set and would match the mask, so values below zero are
    // kept out of this branch.
    if (status.status > 0 && (status.status & kProblemMask) != 0) {
        const QStringList issues = status.issues();
        // The mask can match while issues() has no text to offer, hence the general summary for an
        // empty list.
        return PrinterProbe{.ok = false,
                            .summary = issues.isEmpty() ? t(tr::svcmProblem) : issues.first(),
                            .detail = issues.join(QStringLiteral(" · ")),
                            .jobs = status.jobs};
    }
    std::optional<QString> detail;
    if (status.jobs > 0)
        detail = t(tr::svcmQueued).arg(status.jobs);
    return PrinterProbe{
            .ok = true, .summary = t(tr::svcmReady), .detail = detail, .jobs = status.jobs};
}

enum class UsbDeviceState { missing, notWritable, writable };

// Listed among the USB printers and opened for writing without waiting: a
// device nobody can write to (a pipe without a reader, no permission) fails
// here instead of hanging the check.
UsbDeviceState usbDeviceState(const QString &path)
{
    // The path is cleaned before the comparison, so that "/dev/usb//lp0" still matches a listed
    // "/dev/usb/lp0". A path that is not listed is never opened.
    const QString clean = QDir::cleanPath(path);
    const QList<DriverlessUsbPrinter> present = UsbRawPrinter::list();
    if (std::none_of(present.begin(), present.end(), [&clean](const DriverlessUsbPrinter &printer) {
            return printer.path == clean;
        }))
        return UsbDeviceState::missing;
    const int fd = ::open(QFile::encodeName(clean).constData(),
                          O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return UsbDeviceState::notWritable;
    ::close(fd);
    return UsbDeviceState::writable;
}

} // namespace

PrinterProbe PrinterProbe::unconfigured()
{
    return PrinterProbe{.ok = false, .summary = t(tr::svcmUnconfigured), .detail = {}, .jobs = 0};
}

PrintDestination::PrintDestination(QString written, QString roleLabel)
    : role(std::move(roleLabel))
    , rawTarget(std::move(written))
{
    // The raw text stays beside the resolved one, so a row keeps what was entered as well as what
    // is checked.
    const QStringList resolved = partsOf(rawTarget);
    resolvedTarget = resolved.join(QLatin1Char('|'));
    QStringList methods;
    for (const QString &one : resolved) {
        parts.append(DestinationPart{.target = one, .method = PrinterDiagnostics::methodOf(one)});
        // Two network printers show their method once, while a network and a system printer show
        // both, joined with " + ".
        if (!methods.contains(parts.last().method))
            methods.append(parts.last().method);
    }
    // Without parts, the empty target supplies the label for no channel.
    method = methods.isEmpty() ? PrinterDiagnostics::methodOf(QString())
                               : methods.join(QStringLiteral(" + "));
}

QString PrinterDiagnostics::methodOf(const QString &resolvedTarget)
{
    if (resolvedTarget.isEmpty())
        return t(tr::svcmChannelNone);
    if (resolvedTarget.startsWith(kSystemScheme))
        return t(tr::svcmChannelCups);
    if (resolvedTarget.startsWith(kNetworkScheme))
        return t(tr::svcmChannelNetwork);
    if (resolvedTarget.startsWith(kUsbRawScheme))
        return t(tr::svcmChannelUsb);
    // The order of these tests does not matter: "usbraw:" does not start with "usb:", since its
    // fourth character is "r" and not a colon.
    if (resolvedTarget.startsWith(kBridgeScheme))
        return t(tr::svcmChannelBridge);
    return t(tr::svcmChannelUnknown);
}

QList<PrintDestination> PrinterDiagnostics::enumerate(const HardwareConfig &hardware,
                                                      const PrintRoutingConfig &routing)
{
    QList<PrintDestination> rows;
    // The main and kitchen rows appear even without a printer, so a missing setting is visible as
    // unconfigured.
    rows.append(PrintDestination(hardware.bridgeTarget().value_or(QString()), t(tr::svcmRoleMain)));
    rows.append(PrintDestination(hardware.kitchenPrinterTarget, t(tr::svcmRoleKitchen)));
    // An unset control printer gets no row at all, unlike the other roles.
    if (!hardware.controlPrinterTarget.trimmed().isEmpty())
        rows.append(PrintDestination(hardware.controlPrinterTarget, t(tr::svcmRoleControl)));
    // A station without its own printer is listed with an empty target and comes out as
    // unconfigured.
    for (const PrintStation &station : routing.stations)
        rows.append(PrintDestination(hardware.printerForStation(station.id).value_or(QString()),
                                     t(tr::svcmRoleStation).arg(station.name)));
    rows.append(PrintDestination(routing.historyReceiptPrinter, t(tr::svcmRoleHistoryReceipt)));
    rows.append(PrintDestination(routing.historyKotPrinter, t(tr::svcmRoleHistoryKot)));
    return rows;
}

// Expects a single, already normalized target. The parameter is taken by value because the
// coroutine still needs it after suspending, when the caller's string may be gone.
QCoro::Task<PrinterProbe> PrinterDiagnostics::probeOne(QString target)
{
    if (target.isEmpty())
        co_return PrinterProbe::unconfigured();
    if (target.startsWith(kSystemScheme)) {
        const QString name = target.mid(kSystemScheme.size());
        // A blocking call of the print service: off the event loop.
        const WinPrinterStatus status =
                co_await QtConcurrent::run([name] { return NativePrinter::printerStatus(name); });
        co_return queueVerdict(name, status);
    }
    if (target.startsWith(kNetworkScheme)) {
        const QString rest = target.mid(kNetworkScheme.size());
        const std::optional<bool> reached = co_await PrinterReachability::checkNetwork(rest);
        // The result is optional: no answer and a plain false both count as unreachable.
        if (reached == true)
            co_return PrinterProbe{.ok = true, .summary = t(tr::svcmOnline).arg(rest)};
        co_return failed(t(tr::svcmUnreachable), t(tr::svcmUnreachableDetail).arg(rest));
    }
    if (target.startsWith(kUsbRawScheme)) {
        const QString path = target.mid(kUsbRawScheme.size());
        // Listing and opening devices can block, so this runs on a worker thread with its own copy
        // of the path.
        const UsbDeviceState state =
                co_await QtConcurrent::run([path] { return usbDeviceState(path); });
        switch (state) {
        case UsbDeviceState::writable:
            co_return PrinterProbe{.ok = true, .summary = t(tr::svcmReady)};
        case UsbDeviceState::notWritable:
            co_return failed(t(tr::svcmUsbNotWritable), t(tr::svcmUsbNotWritableDetail).arg(path));
        // Leaves the switch for the not-found answer below it.
        case UsbDeviceState::missing: break;
        }
        co_return failed(t(tr::svcmNotFound), t(tr::svcmUsbMissingDetail).arg(path));
    }
    if (target.startsWith(kBridgeScheme))
        co_return failed(t(tr::svcmBridgeDisabled), t(tr::svcmBridgeDisabledDetail));
    co_return failed(t(tr::svcmUnknownTarget), t(tr::svcmUnknownTargetDetail).arg(target));
}

// Merges the part results: the destination is ready when every part is. A part that has not been
// probed counts as unconfigured, and so as a failure.
PrinterProbe PrinterDiagnostics::combined(const QList<DestinationPart> &parts)
{
    if (parts.isEmpty())
        return PrinterProbe::unconfigured();
    // A single part's result is passed on whole, with its detail. For several parts the details
    // stay on the parts.
    if (parts.size() == 1)
        return parts.first().probe.value_or(PrinterProbe::unconfigured());
    PrinterProbe whole{.ok = true, .summary = t(tr::svcmReady)};
    for (const DestinationPart &part : parts) {
        const PrinterProbe one = part.probe.value_or(PrinterProbe::unconfigured());
        whole.jobs += one.jobs;
        // The first failing part gives the summary, while jobs are summed over all of them. Ready
        // with 2 jobs, then unreachable, then not found gives a failure summarized as unreachable,
        // with 2 jobs.
        if (!one.ok && whole.ok) {
            whole.ok = false;
            whole.summary = one.summary;
        }
    }
    return whole;
}

QCoro::Task<PrintDestination> PrinterDiagnostics::probed(PrintDestination destination)
{
    // Every printer is asked before the first answer is awaited: they are
    // checked at the same time.
    std::vector<QCoro::Task<PrinterProbe>> running;
    // A QCoro task starts running when it is called, so this loop starts the checks and the next
    // one collects them. Awaiting inside this loop would make one slow printer delay the start of
    // the rest.
    for (const DestinationPart &part : std::as_const(destination.parts))
        running.push_back(probeOne(part.target));
    // Task i belongs to part i, so the parts must keep their number and order until all results
    // are in.
    for (qsizetype i = 0; i < destination.parts.size(); ++i)
        destination.parts[i].probe = co_await std::move(running[size_t(i)]);
    destination.probe = combined(destination.parts);
    co_return destination;
}

QCoro::Task<PrinterProbe> PrinterDiagnostics::probe(QString writtenTarget)
{
    // Goes through a destination without a role, so that a text naming several printers is split
    // and merged like a configured row.
    const PrintDestination done = co_await probed(PrintDestination(writtenTarget, QString()));
    co_return done.probe.value_or(PrinterProbe::unconfigured());
}

QCoro::Task<QList<PrintDestination>>
PrinterDiagnostics::probedAll(QList<PrintDestination> destinations)
{
    // The same start-then-collect pattern as in probed, one level up. Results are awaited in the
    // order given, so the rows keep their order whichever printer answers first.
    std::vector<QCoro::Task<PrintDestination>> running;
    for (const PrintDestination &destination : std::as_const(destinations))
        running.push_back(probed(destination));
    QList<PrintDestination> done;
    for (QCoro::Task<PrintDestination> &task : running)
        done.append(co_await std::move(task));
    co_return done;
}

} // namespace velmora::pos
