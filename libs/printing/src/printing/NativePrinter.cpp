/*
 * Hands raw documents to CUPS queues and reads the queues' state over IPP. Printing and status
 * calls first check the name with isCupsQueueName; printing then creates a job, sends its one
 * document and cancels the job on failure, while status combines an attribute request,
 * cupsStatusBits and a job count. The class keeps no state, but libcups remembers the last error,
 * so each result must be checked before another CUPS call replaces it.
 */
#include "printing/NativePrinter.h"

#include "printing/CupsPrinterState.h"

#include <cups/cups.h>

#include <array>
#include <memory>
#include <utility>

namespace velmora::printing {

namespace {

// Every job, and its one document, carries this title.
constexpr const char *kJobTitle = "Velmora";

// Lets the early returns release an IPP message without a call of their own.
struct IppDeleter
{
    void operator()(ipp_t *ipp) const { ippDelete(ipp); }
};
using IppPointer = std::unique_ptr<ipp_t, IppDeleter>;

bool ippSucceeded(ipp_status_t status)
{
    // Success is a range of codes: an answer that ignored some requested attributes still counts.
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// The queue's state attributes, or nothing when the print service does not
// know the queue or cannot be reached.
IppPointer queueAttributes(const QByteArray &queue)
{
    char uri[HTTP_MAX_URI];
    // The URI is built before the request is allocated, so a failure here, such as a URI too long
    // for the buffer, leaves nothing to free.
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                         ippPort(), "/printers/%s", queue.constData())
        != HTTP_URI_STATUS_OK)
        return {};
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char *const kWanted[] = {"printer-state", "printer-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(kWanted)), nullptr, kWanted);
    // cupsDoRequest frees the request.
    IppPointer response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    // A response alone is not enough: for an unknown queue the service does answer, but with an
    // error status.
    if (!response || !ippSucceeded(cupsLastError()))
        return {};
    return response;
}

int activeJobCount(const QByteArray &queue)
{
    cups_job_t *jobs = nullptr;
    // The 0 asks for everybody's jobs, not just those of the current user.
    const int count =
            cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    // A failed query returns a negative count, which is reported as no jobs.
    return count > 0 ? count : 0;
}

} // namespace

QStringList WinPrinterStatus::issues() const
{
    if (!found)
        return {QStringLiteral("Windows-da bu printer tapılmadı")};
    // Covers -1 as well: it has all bits set and would otherwise list every text in the table.
    if (status <= 0)
        return {};
    static const std::array<std::pair<int, const char *>, 13> kTexts{{
            {kOffline, "Offline (qoşulu deyil / söndürülüb)"},
            {kError, "Printer xətası"},
            {kPaperOut, "Kağız bitib"},
            {kPaperJam, "Kağız sıxışıb"},
            {kPaperProblem, "Kağız problemi"},
            {kDoorOpen, "Qapaq açıq"},
            {kNoToner, "Toner/boya bitib"},
            {kOutOfMemory, "Yaddaş çatmır"},
            {kOutputBinFull, "Çıxış qabı doludur"},
            {kUserIntervention, "Əl ilə müdaxilə lazımdır"},
            {kNotAvailable, "Əlçatan deyil"},
            {kPaused, "Dayandırılıb (paused)"},
            {kBusy, "Məşğuldur"},
    }};
    QStringList texts;
    // The table decides the order, not the bit values: 0x11 gives the paper text (0x10) before the
    // paused one (0x1).
    for (const auto &[bit, text] : kTexts) {
        if (status & bit)
            texts.append(QString::fromUtf8(text));
    }
    return texts;
}

bool NativePrinter::rawPrint(const QString &printerName, const QByteArray &bytes)
{
    if (!isCupsQueueName(printerName))
        return false;
    const QByteArray queue = printerName.toUtf8();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), kJobTitle, 0, nullptr);
    if (job <= 0)
        return false;
    bool taken = false;
    // The final 1 marks this as the job's last document, so the job is complete once it is
    // finished.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, kJobTitle, CUPS_FORMAT_RAW, 1)
        == HTTP_STATUS_CONTINUE) {
        taken = cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size()))
                == HTTP_STATUS_CONTINUE;
        // Always finished, so the print service's answer is read; it tells
        // whether the document arrived whole.
        taken = ippSucceeded(cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData())) && taken;
    }
    // A job without its whole document must not print half a receipt later.
    if (!taken)
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
    return taken;
}

QStringList NativePrinter::listSystemPrinters()
{
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList names;
    // The names are copied into QStrings here, before cupsFreeDests releases the memory they point
    // to.
    for (int i = 0; i < count; ++i) {
        // Instances are the user's saved option sets of a queue, not queues.
        if (!dests[i].instance && dests[i].name)
            names.append(QString::fromUtf8(dests[i].name));
    }
    cupsFreeDests(count, dests);
    return names;
}

WinPrinterStatus NativePrinter::printerStatus(const QString &printerName)
{
    if (!isCupsQueueName(printerName))
        return {};
    const QByteArray queue = printerName.toUtf8();
    const IppPointer attributes = queueAttributes(queue);
    // An unknown queue and an unreachable service look the same to the caller: found stays false.
    if (!attributes)
        return {};
    WinPrinterStatus status;
    status.found = true;
    ipp_attribute_t *state = ippFindAttribute(attributes.get(), "printer-state", IPP_TAG_ENUM);
    if (!state) {
        status.status = -1;
        return status;
    }
    QStringList reasons;
    // A queue without this attribute is still reported, from its state alone.
    if (ipp_attribute_t *reasonsAttribute =
                ippFindAttribute(attributes.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(reasonsAttribute); ++i)
            reasons.append(QString::fromUtf8(ippGetString(reasonsAttribute, i, nullptr)));
    }
    // State 4 with the reason "none" gives just kBusy, 0x200, because "none" has no entry in the
    // table.
    status.status = cupsStatusBits(ippGetInteger(state, 0), reasons);
    // Asked in a separate request, so the count can be slightly newer than the status bits.
    status.jobs = activeJobCount(queue);
    return status;
}

} // namespace velmora::printing
