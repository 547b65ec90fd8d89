#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace kds {

// A small turning arc: something is loading. It turns only while shown.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    Spinner(int side, QColor colour, QWidget *parent = nullptr);
    void setColour(QColor colour);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_colour;
    QVariantAnimation *m_turn;
    qreal m_angle = 0;
};

} // namespace kds
