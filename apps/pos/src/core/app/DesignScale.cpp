/*
 * Turns the window size and the screen's DPI into the factors that scale layout and text.
 */
#include "DesignScale.h"

#include <QGuiApplication>
#include <QScreen>

namespace velmora::pos {

void DesignScale::setWindowSize(QSize size)
{
    // An empty size is ignored, so the ratios never reach zero, and an unchanged size emits no
    // signal.
    if (size.isEmpty() || size == m_size)
        return;
    m_size = size;
    emit changed();
}

double DesignScale::widthRatio() const
{
    return double(m_size.width()) / kDesignSize.width();
}
double DesignScale::heightRatio() const
{
    return double(m_size.height()) / kDesignSize.height();
}

double textScaleFactor(double systemTextScalePercent, double uiFontScale)
{
    return systemTextScalePercent / 100.0 * uiFontScale;
}

double systemTextScalePercent()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || screen->logicalDotsPerInch() <= 0)
        return 100.0;
    // For example, 120 DPI gives 125 percent.
    return screen->logicalDotsPerInch() / 96.0 * 100.0;
}

} // namespace velmora::pos
