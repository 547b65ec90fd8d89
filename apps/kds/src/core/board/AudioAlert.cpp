/*
 * Sends each new-order alert either to a sound effect living on a worker thread or to the
 * fallback. Plays travel to the worker as queued calls on the player object, and failures travel
 * back the same way, so the fallback runs and its flag changes on this object's own thread.
 */
#include "core/board/AudioAlert.h"

#include <QSoundEffect>

namespace velmora::kds {

AudioAlert::AudioAlert(std::function<void()> fallback, QUrl sound, QObject *parent)
    : QObject(parent)
    , m_fallback(std::move(fallback))
    , m_player(new QObject)
{
    m_thread.setObjectName(QStringLiteral("new-order sound"));
    m_player->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_player, &QObject::deleteLater);
    m_thread.start();
    // Made on its thread, so its loading and its device belong there.
    QMetaObject::invokeMethod(m_player, [this, sound] {
        m_effect = new QSoundEffect(m_player);
        connect(m_effect, &QSoundEffect::statusChanged, m_player, [this] {
            const QSoundEffect::Status status = m_effect->status();
            if (status == QSoundEffect::Error) {
                // Read before the flag is cleared below: a play still waiting for the load is the
                // alert the fallback must make up for.
                const bool lost = m_playWaiting;
                QMetaObject::invokeMethod(this, [this, lost] { onSoundFailed(lost); });
            }
            if (status == QSoundEffect::Ready || status == QSoundEffect::Error)
                m_playWaiting = false;
        });
        m_effect->setSource(sound);
    });
}

AudioAlert::~AudioAlert()
{
    // The queued calls use this object's members, so the thread must have ended before they are
    // destroyed.
    m_thread.quit();
    m_thread.wait();
}

void AudioAlert::playNewOrder()
{
    if (!m_enabled)
        return;
    ++m_played;
    if (m_useFallback) {
        if (m_fallback)
            m_fallback();
        return;
    }
    // Queued behind the constructor's call to the same object, so the effect exists by the time
    // this runs.
    QMetaObject::invokeMethod(m_player, [this] {
        if (m_effect->status() == QSoundEffect::Error) {
            QMetaObject::invokeMethod(this, [this] { onSoundFailed(true); });
            return;
        }
        // A second order while the first sounds starts the sound again.
        m_playWaiting = m_effect->status() != QSoundEffect::Ready;
        m_effect->stop();
        m_effect->play();
    });
}

void AudioAlert::onSoundFailed(bool alertLost)
{
    m_useFallback = true;
    if (alertLost && m_fallback)
        m_fallback();
}

} // namespace velmora::kds
