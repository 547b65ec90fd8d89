/*
 * Turns the window's width into one scale factor, from which pixel sizes and fonts are made.
 */
#include "ui/board/BoardStyle.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace velmora::kds::BoardStyle {

double scaleForWidth(int windowWidth)
{
    if (windowWidth <= 0)
        return 1.0;
    // The cast keeps the fraction: 1639 / 1366 gives about 1.2, where integer division would give
    // 1.
    return std::clamp(static_cast<double>(windowWidth) / kReferenceWidth, 1.0, 1.6);
}

int px(int referencePx, double scale)
{
    return std::max(kSmallest, static_cast<int>(std::lround(referencePx * scale)));
}

QFont font(int pixelSize, bool bold)
{
    QFont result = QApplication::font();
    result.setPixelSize(pixelSize);
    result.setWeight(bold ? QFont::Bold : QFont::Normal);
    return result;
}

} // namespace velmora::kds::BoardStyle
