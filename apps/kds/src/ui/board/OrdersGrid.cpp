#include "ui/board/OrdersGrid.h"

#include "ui/board/BoardStyle.h"
#include "ui/board/BoardRules.h"
#include "ui/board/OrderCard.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <cmath>

namespace velmora::kds {

OrdersGrid::OrdersGrid(QWidget *parent)
    : QScrollArea(parent)
    , m_canvas(new QWidget)
{
    setObjectName(QStringLiteral("ordersGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    m_canvas->setObjectName(QStringLiteral("ordersCanvas"));
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    setWidget(m_canvas);
    m_canvas->setAutoFillBackground(false); // the page shows through
}

int OrdersGrid::columns() const
{
    return columnsForWidth(width());
}

QList<OrderCard *> OrdersGrid::cards() const
{
    QList<OrderCard *> result;
    for (const QString &id : m_orderIds)
        result.append(m_cards.value(id));
    return result;
}

void OrdersGrid::setOrders(const QList<KdsOrder> &orders, const QDateTime &now)
{
    QStringList ids;
    QHash<QString, OrderCard *> kept;
    QList<OrderCard *> fresh;
    for (const KdsOrder &order : orders) {
        if (kept.contains(order.id))
            continue;
        OrderCard *card = m_cards.take(order.id);
        if (card) {
            card->setOrder(order);
        } else {
            card = new OrderCard(order, now, m_scale, m_canvas);
            connect(card, &OrderCard::advanceRequested, this,
                    [this, card] { emit advanceRequested(card->order()); });
            connect(card, &OrderCard::removeRequested, this,
                    [this, card] { emit removeRequested(card->order()); });
            fresh.append(card);
        }
        kept.insert(order.id, card);
        ids.append(order.id);
    }
    // Later, not now: the order may have left this tab through a press on
    // its own card's button, whose handler is still running.
    for (OrderCard *gone : std::as_const(m_cards)) {
        gone->hide();
        gone->disconnect(this);
        gone->deleteLater();
    }
    m_cards = kept;
    const bool moved = ids != m_orderIds;
    m_orderIds = ids;
    if (moved)
        place();
    // Shown once in their place: laid out once, at their size.
    for (OrderCard *card : std::as_const(fresh))
        card->show();
}

void OrdersGrid::setNow(const QDateTime &now)
{
    for (OrderCard *card : std::as_const(m_cards))
        card->setNow(now);
}

void OrdersGrid::setScale(double scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    for (OrderCard *card : std::as_const(m_cards))
        card->setScale(scale);
}

void OrdersGrid::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    place();
}

void OrdersGrid::place()
{
    using namespace BoardStyle;
    const int cols = columns();
    // The cards' frames are 12 px apart; each card keeps room for its glow
    // around its frame, so the widgets sit closer by twice that room.
    const int glow = OrderCard::kGlowMargin;
    // The scroll bar's room is kept whether it shows or not, so its coming
    // and going never changes the cards' size (and with it whether it shows).
    const int usable = width() - verticalScrollBar()->sizeHint().width();
    const int available = usable - 2 * kCardSpacing - (cols - 1) * kCardSpacing;
    const int frameWidth = std::max(1, available / cols);
    const int frameHeight = static_cast<int>(std::lround(frameWidth / kCardAspect));
    const int rows = (static_cast<int>(m_orderIds.size()) + cols - 1) / cols;
    for (int i = 0; i < m_orderIds.size(); ++i) {
        OrderCard *card = m_cards.value(m_orderIds[i]);
        const int col = i % cols;
        const int row = i / cols;
        const int x = kCardSpacing + col * (frameWidth + kCardSpacing) - glow;
        // The top row's glow may reach above the grid's 4 px margin by 2 px.
        const int y = kTopMargin + row * (frameHeight + kCardSpacing) - glow;
        card->setGeometry(x, y, frameWidth + 2 * glow, frameHeight + 2 * glow);
    }
    const int height = rows == 0 ? 0 : kTopMargin + rows * frameHeight + rows * kCardSpacing;
    m_canvas->resize(std::max(0, usable), height);
}

} // namespace velmora::kds
