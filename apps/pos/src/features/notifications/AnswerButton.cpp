/*
 * Draws a push button entirely by itself, in a filled or an outlined look, with an icon or a
 * turning arc before the text. setLook and setBusy only store state and ask for a repaint;
 * paintEvent derives colours, positions and elided text from that state each time. While busy, an
 * endless animation advances m_angle, and each step triggers another repaint.
 */
#include "AnswerButton.h"

#include "NotificationStyle.h"

#include "theme/AppTheme.h"
#include "uikit/WidgetStyle.h"

#include <QPainter>
#include <QVariantAnimation>

using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {
constexpr qreal kRadius = 10;
constexpr int kIcon = 18;
constexpr int kTextPx = 14;

// White text where it reads on the fill, else the darkest text colour.
QColor textOn(const QColor &fill)
{
    const QColor white = AppTheme::color(Semantic::onColour);
    return AppTheme::contrast(fill, white) >= 3.0 ? white : AppTheme::color(Semantic::darkInk);
}
} // namespace

AnswerButton::AnswerButton(Look look, QWidget *parent)
    : QPushButton(parent)
    , m_look(look)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(NotificationStyle::kButtonHeight);
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    setTextStyle(this, f, kTextPx);
}

void AnswerButton::setLook(const QString &text, const AppIcon &icon, const QColor &color)
{
    setText(text);
    m_icon = icon;
    m_color = color;
    update();
}

void AnswerButton::setBusy(bool busy)
{
    // A repeated call must not touch the animation, or the arc would jump back to its start.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        // The animation is made on first use and then reused; the button owns it as its parent.
        // Being busy does not disable the button, which is left to the caller.
        if (!m_spin) {
            m_spin = new QVariantAnimation(this);
            m_spin->setStartValue(0);
            m_spin->setEndValue(360);
            m_spin->setDuration(900);
            // -1 repeats until stop(). The end value 360 is the same position as 0, so the turn
            // has no visible seam.
            m_spin->setLoopCount(-1);
            connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
                m_angle = value.toInt();
                update();
            });
        }
        m_spin->start();
    } else if (m_spin) {
        m_spin->stop();
    }
    update();
}

QSize AnswerButton::sizeHint() const
{
    // The 32 covers the 8 px gap after the icon and 12 px on each side. A 60 px text asks for 110;
    // paintEvent then centres 86 px of content at x = 12.
    return {fontMetrics().horizontalAdvance(text()) + kIcon + 32, NotificationStyle::kButtonHeight};
}

QSize AnswerButton::minimumSizeHint() const
{
    // Allows a layout to squeeze the button below its text width; paintEvent then elides the text.
    return {AppTheme::kMinTouchSize, NotificationStyle::kButtonHeight};
}

void AnswerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal fade = isEnabled() ? 1.0 : 0.55;
    painter.setOpacity(fade);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor content;
    if (m_look == Look::filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? m_color.darker(115) : m_color);
        painter.drawRoundedRect(frame, kRadius, kRadius);
        // Measured against the normal fill and not the darker pressed one, so the text keeps its
        // colour during a press.
        content = textOn(m_color);
    } else {
        painter.setPen(QPen(m_color, 1.5));
        painter.setBrush(isDown() ? QBrush(AppTheme::mix(AppTheme::surface(), m_color, 0.1))
                                  : QBrush(Qt::NoBrush));
        // The second inset makes 1 px in all, which keeps the outer half (0.75 px) of the 1.5 px
        // pen inside the widget.
        painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        content = m_color;
    }

    const int textWidth = fontMetrics().horizontalAdvance(text());
    const bool showIcon = m_busy || m_icon.codepoint != 0 || !m_icon.svgResource.isEmpty();
    const int total = textWidth + (showIcon ? kIcon + 8 : 0);
    // Content wider than the button would get a negative start: width 80 and total 120 give -20,
    // so it starts at 8 and the text is cut on the right instead.
    int x = std::max(8, (width() - total) / 2);
    const QRectF iconRect(x, (height() - kIcon) / 2.0, kIcon, kIcon);
    if (m_busy) {
        const QRectF circle = iconRect.adjusted(2, 2, -2, -2);
        painter.setPen(QPen(content, 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise. The minus sign makes the
        // three-quarter arc turn clockwise as m_angle grows.
        painter.drawArc(circle, -m_angle * 16, 270 * 16);
    } else if (showIcon) {
        m_icon.paint(painter, iconRect, content);
    }
    if (showIcon)
        x += kIcon + 8;
    painter.setPen(content);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, width() - x - 4, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, width() - x - 4));
}

} // namespace velmora::pos
