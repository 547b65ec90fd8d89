#pragma once

#include <QString>

#include <utility>

namespace velmora::platform {

// A value that comes from a query or a stream: loading until the first
// result, then the latest result, or the latest failure's message. A failure
// keeps the value delivered before it (`hasValue` tells whether there was one).
template<class T>
struct Loadable
{
    enum class Phase { loading, data, error };

    Phase phase = Phase::loading;
    T value{};
    QString error;
    bool hasValue = false;

    static Loadable loaded(T value) { return Loadable{Phase::data, std::move(value), {}, true}; }
    static Loadable failed(QString message)
    {
        return Loadable{Phase::error, T{}, std::move(message)};
    }
    // This one failed: the phase is error, the earlier value stays.
    Loadable failedWith(QString message) const
    {
        return Loadable{Phase::error, value, std::move(message), hasValue};
    }

    bool isLoading() const { return phase == Phase::loading; }
    bool hasData() const { return phase == Phase::data; }
    bool hasError() const { return phase == Phase::error; }

    friend bool operator==(const Loadable &, const Loadable &) = default;
};

} // namespace velmora::platform
