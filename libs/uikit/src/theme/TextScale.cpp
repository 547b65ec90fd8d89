/*
 * Keeps one process-wide factor and multiplies design sizes by it at call time, so a size already
 * computed keeps the old factor.
 */
#include "theme/TextScale.h"

#include <algorithm>

namespace velmora::theme {

namespace {
double g_factor = 1.0;
}

double TextScale::factor()
{
    return g_factor;
}

void TextScale::setFactor(double factor)
{
    g_factor = factor > 0 ? factor : 1.0;
}

qreal TextScale::size(qreal designPixels)
{
    return designPixels * g_factor;
}

int TextScale::pixels(qreal designPixels)
{
    return std::max(1, qRound(size(designPixels)));
}

} // namespace velmora::theme
