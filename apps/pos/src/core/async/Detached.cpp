#include "core/async/Detached.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcDetached, "velmora.async")

namespace {
QCoro::Task<> runDetached(QCoro::Task<> task, QByteArray what)
{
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
