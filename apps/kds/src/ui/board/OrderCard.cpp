#include "ui/board/OrderCard.h"

#include "ui/board/BoardColors.h"
#include "ui/board/BoardStyle.h"
#include "ui/board/CardParts.h"
#include "ui/board/PulseEffect.h"
#include "ui/settings/KdsSettings.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora::kds {

namespace {
constexpr double kPulseSwell = 0.015;
} // namespace

OrderCard::OrderCard(const KdsOrder &order, const QDateTime &now, double scale, QWidget *parent)
    : QWidget(parent)
    , m_order(order)
    , m_now(now)
    , m_scale(scale)
    , m_banner(new StageBanner(this))
    , m_source(new SourceStrip(this))
    , m_header(new OrderHeader(this))
    , m_scroll(new QScrollArea(this))
    , m_footer(new ActionFooter(this))
{
    setObjectName(QStringLiteral("orderCard"));
    // The steps' timer is no child of the card: an event reaching the card
    // would make the pulse take a new picture of it at every step.
    m_pulseSteps.setInterval(kPulseStepMs);
    m_pulseSteps.setTimerType(Qt::CoarseTimer);
    connect(&m_pulseSteps, &QTimer::timeout, this, &OrderCard::stepPulse);
    m_scroll->setObjectName(QStringLiteral("cardLines"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));

    auto *column = new QVBoxLayout(this);
    const int inset = kGlowMargin + 3;
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(0);
    column->addWidget(m_banner);
    column->addWidget(m_source);
    column->addWidget(m_header);
    column->addWidget(m_scroll, 1);
    column->addWidget(m_footer);

    connect(m_footer, &ActionFooter::advancePressed, this, &OrderCard::advanceRequested);
    connect(m_footer, &ActionFooter::removePressed, this, &OrderCard::removeRequested);

    setScale(scale);
    rebuildLines();
    refreshTimed();
}

OrderCard::~OrderCard() = default;

void OrderCard::setOrder(const KdsOrder &order)
{
    if (order == m_order)
        return;
    const bool linesChanged = order.items != m_order.items || order.notes != m_order.notes;
    m_order = order;
    if (linesChanged)
        rebuildLines();
    refreshTimed();
}

void OrderCard::setNow(const QDateTime &now)
{
    m_now = now;
    refreshTimed();
}

void OrderCard::setScale(double scale)
{
    const bool rebuild = m_body && scale != m_scale;
    m_scale = scale;
    m_banner->setScale(scale);
    m_source->setScale(scale);
    m_header->setScale(scale);
    m_footer->setScale(scale);
    if (rebuild)
        rebuildLines();
    if (m_effect)
        m_effect->invalidate();
}

bool OrderCard::pulsing() const
{
    return m_effect != nullptr;
}

bool OrderCard::pulseRunning() const
{
    return m_pulseSteps.isActive();
}

double OrderCard::pulseScale() const
{
    return m_effect ? m_effect->scale() : 1.0;
}

void OrderCard::rebuildLines()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("cardBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(10, 4, 10, 4);
    column->setSpacing(8);
    for (const CategoryGroup &group : groupByCategory(m_order.items, displayLanguage()))
        column->addWidget(new CategorySection(group, m_scale, body));
    if (const auto note = orderNote(m_order))
        column->addWidget(new OrderNoteBox(*note, m_scale, body));
    column->addStretch(1);
    m_scroll->setWidget(body);          // deletes the previous body
    body->setAutoFillBackground(false); // the card's ground shows through
    m_body = body;
    if (m_effect)
        m_effect->invalidate();
}

void OrderCard::refreshTimed()
{
    const auto elapsed = m_order.elapsed(m_now);
    const UrgencyLevel urgency = m_order.urgency(m_now);
    const StageMeta stage = resolveStageMeta(m_order.status);
    const SourceMeta source = resolveSourceMeta(m_order.notes);
    m_banner->present(stage, urgency, elapsed);
    m_source->setVisible(source.online);
    if (source.online)
        m_source->present(source, m_order.orderType);
    m_header->present(m_order, urgency);
    m_footer->present(m_order, elapsed);

    const CardFrame frame = cardFrame(urgency, stage, source);
    const bool frameChanged = frame.edge != m_frame.edge || frame.width != m_frame.width
            || frame.ground != m_frame.ground || frame.glow != m_frame.glow;
    m_urgency = urgency;
    m_frame = frame;
    if (frameChanged)
        update();

    // Whatever changed above shows in the pulse's next picture.
    if (m_effect)
        m_effect->invalidate();
    const bool critical = urgency == UrgencyLevel::critical;
    if (critical && !pulsing()) {
        m_effect = new PulseEffect(*this);
        setGraphicsEffect(m_effect);
        m_pulseStep = 0;
        followVisibility();
    } else if (!critical && pulsing()) {
        m_pulseSteps.stop();
        setGraphicsEffect(nullptr); // deletes the effect
        m_effect = nullptr;
    }
}

void OrderCard::followVisibility()
{
    // A card nobody sees (another page, a minimised window) does not pulse.
    const bool seen = isVisible() && !window()->isMinimized();
    if (m_effect && seen && !m_pulseSteps.isActive())
        m_pulseSteps.start();
    else if ((!m_effect || !seen) && m_pulseSteps.isActive())
        m_pulseSteps.stop();
}

void OrderCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followVisibility();
}

void OrderCard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window's widgets stay "visible" but are hidden spontaneously.
    m_pulseSteps.stop();
}

void OrderCard::stepPulse()
{
    m_pulseStep = (m_pulseStep + 1) % kPulseStepCount;
    applyPulse();
}

void OrderCard::applyPulse()
{
    if (!m_effect)
        return;
    // Each new scale draws the card's picture again, scaled, over the board
    // beneath it: a pulse is a few steps in and out along a sine, each in
    // whole pixels of the card's longer side, rather than a drawing at every
    // animation frame.
    const double phase = static_cast<double>(m_pulseStep) / kPulseStepCount;
    const double swell = kPulseSwell * (0.5 - 0.5 * std::cos(phase * 2 * M_PI));
    const int side = std::max(width(), height()) - 2 * kGlowMargin;
    if (side <= 0) {
        m_effect->setScale(1.0 + swell);
        return;
    }
    m_effect->setScale(1.0 + std::round(swell * side) / side);
}

void OrderCard::paintEvent(QPaintEvent *)
{
    // The frame is drawn once per size and look and kept where every card of
    // that size and look finds it: its antialiased curves over the whole card
    // were most of a board's drawing, and a picture per card held half a
    // megabyte for each card ever shown.
    const qreal ratio = devicePixelRatioF();
    const QString key = QStringLiteral("kds.cardFrame:%1x%2@%3:%4:%5:%6:%7")
                                .arg(width())
                                .arg(height())
                                .arg(ratio)
                                .arg(m_frame.edge.rgba())
                                .arg(m_frame.width)
                                .arg(m_frame.ground.rgba())
                                .arg(m_frame.glow);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap(size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter onPicture(&picture);
        paintFrame(onPicture);
        onPicture.end();
        QPixmapCache::insert(key, picture);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture);
}

void OrderCard::paintFrame(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frameRect =
            QRectF(rect()).adjusted(kGlowMargin, kGlowMargin, -kGlowMargin, -kGlowMargin);
    const qreal radius = BoardStyle::kCardRadius;
    if (m_frame.glow) {
        // Danger red at 40 %, fading out over the margin.
        for (int step = kGlowMargin; step >= 1; --step) {
            const qreal share = 0.4 * (1.0 - static_cast<qreal>(step) / (kGlowMargin + 1));
            painter.setPen(QPen(BoardColors::alpha(BoardColors::danger(), share / 2), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(frameRect.adjusted(-step, -step, step, step), radius + step,
                                    radius + step);
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_frame.ground);
    painter.drawRoundedRect(frameRect, radius, radius);
    const qreal half = m_frame.width / 2;
    painter.setPen(QPen(m_frame.edge, m_frame.width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frameRect.adjusted(half, half, -half, -half), radius - half,
                            radius - half);
}

} // namespace velmora::kds
