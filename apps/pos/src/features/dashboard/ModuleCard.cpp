/*
 * Paints one launcher card by hand and turns pointer events into two animations and a tap.
 * Entering or leaving starts the hover animation, whose current value m_progress drives lift,
 * shadows, icon scale and chevron together. A left press starts the ripple, and a left release
 * inside the widget runs the module's onTap. The shadows are not part of paintEvent(): the parent
 * draws them through paintShadows() and learns from visualChanged() when to do so again.
 */
#include "ModuleCard.h"

#include "LauncherStyle.h"

#include "theme/AppTheme.h"

#include <QEasingCurve>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>

using namespace velmora::theme;

namespace velmora::pos {

namespace {
constexpr int kPadding = 20;
constexpr int kTile = 58;
constexpr int kTileRadius = 14;
constexpr int kIconSize = 28;
constexpr int kChevron = 20;
constexpr char32_t kChevronRight = 0xe5cc;

QColor black(qreal opacity)
{
    QColor c = AppTheme::shade(255);
    c.setAlphaF(opacity);
    return c;
}

qreal lerp(qreal a, qreal b, qreal t)
{
    return a + (b - a) * t;
}

// Lays `text` out in at most `maxLines` lines of `width`; the last line that
// is shown ends with an ellipsis when text is left over.
void drawWrapped(QPainter &painter, const QString &text, const QFont &font, const QRectF &box,
                 int maxLines, qreal lineHeight)
{
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    // The font's height is centred in lineHeight, which may be larger. drawText() takes a baseline
    // point, hence the ascent added to y below.
    qreal y = box.top() + (lineHeight - metrics.height()) / 2;
    for (int n = 0; n < maxLines; ++n) {
        QTextLine line = layout.createLine();
        // No line is left once the text is used up, so an empty text draws nothing.
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        const int end = line.textStart() + line.textLength();
        if (n == maxLines - 1 && end < text.size()) {
            // Elides everything from this line's start, not just the part that fitted, so the
            // ellipsis follows as much text as the width holds. simplified() turns line breaks
            // into spaces, keeping it one line.
            const QString rest = text.mid(line.textStart()).simplified();
            painter.drawText(QPointF(box.left(), y + metrics.ascent()),
                             metrics.elidedText(rest, Qt::ElideRight, box.width()));
            break;
        }
        painter.drawText(QPointF(box.left(), y + metrics.ascent()),
                         text.mid(line.textStart(), line.textLength()).trimmed());
        y += lineHeight;
    }
    layout.endLayout();
}
} // namespace

ModuleCard::ModuleCard(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);

    m_hover = new QVariantAnimation(this);
    m_hover->setDuration(kAnimationMs);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // A fast start with a slow finish; both control points stay within 0 to 1, so the progress
    // does not overshoot.
    curve.addCubicBezierSegment(QPointF(0.25, 0.8), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    m_hover->setEasingCurve(curve);
    connect(m_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        update();
        emit visualChanged();
    });

    m_ripple = new QVariantAnimation(this);
    m_ripple->setDuration(450);
    m_ripple->setStartValue(0.0);
    m_ripple->setEndValue(1.0);
    m_ripple->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_ripple, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_rippleProgress = value.toReal();
        update();
    });
}

void ModuleCard::setModule(Module module)
{
    m_module = std::move(module);
    setAccessibleName(m_module.title);
    setAccessibleDescription(m_module.description);
    update();
}

QRectF ModuleCard::cardRect() const
{
    // The top moves while the height stays fixed. At rest the card starts at y 6, below the band;
    // at progress 0.5 it starts at 3, and fully hovered at 0.
    const qreal lift = kLift * m_progress;
    return QRectF(0, kLift - lift, width(), height() - kLift);
}

void ModuleCard::placeCard(const QRect &rect)
{
    // Only the top edge grows by the band, so the resting card covers `rect` exactly: its y of 6
    // cancels the 6 added here.
    setGeometry(rect.adjusted(0, -kLift, 0, 0));
}

void ModuleCard::paintShadows(QPainter &painter) const
{
    // cardRect() is in widget coordinates; adding pos() moves it into the parent's, where this
    // painter draws.
    const QRectF card = cardRect().translated(pos());
    const qreal t = m_progress;
    // At rest: 3 % 1 down blur 6 and 4 % 6 down blur 16; hovered: 4 % 2 down
    // blur 8 and 6 % 12 down blur 24.
    LauncherStyle::paintSoftShadow(painter, card, kRadius, black(lerp(0.03, 0.04, t)),
                                   lerp(1, 2, t), lerp(6, 8, t));
    LauncherStyle::paintSoftShadow(painter, card, kRadius, black(lerp(0.04, 0.06, t)),
                                   lerp(6, 12, t), lerp(16, 24, t));
}

void ModuleCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal t = m_progress;
    const QRectF card = cardRect();

    QPainterPath shape;
    // A 0.5 wide pen straddles its path, so the inset of 0.25 keeps the whole hairline inside the
    // card.
    shape.addRoundedRect(card.adjusted(0.25, 0.25, -0.25, -0.25), kRadius, kRadius);
    painter.fillPath(shape, AppTheme::surface());
    painter.setPen(QPen(AppTheme::color(Semantic::launcherHairline), 0.5));
    painter.drawPath(shape);

    // Icon tile, grown around its centre while hovered.
    const QRectF tile(card.left() + kPadding, card.top() + kPadding, kTile, kTile);
    painter.save();
    painter.translate(tile.center());
    const qreal scale = lerp(1.0, 1.06, t);
    painter.scale(scale, scale);
    painter.translate(-tile.center());
    QColor tint = m_module.color;
    tint.setAlphaF(0.12);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, kTileRadius, kTileRadius);
    painter.fillPath(tilePath, tint);
    const QRectF iconRect(tile.center().x() - kIconSize / 2.0, tile.center().y() - kIconSize / 2.0,
                          kIconSize, kIconSize);
    m_module.icon.paint(painter, iconRect, m_module.color);
    painter.restore();

    const qreal textLeft = card.left() + kPadding;
    const qreal textWidth = card.width() - 2 * kPadding;

    // Title: one line, cut with an ellipsis.
    const QFont titleFont = LauncherStyle::font(17, QFont::DemiBold, -0.3);
    const QFontMetricsF titleMetrics(titleFont);
    // The text stacks down from the tile. With the card at y 6 the tile spans 26 to 84, the title
    // starts at 102 and the description at 126.4.
    const qreal titleTop = tile.bottom() + 18;
    const qreal titleLine = 17 * 1.2;
    painter.setFont(titleFont);
    painter.setPen(AppTheme::color(Semantic::launcherText));
    painter.drawText(
            QPointF(textLeft,
                    titleTop + (titleLine - titleMetrics.height()) / 2 + titleMetrics.ascent()),
            titleMetrics.elidedText(m_module.title, Qt::ElideRight, textWidth));

    // Description: at most two lines.
    const QFont descFont = LauncherStyle::font(13, QFont::Normal, -0.1);
    painter.setFont(descFont);
    painter.setPen(AppTheme::color(Semantic::launcherTextSecondary));
    const qreal descLine = 13 * 1.35;
    drawWrapped(painter, m_module.description, descFont,
                QRectF(textLeft, titleTop + titleLine + 4, textWidth, 2 * descLine), 2, descLine);

    // Footer: the meta text and the chevron at the bottom.
    const qreal footerTop = card.bottom() - kPadding - kChevron;
    const QFont metaFont = LauncherStyle::font(12, QFont::Medium, -0.1);
    const QFontMetricsF metaMetrics(metaFont);
    painter.setFont(metaFont);
    painter.setPen(AppTheme::color(Semantic::launcherMeta));
    // Leaves room for the chevron and a gap of 8, so a long meta text is cut before it reaches the
    // arrow.
    const qreal metaWidth = textWidth - kChevron - 8;
    painter.drawText(
            QPointF(textLeft,
                    footerTop + (kChevron - metaMetrics.height()) / 2 + metaMetrics.ascent()),
            metaMetrics.elidedText(m_module.meta, Qt::ElideRight, metaWidth));
    AppIcon chevron;
    chevron.family = AppIcon::Family::material;
    chevron.form = AppIcon::Form::filled;
    chevron.codepoint = kChevronRight;
    const QColor chevronColor = AppTheme::mix(AppTheme::color(Semantic::launcherChevron),
                                              AppTheme::color(Semantic::launcherIndigo), t);
    // On hover the chevron slides up to 4 pixels right, into the padding, while its colour blends
    // towards indigo.
    chevron.paint(painter,
                  QRectF(card.right() - kPadding - kChevron + 4 * t, footerTop, kChevron, kChevron),
                  chevronColor);

    // Press feedback: a ripple in the card's colour, clipped to its corners.
    if (m_ripple->state() == QAbstractAnimation::Running || m_pressed) {
        painter.setClipPath(shape);
        // The diagonal is long enough to cover the card from any press point. On a card of 300 by
        // 400 it is 500, so the ripple grows from radius 75 (the 0.15 floor) to 500.
        const qreal reach = std::hypot(card.width(), card.height());
        QColor ink = m_module.color;
        // Full strength while the button is held, even after the animation has ended; once
        // released, the ink fades with whatever is left of the 450 ms.
        const qreal fade = m_pressed ? 1.0 : 1.0 - m_rippleProgress;
        ink.setAlphaF(0.10 * fade);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        const qreal radius = reach * std::max(0.15, m_rippleProgress);
        painter.drawEllipse(m_rippleCentre, radius, radius);
    }
}

void ModuleCard::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void ModuleCard::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void ModuleCard::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    // Runs from wherever the previous transition stands, so a quick in-out
    // does not jump.
    m_hover->stop();
    // The duration stays the same for a partial way: leaving at progress 0.4 takes the full 220 ms
    // to reach 0.
    m_hover->setStartValue(m_progress);
    m_hover->setEndValue(hovered ? 1.0 : 0.0);
    m_hover->start();
}

void ModuleCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_rippleCentre = event->position();
    // start() does nothing on a running animation, so a quick second press needs the stop to begin
    // again from the new centre.
    m_ripple->stop();
    m_ripple->start();
    event->accept();
}

void ModuleCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    update();
    event->accept();
    // The pressed widget receives the release even when the pointer has left it, so dragging off
    // the card before letting go cancels the tap. The lift band counts as inside.
    if (rect().contains(event->position().toPoint()) && m_module.onTap) {
        // The action may navigate away and destroy this card; copy it first.
        const auto tap = m_module.onTap;
        // Must stay the last statement, because the card's members may be gone once it returns.
        tap();
    }
}

} // namespace velmora::pos
