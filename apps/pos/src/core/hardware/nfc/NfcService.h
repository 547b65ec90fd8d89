#pragma once

#include "core/hardware/nfc/NfcReader.h"
#include "core/hardware/nfc/NfcTypes.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace velmora::pos {

// The poll stream of NfcService: a broadcast of NfcEvent to every connected
// listener, no replay of past events. finished() is its end; the stream deletes
// itself after that, so listeners hold it in a QPointer.
class NfcEventStream : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool isClosed() const { return m_closed; }

signals:
    void cardEvent(const NfcEvent &event);
    void finished();

private:
    friend class NfcService;
    bool m_closed = false;
};

// Pauses of the poll loop; tests shorten them.
struct NfcTimings
{
    std::chrono::milliseconds pollWindow{5000}; // one poll for a card
    std::chrono::milliseconds afterCard{2000}; // so a card held still is not reported at once again
    std::chrono::milliseconds unavailableRetry{2000}; // between checks while no reader is there
    std::chrono::milliseconds betweenPolls{500};
    std::chrono::milliseconds readOnceTimeout{15000};
};

// The NFC card reader shared by all screens: availability, one read, or a poll
// loop reporting every card on a stream. The reader's blocking calls run on a
// thread of their own, one at a time; everything else runs on the event loop.
// No reader (or no reader service) is the normal "unavailable" state.
class NfcService : public QObject
{
    Q_OBJECT
public:
    explicit NfcService(std::unique_ptr<NfcReader> reader, NfcTimings timings = {});
    ~NfcService() override;

    // Replaces the reader (tests, or a terminal without hardware). Calls already
    // under way finish on the reader they started with.
    void setReader(std::unique_ptr<NfcReader> reader);
    void setTimings(NfcTimings timings);

    QCoro::Task<bool> isAvailable();
    // Waits up to 15 s for one card; nothing on any failure or the time-out.
    QCoro::Task<std::optional<NfcCard>> readOnce();

    // Starts polling and gives the new stream at once. A stream from an earlier
    // start that is still open ends (finished()) when a new one replaces it.
    NfcEventStream *startPolling();
    // Ends polling and the current stream; safe when not polling.
    void stopPolling();
    bool isPolling() const { return m_polling; }
    // Whether a poll loop is still alive: after `stopPolling` it ends when its
    // current wait or reader call does.
    bool isLoopRunning() const { return m_loopRunning; }

private:
    struct PollOutcome
    {
        std::optional<QString> uid;
        QString error;
    };

    QCoro::Task<> pollLoop();
    QFuture<bool> startAvailabilityCheck();
    QFuture<PollOutcome> startPoll(std::chrono::milliseconds timeout);
    QFuture<void> startFinish();
    void addEvent(const NfcEvent &event);
    void closeStream();

    std::shared_ptr<NfcReader> m_reader;
    NfcTimings m_timings;
    QThreadPool m_readerThread;
    bool m_polling = false;
    bool m_loopRunning = false;
    QPointer<NfcEventStream> m_stream;
};

} // namespace velmora::pos
