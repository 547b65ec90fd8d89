#include "SignInListener.h"

#include "core/placeholders/NeighbourServices.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcSignIn, "velmora.signin")

namespace {
// Started and not awaited: the task keeps its own failure.
QCoro::Task<> detached(const char *what, QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qCWarning(lcSignIn) << what << "failed:" << e.what();
    }
}

void fire(const char *what, QCoro::Task<> task)
{
    // QCoro tasks run eagerly until their first suspension; the wrapper lives
    // in its own frame until the awaited work ends.
    auto wrapper = detached(what, std::move(task));
    QCoro::connect(std::move(wrapper), QCoreApplication::instance(), [] {});
}
}

void connectSignedInChannels()
{
    fire("socket connect", Neighbours::socket().connect());
    Neighbours::printJobs().start([] { return Neighbours::notificationHolder(); });
}

void SignInListener::onChange(const std::optional<RouterSession> &previous, const RouterSession &next)
{
    const bool wasSignedIn = previous && previous->signedIn;
    if (next.signedIn && !wasSignedIn) {
        connectSignedInChannels();
        fire("sync", Neighbours::sync().syncNow());
        fire("low-stock refresh", Neighbours::lowStock().refreshFromServer());
    } else if (!next.signedIn && wasSignedIn) {
        Neighbours::socket().disconnect();
        Neighbours::printJobs().stop();
    }
}
