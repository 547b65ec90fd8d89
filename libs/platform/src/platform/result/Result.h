#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace velmora::platform {

// Why a step a screen asked for did not happen.
enum class FailureKind {
    refused,     // the server or the offline records answered "no" (wrong PIN, unknown brand)
    unreachable, // no answer: no connection, a time-out, a server error, a refused address
    notSetUp,    // the device lacks what the step needs (no brand yet, never signed in online)
    unexpected,  // anything else: a broken answer, the secure store failing
};

// A failure as a screen shows it: its kind, to decide what comes next, and the
// text for the person at the terminal, in the language chosen when it failed.
struct Failure
{
    FailureKind kind = FailureKind::unexpected;
    QString message;
    // The server's answer status when the server answered with an error; the
    // message is already in the terminal's language, so a caller that acts on
    // what the server said reads this instead.
    std::optional<int> status;

    friend bool operator==(const Failure &, const Failure &) = default;
};

// What a service gives the screens: a value, or the Failure. Exceptions stay
// inside the service; this is what crosses to the caller. No exception may
// reach a screen: QCoro::connect drops a task's exception without calling
// back. Work whose only outcome is done or not (a print, a drawer kick, a
// background refresh) gives a plain bool or empty value instead and writes
// why it failed to the problem log.
//
//     QCoro::Task<Result<QString>> find(...);
//     co_return QStringLiteral("found");           // a value
//     co_return Failure{FailureKind::refused, t};  // a failure
template<typename T = void>
class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_content(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Failure failure)
        : m_content(std::in_place_index<1>, std::move(failure))
    {
    }

    bool ok() const { return m_content.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok() (else it throws std::bad_variant_access).
    const T &value() const { return std::get<0>(m_content); }
    // Only when !ok() (else it throws std::bad_variant_access).
    const Failure &failure() const { return std::get<1>(m_content); }
    // The failure, or nothing when it succeeded.
    std::optional<Failure> failureIfAny() const
    {
        return ok() ? std::nullopt : std::optional<Failure>(std::get<1>(m_content));
    }

private:
    std::variant<T, Failure> m_content;
};

// A step that gives nothing back but may fail: Result<>{} is the success.
template<>
class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Failure failure)
        : m_failure(std::move(failure))
    {
    }

    bool ok() const { return !m_failure.has_value(); }
    explicit operator bool() const { return ok(); }

    // Only when !ok() (else it throws std::bad_optional_access).
    const Failure &failure() const { return m_failure.value(); }
    const std::optional<Failure> &failureIfAny() const { return m_failure; }

private:
    std::optional<Failure> m_failure;
};

} // namespace velmora::platform
