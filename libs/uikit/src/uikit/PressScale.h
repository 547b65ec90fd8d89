#pragma once

#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

namespace velmora::uikit {

class TransformEffect;

// Shrinks its child slightly while a pointer is down on it (product cards). It
// only watches the pointer: the child's own clicks work as before. The release
// clears the press wherever it happens.
class PressScale : public QWidget
{
    Q_OBJECT
public:
    explicit PressScale(QWidget *child, qreal pressedScale = 0.97, bool enabled = true,
                        QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    bool isPressed() const { return m_pressed; }
    // The scale the child is drawn at right now.
    qreal currentScale() const;
    qreal targetScale() const;

    void setPressEnabled(bool enabled);
    bool pressEnabled() const { return m_enabled; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setPressed(bool pressed);

    QPointer<QWidget> m_child;
    qreal m_pressedScale;
    bool m_enabled;
    bool m_pressed = false;
    TransformEffect *m_effect = nullptr;
    QPropertyAnimation *m_animation = nullptr;
};

} // namespace velmora::uikit
