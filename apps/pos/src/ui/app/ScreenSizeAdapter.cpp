#include "ScreenSizeAdapter.h"

#include "core/app/DesignScale.h"
#include "theme/AppTheme.h"
#include "theme/TextScale.h"
#include "uikit/ThemeApplication.h"
#include "uikit/WidgetStyle.h"

#include <QApplication>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

ScreenSizeAdapter::ScreenSizeAdapter(DesignScale &scale, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_scale(scale)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // The theme's font is sized in pixels (its point size reads -1); a font
    // sized in points is scaled the same way.
    const QFont base = QApplication::font();
    m_basePixels = base.pixelSize() > 0;
    m_baseFontSize = m_basePixels ? base.pixelSize() : base.pointSizeF();
    connect(&m_scale, &DesignScale::changed, this, &ScreenSizeAdapter::applyFont);
    applyFont();
}

void ScreenSizeAdapter::setTextScale(double factor)
{
    m_textScale = factor > 0 ? factor : 1.0;
    applyFont();
}

void ScreenSizeAdapter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_scale.setWindowSize(event->size());
}

void ScreenSizeAdapter::applyFont()
{
    if (m_baseFontSize <= 0)
        return;
    QFont f = QApplication::font();
    const double size = m_scale.sp(m_baseFontSize) * m_textScale;
    // Never below a readable floor, whatever the window.
    if (m_basePixels)
        f.setPixelSize(std::max(8, int(std::lround(size))));
    else
        f.setPointSizeF(std::max(6.0, size));
    setFont(f);
}

void applyTextScaleToWindow(QWidget *window, double factor)
{
    // The style sheet first: putting it on the application polishes every
    // widget anew, which would undo the sizes set below. It is made at the
    // scale in force, and made again only when that changed.
    if (factor != TextScale::factor()) {
        TextScale::setFactor(factor);
        applyThemeToApplication(AppTheme::current());
    }
    QFont inherited = AppTheme::current().font();
    inherited.setPixelSize(TextScale::pixels(inherited.pixelSize()));
    window->setFont(inherited);
    applyInterfaceTextScale(factor);
}

} // namespace velmora::pos
