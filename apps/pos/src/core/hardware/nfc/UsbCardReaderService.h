#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;

namespace velmora::pos {

// A USB card reader that "types" the card number and Enter. While any listener
// is registered, the service filters every key event of the program where it
// enters (at the window) and tells the reader's fast bursts from a person's
// typing: 4 to 20 characters A-Z, a-z, 0-9 or "-", each within 100 ms of the
// previous key, ended by Enter within 100 ms. Such an Enter is consumed; every
// other key goes on to the screen untouched.
class UsbCardReaderService : public QObject
{
    Q_OBJECT
public:
    using Listener = std::function<void(const QString &uid)>;
    using ListenerId = quint64;
    using Clock = std::function<qint64()>; // microseconds, monotonic

    UsbCardReaderService();
    ~UsbCardReaderService() override;

    // Listeners are called in the order added, with the UID in upper case.
    // Each registration has its own id; registering the same function twice
    // calls it twice.
    ListenerId addListener(Listener listener);
    // Removes that registration; the last removal stops listening to keys and
    // forgets any half-read card number.
    void removeListener(ListenerId id);

    bool isAttached() const { return m_attached; }
    void setClockForTests(Clock clock);

    static constexpr qint64 kMaxGapMicros = 100'000;
    static constexpr int kMinLength = 4;
    static constexpr int kMaxLength = 20;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool onKey(const QKeyEvent &event); // true: handled
    void emitUid(const QString &text);
    void attach();
    void detach();

    struct Entry
    {
        ListenerId id;
        Listener listener;
    };
    std::vector<Entry> m_listeners;
    ListenerId m_nextId = 1;
    QString m_buffer;
    std::optional<qint64> m_lastKeyMicros;
    bool m_attached = false;
    Clock m_clock;
};

} // namespace velmora::pos
