/*
 * Turns text style values into fonts and style sheet text, supplies the base type scale, and lays
 * out text whose digits all take the same width. font() takes what designFont() builds and
 * replaces the pixel size with the one from TextScale, which css() uses too.
 * TabularFigures::width() and draw() share digitCell() and measure character by character, so the
 * width a caller reserves is the width that gets drawn.
 */
#include "AppTextTheme.h"

#include "theme/TextScale.h"
#include "platform/theme/AppFonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

using namespace velmora::platform;

namespace velmora::theme {

namespace {
// Forces the weight into 100..900 before the cast, so 0 becomes 100 and 1000 becomes 900; values
// between, such as 650, pass unchanged.
QFont::Weight qtWeight(int weight)
{
    return static_cast<QFont::Weight>(std::clamp(weight, 100, 900));
}

// Leaves the colour invalid and tabular figures off; AppTheme::scaled() fills in both.
AppTextStyle style(qreal size, int weight, qreal letterSpacing)
{
    AppTextStyle s;
    s.size = size;
    s.weight = weight;
    s.letterSpacing = letterSpacing;
    return s;
}

// The widest advance among the ten digits, so any of them fits the cell.
qreal digitCell(const QFontMetricsF &metrics)
{
    qreal widest = 0;
    for (char d = '0'; d <= '9'; ++d)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(d)));
    return widest;
}
} // namespace

// Returns a changed copy and leaves this style alone, so calls can be chained on a shared scale,
// as in titleLarge.withWeight(700).css().
AppTextStyle AppTextStyle::withColor(const QColor &c) const
{
    AppTextStyle s = *this;
    s.color = c;
    return s;
}

AppTextStyle AppTextStyle::withWeight(int w) const
{
    AppTextStyle s = *this;
    s.weight = w;
    return s;
}

// Only the pixel size differs from designFont(); weight, letter spacing and font features carry
// over as they are.
QFont AppTextStyle::font() const
{
    QFont f = designFont();
    f.setPixelSize(TextScale::pixels(size));
    return f;
}

QFont AppTextStyle::designFont() const
{
    QFont f(AppFonts::loadInter());
    // Pixel sizes are whole numbers and must be above zero: 15.4 gives 15, and anything that
    // rounds to 0 gives 1.
    f.setPixelSize(std::max(1, qRound(size)));
    f.setWeight(qtWeight(weight));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // This form of setFeature() needs Qt 6.7. In older builds the flag has no effect on the font,
    // and even digits come from drawing through TabularFigures.
    if (tabularFigures)
        f.setFeature(QFont::Tag("tnum"), 1);
#endif
    return f;
}

// Carries size and weight only; colour and letter spacing have to be set separately.
QString AppTextStyle::css() const
{
    return QStringLiteral("font-size: %1px; font-weight: %2;")
            .arg(TextScale::pixels(size))
            .arg(std::clamp(weight, 100, 900));
}

// The arguments are size in pixels, weight and letter spacing in pixels. These are the sizes
// before AppTheme::scaled() enlarges them.
AppTextTheme AppTextTheme::base()
{
    AppTextTheme t;
    t.displayLarge = style(57, 400, -0.25);
    t.displayMedium = style(45, 400, 0);
    t.displaySmall = style(36, 400, 0);
    t.headlineLarge = style(32, 400, 0);
    t.headlineMedium = style(28, 400, 0);
    t.headlineSmall = style(24, 400, 0);
    t.titleLarge = style(22, 400, 0);
    t.titleMedium = style(16, 500, 0.15);
    t.titleSmall = style(14, 500, 0.1);
    t.bodyLarge = style(16, 400, 0.5);
    t.bodyMedium = style(14, 400, 0.25);
    t.bodySmall = style(12, 400, 0.4);
    t.labelLarge = style(14, 500, 0.1);
    t.labelMedium = style(12, 500, 0.5);
    t.labelSmall = style(11, 500, 0.5);
    return t;
}

// Sums single characters, so kerning between neighbours is not counted, just as draw() does not
// apply it. With a cell of 9 and a point 4 wide, "12.50" takes 4 × 9 + 4 = 40; empty text takes 0.
qreal TabularFigures::width(const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font);
    const qreal cell = digitCell(metrics);
    qreal total = 0;
    for (const QChar ch : text)
        total += ch.isDigit() ? cell : metrics.horizontalAdvance(ch);
    return total;
}

void TabularFigures::draw(QPainter &painter, const QRectF &rect, Qt::Alignment alignment,
                          const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font);
    const qreal cell = digitCell(metrics);
    const qreal total = width(font, text);
    // Left is the default when no horizontal flag is set. In a rectangle from 0 to 100 a text 40
    // wide starts at 60 when right-aligned and at 30 when centred; a text wider than the rectangle
    // sticks out, since nothing clips it.
    qreal x = rect.left();
    if (alignment & Qt::AlignRight)
        x = rect.right() - total;
    else if (alignment & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - total) / 2;
    // Top is the vertical default. For centring, the box of ascent plus descent is put in the
    // middle: with height 40, ascent 15 and descent 5 the baseline lies 25 below the top, so the
    // box spans 10 to 30.
    qreal baseline = rect.top() + metrics.ascent();
    if (alignment & Qt::AlignBottom)
        baseline = rect.bottom() - metrics.descent();
    else if (alignment & Qt::AlignVCenter)
        baseline = rect.top() + (rect.height() + metrics.ascent() - metrics.descent()) / 2;

    painter.save();
    painter.setFont(font);
    for (const QChar ch : text) {
        // A narrow digit is centred in its cell while x still moves on by the full cell: an
        // advance of 5 in a cell of 9 is shifted by 2. This keeps the following characters in
        // place when the digit changes.
        const qreal advance = metrics.horizontalAdvance(ch);
        if (ch.isDigit()) {
            painter.drawText(QPointF(x + (cell - advance) / 2, baseline), QString(ch));
            x += cell;
        } else {
            painter.drawText(QPointF(x, baseline), QString(ch));
            x += advance;
        }
    }
    painter.restore();
}

} // namespace velmora::theme
