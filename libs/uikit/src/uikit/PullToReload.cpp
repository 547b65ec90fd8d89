#include "uikit/PullToReload.h"

#include "theme/AppTheme.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QScrollEvent>
#include <QScroller>
#include <QScrollerProperties>
#include <QTimer>
#include <QWidget>

using namespace velmora::theme;

namespace velmora::uikit {

// The small round badge at the top of a pulled list: while pulling, a ring
// that closes as the pull nears the threshold; while the reload runs, a ring
// that turns.
class PullRing : public QWidget
{
public:
    static constexpr int kSide = 36;

    explicit PullRing(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("pullToReloadRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(kSide, kSide);
        m_turn.setInterval(80);
        connect(&m_turn, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
        hide();
    }

    void showPull(qreal reached)
    {
        m_turn.stop();
        m_reached = qBound<qreal>(0.0, reached, 1.0);
        update();
    }

    void showTurning()
    {
        m_reached = 1.0;
        m_turn.start();
        update();
    }

    void stop()
    {
        m_turn.stop();
        hide();
    }

    bool turning() const { return m_turn.isActive(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::borderColor(), 1.0));
        painter.setBrush(AppTheme::surface());
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        QPen ring(AppTheme::primary(), 2.5);
        ring.setCapStyle(Qt::RoundCap);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        const QRectF box = QRectF(rect()).adjusted(10, 10, -10, -10);
        const int span = qRound(270 * m_reached);
        if (span > 0)
            painter.drawArc(box, (90 - m_angle) * 16, -span * 16);
    }

private:
    QTimer m_turn;
    qreal m_reached = 0.0;
    int m_angle = 0;
};

PullToReload::PullToReload(QAbstractScrollArea *area)
    : QObject(area)
    , m_area(area)
    , m_viewport(area->viewport())
    , m_ring(new PullRing(area))
{
    setObjectName(QStringLiteral("pullToReload"));
    QWidget *viewport = m_viewport;
    // Kinetic scrolling works in pixels; a list scrolled by whole rows would
    // jump under the finger.
    if (auto *view = qobject_cast<QAbstractItemView *>(area))
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(viewport);
    QScrollerProperties properties = scroller->scrollerProperties();
    // A short list that does not scroll can still be pulled.
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QScrollerProperties::OvershootAlwaysOn);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QScrollerProperties::OvershootAlwaysOff);
    // A press reaches the list at once (its rows act on release, which a drag
    // never delivers), so a tap needs no pause and no window under the pointer.
    properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
    scroller->setScrollerProperties(properties);
    connect(scroller, &QScroller::stateChanged, this, [this](QScroller::State state) {
        if (state == QScroller::Dragging) {
            m_dragging = true;
            return;
        }
        if (m_dragging) {
            m_dragging = false;
            dragEnded();
        }
    });
    viewport->installEventFilter(this);
}

void PullToReload::finished()
{
    if (!m_running)
        return;
    m_running = false;
    m_ring->stop();
    placeRing();
}

bool PullToReload::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport) {
        if (event->type() == QEvent::Scroll) {
            // The stretch beyond the top is a negative overshoot; the scroll
            // area moves its viewport down by it.
            const qreal overshoot = static_cast<QScrollEvent *>(event)->overshootDistance().y();
            m_pulled = qMax(0, qRound(-overshoot));
            placeRing();
        } else if (event->type() == QEvent::Resize) {
            placeRing();
        }
    }
    return QObject::eventFilter(watched, event);
}

void PullToReload::dragEnded()
{
    if (m_running || m_pulled < kThreshold)
        return;
    m_running = true;
    m_ring->showTurning();
    placeRing();
    emit reloadRequested();
}

void PullToReload::placeRing()
{
    const QRect frame = m_area->contentsRect();
    const int x = frame.left() + (frame.width() - PullRing::kSide) / 2;
    if (m_running) {
        m_ring->move(x, frame.top() + 12);
        m_ring->raise();
        m_ring->show();
        return;
    }
    if (m_pulled <= 0) {
        m_ring->hide();
        return;
    }
    // In the middle of the gap the pull opens above the content.
    m_ring->showPull(qreal(m_pulled) / kThreshold);
    m_ring->move(x, frame.top() + (m_pulled - PullRing::kSide) / 2);
    m_ring->raise();
    m_ring->show();
}

} // namespace velmora::uikit
