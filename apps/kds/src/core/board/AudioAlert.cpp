#include "core/board/AudioAlert.h"

#include <QSoundEffect>

namespace kds {

AudioAlert::AudioAlert(std::function<void()> fallback, QUrl sound, QObject *parent)
    : QObject(parent)
    , m_fallback(std::move(fallback))
    , m_effect(std::make_unique<QSoundEffect>())
{
    m_effect->setSource(sound);
    connect(m_effect.get(), &QSoundEffect::statusChanged, this, [this] {
        if (m_effect->status() == QSoundEffect::Error)
            m_useFallback = true;
    });
}

AudioAlert::~AudioAlert() = default;

void AudioAlert::playNewOrder()
{
    if (!m_enabled)
        return;
    ++m_played;
    if (!m_useFallback && m_effect->status() == QSoundEffect::Error)
        m_useFallback = true;
    if (!m_useFallback) {
        // A second order while the first sounds starts the sound again.
        m_effect->stop();
        m_effect->play();
        return;
    }
    if (m_fallback)
        m_fallback();
}

} // namespace kds
