/*
 * Makes and restyles push buttons that a style sheet draws by dynamic properties, and paints two
 * button classes by hand. For the first kind, a role or a chip's chosen state lives only on the
 * button itself, as properties and the flat flag, and restyle() follows a change to an existing
 * button. The painted classes keep their colours in members, which paintEvent() combines with the
 * pressed state on each repaint.
 */
#include "uikit/Buttons.h"

#include "theme/AppTheme.h"
#include "uikit/WidgetHelpers.h"
#include "uikit/WidgetStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace velmora::theme;

namespace velmora::uikit {

namespace {

// The dynamic properties the theme's style sheet draws push buttons by.
constexpr const char *kRoleProperties[] = {"outlined", "quiet", "destructive", "accent"};

void applyRole(QPushButton *button, ButtonRole role)
{
    // All role properties are cleared first, so a button going from outlined to accent does not
    // end up with both set.
    for (const char *property : kRoleProperties)
        button->setProperty(property, false);
    // Primary and text set no property below, so the flat flag alone tells them apart.
    button->setFlat(role == ButtonRole::text || role == ButtonRole::quiet);
    switch (role) {
    case ButtonRole::primary:
    case ButtonRole::text: break;
    case ButtonRole::secondary: button->setProperty("outlined", true); break;
    case ButtonRole::quiet: button->setProperty("quiet", true); break;
    case ButtonRole::destructive: button->setProperty("destructive", true); break;
    case ButtonRole::accent: button->setProperty("accent", true); break;
    }
}

QColor faded(QColor colour, qreal opacity)
{
    // Scales the alpha the colour already has instead of replacing it: 0.5 faded by 0.38 gives
    // 0.19.
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

constexpr qreal kPressedTint = 0.12;
constexpr qreal kDisabledOpacity = 0.38;

} // namespace

QPushButton *makeButton(ButtonRole role, const QString &objectName, const QString &text,
                        QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    applyRole(button, role);
    return button;
}

void setButtonRole(QPushButton *button, ButtonRole role)
{
    applyRole(button, role);
    // Qt does not re-evaluate a style sheet's property selectors when a dynamic property changes,
    // so the button has to be restyled explicitly.
    restyle(button);
}

QPushButton *makeChip(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *chip = new QPushButton(text, parent);
    chip->setObjectName(objectName);
    chip->setCursor(Qt::PointingHandCursor);
    // Chosen is stored as the absence of "outlined", so a new chip starts as not chosen.
    chip->setProperty("outlined", true);
    return chip;
}

void setChipChosen(QPushButton *chip, bool chosen)
{
    if (chipChosen(chip) == chosen)
        return;
    chip->setProperty("outlined", !chosen);
    restyle(chip);
}

bool chipChosen(const QPushButton *chip)
{
    // A property that was never set reads as false, so a button without "outlined" counts as
    // chosen.
    return !chip->property("outlined").toBool();
}

QToolButton *makeBareIconButton(const QString &objectName, const AppIcon &icon,
                                const QColor &colour, int iconSize, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setProperty("bare", true);
    button->setIcon(icon.icon(colour));
    // Zero or less leaves the tool button's default icon size.
    if (iconSize > 0)
        button->setIconSize(QSize(iconSize, iconSize));
    button->setFixedSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
    return button;
}

IconButton::IconButton(const QString &objectName, const AppIcon &icon, const QColor &colour,
                       QWidget *parent)
    : QToolButton(parent)
    , m_glyph(icon)
    , m_colour(colour)
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
}

void IconButton::setGlyph(const AppIcon &icon)
{
    if (m_glyph == icon)
        return;
    m_glyph = icon;
    update();
}

void IconButton::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

void IconButton::setGlyphSize(qreal side)
{
    m_glyphSize = side;
    // sizeHint() depends on the glyph's side, so the layout has to ask again; a repaint alone
    // would keep the old size.
    updateGeometry();
    update();
}

void IconButton::setPress(Press press, const QMarginsF &inset)
{
    m_press = press;
    m_inset = inset;
    update();
}

void IconButton::setOutline(const QColor &outline, const QColor &disabledOutline)
{
    m_outline = outline;
    m_disabledOutline = disabledOutline;
    update();
}

QSize IconButton::sizeHint() const
{
    // Leaves 8 px on each side of the glyph without going under the touch size: a glyph of 40 asks
    // for at least 56.
    const int side = std::max(AppTheme::kMinTouchSize, qRound(m_glyphSize) + 16);
    return {side, side};
}

// Paints from back to front: the outlined disc, the pressed tint, then the glyph, so the tint
// covers the disc but not the glyph. The base class is not called, so no style-drawn panel or icon
// appears.
void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    const QColor ink = enabled ? m_colour : faded(m_colour, kDisabledOpacity);
    if (m_outline.isValid()) {
        QColor edge = m_outline;
        if (!enabled)
            edge = m_disabledOutline.isValid() ? m_disabledOutline : ink;
        painter.setPen(QPen(edge, 1));
        painter.setBrush(AppTheme::surface());
        // A 1 px pen is centred on the path, so half a pixel of inset keeps the whole edge inside
        // the widget.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (isDown()) {
        const QRectF pressed = QRectF(rect()).marginsRemoved(m_inset);
        QPainterPath shape;
        if (m_press == Press::round)
            shape.addEllipse(pressed);
        else
            shape.addRoundedRect(pressed, 6, 6);
        painter.fillPath(shape, faded(m_colour, kPressedTint));
    }
    const qreal side = m_glyphSize;
    // Centres the glyph whatever the button's real size: 20 px in a width of 48 starts at 14.
    m_glyph.paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), ink);
}

LinkButton::LinkButton(const QString &objectName, const QColor &colour, QWidget *parent)
    : QPushButton(parent)
    , m_colour(colour)
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    setTextStyle(this, 13, QFont::DemiBold);
}

QSize LinkButton::sizeHint() const
{
    // The 20 px are 10 on each side of the text.
    return {fontMetrics().horizontalAdvance(text()) + 20, AppTheme::kMinTouchSize};
}

QSize LinkButton::minimumSizeHint() const
{
    // Keeps a layout from squeezing the button below its text, which paintEvent() draws without
    // eliding.
    return sizeHint();
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded(m_colour, kPressedTint));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 6, -2, -6), 8, 8);
    }
    painter.setFont(font());
    // Set after the tint, because the pressed branch switches the pen off and the text would not
    // show.
    painter.setPen(m_colour);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace velmora::uikit
