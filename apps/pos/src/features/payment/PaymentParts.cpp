/*
 * Formats amounts for display and draws the payment chips. A chip's two flags change only how it
 * is painted: neither setter touches the button's enabled state, so a dimmed chip still emits
 * clicked. A setter asks for a repaint only when its value really changes.
 */
#include "PaymentParts.h"

#include "orders/Money.h"
#include "theme/AppTheme.h"
#include "uikit/WidgetStyle.h"

#include <QPainter>

using namespace velmora::orders;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

QString manatText(double amount)
{
    return Money::format(amount) + QStringLiteral(" ₼");
}

PayChip::PayChip(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    QFont chipFont = font();
    chipFont.setWeight(QFont::DemiBold);
    setTextStyle(this, chipFont, 15);
}

void PayChip::setChosen(bool chosen)
{
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    update();
}

void PayChip::setDimmed(bool dimmed)
{
    if (m_dimmed == dimmed)
        return;
    m_dimmed = dimmed;
    update();
}

QSize PayChip::sizeHint() const
{
    // 32 pixels leave 16 on each side of the text, and the minimum touch size keeps a short label
    // such as "5%" easy to tap.
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    return {std::max(textWidth + 32, AppTheme::kMinTouchSize), AppTheme::kMinTouchSize};
}

void PayChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so fill, outline and text all fade together, to about 35% (90
    // / 255).
    if (m_dimmed)
        painter.setOpacity(PaymentStyle::kDimmedAlpha / 255.0);
    // The half-pixel inset centres the 1-pixel outline on whole pixels, which keeps it sharp and
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = 12;
    if (m_chosen) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::controlFill());
    } else {
        painter.setPen(QPen(AppTheme::controlOutline(), 1));
        painter.setBrush(AppTheme::surface());
    }
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(m_chosen ? AppTheme::onControl() : AppTheme::textPrimary2());
    painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter, text());
}

} // namespace velmora::pos
