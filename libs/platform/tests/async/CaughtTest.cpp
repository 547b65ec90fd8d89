// A failed task handed to a screen as its reason: the kind and the text the
// screen shows, never an exception.
#include "TaskWait.h"

#include "platform/api/ApiException.h"
#include "platform/async/Caught.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/err.h"

#include <QJsonObject>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace velmora::platform;

namespace {

// The work is taken by value, so the coroutine frame owns it however long the caller's lambda
// lives. It runs inside the body, so what it throws is kept in the task and comes out only where
// the task is awaited.
QCoro::Task<int> answerOf(std::function<int()> work)
{
    co_return work();
}

QCoro::Task<> doneOf(std::function<void()> work)
{
    work();
    co_return;
}

// Only the status and the body vary between the refusals. The kind and the "refused" text stay the
// same, so neither can explain a difference between the expected failures.
ApiException refusal(int status, const QJsonObject &body)
{
    return ApiException(ApiErrorKind::badResponse, QStringLiteral("refused"), "POST",
                        QUrl(QStringLiteral("http://127.0.0.1/x")), status, body);
}

} // namespace

TEST(CaughtWithReasonTest, GivesTheValueOrTheFailureAsTheScreenShowsIt)
{
    const Result<int> value = waitOrThrow(caughtWithReason(answerOf([] { return 7; }), "value"));
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(value.value(), 7);
    EXPECT_TRUE(waitOrThrow(caughtWithReason(doneOf([] {}), "done")).ok());

    ApiException named = refusal(409, QJsonObject{{"message", "taken already"}});
    // The body is empty, so the server offers no text and the expected one can come only from the
    // friendly message set below.
    ApiException withText = refusal(400, QJsonObject{});
    withText.setFriendlyMessage(QStringLiteral("the client's own text"));
    // The status decides between the first two kinds: 409 and 400 become refused, 503 becomes
    // unreachable. The text of a plain runtime_error is not shown; the translated unknown-error
    // text takes its place.
    const struct
    {
        const char *name;
        std::function<void()> fail;
        Failure expected;
    } cases[] = {
            {"the server's answer", [named] { throw named; },
             Failure{FailureKind::refused, QStringLiteral("taken already")}},
            {"the client's text first", [withText] { throw withText; },
             Failure{FailureKind::refused, QStringLiteral("the client's own text")}},
            {"a server error", [] { throw refusal(503, QJsonObject{}); },
             Failure{FailureKind::unreachable, t(tr::errApiServerUnavailable)}},
            {"anything else, in the chosen language",
             [] { throw std::runtime_error("a settings key was refused"); },
             Failure{FailureKind::unexpected, t(tr::errApiUnknown)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<int> withValue = waitOrThrow(caughtWithReason(answerOf([&c]() -> int {
                                                                       c.fail();
                                                                       // Not reached, as each case throws first; it gives
                                                                       // the lambda its int result.
                                                                       return 0;
                                                                   }),
                                                                   "value"));
        ASSERT_FALSE(withValue.ok());
        EXPECT_EQ(withValue.failure(), c.expected);
        // The same failure again through a task without a value, because Result<> has to carry it
        // just as Result<int> does.
        const Result<> without = waitOrThrow(caughtWithReason(doneOf(c.fail), "done"));
        ASSERT_FALSE(without.ok());
        EXPECT_EQ(without.failure(), c.expected);
    }
}
