#pragma once

#include "core/connectivity/NetworkMonitor.h"

#include <QStringList>

#include <QCoroTask>

#include <stdexcept>

// The platform's network as the test sets it: `change` tells the listeners,
// `failing` makes the question itself fail.
class FakeNetworkMonitor : public NetworkMonitor
{
public:
    QStringList kinds{QStringLiteral("wifi")};
    bool failing = false;

    QCoro::Task<QStringList> activeKinds() override
    {
        if (failing)
            throw std::runtime_error("no network service");
        QStringList answer = kinds; // co_return moves from an lvalue
        co_return answer;
    }
    void change(const QStringList &next)
    {
        kinds = next;
        emit kindsChanged(next);
    }
};
