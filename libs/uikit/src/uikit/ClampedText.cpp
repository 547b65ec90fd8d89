/*
 * Breaks a text into a limited number of lines for a given width and draws them. linesFor() does
 * the breaking for both heightForWidth() and paintEvent(), so the height asked for fits the lines
 * drawn at that width. Nothing is cached: each call lays the text out afresh in the current font.
 */
#include "ClampedText.h"

#include <QTextOption>

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace velmora::uikit {

// A limit below 1 becomes 1, so there is always a last line for linesFor() to cut.
ClampedText::ClampedText(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_maxLines(std::max(1, maxLines))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

QStringList ClampedText::linesFor(int width) const
{
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics metrics(font());
    QTextLayout layout(m_text, font());
    // A long word without blanks (an address, a phone number) breaks where it
    // must instead of running past the edge.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < m_maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With a limit of 3, two lines are kept as wrapped; the third starts where the layout put
        // it, takes all remaining text and is elided to the width. simplified() turns line breaks
        // in that rest into blanks.
        if (lines.size() == m_maxLines - 1) {
            // The last line takes the rest of the text and cuts it.
            lines << metrics.elidedText(m_text.mid(line.textStart()).simplified(), Qt::ElideRight,
                                        width);
            break;
        }
        lines << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int ClampedText::heightForWidth(int width) const
{
    // An empty text or a width of zero yields no lines but still takes one line's height.
    const int count = std::max<qsizetype>(1, linesFor(width).size());
    return count * fontMetrics().lineSpacing();
}

QSize ClampedText::sizeHint() const
{
    // A text 500 px long asks for 240 px and the height it needs when wrapped there; a shorter one
    // asks for its own width.
    const int natural = fontMetrics().horizontalAdvance(m_text);
    return {std::min(natural, 240), heightForWidth(std::min(natural, 240))};
}

QSize ClampedText::minimumSizeHint() const
{
    return {20, fontMetrics().lineSpacing()};
}

void ClampedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const int lineHeight = fontMetrics().lineSpacing();
    const QStringList lines = linesFor(width());
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(0, int(i) * lineHeight, width(), lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
}

} // namespace velmora::uikit
