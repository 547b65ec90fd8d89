#pragma once

#include "theme/AppIcons.h"

#include <QColor>
#include <QPushButton>

class QVariantAnimation;

namespace velmora::pos {

// A row's answer: filled in the row colour, or outlined (reject), with an icon
// that a small turning progress circle replaces while the answer is on its way.
class AnswerButton : public QPushButton
{
public:
    enum class Look { filled, outlined };

    AnswerButton(Look look, QWidget *parent = nullptr);

    void setLook(const QString &text, const velmora::theme::AppIcon &icon, const QColor &color);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    velmora::theme::AppIcon m_icon;
    QColor m_color;
    bool m_busy = false;
    int m_angle = 0;
    QVariantAnimation *m_spin = nullptr;
};

} // namespace velmora::pos
