/*
 * Works out what the open-tables board displays from orders and occupied tables already loaded:
 * floor groups, column count, ages, summary, strip chips and texts. The functions keep no state
 * and change none of their input; the current time is passed in, so an age depends only on its
 * arguments. Table cards and the strip complement each other: stripChips() takes the cards' orders
 * and adds a chip for a dine-in order that none of them shows.
 */
#include "core/orders/OpenTablesBoard.h"

#include "platform/i18n/LanguageCase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "orders/OrderVocabulary.h"
#include "theme/AppTheme.h"
#include "orders/OrderTypeLabel.h"
#include "platform/i18n/keys/ops.h"
#include "platform/i18n/keys/pos.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;

namespace velmora::pos {

QColor orderStatusColor(const QString &statusWord)
{
    // A word this terminal does not know gets the muted colour, the same as a cancelled order.
    const std::optional<OrderStatus> status = orderStatusFromWord(statusWord);
    if (!status)
        return AppTheme::textMuted();
    switch (*status) {
    case OrderStatus::open: return AppTheme::color(Semantic::warning);
    case OrderStatus::preparing: return AppTheme::primaryDark();
    case OrderStatus::ready: return AppTheme::accent();
    case OrderStatus::served: return AppTheme::primary();
    case OrderStatus::paid: return AppTheme::accent();
    case OrderStatus::voided: return AppTheme::color(Semantic::danger);
    case OrderStatus::cancelled: break;
    }
    return AppTheme::textMuted();
}

QString orderReference(const OrderEntity &order, int idChars)
{
    const std::optional<QString> &number = order.orderNumber();
    if (number && !number->isEmpty())
        return QStringLiteral("#") + *number;
    // Without a number the start of the local id stands in: "a1b2c3d4" with idChars 6 gives
    // "#A1B2C3".
    return QStringLiteral("#") + upperAscii(order.id().left(idChars));
}

QList<FloorGroup> floorGroups(const QList<OccupiedTable> &tables)
{
    // QMap orders its keys by UTF-16 code unit, which is plain text order.
    QMap<QString, QList<OccupiedTable>> byFloor;
    for (const OccupiedTable &table : tables) {
        // Trimmed so that "Terrace" and "Terrace " form one group. Blank floors share the group of
        // the "unknown" label, which is sorted among the others by its translated text.
        QString floor = table.table.floor().trimmed();
        if (floor.isEmpty())
            floor = t(tr::opsFloorUnknown);
        byFloor[floor].append(table);
    }
    QList<FloorGroup> groups;
    for (auto it = byFloor.cbegin(); it != byFloor.cend(); ++it)
        groups.append(FloorGroup{it.key(), it.value()});
    return groups;
}

int boardColumns(int width)
{
    // Upper bounds are exclusive: 539 gives 4 columns, 540 gives 6.
    if (width < 540)
        return 4;
    if (width < 800)
        return 6;
    if (width < 1100)
        return 8;
    if (width < 1500)
        return 10;
    return 12;
}

int oldestUnpaidAgeMinutes(const OccupiedTable &table, const QDateTime &now)
{
    // Starting at zero also sets the floor: an opening time ahead of this clock gives a negative
    // age, which never wins, and a table with nothing unpaid answers 0.
    qint64 oldest = 0;
    for (const OrderEntity &order : table.orders) {
        // An order with a zero total counts as paid here and does not age the table.
        if (order.paidAmount() >= order.totalAmount())
            continue;
        const std::optional<OrderStatus> status = orderStatusFromWord(order.status());
        if (!status || !isOpen(*status))
            continue;
        // Whole minutes, truncated towards zero as a count of elapsed time is.
        const qint64 minutes = order.openedAt().msecsTo(now) / 60000;
        oldest = std::max(oldest, minutes);
    }
    return int(oldest);
}

StaleLevel staleLevelOf(int ageMinutes)
{
    // A limit belongs to the next level: 29 is fresh, 30 a warning, 60 urgent, 120 critical.
    if (ageMinutes < 30)
        return StaleLevel::fresh;
    if (ageMinutes < 60)
        return StaleLevel::warning;
    if (ageMinutes < 120)
        return StaleLevel::urgent;
    return StaleLevel::critical;
}

QString formatStaleAge(int ageMinutes)
{
    if (ageMinutes < 60)
        return t(tr::opsAgeMinutes).arg(ageMinutes);
    // 135 minutes become 2 hours and 15; 120 leave no rest and use the text with hours only.
    const int hours = ageMinutes / 60;
    const int rest = ageMinutes % 60;
    if (rest == 0)
        return t(tr::opsAgeHours).arg(hours);
    return t(tr::opsAgeHoursMinutes).arg(hours).arg(rest);
}

QString waiterLine(const OccupiedTable &table)
{
    QStringList names;
    for (const OrderEntity &order : table.orders) {
        const std::optional<QString> &name = order.waiterName();
        // Names are compared exactly and kept in the order of the orders, so a waiter with several
        // orders at the table is counted once.
        if (name && !name->isEmpty() && !names.contains(*name))
            names.append(*name);
    }
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return names.first();
    // The number counts the others, not all: three different waiters show the first name and "+2".
    return names.first() + QStringLiteral(" +") + QString::number(names.size() - 1);
}

std::optional<BoardSummary> boardSummary(const QList<OccupiedTable> &tables)
{
    // No tables gives no summary at all, so the caller can tell it from a summary of zeros.
    if (tables.isEmpty())
        return std::nullopt;
    BoardSummary summary;
    summary.tables = int(tables.size());
    for (const OccupiedTable &table : tables) {
        summary.orders += int(table.orders.size());
        summary.unpaid += table.unpaidAmount();
    }
    return summary;
}

QList<StripChip> stripChips(const QList<OrderEntity> &openOrders,
                            const std::optional<QList<OccupiedTable>> &cards)
{
    // Collected up front so that the loop below can look an order up instead of searching the
    // cards each time.
    QSet<QString> atTableCards;
    for (const OccupiedTable &card : cards.value_or(QList<OccupiedTable>()))
        for (const OrderEntity &order : card.orders)
            atTableCards.insert(order.id());
    const QString dineIn = orderTypeWord(OrderType::dineIn);
    const QString takeaway = orderTypeWord(OrderType::takeaway);
    const QString paid = orderStatusWord(OrderStatus::paid);
    const QString voided = orderStatusWord(OrderStatus::voided);
    QList<StripChip> chips;
    for (const OrderEntity &order : openOrders) {
        // A dine-in order sent before a table was chosen, or whose table is
        // gone from the restaurant's list, sits at no table card: the strip
        // shows it, so it is never reachable from history alone.
        const bool atNoCard = cards && !atTableCards.contains(order.id()) && order.status() != paid
                && order.status() != voided;
        // While the cards are not known (none, unlike an empty list), atNoCard is false and only a
        // missing or blank table id makes an order tableless. Otherwise each seated order would
        // show up in the strip until the cards arrive.
        const bool tableless = order.orderType() == dineIn
                && (order.tableId().value_or(QString()).trimmed().isEmpty() || atNoCard);
        if (order.orderType() == dineIn && !tableless)
            continue;
        StripChip chip;
        chip.orderId = order.id();
        // A tableless dine-in order sets both flags, so takeaway alone does not mean the order
        // type is takeaway.
        chip.takeaway = order.orderType() == takeaway || tableless;
        chip.dineIn = tableless;
        // Tableless has to be tested first, because chip.takeaway is true for those orders as well
        // and would label them as takeaway.
        chip.typeLabel = labelWithChannel(t(tableless               ? tr::posDineIn
                                                    : chip.takeaway ? tr::posTakeawayAlt
                                                                    : tr::posDelivery),
                                          order.salesChannelName());
        chip.reference = orderReference(order, 6);
        chip.openedAt = order.openedAt().toLocalTime().toString(QStringLiteral("HH:mm"));
        chip.total = moneyText(order.totalAmount());
        chips.append(chip);
    }
    return chips;
}

QString stripHeading(int count)
{
    return upperInLanguage(t(tr::opsNonDineInSection) + QStringLiteral(" (")
                           + QString::number(count) + QStringLiteral(")"));
}

std::optional<OrderEntity> firstUnpaidOrder(const OccupiedTable &table)
{
    if (table.orders.isEmpty())
        return std::nullopt;
    const QString voided = orderStatusWord(OrderStatus::voided);
    for (const OrderEntity &order : table.orders) {
        // Strictly greater, so an exactly paid order is passed over: with orders of 10 paid 10 and
        // 20 paid 5, the second is returned.
        if (order.totalAmount() > order.paidAmount() && order.status() != voided)
            return order;
    }
    // With nothing left to pay the first order is still returned, even a void one, so none means
    // only that the table has no orders.
    return table.orders.first();
}

QString moneyText(double amount)
{
    return Money::format(amount) + QStringLiteral(" ₼");
}

QString quantityBadge(double quantity)
{
    // Whole quantities drop the decimal and others keep one: 2 gives "2×", 1.5 gives "1.5×".
    const bool whole = std::floor(quantity) == quantity;
    return QString::number(quantity, 'f', whole ? 0 : 1) + QStringLiteral("×");
}

} // namespace velmora::pos
