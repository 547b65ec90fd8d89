/*
 * Builds sample orders whose ages are exact, because each opening time is counted back from one
 * constant; a caller has to use that same constant as the present to get the ages asked for. A
 * line is made first, then wrapped in an order, and the full sample list is put together from both
 * and adjusted field by field. The functions are inline, so several test sources can include the
 * header.
 */
#pragma once

#include "platform/i18n/LanguageCase.h"
#include "core/models/KdsOrder.h"

#include <QDateTime>
#include <QStringList>

// Orders as the card tests and renders need them, timed against one "now".
namespace cardfixture {

inline const QDateTime kNow(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);

// A category left out stays unset, which is different from an empty one. The kitchen is the same
// for each line.
inline velmora::kds::KdsOrderItem item(const QString &name, std::optional<QString> category = {},
                                       double quantity = 1,
                                       const QString &status = QStringLiteral("NEW"))
{
    velmora::kds::KdsOrderItem line;
    line.productName = name;
    line.categoryName = std::move(category);
    line.quantity = quantity;
    line.status = status;
    line.kitchenId = QStringLiteral("kitchen");
    return line;
}

// The id doubles as the order number in capitals, so "p12" is shown as "P12". Table 7 is set
// whatever the order is for, so an order without a table must clear it afterwards.
inline velmora::kds::KdsOrder
order(const QString &id, const QString &status, qint64 secondsAgo,
      QList<velmora::kds::KdsOrderItem> items = {
              item(QStringLiteral("Plov"), QStringLiteral("Isti yeməklər"), 2)})
{
    velmora::kds::KdsOrder o;
    o.id = id;
    o.orderNumber = velmora::platform::upperAscii(id);
    o.status = velmora::orders::orderStatusFromWord(status);
    o.openedAt = kNow.addSecs(-secondsAgo);
    o.items = std::move(items);
    o.tableNumber = QStringLiteral("7");
    return o;
}

} // namespace cardfixture

namespace cardfixture {

// One order of every kind the board draws: each stage and urgency, each
// online source, a served order, cancelled and ready lines, notes.
inline QList<velmora::kds::KdsOrder> everyKind()
{
    using velmora::kds::KdsOrder;
    QList<KdsOrder> orders;
    KdsOrder fresh = order("n1", "OPEN", 45);
    fresh.guestCount = 2;
    fresh.waiterName = QStringLiteral("Aysel Məmmədova");
    orders.append(fresh);
    orders.append(order("w7", "OPEN", 7 * 60 + 12));
    // 725 seconds old, which is past twelve minutes but short of fifteen. Its three lines are new,
    // ready and void, so one card shows a plain line beside both tagged kinds.
    KdsOrder late = order("p12", "PREPARING", 12 * 60 + 5,
                          {item("Lülə kabab", QStringLiteral("Kabablar"), 2),
                           item("Şirin çay", QStringLiteral("İçkilər"), 1, "READY"),
                           item("Pizza Margarita", QStringLiteral("Pizza"), 1, "VOID")});
    late.items[0].modifiers = {"Soğan", "Sumaq"};
    late.items[0].notes = QStringLiteral("acı olmasın");
    orders.append(late);
    orders.append(order("r20", "READY", 20 * 60));
    orders.append(order("s3", "SERVED", 3 * 60));
    KdsOrder bolt = order("bf", "PREPARING", 2 * 60);
    bolt.notes = QStringLiteral("[BOLT_FOOD] qapıda zəng edin");
    bolt.orderType = velmora::orders::OrderType::delivery;
    // A table number takes precedence over the order type in the card's place line, so table 7
    // would hide the delivery text if it stayed.
    bolt.tableNumber.reset();
    orders.append(bolt);
    KdsOrder wolt = order("wo", "OPEN", 30);
    wolt.notes = QStringLiteral("[WOLT]");
    wolt.orderType = velmora::orders::OrderType::takeaway;
    wolt.tableNumber.reset();
    orders.append(wolt);
    KdsOrder yandex = order("ya", "READY", 3 * 60);
    yandex.notes = QStringLiteral("[YANDEX_FOOD] 2 çəngəl");
    yandex.orderType = velmora::orders::OrderType::delivery;
    yandex.tableNumber.reset();
    orders.append(yandex);
    KdsOrder qr = order("qr", "PREPARING", 6 * 60,
                        {item("Dondurma", QStringLiteral("Şirniyyat"), 0.5),
                         item("Mojito", QStringLiteral("Bar"), 1)});
    // Only the tag at the start is read as the source; the words after it do not change the table,
    // which stays 7.
    qr.notes = QStringLiteral("[QR] masa 12");
    orders.append(qr);
    // The second line has no category, so it falls under the heading for lines without one.
    orders.append(order("x1", "ON_HOLD", 90,
                        {item("Salat", QStringLiteral("Soyuq qəlyanaltılar"), 1),
                         item("Çörək", std::nullopt, 3)}));
    return orders;
}

} // namespace cardfixture
