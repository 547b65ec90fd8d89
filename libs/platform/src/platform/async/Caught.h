#pragma once

#include "platform/api/FriendlyErrors.h"
#include "platform/result/Result.h"

#include <QCoroTask>
#include <QLoggingCategory>

#include <exception>
#include <optional>

namespace velmora::platform {

Q_DECLARE_LOGGING_CATEGORY(lcCaught)

// A task's value, or nothing when it ended in a failure (logged with `what`).
// A widget takes results through QCoro::connect and must never be handed an
// exception: a service whose failures may still throw is passed through this.
template<typename T>
QCoro::Task<std::optional<T>> caught(QCoro::Task<T> task, const char *what)
{
    try {
        co_return co_await std::move(task);
    } catch (const std::exception &error) {
        qCInfo(lcCaught) << what << "failed:" << error.what();
        co_return std::nullopt;
    }
}

// Whether a task without a value finished (true) or failed (false, logged).
QCoro::Task<bool> caught(QCoro::Task<> task, const char *what);

// A task's value, or the failure it ended in as a screen shows it: its kind
// and its text in the chosen language (`failureKindOf`, `friendlyMessageOf`;
// logged with `what`). For a caller that says why something did not happen.
template<typename T>
QCoro::Task<Result<T>> caughtWithReason(QCoro::Task<T> task, const char *what)
{
    try {
        co_return Result<T>(co_await std::move(task));
    } catch (const std::exception &error) {
        qCInfo(lcCaught) << what << "failed:" << error.what();
        co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
    }
}

// Whether a task without a value finished, or the failure it ended in.
QCoro::Task<Result<>> caughtWithReason(QCoro::Task<> task, const char *what);

} // namespace velmora::platform
