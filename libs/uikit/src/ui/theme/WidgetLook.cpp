/*
 * Small helpers that style plain widgets through their palette and font, plus a panel that paints
 * its own rounded fill and border. The helpers change a copy of the widget's palette or font and
 * set it back, which keeps the other roles and attributes. Colours are taken at the time of the
 * call.
 */
#include "ui/theme/WidgetLook.h"

#include "core/theme/AppTheme.h"

#include <QPainter>

#include <algorithm>

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    // Without a colour group, setColor covers active, inactive and disabled alike, so a disabled
    // widget shows this colour too.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, color);
    widget->setPalette(palette);
}

void setTextStyle(QWidget *widget, int pixelSize, QFont::Weight weight)
{
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    widget->setFont(font);
}

QFrame *hairline(QWidget *parent, Qt::Orientation orientation, int length)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("hairline"));
    if (orientation == Qt::Horizontal) {
        line->setFixedHeight(1);
    } else {
        line->setFixedWidth(1);
        if (length > 0)
            line->setFixedHeight(length);
    }
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, AppTheme::borderColor());
    line->setPalette(palette);
    return line;
}

RoundedPanel::RoundedPanel(QColor fill, QColor border, qreal radius, QWidget *parent)
    : QFrame(parent)
    , m_fill(fill)
    , m_border(border)
    , m_radius(radius)
{
}

void RoundedPanel::setColors(QColor fill, QColor border)
{
    m_fill = fill;
    m_border = border;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(m_border.isValid() ? QPen(m_border, 1) : QPen(Qt::NoPen));
    painter.setBrush(m_fill);
    // A 1 px pen is centred on its path; moving the path in by half a pixel keeps the whole stroke
    // inside the widget.
    const qreal inset = m_border.isValid() ? 0.5 : 0.0;
    // Capped at half the shorter side: a radius of 999 on a 100 by 40 panel becomes 20, giving
    // round ends.
    const qreal radius = std::min({m_radius, height() / 2.0, width() / 2.0});
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}
