/*
 * Draws a push button as a card by hand: a rounded box, an icon, two lines of text and, when
 * chosen, a check mark. The size hints and paintEvent share the spacing constants and the two font
 * helpers, so a change to either has to keep both in step. The texts and icon are fixed at
 * construction; after that only the chosen flag changes here, and its setter schedules the
 * repaint. Pressed and enabled state come from QPushButton.
 */
#include "features/printcenter/PrintCenterTile.h"

#include "theme/TextScale.h"
#include "theme/AppTheme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

using namespace velmora::theme;

namespace velmora::pos {

namespace {

constexpr int kPadding = 14;
constexpr int kIconSide = 24;
constexpr int kCheckSide = 22;
constexpr int kGap = 12;
constexpr qreal kRadius = 12;

QFont titleFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(TextScale::pixels(14));
    font.setWeight(QFont::Bold);
    return font;
}

QFont subtitleFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(TextScale::pixels(12));
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

PrintCenterTile::PrintCenterTile(const QString &objectName, const AppIcon &icon,
                                 const QString &title, const QString &subtitle, QWidget *parent)
    : QPushButton(parent)
    , m_icon(icon)
    , m_title(title)
    , m_subtitle(subtitle)
{
    setObjectName(objectName);
    // The accessible name and tests read the texts the card shows.
    setAccessibleName(title + QLatin1Char('\n') + subtitle);
    // The painted subtitle may be cut with an ellipsis on a narrow tile; the tooltip still gives
    // it whole.
    setToolTip(subtitle);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PrintCenterTile::setChosen(bool chosen)
{
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    update();
}

QSize PrintCenterTile::sizeHint() const
{
    const QFontMetrics title(titleFont(font()));
    const QFontMetrics sub(subtitleFont(font()));
    const int textWidth = qMax(title.horizontalAdvance(m_title), sub.horizontalAdvance(m_subtitle));
    // With line heights of 17 and 15 the sum is 28 + 17 + 4 + 15 = 64, so the floor matters only
    // for smaller text.
    const int height = qMax(64, 2 * kPadding + title.height() + 4 + sub.height());
    // Room for the check mark is counted even when the tile is not chosen, so choosing it does not
    // shift the layout around it.
    return {2 * kPadding + kIconSide + kGap + textWidth + kGap + kCheckSide, height};
}

QSize PrintCenterTile::minimumSizeHint() const
{
    // Leaves 60 pixels for text, 158 wide in all; paintEvent elides what does not fit.
    return {2 * kPadding + kIconSide + kGap + 60 + kGap + kCheckSide, sizeHint().height()};
}

void PrintCenterTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.38);
    const QColor highlight = AppTheme::controlText();
    const qreal border = m_chosen ? 2.0 : 1.0;
    // A pen is centred on its path, so the box is inset by half the border (1.0 for the chosen 2.0
    // pen, 0.5 otherwise); without this the widget's edge would clip the outer half.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QColor fill = AppTheme::surface();
    if (m_chosen)
        fill = AppTheme::mix(fill, highlight, 0.06);
    // Laid over the chosen tint, so a chosen tile still darkens or lightens visibly when pressed.
    if (isDown())
        fill = AppTheme::mix(fill, highlight, 0.12);
    painter.setPen(QPen(m_chosen ? highlight : AppTheme::borderColor(), border));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, kRadius, kRadius);

    const QColor ink = m_chosen ? highlight : AppTheme::textPrimary2();
    const qreal middle = height() / 2.0;
    m_icon.paint(painter, QRectF(kPadding, middle - kIconSide / 2.0, kIconSide, kIconSide),
                 m_chosen ? highlight : AppTheme::textSecondary());

    const qreal textLeft = kPadding + kIconSide + kGap;
    // A chosen tile gives up 22 + 12 = 34 pixels to the check mark; an unchosen one lets its text
    // run up to the padding.
    const qreal textRight = width() - kPadding - (m_chosen ? kCheckSide + kGap : 0);
    const QFont titleF = titleFont(font());
    const QFont subF = subtitleFont(font());
    const QFontMetricsF titleM(titleF);
    const QFontMetricsF subM(subF);
    const qreal textHeight = titleM.height() + 4 + subM.height();
    const qreal top = middle - textHeight / 2;
    const qreal textWidth = qMax<qreal>(0, textRight - textLeft);
    painter.setFont(titleF);
    painter.setPen(ink);
    painter.drawText(QRectF(textLeft, top, textWidth, titleM.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleM.elidedText(m_title, Qt::ElideRight, textWidth));
    painter.setFont(subF);
    painter.setPen(AppTheme::textSecondary());
    painter.drawText(QRectF(textLeft, top + titleM.height() + 4, textWidth, subM.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     subM.elidedText(m_subtitle, Qt::ElideRight, textWidth));

    if (m_chosen)
        AppIcons::named(QStringLiteral("check_circle"))
                .paint(painter,
                       QRectF(width() - kPadding - kCheckSide, middle - kCheckSide / 2.0,
                              kCheckSide, kCheckSide),
                       highlight);
}

} // namespace velmora::pos
