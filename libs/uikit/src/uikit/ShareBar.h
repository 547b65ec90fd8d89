#pragma once

#include <QColor>
#include <QWidget>

namespace velmora::uikit {

// A thin rounded bar filled to a share (0..1, clamped) in one colour over a
// faint track of the same colour: the reports' best sellers and staff.
class ShareBar : public QWidget
{
    Q_OBJECT
public:
    explicit ShareBar(double share, QColor colour, QWidget *parent = nullptr);

    double share() const { return m_share; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_share = 0;
    QColor m_colour;
};

} // namespace velmora::uikit
