#pragma once

#include "platform/connectivity/NetworkMonitor.h"

#include <QObject>

#include <optional>

namespace velmora::platform {

// Whether the operating system reports any network connection: first the
// answer of an immediate query, then every reported change.
class ConnectivityWatcher : public QObject
{
    Q_OBJECT
public:
    explicit ConnectivityWatcher(NetworkMonitor &monitor, QObject *parent = nullptr);

    // No value until the first query answered (or when it failed).
    std::optional<bool> value() const { return m_value; }
    // The latest value; true while there is none.
    bool isOnline() const { return m_value.value_or(true); }

signals:
    void changed(bool connected);

private:
    QCoro::Task<> queryOnce();
    void set(const QStringList &kinds);

    NetworkMonitor &m_monitor;
    std::optional<bool> m_value;
};

} // namespace velmora::platform
