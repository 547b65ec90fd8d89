#include "ui/board/CardRules.h"

#include "core/i18n/LanguageCase.h"
#include "ui/board/BoardColors.h"
#include "ui/board/BoardTexts.h"

#include <cmath>

namespace kds {

StageMeta resolveStageMeta(const QString &status)
{
    using namespace BoardColors;
    if (status == QLatin1String("OPEN"))
        return {boardtexts::kStageNew, stageNew(), QStringLiteral("inbox")};
    if (status == QLatin1String("PREPARING"))
        return {boardtexts::kStagePreparing, stagePreparing(),
                QStringLiteral("local_fire_department")};
    if (status == QLatin1String("READY"))
        return {boardtexts::kStageReady, stageReady(), QStringLiteral("check_circle")};
    if (status == QLatin1String("SERVED"))
        return {boardtexts::kStageServed, stageServed(), QStringLiteral("local_shipping")};
    return {boardtexts::kStageActive, accent(), QStringLiteral("restaurant")};
}

SourceMeta resolveSourceMeta(const std::optional<QString> &notes)
{
    using namespace BoardColors;
    const QString text = notes.value_or(QString());
    const QString scooter = QStringLiteral("delivery_dining");
    if (text.startsWith(QLatin1String("[WOLT]")))
        return {boardtexts::kWolt, wolt(), scooter, true};
    if (text.startsWith(QLatin1String("[BOLT_FOOD]")))
        return {boardtexts::kBoltFood, boltFood(), scooter, true};
    if (text.startsWith(QLatin1String("[YANDEX_FOOD]")))
        return {boardtexts::kYandexFood, yandexFood(), scooter, true};
    if (text.startsWith(QLatin1String("[QR]")) || text.startsWith(QLatin1String("[CUSTOMER_APP]")))
        return {boardtexts::kQrMenu, qrMenu(), QStringLiteral("qr_code_2"), true};
    return {QString(), ownOrder(), QStringLiteral("storefront"), false};
}

ActionConfig actionFor(const QString &status)
{
    using namespace BoardColors;
    if (status == QLatin1String("OPEN"))
        return {boardtexts::kActionStart, accent(), QStringLiteral("play_arrow")};
    if (status == QLatin1String("PREPARING"))
        return {boardtexts::kActionReady, success(), QStringLiteral("check")};
    if (status == QLatin1String("READY"))
        return {boardtexts::kActionServed, neutral(), QStringLiteral("local_shipping")};
    if (status == QLatin1String("SERVED"))
        return {QString(), QColor(), QString(), false};
    return {boardtexts::kActionContinue, accent(), QStringLiteral("arrow_forward")};
}

QList<CategoryGroup> groupByCategory(const QList<KdsOrderItem> &items, const QString &language)
{
    QList<CategoryGroup> groups;
    for (const KdsOrderItem &item : items) {
        const QString key = item.categoryName && !item.categoryName->isEmpty()
                ? upperInLanguage(language, *item.categoryName)
                : boardtexts::kOtherCategory;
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
    if (std::isfinite(quantity) && quantity == std::trunc(quantity))
        return QString::number(quantity, 'f', 0);
    return QString::number(quantity, 'f', 1);
}

QString elapsedText(std::chrono::milliseconds elapsed)
{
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
    return boardtexts::kReceiptPrefix
            + (order.orderNumber.isEmpty() ? shortId(order.id) : order.orderNumber);
}

CardFrame cardFrame(UrgencyLevel urgency, const StageMeta &stage, const SourceMeta &source)
{
    using namespace BoardColors;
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
        return {danger(), boardtexts::kLatePrefix + stage.label};
    if (urgency == UrgencyLevel::warning)
        return {caution(), boardtexts::kAttentionPrefix + stage.label};
    return {stage.colour, stage.label};
}

QColor elapsedColour(std::chrono::milliseconds elapsed)
{
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(elapsed).count();
    if (minutes < 5)
        return BoardColors::success();
    if (minutes < 15)
        return BoardColors::warning();
    return BoardColors::danger();
}

QString sourceStripText(const SourceMeta &source, const QString &language)
{
    return boardtexts::kOnlinePrefix + upperInLanguage(language, source.label);
}

QString courierChipText(const QString &orderType)
{
    return orderType == QLatin1String("DELIVERY") ? boardtexts::kCourierTakes
                                                  : boardtexts::kCustomerTakes;
}

PlaceLine placeLine(const KdsOrder &order)
{
    if (order.tableNumber && !order.tableNumber->isEmpty())
        return {boardtexts::kTablePrefix + *order.tableNumber, QStringLiteral("table_restaurant")};
    if (order.orderType == QLatin1String("TAKEAWAY"))
        return {boardtexts::kTakeaway, QStringLiteral("takeout_dining")};
    if (order.orderType == QLatin1String("DELIVERY"))
        return {boardtexts::kDelivery, QStringLiteral("delivery_dining")};
    return {boardtexts::kNoPlace, QStringLiteral("takeout_dining")};
}

bool isCancelledLine(const KdsOrderItem &item)
{
    return item.status == QLatin1String("VOID") || item.status == QLatin1String("CANCELLED");
}

std::optional<LineTag> lineTag(const KdsOrderItem &item)
{
    if (isCancelledLine(item))
        return LineTag{boardtexts::kLineCancelled, BoardColors::danger()};
    if (item.status == QLatin1String("READY"))
        return LineTag{boardtexts::kLineReady, BoardColors::success()};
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
    if (!order.notes || order.notes->trimmed().isEmpty())
        return std::nullopt;
    return *order.notes;
}

} // namespace kds
