#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <memory>

class QNetworkReply;

namespace velmora::platform {

// Bounds one reply of any network access: its body may not grow past
// `maxBytes` (by the length it announces, else by what has arrived), and the
// whole request may not last past `deadline`, however slowly its bytes keep
// coming. Either ends the reply (aborted); the caller reads which. Made right
// after the request is sent, before anything waits for the reply's end.
//
// The network thread reads ahead of what the main thread is told, so the
// reply itself holds only a small buffer: by default the limits read the body
// as it arrives, counting it against the limit, and the caller takes it from
// body() once the reply has ended (the reply's own readAll() is then empty).
// A caller that reads the body itself as it comes (a download into a file)
// says so with `Reading::byCaller`. Either way memory stays within the limit
// and a few hundred KiB whatever the server sends.
class ReplyLimits
{
public:
    enum class Reading { collected, byCaller };

    ReplyLimits(QNetworkReply *reply, qint64 maxBytes, std::chrono::milliseconds deadline,
                Reading reading = Reading::collected);

    bool tooLarge() const { return m_state->tooLarge; }
    bool overDeadline() const { return m_state->overDeadline; }
    // The body read so far (collected replies; empty once too large).
    QByteArray body() const { return m_state->body; }

private:
    struct State
    {
        bool tooLarge = false;
        bool overDeadline = false;
        qint64 received = 0;
        QByteArray body;
    };
    std::shared_ptr<State> m_state;
};

} // namespace velmora::platform
