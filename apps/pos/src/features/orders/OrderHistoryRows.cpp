/*
 * Turns a stored order into the texts, icon name and colour of one history card, and formats and
 * bounds the days of the date picker. The functions keep no state: the look is worked out anew
 * from the order and the table list at each call, so a changed table name shows at the next paint.
 */
#include "features/orders/OrderHistoryRows.h"

#include "platform/i18n/LanguageCase.h"
#include "orders/Money.h"
#include "orders/OrderVocabulary.h"
#include "theme/AppTheme.h"
#include "orders/OrderTypeLabel.h"
#include "features/orders/OrderTexts.h"

#include <QLocale>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;

namespace velmora::pos {

namespace {

std::pair<QString, QString> typeLabelAndIcon(const QString &type)
{
    using namespace OrderText::History;
    if (type == orderTypeWord(OrderType::dineIn))
        return {dineIn(), QStringLiteral("restaurant_menu")};
    if (type == orderTypeWord(OrderType::takeaway))
        return {takeaway(), QStringLiteral("shopping_bag")};
    if (type == orderTypeWord(OrderType::delivery))
        return {delivery(), QStringLiteral("delivery_dining")};
    if (type == orderTypeWord(OrderType::express))
        return {express(), QStringLiteral("flash_on")};
    // A type word outside the four is shown as it stands, with a neutral icon.
    return {type, QStringLiteral("receipt")};
}

} // namespace

HistoryRowLook historyRowLook(const OrderEntity &order,
                              const std::optional<QList<RestaurantTableEntity>> &tables)
{
    using namespace OrderText::History;
    HistoryRowLook look;
    const std::optional<QString> &number = order.orderNumber();
    // An id starting "3f9ac27e-51b0" gives "3F9AC27E"; a shorter id is used whole.
    look.number = number ? *number : upperAscii(order.id().left(8));
    const auto [label, icon] = typeLabelAndIcon(order.orderType());
    look.typeLabel = labelWithChannel(label, order.salesChannelName());
    look.typeIcon = icon;
    const std::optional<QString> &tableId = order.tableId();
    // The label stays unset when the order has no table, the list is not there yet, or the table
    // is not in it.
    if (tableId && tables) {
        for (const RestaurantTableEntity &table : *tables) {
            if (table.id() != *tableId)
                continue;
            QString text = tablePrefix() + table.number();
            const QString floor = table.floor();
            // The main floor goes unnamed, so a suffix marks only tables elsewhere.
            if (!floor.isEmpty() && floor != mainFloor())
                text += QStringLiteral(" · ") + floor;
            look.tableLabel = text;
            break;
        }
    }
    look.time = order.openedAt().toLocalTime().toString(QStringLiteral("HH:mm"));
    look.waiter = order.waiterName().value_or(QString());
    look.amount = Money::format(order.totalAmount()) + QStringLiteral(" ₼");
    if (order.status() == orderStatusWord(OrderStatus::paid)) {
        look.statusLabel = paidStatus();
        look.statusColour = AppTheme::accent();
    } else if (order.status() == orderStatusWord(OrderStatus::voided)) {
        look.statusLabel = voidStatus();
        look.statusColour = AppTheme::color(Semantic::danger);
    } else {
        // Every status word other than paid and voided lands here and reads as open.
        look.statusLabel = openStatus();
        look.statusColour = AppTheme::color(Semantic::warning);
    }
    return look;
}

QString historyDayText(const QDate &date)
{
    // The locale is fixed, so month names do not follow the system language.
    return QLocale(QLocale::Azerbaijani, QLocale::LatinScript, QLocale::Azerbaijan)
            .toString(date, QStringLiteral("d MMMM yyyy"));
}

HistoryDayRange historyDayRange(const QDateTime &now)
{
    // Counts 365 days, not a calendar year: 16 December 2024 gives 17 December 2023, as a 29
    // February lies between.
    return {now.addSecs(-365LL * 24 * 60 * 60).date(), now.date()};
}

} // namespace velmora::pos
