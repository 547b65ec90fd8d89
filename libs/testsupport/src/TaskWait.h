#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// QCoro::waitFor never returns when the awaited task throws (its own waiting
// coroutine dies with the exception and nobody ends the event loop). Tests
// wait through these instead: the task is awaited inside a coroutine that
// catches, so the wait always ends.

namespace testsupport_detail {
template<typename T>
QCoro::Task<> awaitInto(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
}

inline QCoro::Task<> awaitInto(QCoro::Task<> task, std::exception_ptr *error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}
} // namespace testsupport_detail

// Runs a task to its end and gives its result, or throws its exception here,
// in the test's own frame (so EXPECT_THROW and try/catch work on it).
template<typename T>
T waitOrThrow(QCoro::Task<T> task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(testsupport_detail::awaitInto(std::move(task), &error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        QCoro::waitFor(testsupport_detail::awaitInto(std::move(task), &result, &error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

// Runs a task to its end and gives its failure (null when it succeeded).
template<typename T>
std::exception_ptr waitForFailure(QCoro::Task<T> task)
{
    try {
        waitOrThrow(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}
