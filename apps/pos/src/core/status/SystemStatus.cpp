/*
 * Turns connection, queue and printer state into the rows of the status screen. The line functions
 * only map a state to a level and a translated text, and printers lists the targets that
 * checkPrinter can then ask. unsentCount and failedCount read the sync queue and give their
 * numbers in the form queueLine takes. An empty optional means "not known" throughout, so a failed
 * read is never shown as an empty queue.
 */
#include "core/status/SystemStatus.h"

#include "core/database/AppDatabase.h"
#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "core/hardware/printer/PrinterReachability.h"
#include "printing/UsbRawPrinter.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/st.h"
#include "platform/i18n/keys/svcm.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <vector>

using namespace velmora::platform;
using namespace velmora::printing;

namespace velmora::pos {

namespace {

const QString kStatusUsbRaw = QStringLiteral("usbraw:");

// Declared ahead because checkPrinter calls it before its definition further down.
QCoro::Task<std::optional<bool>> checkSinglePrinter(PrinterReachability &reachability,
                                                    QString target);

// A known label keeps its place but takes the new target: "Bar" with A, then "Bar" with B, leaves
// one row at the first position with B. A blank target returns before the search, so it does not
// clear an earlier row.
void putPrinter(QList<StatusPrinter> &list, const QString &label,
                const std::optional<QString> &target)
{
    if (!target || target->trimmed().isEmpty())
        return;
    for (StatusPrinter &known : list) {
        if (known.label == label) {
            known.target = *target;
            return;
        }
    }
    list.append(StatusPrinter{label, *target});
}

} // namespace

namespace SystemStatus {

StatusLine internetLine(ConnectionStatus status)
{
    // A server that is down still counts as connected here; serverLine reports that case.
    if (status == ConnectionStatus::offline)
        return {StatusLevel::bad, t(tr::stNoConnection)};
    return {StatusLevel::good, t(tr::stConnected)};
}

StatusLine serverLine(ConnectionStatus status, bool sessionExpired)
{
    if (sessionExpired)
        return {StatusLevel::bad, t(tr::stSessionExpired)};
    switch (status) {
    // Without internet the server's state cannot be judged, hence unknown and not bad.
    case ConnectionStatus::offline: return {StatusLevel::unknown, t(tr::stNoInternet)};
    case ConnectionStatus::serverDown: return {StatusLevel::bad, t(tr::stServerDown)};
    case ConnectionStatus::online: break;
    }
    return {StatusLevel::good, t(tr::stWorking)};
}

StatusLine realtimeLine(bool connected)
{
    if (connected)
        return {StatusLevel::good, t(tr::stConnected)};
    return {StatusLevel::bad, t(tr::stNotConnected)};
}

StatusLine queueLine(std::optional<qint64> unsent)
{
    if (!unsent)
        return {StatusLevel::unknown, t(tr::stQueueUnknown)};
    if (*unsent == 0)
        return {StatusLevel::good, t(tr::stQueueEmpty)};
    return {StatusLevel::warn,
            QString::number(*unsent) + QLatin1Char(' ') + t(tr::stQueuePendingSuffix)};
}

StatusLine queueLine(std::optional<qint64> unsent, std::optional<qint64> failed, LanRole role)
{
    // The counts come from two separate reads, so the queue may change between them and they may
    // disagree. With 1 unsent and 2 failed the subtraction below would give -1 waiting, so such a
    // pair falls back to the plain line, as does an unread count or no failed rows.
    if (!unsent || !failed || *failed <= 0 || *failed > *unsent) {
        StatusLine line = queueLine(unsent);
        // An empty optional does not equal 0, so an unread count keeps its "unknown" text on a
        // slave as well.
        if (unsent == 0 && role == LanRole::slave)
            line.detail = t(tr::stQueueHandedToMaster);
        return line;
    }
    QStringList parts;
    // With 5 unsent and 2 failed the parts show 3 waiting and 2 failed; with 5 and 5 the waiting
    // part is dropped. The level is bad in both cases.
    if (*unsent > *failed)
        parts << QString::number(*unsent - *failed) + QLatin1Char(' ')
                        + t(tr::stQueuePendingSuffix);
    parts << QString::number(*failed) + QLatin1Char(' ') + t(tr::stQueueFailedSuffix);
    return {StatusLevel::bad, parts.join(QStringLiteral(" · "))};
}

StatusLine printerLine(PrinterCheck check)
{
    switch (check) {
    case PrinterCheck::online: return {StatusLevel::good, t(tr::stOnline)};
    case PrinterCheck::unreachable: return {StatusLevel::bad, t(tr::stOfflineUnreachable)};
    case PrinterCheck::notCheckable: return {StatusLevel::unknown, t(tr::stNotCheckable)};
    case PrinterCheck::checking: break;
    }
    // Shares its level with notCheckable; only the text tells a running check from one that ended
    // without an answer.
    return {StatusLevel::unknown, t(tr::stChecking)};
}

QString lanRoleText(LanRole role)
{
    switch (role) {
    case LanRole::master: return t(tr::svcmLanMaster);
    case LanRole::slave: return t(tr::svcmLanSlave);
    case LanRole::standalone: break;
    }
    return t(tr::svcmLanStandalone);
}

QList<StatusPrinter> printers(const HardwareConfig &hardware, const PrintRoutingConfig &routing)
{
    QList<StatusPrinter> list;
    // The order of these calls is the order of the rows.
    putPrinter(list, t(tr::stMainPrinter), hardware.bridgeTarget());
    putPrinter(list, t(tr::stKitchenPrinter), hardware.kitchenPrinterTarget);
    const QString suffix = QLatin1Char(' ') + t(tr::stStationSuffix);
    // The suffix belongs to the label, so a station shares a row with another entry only when the
    // whole text matches.
    for (const PrintStation &station : routing.stations)
        putPrinter(list, station.name + suffix, hardware.printerForStation(station.id));
    return list;
}

QCoro::Task<std::optional<qint64>> unsentCount(AppDatabase &db)
{
    const SyncQueueTable &queue = db.syncQueue();
    const Col status = queue.col(QStringLiteral("status"));
    try {
        // Failed rows are included, which makes failedCount's rows a part of these; queueLine
        // relies on that when it subtracts one from the other.
        co_return qint64(co_await queue.count(
                status.isIn({QStringLiteral("pending"), QStringLiteral("failed")})));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<qint64>> failedCount(AppDatabase &db)
{
    const SyncQueueTable &queue = db.syncQueue();
    try {
        co_return qint64(co_await queue.count(
                queue.col(QStringLiteral("status")).eq(QStringLiteral("failed"))));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<bool>> checkPrinter(PrinterReachability &reachability, QString target)
{
    // A field may name several printers ("network:A|usbraw:B"), each printing
    // its copy: the row is online only when every one of them answers.
    const QStringList each = PrintDispatch::splitTargets(target);
    // value(0) gives an empty text when the split yields nothing, where plain indexing would be
    // out of range.
    if (each.size() <= 1)
        co_return co_await checkSinglePrinter(reachability, each.value(0));
    // QCoro tasks start when they are called, so all checks are under way before the first is
    // awaited and their waiting times can overlap.
    std::vector<QCoro::Task<std::optional<bool>>> asked;
    for (const QString &one : each)
        asked.push_back(checkSinglePrinter(reachability, one));
    bool unjudged = false;
    bool down = false;
    for (QCoro::Task<std::optional<bool>> &answer : asked) {
        const std::optional<bool> reachable = co_await std::move(answer);
        // True only for a held false; an empty answer is not equal to false and is noted in the
        // next line instead.
        down = down || reachable == false;
        unjudged = unjudged || !reachable;
    }
    // Down is tested before unjudged, so the answers true, none and false give false, while true
    // and none give none.
    if (down)
        co_return false;
    if (unjudged)
        co_return std::nullopt;
    co_return true;
}

} // namespace SystemStatus

namespace {

QCoro::Task<std::optional<bool>> checkSinglePrinter(PrinterReachability &reachability,
                                                    QString target)
{
    const QString trimmed = target.trimmed();
    if (trimmed.startsWith(kStatusUsbRaw)) {
        // The path is compared as text, so it is normalised first: "usbraw:/dev/usb//lp0" becomes
        // "/dev/usb/lp0".
        const QString node = QDir::cleanPath(trimmed.mid(kStatusUsbRaw.size()));
        // Listing the devices runs on a pool thread, so the caller's thread is not held up; the
        // node is captured by copy for that thread. This branch answers true or false, never none.
        co_return co_await QtConcurrent::run([node] {
            const QList<DriverlessUsbPrinter> present = UsbRawPrinter::list();
            return std::any_of(present.begin(), present.end(),
                               [&node](const DriverlessUsbPrinter &p) { return p.path == node; });
        });
    }
    // Every other target lands here, an empty one included, and the result is passed on unchanged.
    co_return co_await reachability.check(trimmed);
}

} // namespace

} // namespace velmora::pos
