#pragma once

#include "core/hardware/nfc/NfcReader.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace velmora::pos {

// A reader driven by a script, for tests and for running without hardware.
// Polls answer the queued steps in order; a card "held" to the reader answers
// every poll while no step is queued; otherwise a poll waits its time-out and
// reports "Timeout". Thread-safe: the service calls it from its reader thread.
class ScriptedNfcReader : public NfcReader
{
public:
    void setAvailable(bool available);
    void setAvailabilityFails(bool fails); // isAvailable throws
    void queueCard(const QString &uid);
    void queueError(const QString &text);
    void holdCard(const QString &uid); // stays on the reader until removeCard()
    void removeCard();

    int pollCount() const;
    int finishCount() const;
    int availabilityChecks() const;

    bool isAvailable() override;
    QString poll(std::chrono::milliseconds timeout) override;
    void finish() override;
    void interrupt() override;

private:
    struct Step
    {
        std::optional<QString> uid;
        QString error;
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_available = true;
    bool m_availabilityFails = false;
    bool m_interrupted = false;
    std::deque<Step> m_steps;
    std::optional<QString> m_heldCard;
    int m_polls = 0;
    int m_finishes = 0;
    int m_availabilityChecks = 0;
};

} // namespace velmora::pos
