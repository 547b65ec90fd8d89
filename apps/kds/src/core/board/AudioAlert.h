#pragma once

#include <QObject>
#include <QThread>
#include <QUrl>

#include <functional>

class QSoundEffect;

namespace velmora::kds {

// The new-order sound: "sounds/new-order.wav" through QSoundEffect (Debian's
// Qt decodes no MP3), each play stopping the one before. The sound is loaded
// and played on a thread of its own: stopping and starting it waits on the
// sound server for milliseconds at each new order, which the board's frame
// should not. When the sound cannot be loaded or played, that alert and every
// later one go to the fallback (the shared tone output) for the rest of the
// run. Without an audio device it is quiet and reports nothing.
class AudioAlert : public QObject
{
    Q_OBJECT
public:
    static inline const QUrl kSound = QUrl(QStringLiteral("qrc:/sounds/new-order.wav"));

    // `fallback` plays the system's alert tone; its failures are its own.
    explicit AudioAlert(std::function<void()> fallback, QUrl sound = kSound,
                        QObject *parent = nullptr);
    ~AudioAlert() override;

    void playNewOrder();
    void setEnabled(bool on) { m_enabled = on; }
    bool enabled() const { return m_enabled; }
    bool usesFallback() const { return m_useFallback; }
    int played() const { return m_played; }

private:
    // On this object's thread: the sound failed, and whether an alert was lost.
    void onSoundFailed(bool alertLost);

    std::function<void()> m_fallback;
    QThread m_thread;
    QObject *m_player; // lives in m_thread; deleted when it ends
    // Touched only in m_thread: the player's sound, and whether a play waits
    // for it to load (an alert a failed load would otherwise lose).
    QSoundEffect *m_effect = nullptr;
    bool m_playWaiting = false;
    bool m_enabled = true;
    bool m_useFallback = false;
    int m_played = 0;
};

} // namespace velmora::kds
