#pragma once

#include <QtGlobal>

#include <chrono>
#include <memory>

class QNetworkReply;

// Bounds one reply of any network access: its body may not grow past
// `maxBytes` (by the length it announces, else by what has arrived), and the
// whole request may not last past `deadline`, however slowly its bytes keep
// coming. Either ends the reply (aborted); the caller reads which. Made right
// after the request is sent, before anything waits for the reply's end.
class ReplyLimits
{
public:
    ReplyLimits(QNetworkReply *reply, qint64 maxBytes, std::chrono::milliseconds deadline);

    bool tooLarge() const { return m_state->tooLarge; }
    bool overDeadline() const { return m_state->overDeadline; }

private:
    struct State
    {
        bool tooLarge = false;
        bool overDeadline = false;
    };
    std::shared_ptr<State> m_state;
};
