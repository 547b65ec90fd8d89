#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>

class QLabel;

namespace velmora::uikit {

// Looks put on single widgets in code, from theme values, instead of style
// sheets: text colours and type through the palette and the font, lines and
// rounded panels painted by the widgets themselves.

// The widget's text (labels, buttons, fields) in `color`.
void setTextColor(QWidget *widget, const QColor &color);
// The widget's font at a design size (pixels at 100 %) grown by the interface
// text scale, and a weight (the family stays). The widget keeps the design
// size, so a later change of the scale reaches it (applyInterfaceTextScale).
void setTextStyle(QWidget *widget, int pixelSize, QFont::Weight weight = QFont::Normal);
// The same for a font of its own (another family, italics, letter spacing):
// the widget takes `font` at the design size `pixelSize`, grown by the scale.
void setTextStyle(QWidget *widget, QFont font, int pixelSize);
// The widget's font at exactly `pixelSize`, which the interface text scale
// leaves alone: for text that shows a chosen scale itself (a preview of it).
void setExactTextStyle(QWidget *widget, int pixelSize, QFont::Weight weight = QFont::Normal);

// Sets the interface text scale (TextScale) and brings every widget that
// exists to it at once: texts sized through setTextStyle, and texts that
// inherit their font, take their design size at the new factor; everything is
// laid out and painted anew, so texts that painters size as they paint
// (fontOf, the type scale) follow too. A style sheet put on the application
// afterwards brings back the fonts from before: put it on first.
void applyInterfaceTextScale(double factor);

// A line one pixel thick in the theme's border colour: horizontal (its length
// follows the layout) or vertical with a fixed length.
QFrame *hairline(QWidget *parent, Qt::Orientation orientation = Qt::Horizontal, int length = 0);

// A rounded panel: a fill, an optional one-pixel border and a corner radius.
// Its content keeps clear of the border by the contents margins given.
class RoundedPanel : public QFrame
{
    Q_OBJECT
public:
    RoundedPanel(QColor fill, QColor border, qreal radius, QWidget *parent = nullptr);
    void setColors(QColor fill, QColor border);
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_border; // invalid: no border
    qreal m_radius;
};

} // namespace velmora::uikit
