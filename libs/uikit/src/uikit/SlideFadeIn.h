#pragma once

#include <QWidget>

class QVariantAnimation;

namespace velmora::uikit {

class TransformEffect;

// Plays an entrance once, the first time it is shown: the child fades in and
// slides from 6 % of its width to the left into place (new cart rows).
class SlideFadeIn : public QWidget
{
    Q_OBJECT
public:
    explicit SlideFadeIn(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    // 0 before the entrance, 1 once it has played.
    qreal progress() const { return m_progress; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setProgress(qreal progress);

    QWidget *m_child;
    TransformEffect *m_effect = nullptr;
    QVariantAnimation *m_ctrl = nullptr;
    qreal m_progress = 0.0;
    bool m_started = false;
};

} // namespace velmora::uikit
