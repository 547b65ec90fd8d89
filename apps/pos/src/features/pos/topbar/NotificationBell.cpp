/*
 * Draws the bell and, over its upper right corner, a badge derived from the current count.
 * setCount stores the number and schedules a repaint; the colour and the badge text are worked out
 * from it while painting, so they cannot drift apart. The size hint does not depend on the count,
 * so a new count needs no new layout.
 */
#include "NotificationBell.h"

#include "theme/TextScale.h"
#include "theme/AppIcons.h"
#include "features/pos/topbar/TopBarStyle.h"
#include "theme/AppTheme.h"

#include <QPainter>
#include <QPainterPath>

using namespace velmora::theme;

namespace velmora::pos {

QString bellBadgeText(int count)
{
    if (count <= 0)
        return {};
    return count >= 10 ? QStringLiteral("9+") : QString::number(count);
}

NotificationBell::NotificationBell(double iconScale, QWidget *parent)
    : QAbstractButton(parent)
    , m_iconScale(iconScale)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void NotificationBell::setCount(int count)
{
    // An unchanged count costs no repaint, so callers may pass it repeatedly.
    if (count == m_count)
        return;
    m_count = count;
    update();
}

QColor NotificationBell::bellColor() const
{
    // The same threshold as in bellBadgeText: zero and negative counts give the plain bell without
    // a badge.
    return m_count > 0 ? AppTheme::color(Semantic::bellActive) : TopBarStyle::onBar();
}

QSize NotificationBell::sizeHint() const
{
    const int side =
            std::max(TopBarStyle::kIconButtonSize, int(TopBarStyle::kIconSize * m_iconScale) + 16);
    return {side, side};
}

void NotificationBell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.fillRect(rect(), TopBarStyle::onBar(0.12));
    const qreal side = TopBarStyle::kIconSize * m_iconScale;
    const QRectF icon(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    AppIcons::named(QStringLiteral("notifications")).paint(painter, icon, bellColor());

    const QString badge = badgeText();
    if (badge.isEmpty())
        return;
    QFont font = painter.font();
    font.setPixelSize(TextScale::pixels(10));
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    const qreal h = TopBarStyle::kBadgeSize;
    // Never narrower than high, so a single digit sits in a circle and "9+" widens it to a pill.
    // With a height of 16, a text 12 wide gives max(16, 20) = 20.
    const qreal w = std::max(h, QFontMetricsF(font).horizontalAdvance(badge) + 8);
    // For a badge of 16 by 16, 8.8 pixels lie left of the icon's right edge and 7.2 beyond it, and
    // the top rises 5.6 above the icon.
    const QRectF box(icon.right() - w * 0.55, icon.top() - h * 0.35, w, h);
    QPainterPath pill;
    pill.addRoundedRect(box, h / 2, h / 2);
    painter.fillPath(pill, AppTheme::color(Semantic::danger));
    painter.setPen(AppTheme::color(Semantic::onColour));
    painter.drawText(box, Qt::AlignCenter, badge);
}

} // namespace velmora::pos
