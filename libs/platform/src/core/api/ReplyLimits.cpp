#include "core/api/ReplyLimits.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

ReplyLimits::ReplyLimits(QNetworkReply *reply, qint64 maxBytes, std::chrono::milliseconds deadline)
    : m_state(std::make_shared<State>())
{
    auto overLimit = [reply, state = m_state, maxBytes](qint64 bytes) {
        if (bytes <= maxBytes || state->tooLarge || state->overDeadline)
            return;
        // Counts even when the last bytes and the end came together.
        state->tooLarge = true;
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
    // Made before the caller waits for the end, so this runs first: what is
    // still unread when the reply ends counts as well.
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, overLimit] { overLimit(reply->bytesAvailable()); });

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
