#include "platform/api/ReplyLimits.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace velmora::platform {

namespace {
// What the reply may hold before its reader takes it: the network thread
// stops reading from the server while this is full.
constexpr qint64 kHeldBytes = 256 * 1024;
} // namespace

ReplyLimits::ReplyLimits(QNetworkReply *reply, qint64 maxBytes, std::chrono::milliseconds deadline,
                         Reading reading)
    : m_state(std::make_shared<State>())
{
    reply->setReadBufferSize(kHeldBytes);
    auto overLimit = [reply, state = m_state, maxBytes](qint64 bytes) {
        if (bytes <= maxBytes || state->tooLarge || state->overDeadline)
            return;
        // Counts even when the last bytes and the end came together.
        state->tooLarge = true;
        state->body.clear();
        state->body.squeeze();
        if (!reply->isFinished())
            reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, overLimit] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            overLimit(length.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [overLimit](qint64 received, qint64) { overLimit(received); });
    if (reading == Reading::collected) {
        // Made before the caller waits for the end, so this runs first on
        // each arrival and at the end: nothing is left in the reply.
        auto collect = [reply, state = m_state, overLimit] {
            if (!reply->isOpen()) // aborted: nothing more to read
                return;
            const QByteArray piece = reply->readAll();
            if (piece.isEmpty() || state->tooLarge || state->overDeadline)
                return;
            state->received += piece.size();
            overLimit(state->received);
            if (!state->tooLarge)
                state->body += piece;
        };
        QObject::connect(reply, &QNetworkReply::readyRead, reply, collect);
        QObject::connect(reply, &QNetworkReply::finished, reply, collect);
    } else {
        // What is still unread when the reply ends counts as well.
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [reply, overLimit] { overLimit(reply->bytesAvailable()); });
    }

    // Lives as long as the reply, stops when it ends.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, state = m_state] {
        if (reply->isFinished() || state->tooLarge)
            return;
        state->overDeadline = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(deadline);
}

} // namespace velmora::platform
