/*
 * Turns a CUPS queue's state number and reason keywords into WinPrinterStatus bits and decides
 * whether a text can name a queue. Both functions depend on their arguments alone and keep no
 * state. NativePrinter uses the name check before it contacts the print service and the
 * translation once the attributes have arrived.
 */
#include "printing/CupsPrinterState.h"

#include "printing/NativePrinter.h"

#include <array>
#include <utility>

namespace velmora::printing {

namespace {

constexpr int kIppStateProcessing = 4;
constexpr int kIppStateStopped = 5;

// A reason keyword without its severity suffix.
QString reasonBase(const QString &reason)
{
    // One suffix at most is removed: "media-empty-warning" gives "media-empty".
    for (const QLatin1String suffix :
         {QLatin1String("-report"), QLatin1String("-warning"), QLatin1String("-error")}) {
        if (reason.endsWith(suffix))
            return reason.chopped(suffix.size());
    }
    return reason;
}

} // namespace

int cupsStatusBits(int printerState, const QStringList &reasons)
{
    static constexpr std::array<std::pair<const char *, int>, 9> kReasonBits{{
            {"offline", WinPrinterStatus::kOffline},
            {"media-empty", WinPrinterStatus::kPaperOut},
            {"media-jam", WinPrinterStatus::kPaperJam},
            {"door-open", WinPrinterStatus::kDoorOpen},
            {"toner-empty", WinPrinterStatus::kNoToner},
            {"marker-supply-empty", WinPrinterStatus::kNoToner},
            {"output-area-full", WinPrinterStatus::kOutputBinFull},
            {"spool-area-full", WinPrinterStatus::kOutOfMemory},
            {"paused", WinPrinterStatus::kPaused},
    }};

    int bits = 0;
    if (printerState == kIppStateStopped)
        bits |= WinPrinterStatus::kPaused;
    else if (printerState == kIppStateProcessing)
        bits |= WinPrinterStatus::kBusy;
    // Bits add up: state 5 with "media-jam-error" gives 0x1 | 0x2 | 0x8 = 0xB.
    for (const QString &reason : reasons) {
        if (reason.endsWith(QLatin1String("-error")))
            bits |= WinPrinterStatus::kError;
        const QString base = reasonBase(reason);
        for (const auto &[keyword, bit] : kReasonBits) {
            if (base == QLatin1String(keyword))
                bits |= bit;
        }
    }
    return bits;
}

bool isCupsQueueName(const QString &name)
{
    // The limit counts UTF-8 bytes: 64 two-byte letters make 128 and are refused.
    const QByteArray bytes = name.toUtf8();
    if (bytes.isEmpty() || bytes.size() > 127)
        return false;
    for (const char c : bytes) {
        // Where char is signed, the bytes of non-ASCII letters are negative and would pass for
        // control characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f || c == '/' || c == '\\' || c == '#' || c == '?'
            || c == '\'' || c == '"' || c == '@')
            return false;
    }
    return true;
}

} // namespace velmora::printing
