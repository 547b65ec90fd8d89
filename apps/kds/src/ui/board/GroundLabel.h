#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <optional>

namespace velmora::kds {

// An icon drawn once per name, size and colour, and kept: an icon is a glyph
// outline filled and stroked, dearer than its picture, and a board draws the
// same few icons on every card at every beat.
class IconPicture
{
public:
    const QPixmap &of(const QString &materialName, int side, const QColor &colour,
                      qreal devicePixelRatio);

private:
    QPixmap m_pixmap;
    QString m_name;
    int m_side = 0;
    QRgb m_colour = 0;
    qreal m_ratio = 0;
};

// A short text, with an optional icon (a Material Icons name) before it, on an
// opaque coloured ground: the card's strips, chips, tags and headings. Its text
// is white or the page colour, whichever reads better on the ground, unless a
// colour is given. Painted, so a card of many of them stays cheap to redraw;
// its sizes are measured, and its text laid out, once per text, font and width
// (a text with an emoji is shaped through the colour emoji font, whose glyphs
// are decoded anew at each shaping, and a board draws its cards at every beat
// and every move).
class GroundLabel : public QWidget
{
    Q_OBJECT
public:
    explicit GroundLabel(const QString &objectName, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setIcon(const QString &materialName);
    // Invalid: no ground (the parent's shows through; give a text colour then).
    void setGround(const QColor &ground);
    // Invalid: white or the page colour by the ground.
    void setTextColour(const QColor &colour);
    void setRadius(int radius);
    void setPadding(int horizontal, int vertical);
    // Cut with "…" when narrower than the text (else the widget keeps its width).
    void setElided(bool elided);
    // Breaks onto further lines at word ends when narrower than the text.
    void setWrapped(bool wrapped);
    void setTextFont(const QFont &font);

    QString text() const { return m_text; }
    QString icon() const { return m_icon; }
    QColor ground() const { return m_ground; }
    QColor textColour() const;
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrapped; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int iconSide() const;
    int textRoom(int width) const;
    int textAdvance() const;
    // Forgets the sizes measured and tells the layout they may have changed.
    void remeasure();

    QString m_text;
    QString m_icon;
    QColor m_ground;
    QColor m_textColour;
    int m_radius = 6;
    int m_padH = 8;
    int m_padV = 4;
    bool m_elided = false;
    bool m_wrapped = false;
    // What was measured for the text, icon and font as they are.
    mutable std::optional<int> m_advance;
    mutable std::optional<int> m_widestWord;
    mutable std::optional<int> m_lineHeight;
    mutable int m_heightForWidthOf = -1;
    mutable int m_heightForWidth = 0;
    // The text as cut for a width, and as laid out for drawing at a width of
    // wrapping (or unwrapped).
    static constexpr int kUnwrapped = -1;
    static constexpr int kNotLaidOut = -2;
    mutable QString m_shown;
    mutable int m_shownFor = -1;
    QStaticText m_laidOut;
    int m_laidOutFor = kNotLaidOut;
    IconPicture m_iconPicture;
};

// A button of the card: filled in a colour with its icon and label in white
// or the page colour (whichever reads), or outlined in a colour with its icon
// in it. Never under the finger's size.
class CardButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Look { filled, outlined };

    CardButton(const QString &objectName, Look look, QWidget *parent = nullptr);

    void setLook(const QString &text, const QString &materialName, const QColor &colour);
    void setHeight(int height);
    void setTextFont(const QFont &font);

    QColor colour() const { return m_colour; }
    QString iconName() const { return m_icon; }
    QColor contentColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    QString m_icon;
    QColor m_colour;
    int m_height = 48;
    IconPicture m_iconPicture;
};

} // namespace velmora::kds
