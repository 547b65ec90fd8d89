#include "platform/async/Detached.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QScopeGuard>

#include <atomic>
#include <exception>

namespace velmora::platform {

Q_LOGGING_CATEGORY(lcDetached, "velmora.async")

namespace {
std::atomic<int> g_running{0};

QCoro::Task<> runDetached(QCoro::Task<> task, QByteArray what)
{
    ++g_running;
    const auto ended = qScopeGuard([] { --g_running; });
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCWarning(lcDetached) << what.constData() << "failed:" << error.what();
    } catch (...) {
        qCWarning(lcDetached) << what.constData() << "failed";
    }
}
} // namespace

void startDetached(QCoro::Task<> task, const char *what)
{
    // A task object that goes away does not stop its coroutine: QCoro frees
    // the frame when the coroutine ends, so this wrapper lives exactly as long
    // as the work it waits for.
    runDetached(std::move(task), QByteArray(what));
}

int detachedTasksRunning()
{
    return g_running.load();
}

} // namespace velmora::platform
