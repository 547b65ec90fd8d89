#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace velmora::platform {

// Emits cancelled(reason) once, when its token is cancelled.
class CancellationSignal : public QObject
{
    Q_OBJECT
signals:
    void cancelled(const QString &reason);
};

// Shared by the one who may cancel (a dialog's cancel button) and the work
// that listens (a download). Copies refer to the same token.
class CancellationToken
{
public:
    using Signal = CancellationSignal;

    CancellationToken();

    // The first call wins; later calls are ignored.
    void cancel(const QString &reason);
    bool isCancelled() const { return m_state->cancelled; }
    QString reason() const { return m_state->reason; }

    // Emits cancelled(reason) once, when the token is cancelled.
    const Signal *signal() const { return &m_state->signal; }

private:
    struct State
    {
        bool cancelled = false;
        QString reason;
        Signal signal;
    };
    std::shared_ptr<State> m_state;
};

} // namespace velmora::platform
