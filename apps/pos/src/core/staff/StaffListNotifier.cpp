/*
 * Loads the staff list and tells observers when the state really changes. `reload` runs loadOnce
 * through m_reload; loadOnce builds the next state from the answer or the failure, and setState
 * publishes it.
 */
#include "core/staff/StaffListNotifier.h"

#include "core/staff/StaffRepository.h"

#include <QLoggingCategory>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcStaffList, "velmora.staff.list")

StaffListNotifier::StaffListNotifier(StaffRepository &repository, QObject *parent)
    : Observable(parent)
    , m_repository(repository)
{
}

QCoro::Task<> StaffListNotifier::reload()
{
    co_await m_reload.run();
}

QCoro::Task<> StaffListNotifier::loadOnce()
{
    State next;
    try {
        next = State::loaded(co_await m_repository.list());
    } catch (const std::exception &error) {
        qCWarning(lcStaffList) << "staff list not loaded:" << error.what();
        next = m_state.failedWith(StaffRepository::friendlyError(error));
    }
    setState(std::move(next));
}

void StaffListNotifier::setState(State next)
{
    // A refresh that brings an equal state emits nothing, so watchers are not updated needlessly.
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit changed();
}

} // namespace velmora::pos
