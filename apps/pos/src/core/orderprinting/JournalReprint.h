#pragma once

#include "platform/async/SerialGate.h"
#include "printing/PrintJournal.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace velmora::pos {

class OrderService;
class PrintLedger;

// Prints entries of the print journal again, with their stored bytes
// unchanged (no reset, no new journal entry).
//
// A failed kitchen ticket's entry names its order, its guard scope and its
// lines. Printed again, it is confirmed as its send would have been: the
// guard's claims confirmed and its lines "SENT", so the next kitchen send
// does not print them a second time. When a later send already printed any
// of its lines, the entry is resolved without printing anything.
//
// Reprints run one at a time, and a failed entry is sent only while it is
// still failed when its turn comes: two presses (a retry of everything while
// one entry is printed again, or a second print centre's retry) never put the
// same entry on paper twice.
class JournalReprint
{
public:
    using RawSender = std::function<QCoro::Task<bool>(QString target, QByteArray bytes)>;

    // `send` defaults to PrintDispatch::sendRaw over the real network transport.
    JournalReprint(velmora::printing::PrintJournal &journal, PrintLedger &ledger,
                   OrderService &orders, RawSender send = {});

    enum class Outcome {
        printed,
        failed,
        noBytes,
        printedBefore, // a later send or reprint printed it; resolved, nothing sent
    };

    // One entry; a failed one that printed (or was printed before) is resolved.
    QCoro::Task<Outcome> reprint(velmora::printing::PrintJob job);

    struct RetryCount
    {
        int printed = 0;
        int printedBefore = 0;
    };
    // Every failed entry, newest first, one after the other; entries that
    // kept no bytes stay failed.
    QCoro::Task<RetryCount> retryFailed();

private:
    // Within a turn of m_turns.
    QCoro::Task<Outcome> reprintNow(velmora::printing::PrintJob job);
    QCoro::Task<Outcome> reprintTicket(velmora::printing::PrintJob job,
                                       velmora::printing::PrintTicketLines ticket);
    bool stillFailed(const QString &jobId) const;

    velmora::printing::PrintJournal &m_journal;
    PrintLedger &m_ledger;
    OrderService &m_orders;
    RawSender m_send;
    velmora::platform::SerialGate m_turns;
};

} // namespace velmora::pos
