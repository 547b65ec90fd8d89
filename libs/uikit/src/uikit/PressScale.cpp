/*
 * Wraps a widget and animates its drawn scale while it is pressed. An event filter on the whole
 * application notices presses and releases and passes them to setPressed(), which runs the
 * animation on a graphics effect. The effect, the animation and the filter exist only while
 * pressing is enabled.
 */
#include "PressScale.h"

#include "TransformEffect.h"

#include <QApplication>
#include <QEvent>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace velmora::uikit {

namespace {
constexpr int kScaleMs = 120;
}

PressScale::PressScale(QWidget *child, qreal pressedScale, bool enabled, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_pressedScale(pressedScale)
    , m_enabled(false)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    // m_enabled starts false so that this call sees a change when `enabled` is true; otherwise it
    // would return without making the effect.
    setPressEnabled(enabled);
}

qreal PressScale::currentScale() const
{
    return m_effect ? m_effect->scale() : 1.0;
}

qreal PressScale::targetScale() const
{
    return m_enabled && m_pressed ? m_pressedScale : 1.0;
}

void PressScale::setPressEnabled(bool enabled)
{
    if (enabled == m_enabled || !m_child)
        return;
    m_enabled = enabled;
    if (enabled) {
        m_effect = new TransformEffect(m_child);
        m_child->setGraphicsEffect(m_effect);
        // The animation is a child of the effect, and the effect belongs to the child widget, so
        // clearing the effect removes both.
        m_animation = new QPropertyAnimation(m_effect, "scale", m_effect);
        m_animation->setDuration(kScaleMs);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        // Presses may land on any widget inside the child, and a release goes
        // wherever the pointer is let go, so the whole application is watched.
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        m_pressed = false;
        m_child->setGraphicsEffect(nullptr); // deletes the effect and its animation
        m_effect = nullptr;
        m_animation = nullptr;
    }
}

bool PressScale::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // The second press of a quick pair arrives as a double click, not as a press.
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin: {
        auto *widget = qobject_cast<QWidget *>(watched);
        // A press that is passed on to parent widgets comes through here repeatedly; setPressed()
        // ignores the repeats.
        if (widget && m_child && (widget == m_child || m_child->isAncestorOf(widget)))
            setPressed(true);
        break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (m_pressed)
            setPressed(false);
        break;
    default: break;
    }
    return false;
}

void PressScale::setPressed(bool pressed)
{
    if (m_pressed == pressed || !m_animation)
        return;
    // Set before targetScale() reads it.
    m_pressed = pressed;
    m_animation->stop();
    // Starts from the scale drawn now: a release at 0.985 grows from there to 1.0 without a jump.
    m_animation->setStartValue(m_effect->scale());
    m_animation->setEndValue(targetScale());
    m_animation->start();
}

} // namespace velmora::uikit
