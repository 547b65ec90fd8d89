#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;
class QRectF;

namespace velmora::theme {

// One text style of the type scale: Inter at a pixel size and weight, a colour
// and whether figures are tabular (every digit the same width, so amounts that
// change do not make the text around them jump).
struct AppTextStyle
{
    qreal size = 14;
    int weight = 400; // 100..900, as in CSS
    qreal letterSpacing = 0;
    QColor color;
    bool tabularFigures = false;

    AppTextStyle withColor(const QColor &c) const;
    AppTextStyle withWeight(int w) const;

    // Inter at this size, at the interface text scale, and weight. Where the
    // toolkit can switch OpenType features on, tabular figures are switched on
    // in the font itself.
    QFont font() const;
    // The same at the design size (100 %), for a font that is scaled further
    // where it is put (the root's inherited font).
    QFont designFont() const;
    // "font-size: ..px; font-weight: ..;" for style sheets, at the text scale.
    QString css() const;
};

// The fifteen styles of the type scale.
struct AppTextTheme
{
    AppTextStyle displayLarge, displayMedium, displaySmall;
    AppTextStyle headlineLarge, headlineMedium, headlineSmall;
    AppTextStyle titleLarge, titleMedium, titleSmall;
    AppTextStyle bodyLarge, bodyMedium, bodySmall;
    AppTextStyle labelLarge, labelMedium, labelSmall;

    // The 2021 English-like type scale, every style in Inter, without colour.
    static AppTextTheme base();
};

namespace TabularFigures {
// The toolkit here cannot switch the "tnum" feature on, so text that must keep
// its width while its digits change is drawn digit by digit in cells of the
// widest digit's width. Returns the width such a text takes.
qreal width(const QFont &font, const QString &text);
void draw(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QFont &font,
          const QString &text);
} // namespace TabularFigures

} // namespace velmora::theme
