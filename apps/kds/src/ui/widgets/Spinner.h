#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace velmora::kds {

// The display's busy mark: a turning arc, three quarters of a circle. It
// turns only while shown.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    // How the arc is drawn: its width across, its line and one turn's time.
    struct Arc
    {
        qreal diameter;
        qreal pen;
        int turnMs;
    };

    // A small mark exactly `side` wide and high, in `colour`; taps go through it.
    Spinner(int side, QColor colour, QWidget *parent = nullptr);
    // The arc in the middle of whatever room the layout gives the widget, in
    // the colour `colour` answers at each paint, so it follows the theme.
    Spinner(Arc arc, std::function<QColor()> colour, QWidget *parent = nullptr);

    void setColour(QColor colour);
    bool turning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Arc m_arc;
    std::function<QColor()> m_colour;
    QVariantAnimation *m_turn;
    qreal m_angle = 0;
};

} // namespace velmora::kds
