#pragma once

#include "core/router/RouterSession.h"

#include <QObject>

#include <QCoroTask>

namespace velmora::pos {

// The sign-in session as the application frame sees it (the session state
// holder and its restore; `SignedOutSession` in core/app/StandInServices.h).
class SessionInterface : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Reads the stored session and leaves a signed-out state at the right stage;
    // never fails towards its caller.
    virtual QCoro::Task<> restore() = 0;
    virtual RouterSession current() const = 0;
signals:
    // Every change of the session, with the state before and after.
    void changed(const RouterSession &previous, const RouterSession &next);
};

} // namespace velmora::pos
