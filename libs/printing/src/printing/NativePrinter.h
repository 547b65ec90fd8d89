#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmora::printing {

// The state of one queue of the system's print service, as the service-mode
// diagnostics show it. `status` carries the bits below (0 when none; -1 when
// the queue exists but its attributes could not be read).
struct WinPrinterStatus
{
    bool found = false;
    int status = 0;
    int jobs = 0;

    static constexpr int kPaused = 0x1;
    static constexpr int kError = 0x2;
    static constexpr int kPaperJam = 0x8;
    static constexpr int kPaperOut = 0x10;
    static constexpr int kPaperProblem = 0x40;
    static constexpr int kOffline = 0x80;
    static constexpr int kBusy = 0x200;
    static constexpr int kOutputBinFull = 0x800;
    static constexpr int kNotAvailable = 0x1000;
    static constexpr int kNoToner = 0x40000;
    static constexpr int kUserIntervention = 0x100000;
    static constexpr int kOutOfMemory = 0x200000;
    static constexpr int kDoorOpen = 0x400000;

    // Texts for the diagnostics screen, one per set bit in a fixed order.
    QStringList issues() const;

    bool operator==(const WinPrinterStatus &) const = default;
};

// Raw ESC/POS documents to printers of this computer's print service (CUPS):
// the bytes go to the queue as a raw job, so nothing renders them. Blocking
// calls; the print service in use follows CUPS_SERVER like every CUPS client.
class NativePrinter
{
public:
    // True only when the queue took every byte as one job titled "Velmora". A
    // job whose document did not arrive whole is cancelled, so it never prints
    // half a receipt later; a name no CUPS queue could have is never sent.
    static bool rawPrint(const QString &printerName, const QByteArray &bytes);
    // The queues' names in the print service's order; empty when none or on error.
    static QStringList listSystemPrinters();
    static WinPrinterStatus printerStatus(const QString &printerName);
};

} // namespace velmora::printing
