#pragma once

#include "core/models/KdsOrder.h"

#include <QColor>
#include <QList>
#include <QString>

#include <chrono>

// What an order card shows, as pure rules over the order record: the widgets
// only lay these values out.
namespace velmora::kds {

// The stage of an order's status: strip label, colour, icon (a Material Icons name).
struct StageMeta
{
    QString label;
    QColor colour;
    QString icon;
};
StageMeta resolveStageMeta(std::optional<velmora::orders::OrderStatus> status);

// Where an order comes from, read from the very start of its notes
// (case-sensitive). The restaurant's own orders have no label and are not online.
struct SourceMeta
{
    QString label;
    QColor colour;
    QString icon;
    bool online = false;
};
SourceMeta resolveSourceMeta(const std::optional<QString> &notes);

// The card's main button for a status; a served order has none (`present` false).
struct ActionConfig
{
    QString label;
    QColor colour;
    QString icon;
    bool present = true;
};
ActionConfig actionFor(std::optional<velmora::orders::OrderStatus> status);

// Lines under one category heading, in the order they came.
struct CategoryGroup
{
    QString heading;
    QList<KdsOrderItem> items;
};
// Groups by the category name upper-cased by the display's `language`
// ("DİGƏR" without one); groups in the order their keys first appear.
QList<CategoryGroup> groupByCategory(const QList<KdsOrderItem> &items, const QString &language);

// A quantity as the cook reads it: whole numbers without decimals, any other
// with one decimal, rounded.
QString qty(double quantity);

// "45s" under a minute, else "12d 05s"; a time before the opening counts as 0.
QString elapsedText(std::chrono::milliseconds elapsed);

// The receipt number, else the first six characters of the id.
QString shortId(const QString &id);
QString receiptTitle(const KdsOrder &order);

// The frame and ground of a card for its urgency and source.
struct CardFrame
{
    QColor edge;
    qreal width = 1.5;
    QColor ground; // opaque: the tint laid over the card panel
    bool glow = false;
};
CardFrame cardFrame(UrgencyLevel urgency, const StageMeta &stage, const SourceMeta &source);

// The stage strip: its ground and the label with the urgency's prefix.
struct StageStrip
{
    QColor ground;
    QString text;
};
StageStrip stageStrip(UrgencyLevel urgency, const StageMeta &stage);

// The footer's elapsed chip colour, by whole minutes alone.
QColor elapsedColour(std::chrono::milliseconds elapsed);

// The source strip's text and chip ("ONLAYN — BOLT FOOD", "🚚 Kuryer aparır").
QString sourceStripText(const SourceMeta &source, const QString &language);
QString courierChipText(std::optional<velmora::orders::OrderType> orderType);

// The place line: "Stol 5", "Götür", "Çatdırılma" or "—", with its icon.
struct PlaceLine
{
    QString text;
    QString icon;
};
PlaceLine placeLine(const KdsOrder &order);

// A line's tag: "LƏĞV" for a cancelled line, "HAZIR" for a ready one, else none.
struct LineTag
{
    QString text;
    QColor colour;
};
bool isCancelledLine(const KdsOrderItem &item);
std::optional<LineTag> lineTag(const KdsOrderItem &item);
// "+ Pendir · + Sous"
QString modifiersText(const QStringList &modifiers);
// The order note when it holds more than blanks, as it came.
std::optional<QString> orderNote(const KdsOrder &order);

} // namespace velmora::kds
