/*
 * Turns mouse and key input into a pair of whole numbers and paints them as two handles on a
 * track. A pointer position becomes a value in valueAt, the inverse of positionOf, and an arrow
 * key adds or takes a step. Both go through moveHandle, which stops a handle at the other one, to
 * setValues, which stores the pair, repaints and emits. Pressing and painting both use positionOf,
 * so a press is measured against the handles where they are drawn.
 */
#include "uikit/RangeSlider.h"

#include "theme/TextScale.h"
#include "theme/AppTheme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace velmora::theme;

namespace velmora::uikit {

namespace {
constexpr int kHandleDiameter = 26;
constexpr int kTrackHeight = 4;
constexpr int kLabelHeight = 22;
constexpr int kLabelGap = 4;
// The handles sit inside the widget, and their labels (a few digits) too.
constexpr int kSideMargin = 28;
} // namespace

// A maximum below the minimum is raised to it and a step below 1 becomes 1, because snapped()
// clamps between the bounds and divides by the step. The handles start at the two bounds, and no
// signal is emitted for that.
RangeSlider::RangeSlider(int minimum, int maximum, int step, QWidget *parent)
    : QWidget(parent)
    , m_minimum(minimum)
    , m_maximum(std::max(minimum, maximum))
    , m_step(std::max(1, step))
    , m_lower(m_minimum)
    , m_upper(m_maximum)
    , m_text([](int value) { return QString::number(value); })
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// The lower value wins a conflict: on 0 to 100 in steps of 10, setValues(47, 20) snaps to 50 and
// 20, and the upper is then raised to 50.
void RangeSlider::setValues(int lower, int upper)
{
    const int low = snapped(lower);
    const int high = std::max(low, snapped(upper));
    // Compared after snapping, so a drag that stays within one step neither repaints nor emits.
    if (low == m_lower && high == m_upper)
        return;
    m_lower = low;
    m_upper = high;
    update();
    emit valuesChanged(m_lower, m_upper);
}

// paintEvent calls this once for each handle without checking it, so it must hold a callable
// function.
void RangeSlider::setValueText(std::function<QString(int)> text)
{
    m_text = std::move(text);
    update();
}

// Steps are counted from the minimum, not from zero: with 5 to 24 in steps of 5, 13 lies 1.6 steps
// up, rounds to 2 and gives 15. There 23 rounds to 4 steps, which would be 25, and the last line
// caps it at 24.
int RangeSlider::snapped(int value) const
{
    const int clamped = std::clamp(value, m_minimum, m_maximum);
    const int steps = int(std::lround(double(clamped - m_minimum) / m_step));
    return std::min(m_maximum, m_minimum + steps * m_step);
}

int RangeSlider::trackLeft() const
{
    return kSideMargin;
}

int RangeSlider::trackRight() const
{
    // A widget narrower than its margins still gets a track one pixel long, so its length is never
    // zero or negative.
    return std::max(trackLeft() + 1, width() - kSideMargin);
}

int RangeSlider::trackY() const
{
    return kLabelHeight + kLabelGap + kHandleDiameter / 2;
}

// At a width of 320 the track runs from 28 to 292, so on 0 to 100 the value 25 sits at 28 + 66 =
// 94.
int RangeSlider::positionOf(int value) const
{
    // Equal bounds would divide by zero below.
    if (m_maximum == m_minimum)
        return trackLeft();
    const double fraction = double(value - m_minimum) / double(m_maximum - m_minimum);
    return trackLeft() + int(std::lround(fraction * (trackRight() - trackLeft())));
}

// An x beyond either end gives a fraction outside 0 to 1, which snapped() clamps to a bound, so a
// drag may leave the widget. At a width of 320, on 0 to 100 in steps of 10, x = 100 gives 27 and
// then 30.
int RangeSlider::valueAt(int x) const
{
    const double fraction =
            double(x - trackLeft()) / double(std::max(1, trackRight() - trackLeft()));
    return snapped(m_minimum + int(std::lround(fraction * (m_maximum - m_minimum))));
}

QPoint RangeSlider::handleCenter(Handle handle) const
{
    return {positionOf(handle == Handle::lower ? m_lower : m_upper), trackY()};
}

QSize RangeSlider::sizeHint() const
{
    return {320, kLabelHeight + kLabelGap + kHandleDiameter + 8};
}

QSize RangeSlider::minimumSizeHint() const
{
    // The handles' row is a finger's height at least.
    return {2 * kSideMargin + 80,
            kLabelHeight + kLabelGap + std::max(kHandleDiameter, AppTheme::kMinTouchSize)};
}

// The value is limited by the other handle before setValues sees it. With 20 and 50, dragging the
// lower to 70 stops at 50; passed on unlimited, it would push the upper up to 70.
void RangeSlider::moveHandle(Handle handle, int value)
{
    if (handle == Handle::lower)
        setValues(std::min(value, m_upper), m_upper);
    else
        setValues(m_lower, std::max(value, m_lower));
}

void RangeSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int x = event->position().toPoint().x();
    const int lowerX = positionOf(m_lower);
    const int upperX = positionOf(m_upper);
    const int toLower = std::abs(x - lowerX);
    const int toUpper = std::abs(x - upperX);
    // A press exactly midway between two separate handles is a tie too; it lies right of the lower
    // one and so takes the upper.
    if (toLower != toUpper)
        m_active = toLower < toUpper ? Handle::lower : Handle::upper;
    else
        // Both handles on one spot: the one that can move towards the press.
        m_active = x < lowerX ? Handle::lower : Handle::upper;
    m_dragging = true;
    // The press alone already moves the handle to the pointer, without waiting for a drag.
    moveHandle(m_active, valueAt(x));
    event->accept();
}

void RangeSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    moveHandle(m_active, valueAt(event->position().toPoint().x()));
    event->accept();
}

void RangeSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging)
        moveHandle(m_active, valueAt(event->position().toPoint().x()));
    // Only the drag ends here; m_active stays, so the arrow keys go on moving the same handle.
    m_dragging = false;
    event->accept();
}

void RangeSlider::keyPressEvent(QKeyEvent *event)
{
    const int current = m_active == Handle::lower ? m_lower : m_upper;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: moveHandle(m_active, current - m_step); break;
    case Qt::Key_Right:
    case Qt::Key_Up: moveHandle(m_active, current + m_step); break;
    // Other keys go to the base class and return before accept(), so that it decides whether they
    // travel on to the parent.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void RangeSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int y = trackY();
    const QColor control = AppTheme::control();

    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::controlOutline());
    painter.drawRoundedRect(
            QRectF(trackLeft(), y - kTrackHeight / 2.0, trackRight() - trackLeft(), kTrackHeight),
            kTrackHeight / 2.0, kTrackHeight / 2.0);
    const int lowerX = positionOf(m_lower);
    const int upperX = positionOf(m_upper);
    painter.setBrush(control);
    painter.drawRect(QRectF(lowerX, y - kTrackHeight / 2.0, upperX - lowerX, kTrackHeight));

    QFont font = this->font();
    font.setPixelSize(TextScale::pixels(13));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    // The upper handle is painted last and covers the lower one when both share a spot.
    for (const auto &[x, value] : {std::pair{lowerX, m_lower}, std::pair{upperX, m_upper}}) {
        painter.setPen(QPen(AppTheme::surface(), 2));
        painter.setBrush(control);
        painter.drawEllipse(QPointF(x, y), kHandleDiameter / 2.0, kHandleDiameter / 2.0);
        painter.setPen(AppTheme::textPrimary2());
        const QRect label(x - kSideMargin * 2, 0, kSideMargin * 4, kLabelHeight);
        painter.drawText(label, Qt::AlignCenter, m_text(value));
    }
}

} // namespace velmora::uikit
