/*
 * Paints a number that glides from the value shown to a newly set one. m_value is the target and
 * m_shown the number on screen; setValue starts the animation, whose ticks pass through setShown,
 * which stores the number and schedules a repaint. Size hint and painting build their text with
 * the same format function and suffix, so the reserved width fits what is drawn.
 */
#include "AnimatedAmount.h"

#include "orders/Money.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

using namespace velmora::orders;
using namespace velmora::theme;

namespace velmora::uikit {

namespace {
constexpr int kRunMs = 300;
}

AnimatedAmount::AnimatedAmount(QWidget *parent)
    : QWidget(parent)
{
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kRunMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &shown) { setShown(shown.toDouble()); });
}

AnimatedAmount::AnimatedAmount(double value, QString suffix, AppTextStyle style, int decimals,
                               QWidget *parent)
    : AnimatedAmount(parent)
{
    m_suffix = std::move(suffix);
    m_style = std::move(style);
    m_decimals = std::max(0, decimals);
    m_value = value;
    m_shown = value;
}

// Setting the value during a run starts a new full-length run: if 10 to 20 has reached 16 when 30
// arrives, the number goes from 16 to 30. Repeating the current target mid-run also restarts it,
// because the early return needs a stopped animation.
void AnimatedAmount::setValue(double value)
{
    if (value == m_value && m_animation->state() != QAbstractAnimation::Running && m_shown == value)
        return;
    m_value = value;
    updateGeometry();
    if (!m_displayed) {
        m_animation->stop();
        setShown(value);
        return;
    }
    if (value == m_shown && m_animation->state() != QAbstractAnimation::Running)
        return;
    // A fresh run from wherever the number stands now.
    m_animation->stop();
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(value);
    m_animation->start();
}

void AnimatedAmount::setSuffix(const QString &suffix)
{
    m_suffix = suffix;
    updateGeometry();
    update();
}

void AnimatedAmount::setStyle(const AppTextStyle &style)
{
    m_style = style;
    updateGeometry();
    update();
}

void AnimatedAmount::setDecimals(int decimals)
{
    m_decimals = std::max(0, decimals);
    updateGeometry();
    update();
}

QString AnimatedAmount::text() const
{
    return format(m_shown, m_decimals) + m_suffix;
}

QString AnimatedAmount::format(double value, int decimals)
{
    // Amounts (the only use) round to cents like every other amount shown.
    if (decimals == Money::kDecimals)
        return Money::format(value);
    // Infinity and NaN have no integer form, so they must leave before the cast below.
    if (!std::isfinite(value))
        return QString::number(value);
    // At most nine decimals keeps the factor at 1e9 or less, exact both as a double and as a
    // qint64.
    decimals = std::clamp(decimals, 0, 9);
    const double factor = std::pow(10.0, decimals);
    // With 3 decimals, -3.0456 becomes -3046 units; the magnitude splits into 3 and 46, and zero
    // padding gives "-3.046".
    const double units = std::round(value * factor); // half away from zero
    if (std::abs(units) >= 9e15) // beyond exact whole numbers: no amount gets here
        return QString::number(value, 'f', decimals);
    const qint64 whole = static_cast<qint64>(units);
    const qint64 magnitude = whole < 0 ? -whole : whole;
    const qint64 scale = static_cast<qint64>(factor);
    QString text = QString::number(magnitude / scale);
    if (decimals > 0)
        text += QLatin1Char('.')
                + QStringLiteral("%1").arg(magnitude % scale, decimals, 10, QLatin1Char('0'));
    // The sign comes from the rounded units, so -0.0004 at 3 decimals reads "0.000" without a
    // minus.
    if (whole < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

QSize AnimatedAmount::sizeHint() const
{
    const QFont font = m_style.font();
    const QFontMetricsF metrics(font);
    // Wide enough for both ends of a run, so the layout does not move meanwhile.
    qreal width = 0;
    for (double v : {m_value, m_shown}) {
        const QString t = format(v, m_decimals) + m_suffix;
        width = std::max(width,
                         m_style.tabularFigures ? TabularFigures::width(font, t)
                                                : metrics.horizontalAdvance(t));
    }
    return QSize(qCeil(width) + 2, qCeil(metrics.height()));
}

QSize AnimatedAmount::minimumSizeHint() const
{
    return sizeHint();
}

void AnimatedAmount::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Set on the first show and not cleared on hiding, so later changes run even while the widget
    // is hidden.
    m_displayed = true;
}

// Asks for no new layout on each tick; setValue already did, and sizeHint allows for the target as
// well.
void AnimatedAmount::setShown(double shown)
{
    m_shown = shown;
    update();
}

void AnimatedAmount::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_style.color.isValid() ? m_style.color : palette().color(QPalette::WindowText));
    const QFont font = m_style.font();
    const Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter;
    // Must branch the same way as sizeHint, or the text would be measured by one method and drawn
    // by another.
    if (m_style.tabularFigures) {
        TabularFigures::draw(painter, rect(), alignment, font, text());
    } else {
        painter.setFont(font);
        painter.drawText(rect(), alignment, text());
    }
}

} // namespace velmora::uikit
