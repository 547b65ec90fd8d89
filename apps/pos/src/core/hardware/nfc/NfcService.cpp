/*
 * Puts a blocking card reader behind calls that suit the event loop. Reader calls become jobs on a
 * pool of one thread, and the coroutines await their futures. The poll loop alternates
 * availability checks and polls while m_polling is set, and reports through addEvent to whichever
 * stream is current. Starting and stopping change the flag and the stream at once, while a loop
 * under way notices only after its current wait.
 */
#include "core/hardware/nfc/NfcService.h"

#include "platform/i18n/LanguageCase.h"
#include "platform/async/Detached.h"
#include "core/hardware/nfc/PcscNfcReader.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTimer>

using namespace velmora::platform;

namespace velmora::pos {

NfcService::NfcService(std::unique_ptr<NfcReader> reader, NfcTimings timings)
    : m_reader(std::move(reader))
    , m_timings(timings)
{
    qRegisterMetaType<NfcEvent>();
    // One thread: the reader serves one operation at a time.
    m_readerThread.setMaxThreadCount(1);
    // A negative expiry keeps the thread alive through the pauses between jobs.
    m_readerThread.setExpiryTimeout(-1);
}

// The interrupt must come before the wait, or a poll under way could hold up destruction for its
// whole window, by default 5 s from the loop or 15 s from readOnce.
NfcService::~NfcService()
{
    m_polling = false;
    closeStream();
    if (m_reader)
        m_reader->interrupt();
    m_readerThread.waitForDone();
}

void NfcService::setReader(std::unique_ptr<NfcReader> reader)
{
    m_reader = std::move(reader);
}

void NfcService::setTimings(NfcTimings timings)
{
    m_timings = timings;
}

// The blocking reader calls are started from plain functions, never from a
// lambda written inside a coroutine: the lambda's captures are then ordinary
// copies, whatever the compiler does with coroutine temporaries.
QFuture<bool> NfcService::startAvailabilityCheck()
{
    // The job holds its own shared_ptr, so setReader can replace m_reader meanwhile; the old
    // reader lives until the last job using it lets go.
    std::shared_ptr<NfcReader> reader = m_reader;
    return QtConcurrent::run(&m_readerThread, [reader]() -> bool {
        // An exception would travel through the future into the awaiting coroutine and end the
        // poll loop, so a failed query counts as unavailable.
        try {
            return reader && reader->isAvailable();
        } catch (...) {
            return false;
        }
    });
}

QFuture<NfcService::PollOutcome> NfcService::startPoll(std::chrono::milliseconds timeout)
{
    std::shared_ptr<NfcReader> reader = m_reader;
    // Poll and finish in one job, so no other reader call comes between them.
    return QtConcurrent::run(&m_readerThread, [reader, timeout]() -> PollOutcome {
        PollOutcome outcome;
        if (!reader) {
            outcome.error = QStringLiteral("No NFC reader");
            return outcome;
        }
        // uid is set only when poll returns; after an exception it stays unset and error holds the
        // text, in which pollLoop looks for "Timeout".
        try {
            outcome.uid = upperAscii(reader->poll(timeout));
        } catch (const NfcReaderError &e) {
            outcome.error = e.text();
        } catch (const std::exception &e) {
            outcome.error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            outcome.error = QStringLiteral("NFC read failed");
        }
        // Runs after a failed poll too, since a poll that throws can leave a session open. A
        // failure here does not alter the outcome.
        try {
            reader->finish();
        } catch (...) {
        }
        return outcome;
    });
}

QFuture<void> NfcService::startFinish()
{
    std::shared_ptr<NfcReader> reader = m_reader;
    return QtConcurrent::run(&m_readerThread, [reader]() {
        try {
            if (reader)
                reader->finish();
        } catch (...) {
        }
    });
}

QCoro::Task<bool> NfcService::isAvailable()
{
    QFuture<bool> future = startAvailabilityCheck();
    co_return co_await future;
}

QCoro::Task<std::optional<NfcCard>> NfcService::readOnce()
{
    // Shares the one reader thread with the poll loop: during a poll this job waits its turn, and
    // its time-out counts from when it starts to run.
    QFuture<PollOutcome> future = startPoll(m_timings.readOnceTimeout);
    const PollOutcome outcome = co_await future;
    if (!outcome.uid || outcome.uid->isEmpty())
        co_return std::nullopt;
    co_return NfcCard{*outcome.uid};
}

NfcEventStream *NfcService::startPolling()
{
    closeStream();
    m_stream = new NfcEventStream(this);
    // Set before the loop is started, because the coroutine runs at once up to its first wait and
    // would end immediately with the flag down.
    m_polling = true;
    // One loop at most: a loop still running from an earlier start sees the flag
    // set again and carries on into the new stream.
    if (!m_loopRunning)
        startDetached(pollLoop(), "NFC poll loop");
    return m_stream;
}

void NfcService::stopPolling()
{
    m_polling = false;
    startFinish(); // queued behind any reader call under way
    closeStream();
}

// Without an open stream the event is dropped, so a card found by a poll that outlasts stopPolling
// reaches nobody unless a new stream has been started by then.
void NfcService::addEvent(const NfcEvent &event)
{
    if (m_stream && !m_stream->m_closed)
        emit m_stream->cardEvent(event);
}

void NfcService::closeStream()
{
    if (!m_stream)
        return;
    NfcEventStream *stream = m_stream;
    // Detached before finished() goes out, so a listener that calls stopPolling from its slot does
    // not close this stream a second time. deleteLater keeps the object valid while its own signal
    // is being delivered.
    m_stream = nullptr;
    stream->m_closed = true;
    emit stream->finished();
    stream->deleteLater();
}

QCoro::Task<> NfcService::pollLoop()
{
    // The service can be destroyed during a wait while this coroutine lives on, so self is tested
    // after every co_await before a member is touched.
    QPointer<NfcService> self(this);
    m_loopRunning = true;
    while (m_polling) {
        QFuture<bool> check = startAvailabilityCheck();
        const bool available = co_await check;
        if (!self)
            co_return;
        if (!available) {
            addEvent(NfcEvent::ofUnavailable());
            co_await QCoro::sleepFor(m_timings.unavailableRetry);
            if (!self)
                co_return;
            // This path skips startPoll, whose job otherwise calls finish, so it ends the session
            // itself before the next check.
            QFuture<void> finished = startFinish();
            co_await finished;
            if (!self)
                co_return;
            continue;
        }

        QFuture<PollOutcome> poll = startPoll(m_timings.pollWindow);
        const PollOutcome outcome = co_await poll;
        if (!self)
            co_return;
        // A time-out matches neither branch and stays silent. With the default timings the next
        // check follows 2000 + 500 = 2500 ms after a card, but 500 ms after a time-out or an
        // error.
        if (outcome.uid && !outcome.uid->isEmpty()) {
            addEvent(NfcEvent::ofCard(*outcome.uid));
            co_await QCoro::sleepFor(m_timings.afterCard);
            if (!self)
                co_return;
        } else if (!outcome.error.contains(QLatin1String("Timeout"))) {
            addEvent(NfcEvent::ofError(outcome.error));
        }

        co_await QCoro::sleepFor(m_timings.betweenPolls);
        if (!self)
            co_return;
    }
    // No wait lies between the failed loop test and this line, so startPolling cannot mistake a
    // loop that is about to end for a running one.
    m_loopRunning = false;
}

} // namespace velmora::pos
