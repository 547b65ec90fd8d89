#pragma once

#include "core/models/KdsOrder.h"

#include <QDateTime>
#include <QHash>
#include <QScrollArea>

namespace velmora::kds {

class OrderCard;

// The board's cards, oldest order first, filling rows left to right; the
// columns follow the width (`columnsForWidth`). Cards are kept per order id and
// handed each order's new record, so an event redraws only the cards it changed.
class OrdersGrid : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int kTopMargin = 4;

    explicit OrdersGrid(QWidget *parent = nullptr);

    void setOrders(const QList<KdsOrder> &orders, const QDateTime &now);
    void setNow(const QDateTime &now);
    void setScale(double scale);

    int columns() const;
    OrderCard *cardFor(const QString &orderId) const { return m_cards.value(orderId); }
    // The cards in the order they stand.
    QList<OrderCard *> cards() const;

signals:
    void advanceRequested(const KdsOrder &order);
    void removeRequested(const KdsOrder &order);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QWidget *m_canvas;
    QHash<QString, OrderCard *> m_cards;
    QStringList m_orderIds;
    double m_scale = 1.0;
};

} // namespace velmora::kds
