#include "uikit/WidgetStyle.h"

#include "theme/AppTheme.h"
#include "theme/TextScale.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <functional>

using namespace velmora::theme;

namespace velmora::uikit {

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, color);
    widget->setPalette(palette);
}

namespace {
// The design size a widget's text was given, for a later change of the scale.
constexpr char kDesignTextSize[] = "designTextSize";
// The scale the widgets that exist were last brought to.
double g_widgetsScale = 1.0;

void setPixelFont(QWidget *widget, int pixelSize, QFont::Weight weight)
{
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    widget->setFont(font);
}
} // namespace

void setTextStyle(QWidget *widget, int pixelSize, QFont::Weight weight)
{
    widget->setProperty(kDesignTextSize, pixelSize);
    setPixelFont(widget, TextScale::pixels(pixelSize), weight);
}

void setTextStyle(QWidget *widget, QFont font, int pixelSize)
{
    widget->setProperty(kDesignTextSize, pixelSize);
    font.setPixelSize(TextScale::pixels(pixelSize));
    widget->setFont(font);
}

void setExactTextStyle(QWidget *widget, int pixelSize, QFont::Weight weight)
{
    widget->setProperty(kDesignTextSize, QVariant());
    setPixelFont(widget, pixelSize, weight);
}

void applyInterfaceTextScale(double factor)
{
    const double before = g_widgetsScale;
    TextScale::setFactor(factor);
    g_widgetsScale = TextScale::factor();
    // A text that inherits its font keeps the size it was polished with: under
    // a style sheet Qt hands no changed font down to widgets that exist. So
    // the first change gives it a design size of its own (its size at 100 %),
    // and from then on it is brought to each scale like the kit's texts.
    // Parents come before their children, so what is made later inherits the
    // new size.
    std::function<void(QWidget *)> bring = [&bring, before](QWidget *widget) {
        QVariant design = widget->property(kDesignTextSize);
        if (!design.isValid() && !widget->testAttribute(Qt::WA_SetFont)
            && widget->font().pixelSize() > 0) {
            design = qRound(widget->font().pixelSize() / before);
            widget->setProperty(kDesignTextSize, design);
        }
        if (design.isValid())
            setPixelFont(widget, TextScale::pixels(design.toInt()), widget->font().weight());
        widget->updateGeometry();
        widget->update();
        for (QObject *child : widget->children())
            if (child->isWidgetType())
                bring(static_cast<QWidget *>(child));
    };
    for (QWidget *top : QApplication::topLevelWidgets())
        bring(top);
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
    const qreal inset = m_border.isValid() ? 0.5 : 0.0;
    const qreal radius = std::min({m_radius, height() / 2.0, width() / 2.0});
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}

} // namespace velmora::uikit
