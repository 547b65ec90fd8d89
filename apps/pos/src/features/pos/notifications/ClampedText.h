#pragma once

#include <QString>
#include <QWidget>

// Word-wrapped text cut to at most `maxLines` lines, the last one ending in
// an ellipsis when the text goes on. QLabel can only wrap or elide one line.
class ClampedText : public QWidget
{
public:
    ClampedText(int maxLines, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The lines as drawn at `width`, the last elided when the text goes on.
    QStringList linesFor(int width) const;

    int m_maxLines;
    QString m_text;
};
