/*
 * Wraps a child in a layout without margins and plays its entrance through a TransformEffect. One
 * progress value from 0 to 1 drives both opacity and offset: the constructor sets it to 0, the
 * first show event animates it, and the end of the animation removes the effect.
 */
#include "SlideFadeIn.h"

#include "TransformEffect.h"

#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velmora::uikit {

namespace {
constexpr int kEntranceMs = 250;
constexpr qreal kSlideFraction = 0.06;
} // namespace

SlideFadeIn::SlideFadeIn(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
        m_effect = new TransformEffect(child);
        child->setGraphicsEffect(m_effect);
        setProgress(0.0);
    }
}

void SlideFadeIn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again after each hide, and without a child there is no effect to animate.
    if (m_started || !m_effect)
        return;
    m_started = true;
    m_ctrl = new QVariantAnimation(this);
    m_ctrl->setDuration(kEntranceMs);
    m_ctrl->setStartValue(0.0);
    m_ctrl->setEndValue(1.0);
    m_ctrl->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_ctrl, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setProgress(value.toReal()); });
    connect(m_ctrl, &QVariantAnimation::finished, this, [this] {
        setProgress(1.0);
        // Played once: drop the effect so the row draws directly from now on.
        m_child->setGraphicsEffect(nullptr);
        // The widget has just deleted its effect, so the pointer must not outlive it.
        m_effect = nullptr;
        // Deleted later because this runs inside the animation's own signal.
        m_ctrl->deleteLater();
        m_ctrl = nullptr;
    });
    m_ctrl->start();
}

void SlideFadeIn::setProgress(qreal progress)
{
    m_progress = progress;
    if (!m_effect)
        return;
    m_effect->setOpacity(progress);
    // A child 200 pixels wide is 6 pixels left of its place at progress 0.5.
    m_effect->setOffset(QPointF(-kSlideFraction * m_child->width() * (1.0 - progress), 0));
}

} // namespace velmora::uikit
