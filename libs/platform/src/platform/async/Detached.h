#pragma once

#include <QCoroTask>

#include <type_traits>
#include <utility>

namespace velmora::platform {

// Starts work that nobody awaits: the task runs on by itself until it ends,
// however long that is. A failure it ends with is logged with `what` (a short
// description such as "sync"), never rethrown. The task must not refer to an
// object that can go away before it ends (a widget above all): hand it values
// and services that live as long as the program.
void startDetached(QCoro::Task<> task, const char *what);

// How many detached tasks have not ended yet. A test waits for none before it
// takes down the services they use: a task still waiting on a request when its
// client goes away never ends.
int detachedTasksRunning();

template<typename T>
    requires(!std::is_void_v<T>)
void startDetached(QCoro::Task<T> task, const char *what)
{
    // The result is not wanted; only the task's end matters.
    auto discarded = [](QCoro::Task<T> running) -> QCoro::Task<> { co_await std::move(running); };
    startDetached(discarded(std::move(task)), what);
}

} // namespace velmora::platform
