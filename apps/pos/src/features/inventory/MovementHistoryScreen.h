#pragma once

#include "core/inventory/InventoryLists.h"
#include "core/inventory/MovementHistory.h"
#include "uikit/LoadStates.h"

#include <QColor>
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::uikit {
class DataLabel;
}
namespace velmora::uikit {
class PullToReload;
}

class QListView;
class QPushButton;

namespace velmora::pos {

// What the movement history reads and its way out.
struct MovementHistorySources
{
    // The movement list of a type (none: all types), held while watched.
    std::function<std::shared_ptr<MovementsHolder>(const MovementsQuery &)> movements;
    // Reloads every movement list held, whatever its type.
    std::function<void()> reloadAll;
    // The terminal's clock: which day is today.
    std::function<QDateTime()> now;
    std::function<void()> back;
};

// The latest stock movements of the restaurant ("/settings/inventory/history"),
// newest day first, each day under its header, filtered by type. It only
// reads: at most 200 movements per load, the list of a type loaded anew each
// time its filter is chosen again.
class MovementHistoryScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLimit = 200;

    explicit MovementHistoryScreen(MovementHistorySources sources, QWidget *parent = nullptr);

    // Shows the movements of `type` (none: every type).
    void setFilter(std::optional<StockMovementType> type);
    std::optional<StockMovementType> filter() const { return m_filter; }
    // The chip of a type (none: "Hamısı").
    QPushButton *chip(std::optional<StockMovementType> type) const;
    const MovementHistoryModel &model() const { return m_model; }
    QListView *list() const { return m_list; }
    // A day's header on the list at the clock's present date.
    QString headerText(int row) const;
    // Reloads every movement list shown.
    void refresh();

    // "BUGÜN" for today, "DÜNƏN" for the day before, else "7 YAN 2025".
    static QString formatDateHeader(QDate day, QDate today);
    // The colour of a type on the history.
    static QColor typeColor(StockMovementType type);

    // The texts of one movement's tile as drawn.
    struct TileTexts
    {
        QString title;
        QString badge;  // empty: none (the title is the type's label)
        QString detail; // supplier, reason, notes; empty: no line
        QString cost;   // empty: no line
        QString quantity;
        QString unit;
        QString time;
    };
    static TileTexts tileTexts(const StockMovement &movement);

private:
    void watch();
    void showState();
    void markChips();

    MovementHistorySources m_sources;
    std::optional<StockMovementType> m_filter;
    std::shared_ptr<MovementsHolder> m_movements;
    MovementHistoryModel m_model;
    QList<QPair<std::optional<StockMovementType>, QPushButton *>> m_chips;
    std::optional<velmora::uikit::LoadStates> m_pages;
    velmora::uikit::DataLabel *m_error = nullptr;
    velmora::uikit::DataLabel *m_empty = nullptr;
    QListView *m_list = nullptr;
    velmora::uikit::PullToReload *m_pull = nullptr;
};

} // namespace velmora::pos
