/*
 * Puts stored print bytes on paper again and then settles the journal, the duplicate-print guard
 * and the order's lines to match. `reprint` and `retryFailed` each take a turn of `m_turns` and go
 * through `reprintNow`, which hands a failed entry that names its ticket lines to `reprintTicket`.
 * There the lines are claimed in the guard before anything is sent, and the claim is confirmed or
 * taken back depending on the print. Lines are marked sent last, once the guard and the journal
 * are settled.
 */
#include "core/orderprinting/JournalReprint.h"

#include "core/hardware/printer/PrintDispatch.h"
#include "core/hardware/printer/PrintLedger.h"
#include "core/orders/OrderService.h"

#include <QSet>
#include <QStringList>

#include <utility>

using namespace velmora::platform;
using namespace velmora::printing;

namespace velmora::pos {

JournalReprint::JournalReprint(PrintJournal &journal, PrintLedger &ledger, OrderService &orders,
                               RawSender send)
    : m_journal(journal)
    , m_ledger(ledger)
    , m_orders(orders)
    , m_send(send ? std::move(send) : RawSender([](QString target, QByteArray bytes) {
        return PrintDispatch::sendRaw(std::move(target), std::move(bytes));
    }))
{
}

QCoro::Task<JournalReprint::Outcome> JournalReprint::reprint(PrintJob job)
{
    // Kept in a named local so the turn lasts until the reprint is finished; a discarded one would
    // end before the bytes went out.
    const SerialGate::Turn turn = co_await m_turns.enter();
    co_return co_await reprintNow(std::move(job));
}

bool JournalReprint::stillFailed(const QString &jobId) const
{
    for (const PrintJob &job : m_journal.jobs())
        if (job.id == jobId)
            return !job.ok;
    // An entry the journal no longer lists counts as not failed, so `reprintNow` prints nothing
    // for it.
    return false;
}

QCoro::Task<JournalReprint::Outcome> JournalReprint::reprintNow(PrintJob job)
{
    if (job.bytes.isEmpty())
        co_return Outcome::noBytes;
    // Asked for while it was failed, printed again since (or forgotten).
    if (!job.ok && !stillFailed(job.id))
        co_return Outcome::printedBefore;
    if (!job.ok) {
        if (const std::optional<PrintTicketLines> ticket = job.ticketLines())
            co_return co_await reprintTicket(job, *ticket);
    }
    const bool printed = co_await m_send(job.target, job.bytes);
    if (!printed)
        co_return Outcome::failed;
    if (!job.ok)
        m_journal.resolve(job.id);
    co_return Outcome::printed;
}

QCoro::Task<JournalReprint::Outcome> JournalReprint::reprintTicket(PrintJob job,
                                                                   PrintTicketLines ticket)
{
    const QSet<QString> claimed =
            co_await m_ledger.filterUnprinted(ticket.ledgerScope, ticket.lineKeys);
    const QStringList claimedKeys(claimed.cbegin(), claimed.cend());
    // Both sides count distinct keys, so a key listed twice is not taken for a lost claim: for
    // keys a, a, b the full claim is 2, and getting only a gives 1 < 2.
    if (claimed.size() < QSet<QString>(ticket.lineKeys.cbegin(), ticket.lineKeys.cend()).size()) {
        // A later send printed (or is printing) these lines: the same bytes
        // again would put them on paper twice. What it did not take stays
        // unsent and goes with the next send.
        co_await m_ledger.unmark(ticket.ledgerScope, claimedKeys);
        m_journal.resolve(job.id);
        co_return Outcome::printedBefore;
    }
    const bool printed = co_await m_send(job.target, job.bytes);
    if (!printed) {
        co_await m_ledger.unmark(ticket.ledgerScope, claimedKeys);
        co_return Outcome::failed;
    }
    co_await m_ledger.confirm(ticket.ledgerScope, claimedKeys);
    m_journal.resolve(job.id);
    // A line also on another station's ticket that is still failed is not
    // done yet: it stays unsent until that ticket prints too.
    QSet<QString> stillMissing;
    // Read after this entry was resolved, so its own lines do not hold themselves back.
    for (const PrintJob &other : m_journal.failed()) {
        const std::optional<PrintTicketLines> pending = other.ticketLines();
        if (pending && pending->orderId == ticket.orderId)
            for (const QString &key : pending->lineKeys)
                stillMissing.insert(key);
    }
    QStringList done;
    for (const QString &key : ticket.lineKeys)
        if (!stillMissing.contains(key))
            done.append(key);
    co_await m_orders.markLinesSentByKey(ticket.orderId, done);
    co_return Outcome::printed;
}

QCoro::Task<JournalReprint::RetryCount> JournalReprint::retryFailed()
{
    // One turn covers the whole run, which is why the loop calls `reprintNow`: `reprint` would
    // wait for the turn held here.
    const SerialGate::Turn turn = co_await m_turns.enter();
    RetryCount count;
    for (const PrintJob &job : m_journal.failed()) {
        switch (co_await reprintNow(job)) {
        case Outcome::printed: ++count.printed; break;
        case Outcome::printedBefore: ++count.printedBefore; break;
        case Outcome::failed:
        case Outcome::noBytes: break;
        }
    }
    co_return count;
}

} // namespace velmora::pos
