#pragma once

#include "platform/connectivity/ConnectionStatusNotifier.h"
#include "core/lan/LanSyncServiceInterface.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::pos {

class AppDatabase;
class PrinterReachability;
struct HardwareConfig;
struct PrintRoutingConfig;

// The health of one status row; the screen gives each a colour and a word.
enum class StatusLevel { good, warn, bad, unknown };

struct StatusLine
{
    StatusLevel level = StatusLevel::unknown;
    QString detail;

    bool operator==(const StatusLine &) const = default;
};

// Where a printer's check stands: asked and not yet answered, answered either
// way, or ended without an answer (a target the check cannot judge).
enum class PrinterCheck { checking, online, unreachable, notCheckable };

struct StatusPrinter
{
    QString label;
    QString target;

    bool operator==(const StatusPrinter &) const = default;
};

// The rows of the status screen, worked out apart from the widgets.
namespace SystemStatus {

StatusLine internetLine(velmora::platform::ConnectionStatus status);
// A session the server refused outranks the connection: nothing reaches the
// server until a new sign-in.
StatusLine serverLine(velmora::platform::ConnectionStatus status, bool sessionExpired = false);
StatusLine realtimeLine(bool connected);
// Changes not yet sent; none when the count could not be read: then the row
// says it does not know instead of claiming an empty queue.
StatusLine queueLine(std::optional<qint64> unsent);
// The same with the refused rows among them counted beside the waiting ones
// (a problem, not a wait); an empty queue on a slave may have gone to the
// master, which has yet to send it, so it does not claim everything was sent.
StatusLine queueLine(std::optional<qint64> unsent, std::optional<qint64> failed, LanRole role);
StatusLine printerLine(PrinterCheck check);
// The terminal's role on its local network in words, as the service mode says it.
QString lanRoleText(LanRole role);

// The printers to check, one row per label in first-seen order: the main
// printer, the kitchen printer, then each station (its own printer, else the
// kitchen's, else the main one). Two stations of one name share a row, which
// keeps the later station's target. Blank targets are left out.
QList<StatusPrinter> printers(const HardwareConfig &hardware, const PrintRoutingConfig &routing);

// Changes the server has not taken yet: rows waiting and rows the server
// refused, including those no longer retried; none when the read fails.
QCoro::Task<std::optional<qint64>> unsentCount(AppDatabase &db);
// Of those, the rows the server refused; none when the read fails.
QCoro::Task<std::optional<qint64>> failedCount(AppDatabase &db);

// Whether a printer answers. A driverless USB target ("usbraw:NODE") is
// reachable when its device node is among the printer devices present; other
// targets go to `reachability`. None: the target cannot be judged. A
// field of several targets joined by "|" answers for all of them: false when
// one is down, none when one cannot be judged, else true.
QCoro::Task<std::optional<bool>> checkPrinter(PrinterReachability &reachability, QString target);

} // namespace SystemStatus

} // namespace velmora::pos
