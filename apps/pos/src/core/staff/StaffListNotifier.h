#pragma once

#include "platform/async/CoalescingRun.h"
#include "platform/async/Loadable.h"
#include "platform/async/Observable.h"
#include "core/staff/StaffMember.h"

#include <QList>

#include <QCoroTask>

namespace velmora::pos {

class StaffRepository;

// The tenant's staff accounts as the staff screens show them: loading until
// the first answer, then the list, or the failure's friendly text (the list
// loaded before it stays). Loaded at first use and again on `reload` (the
// list screen's refresh, after a save or a deletion); otherwise it keeps what
// it has, also while no screen watches it.
class StaffListNotifier : public velmora::platform::Observable
{
public:
    using State = velmora::platform::Loadable<QList<StaffMember>>;

    explicit StaffListNotifier(StaffRepository &repository, QObject *parent = nullptr);

    const State &state() const { return m_state; }

    // Reads the list again; a reload asked for while one runs is served by
    // one more read after it. Never fails.
    QCoro::Task<> reload();

private:
    QCoro::Task<> loadOnce();
    void setState(State next);

    StaffRepository &m_repository;
    State m_state;
    velmora::platform::CoalescingRun m_reload{[this] { return loadOnce(); }};
};

} // namespace velmora::pos
