#pragma once

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::pos {

struct HardwareConfig;
struct PrintRoutingConfig;

// The verdict of one probe: whether the terminal can print there now, a short
// state text, an optional explanation and the jobs waiting in a print-service
// queue (0 for everything else). Texts are in the language chosen now.
struct PrinterProbe
{
    bool ok = false;
    QString summary;
    std::optional<QString> detail;
    int jobs = 0;

    // The probe of a destination that has no target.
    static PrinterProbe unconfigured();

    bool operator==(const PrinterProbe &) const = default;
};

// One printer of a destination: a single target, resolved, with its channel
// and (once probed) its own verdict. A target joining several printers with
// "|" has one part per printer.
struct DestinationPart
{
    QString target; // resolved
    QString method;
    std::optional<PrinterProbe> probe;

    bool operator==(const DestinationPart &) const = default;
};

// One print role of this terminal with the target written for it.
struct PrintDestination
{
    QString role;
    QString rawTarget;
    QString resolvedTarget; // each printer's canonical form, joined with "|"
    QString method;
    QList<DestinationPart> parts;
    std::optional<PrinterProbe> probe; // of the whole: ok only when every part is

    PrintDestination(QString written, QString roleLabel);
    bool isEmpty() const { return rawTarget.trimmed().isEmpty(); }

    bool operator==(const PrintDestination &) const = default;
};

// Where each kind of print of this terminal goes and whether it can get there
// now, without the server. Probing never throws: every failure is a probe that
// is not ok. Blocking checks (the print service's queue, a USB device) run on
// the worker pool, never on the event loop.
class PrinterDiagnostics
{
public:
    // The terminal's print roles in their fixed order, not probed: the main
    // printer, the kitchen, the control printer (only when set), one row per
    // kitchen station, the history screen's two buttons.
    static QList<PrintDestination> enumerate(const HardwareConfig &hardware,
                                             const PrintRoutingConfig &routing);
    // The channel label of one resolved target.
    static QString methodOf(const QString &resolvedTarget);

    // The verdict for a written target; for a "|" target, ok only when every
    // printer is (the summary of the first that is not).
    static QCoro::Task<PrinterProbe> probe(QString writtenTarget);
    // The destination with every part probed at once and the whole's verdict.
    static QCoro::Task<PrintDestination> probed(PrintDestination destination);
    // Every destination probed at the same time, in the same order.
    static QCoro::Task<QList<PrintDestination>> probedAll(QList<PrintDestination> destinations);

private:
    static QCoro::Task<PrinterProbe> probeOne(QString resolvedTarget);
    static PrinterProbe combined(const QList<DestinationPart> &parts);
};

} // namespace velmora::pos
