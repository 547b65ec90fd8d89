#pragma once
#include "theme/TextScale.h"

#include <QColor>
#include <QFont>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace velmora::uikit {

// Small pieces several screens use when they build and paint their widgets.

// Applies a changed dynamic property to the widget's style sheet.
inline void restyle(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// The colour with another opacity.
inline QColor tint(const QColor &colour, qreal alpha)
{
    QColor tinted = colour;
    tinted.setAlphaF(alpha);
    return tinted;
}

// The font at a design size (pixels at 100 %, grown by the interface text
// scale) and a weight. Painters call it as they paint, so they follow the scale.
inline QFont fontOf(const QFont &base, int pixelSize, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(velmora::theme::TextScale::pixels(pixelSize));
    font.setWeight(weight);
    return font;
}

// The content in the middle of a new holder widget, with space above and below.
inline QWidget *centred(QWidget *content, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->addStretch();
    layout->addWidget(content, 0, Qt::AlignHCenter);
    layout->addStretch();
    return holder;
}

} // namespace velmora::uikit
