#pragma once

#include <QObject>

#include <QCoroTask>

#include <functional>

namespace velmora::pos {

// The realtime services as the application frame starts and stops them.

// The realtime socket.
class PosSocketServiceInterface
{
public:
    virtual ~PosSocketServiceInterface() = default;
    virtual QCoro::Task<> connect() = 0;
    virtual void disconnect() = 0;
};

// The poll of the server's print jobs; the getter returns the incoming-notification holder.
class PrintJobsClientInterface
{
public:
    virtual ~PrintJobsClientInterface() = default;
    virtual void start(std::function<QObject *()> notifications) = 0;
    virtual void stop() = 0;
};

// The low-stock warning holder.
class LowStockInterface
{
public:
    virtual ~LowStockInterface() = default;
    virtual QCoro::Task<> refreshFromServer() = 0;
};

} // namespace velmora::pos
