/*
 * Acts as an NFC reader that follows a script instead of hardware. Queued cards and errors are
 * handed out one per poll in the order they were added, and a held card answers each poll that
 * finds the queue empty. The script can be changed from another thread while poll waits, so a
 * mutex guards the state and m_wake wakes the waiting poll.
 */
#include "core/hardware/nfc/ScriptedNfcReader.h"

namespace velmora::pos {

void ScriptedNfcReader::setAvailable(bool available)
{
    std::lock_guard lock(m_mutex);
    m_available = available;
}

void ScriptedNfcReader::setAvailabilityFails(bool fails)
{
    std::lock_guard lock(m_mutex);
    m_availabilityFails = fails;
}

void ScriptedNfcReader::queueCard(const QString &uid)
{
    {
        std::lock_guard lock(m_mutex);
        m_steps.push_back(Step{uid, {}});
    }
    m_wake.notify_all();
}

void ScriptedNfcReader::queueError(const QString &text)
{
    {
        std::lock_guard lock(m_mutex);
        m_steps.push_back(Step{std::nullopt, text});
    }
    m_wake.notify_all();
}

void ScriptedNfcReader::holdCard(const QString &uid)
{
    {
        std::lock_guard lock(m_mutex);
        m_heldCard = uid;
    }
    m_wake.notify_all();
}

void ScriptedNfcReader::removeCard()
{
    // Wakes nobody, since a missing card is nothing a poll waits for.
    std::lock_guard lock(m_mutex);
    m_heldCard.reset();
}

int ScriptedNfcReader::pollCount() const
{
    std::lock_guard lock(m_mutex);
    return m_polls;
}

int ScriptedNfcReader::finishCount() const
{
    std::lock_guard lock(m_mutex);
    return m_finishes;
}

int ScriptedNfcReader::availabilityChecks() const
{
    std::lock_guard lock(m_mutex);
    return m_availabilityChecks;
}

bool ScriptedNfcReader::isAvailable()
{
    std::lock_guard lock(m_mutex);
    // Counted before the possible exception, so failed checks are included.
    ++m_availabilityChecks;
    if (m_availabilityFails)
        throw NfcReaderError(QStringLiteral("Reader query failed"));
    return m_available;
}

QString ScriptedNfcReader::poll(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    ++m_polls;
    // Forgets an interrupt from before this poll; only one that arrives from here on ends the
    // wait.
    m_interrupted = false;
    m_wake.wait_for(lock, timeout,
                    [this] { return !m_steps.empty() || m_heldCard || m_interrupted; });
    // The order decides when several things are ready: a queued step comes before the held card,
    // and both come before an interrupt. "Timeout" is left for a wait that brought none of them.
    if (!m_steps.empty()) {
        Step step = m_steps.front();
        m_steps.pop_front();
        if (step.uid)
            return *step.uid;
        throw NfcReaderError(step.error);
    }
    if (m_heldCard)
        return *m_heldCard;
    if (m_interrupted)
        throw NfcReaderError(QStringLiteral("Cancelled"));
    throw NfcReaderError(QStringLiteral("Timeout"));
}

void ScriptedNfcReader::finish()
{
    std::lock_guard lock(m_mutex);
    ++m_finishes;
}

void ScriptedNfcReader::interrupt()
{
    {
        std::lock_guard lock(m_mutex);
        m_interrupted = true;
    }
    m_wake.notify_all();
}

} // namespace velmora::pos
