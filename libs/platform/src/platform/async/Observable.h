#pragma once

#include <QObject>

#include <utility>

namespace velmora::platform {

// The signal every state holder of the selling screen's data shares: its
// state has been replaced. Templates cannot declare signals themselves, so the
// typed holders derive from this.
class Observable : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

// A value a screen sets and others watch (the search text, the selected
// category). Setting an equal value notifies nobody.
template<class T>
class HeldValue : public Observable
{
public:
    explicit HeldValue(T initial = T{}, QObject *parent = nullptr)
        : Observable(parent)
        , m_state(std::move(initial))
    {
    }

    const T &state() const { return m_state; }

    void set(T value)
    {
        if (value == m_state)
            return;
        m_state = std::move(value);
        emit changed();
    }

private:
    T m_state;
};

} // namespace velmora::platform
