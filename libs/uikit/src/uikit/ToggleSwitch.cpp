/*
 * Draws a switch whose look follows m_position: the thumb's place and size and the blended colours
 * all derive from it. QAbstractButton keeps the checked state, and the two overridden hooks react
 * when code or a click changes it. Both lead to slideTo, whose animation stores each new position
 * and repaints; a switch set from code while hidden jumps instead.
 */
#include "ToggleSwitch.h"

#include "theme/AppTheme.h"

#include <QPainter>
#include <QVariantAnimation>

using namespace velmora::theme;

namespace velmora::uikit {

namespace {
constexpr int kTrackWidth = 52;
constexpr int kSwitchTrackHeight = 32;
constexpr int kSlideMs = 150;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMinimumSize(sizeHint());
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_position = value.toReal();
        update();
    });
}

QSize ToggleSwitch::sizeHint() const
{
    // The track, inside the smallest comfortable touch target.
    return {std::max(kTrackWidth, AppTheme::kMinTouchSize),
            std::max(kSwitchTrackHeight, AppTheme::kMinTouchSize)};
}

void ToggleSwitch::checkStateSet()
{
    // Set from code: no slide while hidden, so it opens in its place.
    if (!isVisible()) {
        // A slide still running would overwrite the position set here with its next value.
        m_slide->stop();
        m_position = isChecked() ? 1.0 : 0.0;
        update();
        return;
    }
    slideTo(isChecked());
}

// QAbstractButton holds back checkStateSet while it handles a click, so the slide has to start
// here. The base call comes first because isChecked() must already give the new state.
void ToggleSwitch::nextCheckState()
{
    QAbstractButton::nextCheckState();
    slideTo(isChecked());
}

bool ToggleSwitch::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

// Starts from the present position rather than from an end, so a switch toggled back in mid-slide
// turns round without a jump.
void ToggleSwitch::slideTo(bool on)
{
    m_slide->stop();
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(on ? 1.0 : 0.0);
    m_slide->start();
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(
            QPointF((width() - kTrackWidth) / 2.0, (height() - kSwitchTrackHeight) / 2.0),
            QSizeF(kTrackWidth, kSwitchTrackHeight));
    const qreal radius = kSwitchTrackHeight / 2.0;
    const QColor on = AppTheme::control();
    const QColor offTrack = AppTheme::lightBg();
    const QColor outline = AppTheme::textMuted();

    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    painter.setPen(QPen(AppTheme::mix(outline, on, m_position), 2));
    painter.setBrush(AppTheme::mix(offTrack, on, m_position));
    // The 2 pixel outline is centred on its path, so insetting by 1 keeps it within the track.
    painter.drawRoundedRect(track.adjusted(1, 1, -1, -1), radius - 1, radius - 1);

    // The thumb grows from 16 to 24 px as it turns on.
    const qreal thumb = 16 + 8 * m_position;
    // The travel is 52 - 32 = 20 pixels, so the thumb's centre runs from 16 to 36 pixels from the
    // track's left edge. At position 0.5 it is at 26, the middle, and the thumb is 20 pixels
    // across.
    const qreal travel = kTrackWidth - kSwitchTrackHeight;
    const QPointF centre(track.left() + radius + travel * m_position, track.center().y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::mix(outline, AppTheme::onControl(), m_position));
    painter.drawEllipse(centre, thumb / 2, thumb / 2);
    if (hasFocus()) {
        painter.setPen(QPen(on, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-3, -3, 3, 3), radius + 3, radius + 3);
    }
}

} // namespace velmora::uikit
