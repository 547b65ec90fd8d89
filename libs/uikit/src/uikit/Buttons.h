#pragma once

#include "theme/AppIcons.h"

#include <QColor>
#include <QMarginsF>
#include <QPushButton>
#include <QString>
#include <QToolButton>

namespace velmora::uikit {

// The terminal's buttons. Push buttons take their look from the theme's style
// sheet through the role given here (no screen sets a button's look by hand);
// the painted ones draw in the colours they are given, which come from the theme.
// Every one of them is at least a finger's size (AppTheme::kMinTouchSize).

enum class ButtonRole {
    primary,     // filled in the control colour: a dialog's main action
    secondary,   // outlined: cancel beside a main action, a second choice
    text,        // a text button in the control colour
    quiet,       // a text button in the secondary text colour
    destructive, // filled in the error red: deleting, signing out
    accent,      // filled in the accent colour (the update offer)
};

// A push button in `role`'s look, named `objectName` (tests and style find it by it).
QPushButton *makeButton(ButtonRole role, const QString &objectName, const QString &text = {},
                        QWidget *parent = nullptr);
// Gives a button another role; its look changes at once.
void setButtonRole(QPushButton *button, ButtonRole role);

// A chip: one choice of a few (guest counts, discount presets, filters). The
// chosen chip is filled, the others outlined.
QPushButton *makeChip(const QString &objectName, const QString &text = {},
                      QWidget *parent = nullptr);
void setChipChosen(QPushButton *chip, bool chosen);
bool chipChosen(const QPushButton *chip);

// An icon without a panel (closing a dialog, going back, clearing a field), a
// finger's size square; `iconSize` is the glyph's side.
QToolButton *makeBareIconButton(const QString &objectName, const velmora::theme::AppIcon &icon,
                                const QColor &colour, int iconSize = 0, QWidget *parent = nullptr);

// An icon button painted in one colour, with a tint of that colour while it is
// pressed: in a rounded box (the cart line's columns, toolbars) or a circle
// (the top bar). With an outline it is a round stepper button (+ and −).
// A tool button underneath, so it is found and pressed like one.
class IconButton : public QToolButton
{
    Q_OBJECT
public:
    enum class Press { rounded, round };

    IconButton(const QString &objectName, const velmora::theme::AppIcon &icon, const QColor &colour,
               QWidget *parent = nullptr);

    void setGlyph(const velmora::theme::AppIcon &icon);
    void setColour(const QColor &colour);
    QColor colour() const { return m_colour; }
    // The glyph's side in pixels (20 unless set).
    void setGlyphSize(qreal side);
    // The pressed tint: a rounded box inside the button by `inset` (6 px
    // corners), or a circle.
    void setPress(Press press, const QMarginsF &inset = QMarginsF(2, 2, 2, 2));
    // A round outline of the button in `outline` on the theme's surface; a
    // disabled one draws its glyph and outline at 38 % (its outline in
    // `disabledOutline` when one is given).
    void setOutline(const QColor &outline, const QColor &disabledOutline = QColor());

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    velmora::theme::AppIcon m_glyph;
    QColor m_colour;
    qreal m_glyphSize = 20;
    Press m_press = Press::rounded;
    QMarginsF m_inset{2, 2, 2, 2};
    QColor m_outline;
    QColor m_disabledOutline;
};

// A text action in a colour of its own (the red "clear all", a link in a
// strip): the theme's text buttons take one colour for all. 13 px, semi-bold,
// a tint of its colour while pressed; a push button underneath.
class LinkButton : public QPushButton
{
    Q_OBJECT
public:
    LinkButton(const QString &objectName, const QColor &colour, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
};

} // namespace velmora::uikit
