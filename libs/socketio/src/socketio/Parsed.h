#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace velmora::socketio {

// What a decoder read from a frame: the value, or why the frame is not one.
template<typename T>
struct Parsed
{
    std::optional<T> value;
    QString error;

    static Parsed ok(T v) { return Parsed{std::move(v), {}}; }
    static Parsed fail(QString why) { return Parsed{std::nullopt, std::move(why)}; }
    explicit operator bool() const { return value.has_value(); }
};

} // namespace velmora::socketio
