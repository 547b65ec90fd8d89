/*
 * Turns the keystrokes of a card reader into UIDs for registered listeners. The first addListener
 * installs the service as an event filter on the application object, and removing the last
 * listener takes it off again. In between, each window-level key press runs through onKey, which
 * gathers characters in m_buffer, and a fitting Enter hands the text to emitUid. detach() clears
 * the buffer and the last key time, so a later attach starts with no half-read number.
 */
#include "core/hardware/nfc/UsbCardReaderService.h"

#include "platform/i18n/LanguageCase.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QKeyEvent>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

qint64 monotonicMicros()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed() / 1000;
}

bool isCardCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-';
}

} // namespace

UsbCardReaderService::UsbCardReaderService()
    : m_clock(monotonicMicros)
{
}

UsbCardReaderService::~UsbCardReaderService()
{
    detach();
}

void UsbCardReaderService::setClockForTests(Clock clock)
{
    // An empty function puts the monotonic clock back, so onKey can call m_clock without a check.
    m_clock = clock ? std::move(clock) : Clock(monotonicMicros);
}

UsbCardReaderService::ListenerId UsbCardReaderService::addListener(Listener listener)
{
    const ListenerId id = m_nextId++;
    m_listeners.push_back(Entry{id, std::move(listener)});
    attach();
    return id;
}

void UsbCardReaderService::removeListener(ListenerId id)
{
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->id == id) {
            m_listeners.erase(it);
            break;
        }
    }
    if (m_listeners.empty())
        detach();
}

void UsbCardReaderService::attach()
{
    // Without an application object m_attached stays false, and the next addListener tries again.
    if (m_attached || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_attached = true;
}

void UsbCardReaderService::detach()
{
    if (!m_attached)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_attached = false;
    m_buffer.clear();
    m_lastKeyMicros.reset();
}

bool UsbCardReaderService::eventFilter(QObject *watched, QEvent *event)
{
    // A key event first reaches the window and is then passed on to the focused
    // widget and its parents, each time through this filter. Counting it only at
    // the window sees every key press exactly once.
    if (event->type() == QEvent::KeyPress && watched->isWindowType())
        return onKey(*static_cast<QKeyEvent *>(event));
    return false;
}

bool UsbCardReaderService::onKey(const QKeyEvent &event)
{
    // Leaving before the clock is read means repeats of a held key neither fill the buffer nor
    // move the last key time.
    if (event.isAutoRepeat())
        return false;

    const qint64 now = m_clock();
    const qint64 gap = m_lastKeyMicros ? now - *m_lastKeyMicros : 0;
    m_lastKeyMicros = now;
    // A gap of exactly 100,000 µs still belongs to the burst; 100,001 drops the buffer. A late
    // Enter therefore finds nothing and goes on to the screen.
    if (gap > kMaxGapMicros && !m_buffer.isEmpty())
        m_buffer.clear();

    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
        const QString text = m_buffer.trimmed();
        m_buffer.clear();
        if (text.size() >= kMinLength && text.size() <= kMaxLength) {
            emitUid(text);
            // Stops only this Enter; the characters before it have already reached the focused
            // widget.
            return true;
        }
        return false;
    }

    const QString typed = event.text();
    if (typed.isEmpty())
        return false; // shift, arrows and the like
    // Any other character empties the buffer: "12 34" leaves just "34", too short for a UID.
    if (m_buffer.size() < kMaxLength && typed.size() == 1 && isCardCharacter(typed.at(0)))
        m_buffer.append(typed);
    else
        m_buffer.clear();
    return false;
}

void UsbCardReaderService::emitUid(const QString &text)
{
    const QString uid = upperAscii(text);
    // A copy: listeners added or removed by a listener count from the next card.
    const std::vector<Entry> listeners = m_listeners;
    for (const Entry &entry : listeners) {
        try {
            entry.listener(uid);
        } catch (const std::exception &e) {
            qWarning() << "USB card reader listener failed:" << e.what();
        } catch (...) {
            qWarning() << "USB card reader listener failed";
        }
    }
}

} // namespace velmora::pos
