#include "ui/widgets/Spinner.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace velmora::kds {

namespace {

// A small mark's line is a ninth of its side, never thinner than 2 pixels,
// and the arc keeps inside the widget by that line.
Spinner::Arc smallArc(int side)
{
    const qreal pen = std::max(2.0, side / 9.0);
    return {.diameter = side - 2 * pen, .pen = pen, .turnMs = 900};
}

} // namespace

Spinner::Spinner(int side, QColor colour, QWidget *parent)
    : Spinner(
            smallArc(side), [colour] { return colour; }, parent)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

Spinner::Spinner(Arc arc, std::function<QColor()> colour, QWidget *parent)
    : QWidget(parent)
    , m_arc(arc)
    , m_colour(std::move(colour))
    , m_turn(new QVariantAnimation(this))
{
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(m_arc.turnMs);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toReal();
        update();
    });
}

void Spinner::setColour(QColor colour)
{
    m_colour = [colour] { return colour; };
    update();
}

bool Spinner::turning() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn->start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    m_turn->stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_colour(), m_arc.pen, Qt::SolidLine, Qt::RoundCap));
    const qreal d = m_arc.diameter;
    const QRectF box(width() / 2.0 - d / 2, height() / 2.0 - d / 2, d, d);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise.
    painter.drawArc(box, qRound(-m_angle * 16), 270 * 16);
}

} // namespace velmora::kds
