#pragma once

#include "core/models/KdsOrder.h"

#include <QDateTime>
#include <QStringList>

// Orders as the card tests and renders need them, timed against one "now".
namespace cardfixture {

inline const QDateTime kNow(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);

inline kds::KdsOrderItem item(const QString &name, std::optional<QString> category = {},
                              double quantity = 1, const QString &status = QStringLiteral("NEW"))
{
    kds::KdsOrderItem line;
    line.productName = name;
    line.categoryName = std::move(category);
    line.quantity = quantity;
    line.status = status;
    line.kitchenId = QStringLiteral("kitchen");
    return line;
}

inline kds::KdsOrder order(const QString &id, const QString &status, qint64 secondsAgo,
                           QList<kds::KdsOrderItem> items = {item(QStringLiteral("Plov"),
                                                                  QStringLiteral("Isti yeməklər"),
                                                                  2)})
{
    kds::KdsOrder o;
    o.id = id;
    o.orderNumber = id.toUpper();
    o.status = status;
    o.openedAt = kNow.addSecs(-secondsAgo);
    o.items = std::move(items);
    o.tableNumber = QStringLiteral("7");
    return o;
}

} // namespace cardfixture
