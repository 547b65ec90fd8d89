#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <QCoroTask>

namespace velmora::platform {

// What the operating system reports about the network: the list of active
// connection kinds ("wifi", "ethernet", "mobile", "bluetooth", "other"), or
// ["none"]. Tests substitute their own monitor.
class NetworkMonitor : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // May throw when the query itself fails.
    virtual QCoro::Task<QStringList> activeKinds() = 0;

    static bool anyConnection(const QStringList &kinds);

signals:
    // Emitted only when the list differs from the previous one.
    void kindsChanged(const QStringList &kinds);
};

// QNetworkInformation where a backend exists (NetworkManager on Linux); without
// one, the network interfaces are looked at every few seconds.
class SystemNetworkMonitor : public NetworkMonitor
{
    Q_OBJECT
public:
    explicit SystemNetworkMonitor(QObject *parent = nullptr);

    QCoro::Task<QStringList> activeKinds() override;

private:
    QStringList currentKinds() const;
    void recheck();

    bool m_hasBackend = false;
    QStringList m_last;
    QTimer m_poll;
};

} // namespace velmora::platform
