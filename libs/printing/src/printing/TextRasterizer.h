#pragma once

#include "RasterLine.h"

#include <QImage>
#include <QList>

#include <QCoroTask>

namespace velmora::printing {

// Draws text lines one under the other into a grayscale picture as wide as the
// paper's printable width, with the embedded Inter font (never a font of the
// machine, so every terminal prints the same letters). Each line is a
// paragraph laid out at the full width: long texts wrap, alignment applies
// across the paper. Rows are 1.15 x the font size high; lines are 4 dots apart.
class TextRasterizer
{
public:
    static constexpr double kLineHeightFactor = 1.15;
    static constexpr int kLineGap = 4;

    // Throws std::invalid_argument for an empty list or a width below 1, and
    // std::runtime_error when the font or the picture cannot be made.
    static QCoro::Task<QImage> rasterizeLines(QList<RasterLine> lines, int widthDots);

    // The same, done at once.
    static QImage rasterize(const QList<RasterLine> &lines, int widthDots);

    // The height a line takes in the picture (all its wrapped rows), without the gap.
    static double lineHeight(const RasterLine &line, int widthDots);

    // The picture in grayscale, byte for byte what
    // QImage::convertToFormat(Format_Grayscale8) gives, at a fraction of its
    // cost for a picture of neutral greys (black text on white).
    static QImage grayscale(const QImage &picture);

    // The embedded font for a line's size and weight; fonts of the machine
    // never stand in for a missing letter.
    static QFont fontFor(double size, bool bold);
};

} // namespace velmora::printing
