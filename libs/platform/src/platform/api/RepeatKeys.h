#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace velmora::platform {

// The "Idempotency-Key" of requests that ask the client for one
// (ApiRequestOptions::idempotent). The same method, path and body get the same
// key until one of them succeeds: the network layer's own resend and the
// user's retry of an unchanged form are one write on the server, while a
// changed form, or the same request after a success, is a new action with a
// new key. Only the newest kMaxKept keys are remembered.
class RepeatKeys
{
public:
    static constexpr qsizetype kMaxKept = 256;

    QString keyFor(const QByteArray &method, const QString &path, const QByteArray &body);
    // The request under `key` succeeded: the next one like it is a new action.
    void succeeded(const QString &key);

private:
    struct Kept
    {
        QByteArray fingerprint;
        QString key;
    };
    QList<Kept> m_kept; // oldest first
};

} // namespace velmora::platform
