#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace velmora::uikit {

// An on/off switch: a rounded track with a round thumb that slides to the
// right and takes the control colour when on. Checkable; a tap or Space
// toggles it and emits `toggled` like any button.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;
    bool hitButton(const QPoint &pos) const override;

private:
    void slideTo(bool on);

    qreal m_position = 0.0; // 0 off, 1 on
    QVariantAnimation *m_slide = nullptr;
};

} // namespace velmora::uikit
