#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class QSoundEffect;

namespace kds {

// The new-order sound: "sounds/new-order.wav" through QSoundEffect (Debian's
// Qt decodes no MP3), each play stopping the one before. When the sound
// cannot be loaded or played, every later alert goes to the fallback (the
// shared tone output) for the rest of the run. Without an audio device it is
// quiet and reports nothing.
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
    std::function<void()> m_fallback;
    std::unique_ptr<QSoundEffect> m_effect;
    bool m_enabled = true;
    bool m_useFallback = false;
    int m_played = 0;
};

} // namespace kds
