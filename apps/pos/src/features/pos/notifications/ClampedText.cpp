/*
 * Wraps a text to a width and cuts it at a set number of lines. Measuring and painting both go
 * through linesFor(), so the height asked of the layout matches the lines drawn.
 */
#include "ClampedText.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

ClampedText::ClampedText(int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_maxLines(std::max(1, maxLines))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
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
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With a limit of 2, the first line is kept as wrapped; at the second, size() is 1 and
        // everything from its start on is elided into one line. simplified() turns line breaks in
        // that rest into spaces.
        if (lines.size() == m_maxLines - 1) {
            // The last line allowed takes the rest of the text, elided.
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
    // An empty text still takes the height of one line.
    const int count = std::max<int>(1, int(linesFor(width).size()));
    return count * QFontMetrics(font()).lineSpacing();
}

QSize ClampedText::sizeHint() const
{
    // The natural width on one line, capped at 240 px; beyond that the text wraps.
    const int width = std::min(QFontMetrics(font()).horizontalAdvance(m_text) + 1, 240);
    return {width, heightForWidth(width)};
}

QSize ClampedText::minimumSizeHint() const
{
    return {0, QFontMetrics(font()).lineSpacing()};
}

void ClampedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const int spacing = QFontMetrics(font()).lineSpacing();
    int y = 0;
    for (const QString &line : linesFor(width())) {
        painter.drawText(QRect(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += spacing;
    }
}
