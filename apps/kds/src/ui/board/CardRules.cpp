/*
 * Turns an order record into the words, colours and icons its card shows. The functions work from
 * their arguments, the translations and the board's colours, and keep nothing between calls. A
 * card's look is built in two steps: the status and notes are first resolved to a StageMeta and a
 * SourceMeta, then cardFrame, stageStrip and sourceStripText combine those with the urgency or the
 * language. A status, order type or note may be absent, and the rules that read them have an
 * answer for that.
 */
#include "ui/board/CardRules.h"

#include "platform/i18n/LanguageCase.h"
#include "ui/board/BoardColors.h"
#include "ui/board/BoardTexts.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

#include <cmath>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::kds {

StageMeta resolveStageMeta(std::optional<OrderStatus> status)
{
    using namespace BoardColors;
    // An empty optional equals no status, so it needs no check of its own: a missing status, like
    // a voided or cancelled one, falls through to the active stage at the end.
    if (status == OrderStatus::open)
        return {t(tr::kdsStageNew), stageNew(), QStringLiteral("inbox")};
    if (status == OrderStatus::preparing)
        return {t(tr::kdsStagePreparing), stagePreparing(),
                QStringLiteral("local_fire_department")};
    if (status == OrderStatus::ready)
        return {t(tr::kdsStageReady), stageReady(), QStringLiteral("check_circle")};
    if (status == OrderStatus::served)
        return {t(tr::kdsStageServed), stageServed(), QStringLiteral("local_shipping")};
    return {t(tr::kdsStageActive), accent(), QStringLiteral("restaurant")};
}

SourceMeta resolveSourceMeta(const std::optional<QString> &notes)
{
    using namespace BoardColors;
    // Missing notes become an empty text, which starts with none of the tags, so the order counts
    // as the restaurant's own. So does a note with anything before its tag, even a blank.
    const QString text = notes.value_or(QString());
    const QString scooter = QStringLiteral("delivery_dining");
    if (text.startsWith(QLatin1String("[WOLT]")))
        return {boardtexts::kWolt, wolt(), scooter, true};
    if (text.startsWith(QLatin1String("[BOLT_FOOD]")))
        return {boardtexts::kBoltFood, boltFood(), scooter, true};
    if (text.startsWith(QLatin1String("[YANDEX_FOOD]")))
        return {boardtexts::kYandexFood, yandexFood(), scooter, true};
    if (text.startsWith(QLatin1String("[QR]")) || text.startsWith(QLatin1String("[CUSTOMER_APP]")))
        return {t(tr::kdsSourceQrMenu), qrMenu(), QStringLiteral("qr_code_2"), true};
    return {QString(), ownOrder(), QStringLiteral("storefront"), false};
}

ActionConfig actionFor(std::optional<OrderStatus> status)
{
    using namespace BoardColors;
    if (status == OrderStatus::open)
        return {t(tr::kdsActionStart), accent(), QStringLiteral("play_arrow")};
    if (status == OrderStatus::preparing)
        return {t(tr::kdsActionReady), success(), QStringLiteral("check")};
    if (status == OrderStatus::ready)
        return {t(tr::kdsActionServed), neutral(), QStringLiteral("local_shipping")};
    // `present` is passed only here; the other results keep its default of true, so an order
    // without a status still gets a button.
    if (status == OrderStatus::served)
        return {QString(), QColor(), QString(), false};
    return {t(tr::kdsActionContinue), accent(), QStringLiteral("arrow_forward")};
}

QList<CategoryGroup> groupByCategory(const QList<KdsOrderItem> &items, const QString &language)
{
    QList<CategoryGroup> groups;
    for (const KdsOrderItem &item : items) {
        const QString key = item.categoryName && !item.categoryName->isEmpty()
                ? upperInLanguage(language, *item.categoryName)
                : t(tr::kdsOtherCategory);
        // The search runs on the upper-cased key and new groups go to the end: lines of "Soup",
        // "Grill" and "SOUP" give SOUP with two lines, then GRILL with one. A map would sort the
        // headings instead.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&key](const CategoryGroup &g) { return g.heading == key; });
        if (group == groups.end())
            groups.append({key, {item}});
        else
            group->items.append(item);
    }
    return groups;
}

QString qty(double quantity)
{
    // Wholeness is tested on the exact value, before any rounding: 2 gives "2", 0.333 gives "0.3",
    // and 1.96 is not whole, so it gives "2.0".
    if (std::isfinite(quantity) && quantity == std::trunc(quantity))
        return QString::number(quantity, 'f', 0);
    return QString::number(quantity, 'f', 1);
}

QString elapsedText(std::chrono::milliseconds elapsed)
{
    // The cast drops the part of a second: 59,999 ms reads "59s" and 60,000 ms "1d 00s". An
    // opening time ahead of the clock gives a negative value, which max lifts to 0.
    const qint64 totalSeconds =
            std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
    const qint64 minutes = totalSeconds / 60;
    const qint64 seconds = totalSeconds % 60;
    if (minutes == 0)
        return QStringLiteral("%1s").arg(seconds);
    return QStringLiteral("%1d %2s").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
}

QString shortId(const QString &id)
{
    return id.left(6);
}

QString receiptTitle(const KdsOrder &order)
{
    return t(tr::kdsReceiptPrefix)
            + (order.orderNumber.isEmpty() ? shortId(order.id) : order.orderNumber);
}

CardFrame cardFrame(UrgencyLevel urgency, const StageMeta &stage, const SourceMeta &source)
{
    using namespace BoardColors;
    // Urgency is settled first, so a late order from a delivery service takes the urgency colour,
    // not the service's. The two calm levels leave the switch, and the source, then the stage,
    // decides. Only a critical card glows.
    switch (urgency) {
    case UrgencyLevel::critical: return {danger(), 3.0, over(danger(), 0.06, cardPanel()), true};
    case UrgencyLevel::warning: return {caution(), 2.5, over(caution(), 0.05, cardPanel()), false};
    case UrgencyLevel::none:
    case UrgencyLevel::normal: break;
    }
    if (source.online)
        return {source.colour, 2.0, over(source.colour, 0.05, cardPanel()), false};
    return {over(stage.colour, 0.5, cardPanel()), 1.5, cardPanel(), false};
}

StageStrip stageStrip(UrgencyLevel urgency, const StageMeta &stage)
{
    using namespace BoardColors;
    if (urgency == UrgencyLevel::critical)
        return {danger(), t(tr::kdsLatePrefix) + stage.label};
    if (urgency == UrgencyLevel::warning)
        return {caution(), t(tr::kdsAttentionPrefix) + stage.label};
    return {stage.colour, stage.label};
}

QColor elapsedColour(std::chrono::milliseconds elapsed)
{
    // Minutes are cut, not rounded: 4 min 59 s still has the first colour, 5 min takes the second
    // and 15 min the last.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(elapsed).count();
    if (minutes < 5)
        return BoardColors::success();
    if (minutes < 15)
        return BoardColors::warning();
    return BoardColors::danger();
}

QString sourceStripText(const SourceMeta &source, const QString &language)
{
    return t(tr::kdsOnlinePrefix) + upperInLanguage(language, source.label);
}

QString courierChipText(std::optional<OrderType> orderType)
{
    return orderType == OrderType::delivery ? t(tr::kdsCourierTakes) : t(tr::kdsCustomerTakes);
}

PlaceLine placeLine(const KdsOrder &order)
{
    // A table number wins over the order type: a takeaway order that has one is shown by its
    // table.
    if (order.tableNumber && !order.tableNumber->isEmpty())
        return {t(tr::kdsTablePrefix) + *order.tableNumber, QStringLiteral("table_restaurant")};
    if (order.orderType == OrderType::takeaway)
        return {t(tr::kdsTakeaway), QStringLiteral("takeout_dining")};
    if (order.orderType == OrderType::delivery)
        return {t(tr::kdsDelivery), QStringLiteral("delivery_dining")};
    return {boardtexts::kNoPlace, QStringLiteral("takeout_dining")};
}

bool isCancelledLine(const KdsOrderItem &item)
{
    const std::optional<OrderStatus> status = orderStatusFromWord(item.status);
    return status == OrderStatus::voided || status == OrderStatus::cancelled;
}

std::optional<LineTag> lineTag(const KdsOrderItem &item)
{
    if (isCancelledLine(item))
        return LineTag{t(tr::kdsLineCancelled), BoardColors::danger()};
    if (orderStatusFromWord(item.status) == OrderStatus::ready)
        return LineTag{t(tr::kdsLineReady), BoardColors::success()};
    return std::nullopt;
}

QString modifiersText(const QStringList &modifiers)
{
    QStringList parts;
    for (const QString &name : modifiers)
        parts.append(QStringLiteral("+ ") + name);
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> orderNote(const KdsOrder &order)
{
    // Trimming serves the test alone: the note is returned whole, with its outer blanks and any
    // source tag that resolveSourceMeta reads from it.
    if (!order.notes || order.notes->trimmed().isEmpty())
        return std::nullopt;
    return *order.notes;
}

} // namespace velmora::kds
