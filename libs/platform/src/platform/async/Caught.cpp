/*
 * Ends a valueless task in a logged false or Failure when it throws a std::exception; anything
 * else thrown goes on to the awaiting caller.
 */
#include "platform/async/Caught.h"

namespace velmora::platform {

Q_LOGGING_CATEGORY(lcCaught, "velmora.async")

QCoro::Task<bool> caught(QCoro::Task<> task, const char *what)
{
    try {
        // Awaited inside the try because the task's exception is rethrown here.
        co_await std::move(task);
        co_return true;
    } catch (const std::exception &error) {
        qCInfo(lcCaught) << what << "failed:" << error.what();
        co_return false;
    }
}

QCoro::Task<Result<>> caughtWithReason(QCoro::Task<> task, const char *what)
{
    try {
        co_await std::move(task);
        co_return Result<>{};
    } catch (const std::exception &error) {
        qCInfo(lcCaught) << what << "failed:" << error.what();
        co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
    }
}

} // namespace velmora::platform
