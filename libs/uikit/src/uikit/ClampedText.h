#pragma once

#include <QWidget>

namespace velmora::uikit {

// A text wrapped over at most `maxLines` lines, the last one cut with an
// ellipsis when the rest does not fit (QLabel can only wrap, or elide one
// line).
// Its height follows its width.
class ClampedText : public QWidget
{
    Q_OBJECT
public:
    ClampedText(const QString &text, int maxLines, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // The lines as drawn at the current width.
    QStringList shownLines() const { return linesFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int width) const;

    QString m_text;
    int m_maxLines;
};

} // namespace velmora::uikit
