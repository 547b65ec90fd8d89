#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <type_traits>
#include <utility>

namespace velmora::pos {

template<class T>
struct IsStdOptional : std::false_type
{
};
template<class T>
struct IsStdOptional<std::optional<T>> : std::true_type
{
};

// One field of a companion record: absent (the statement leaves the column
// alone), present with a value, or present as NULL. An absent value and a NULL
// are different things: an update with an absent field keeps the stored value,
// one with a NULL field clears it.
template<class T>
class Value
{
public:
    Value() = default;
    Value(std::nullopt_t)
        : m_state(State::Null)
    {
    }
    Value(const std::optional<T> &value)
        : m_state(value ? State::Present : State::Null)
        , m_value(value.value_or(T{}))
    {
    }
    template<class U>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, Value>
                 && !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>
                 && !IsStdOptional<std::remove_cvref_t<U>>::value)
    Value(U &&value)
        : m_state(State::Present)
        , m_value(std::forward<U>(value))
    {
    }

    static Value absent() { return Value(); }

    bool isPresent() const { return m_state != State::Absent; }
    bool isNull() const { return m_state == State::Null; }
    // The value of a present, non-NULL field.
    const T &value() const { return m_value; }
    std::optional<T> toOptional() const
    {
        return m_state == State::Present ? std::optional<T>(m_value) : std::nullopt;
    }

    friend bool operator==(const Value &a, const Value &b)
    {
        if (a.m_state != b.m_state)
            return false;
        return a.m_state != State::Present || a.m_value == b.m_value;
    }

private:
    enum class State { Absent, Null, Present };
    State m_state = State::Absent;
    T m_value{};
};

} // namespace velmora::pos
