#include "TextRasterizer.h"

#include "platform/theme/AppFonts.h"

#include <QColorSpace>
#include <QFont>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

using namespace velmora::platform;

namespace velmora::printing {

namespace {

Qt::Alignment alignmentOf(RasterLine::Align align)
{
    switch (align) {
    case RasterLine::Align::Center: return Qt::AlignHCenter;
    case RasterLine::Align::Right: return Qt::AlignRight;
    case RasterLine::Align::Left: break;
    }
    return Qt::AlignLeft;
}

// A line laid out at the full width: its wrapped rows placed one under the
// other, each row kLineHeightFactor x the font size high.
struct LaidOut
{
    std::unique_ptr<QTextLayout> layout;
    double height = 0;
};

LaidOut layOut(const RasterLine &line, int widthDots)
{
    LaidOut out;
    out.layout =
            std::make_unique<QTextLayout>(line.text, TextRasterizer::fontFor(line.size, line.bold));
    QTextOption option(alignmentOf(line.align) | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    out.layout->setTextOption(option);
    const double rowHeight = line.size * TextRasterizer::kLineHeightFactor;
    out.layout->beginLayout();
    double y = 0;
    for (;;) {
        QTextLine row = out.layout->createLine();
        if (!row.isValid())
            break;
        row.setLineWidth(widthDots);
        // The glyphs sit in the middle of their row's extra height.
        row.setPosition(QPointF(0, y + (rowHeight - row.height()) / 2));
        y += rowHeight;
    }
    out.layout->endLayout();
    // An empty text still takes one row.
    out.height = std::max(y, rowHeight);
    return out;
}

// What Qt's own conversion of a picture to grayscale makes of each neutral
// grey (red, green and blue alike), asked of Qt once. That conversion goes
// through the colour space pixel by pixel and costs more than drawing a
// receipt; black text on white is all neutral greys, which the table turns into
// the very same bytes.
const std::array<uchar, 256> &grayOfNeutral()
{
    static const std::array<uchar, 256> table = [] {
        QImage greys(256, 1, QImage::Format_RGB32);
        for (int v = 0; v < 256; ++v)
            greys.setPixel(v, 0, qRgb(v, v, v));
        const QImage converted = greys.convertToFormat(QImage::Format_Grayscale8);
        std::array<uchar, 256> out{};
        const uchar *row = converted.constScanLine(0);
        for (int v = 0; v < 256; ++v)
            out[size_t(v)] = row[v];
        return out;
    }();
    return table;
}

} // namespace

QImage TextRasterizer::grayscale(const QImage &picture)
{
    QImage gray(picture.size(), QImage::Format_Grayscale8);
    if (gray.isNull() || picture.format() != QImage::Format_RGB32 || picture.colorSpace().isValid())
        return picture.convertToFormat(QImage::Format_Grayscale8);
    const std::array<uchar, 256> &table = grayOfNeutral();
    const int width = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        uchar *to = gray.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = from[x];
            const uint blue = pixel & 0xFF;
            if (((pixel >> 8) & 0xFF) != blue || ((pixel >> 16) & 0xFF) != blue)
                return picture.convertToFormat(QImage::Format_Grayscale8);
            to[x] = table[blue];
        }
    }
    return gray;
}

QFont TextRasterizer::fontFor(double size, bool bold)
{
    const QString family = AppFonts::loadInter();
    if (family.isEmpty())
        throw std::runtime_error("rasterize: the embedded font could not be loaded");
    QFont font(family);
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    font.setKerning(true);
    return font;
}

double TextRasterizer::lineHeight(const RasterLine &line, int widthDots)
{
    return layOut(line, widthDots).height;
}

QImage TextRasterizer::rasterize(const QList<RasterLine> &lines, int widthDots)
{
    if (lines.isEmpty())
        throw std::invalid_argument("rasterizeLines: sətir siyahısı boş ola bilməz");
    if (widthDots < 1)
        throw std::invalid_argument("rasterizeLines: width must be positive");

    std::vector<LaidOut> laid;
    laid.reserve(size_t(lines.size()));
    double total = 0;
    for (const RasterLine &line : lines) {
        laid.push_back(layOut(line, widthDots));
        total += laid.back().height + kLineGap;
    }
    const double height = std::ceil(total);
    // QImage cannot hold more than 2 GiB; a taller picture stays null.
    QImage picture;
    if (height <= double(std::numeric_limits<int>::max()) / 4 / widthDots)
        picture = QImage(widthDots, int(height), QImage::Format_RGB32);
    if (picture.isNull())
        throw std::runtime_error("rasterize: toByteData qaytarmadı");
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setPen(Qt::black);
        double y = 0;
        for (const LaidOut &line : laid) {
            line.layout->draw(&painter, QPointF(0, y));
            y += line.height + kLineGap;
        }
    }
    QImage gray = grayscale(picture);
    if (gray.isNull())
        throw std::runtime_error("rasterize: PNG decode alınmadı");
    return gray;
}

QCoro::Task<QImage> TextRasterizer::rasterizeLines(QList<RasterLine> lines, int widthDots)
{
    co_return rasterize(lines, widthDots);
}

} // namespace velmora::printing
