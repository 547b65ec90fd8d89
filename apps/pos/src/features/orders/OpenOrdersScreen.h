#pragma once

#include "core/orders/OccupiedTable.h"
#include "features/orders/OrderScreenServices.h"
#include "uikit/LoadStates.h"

#include <QCoroTask>

#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velmora::pos {

class OpenOrdersFeed;
class SellingScreenData;

// Where the board reads its lists and what its taps do; tests pass their own.
struct OpenOrdersSources
{
    OpenOrdersFeed *openOrders = nullptr;
    OccupiedTablesFeed *occupiedTables = nullptr;
    // The pulls of the refresh: open orders, then master data. Never fails.
    std::function<QCoro::Task<>()> refresh;
    std::function<void(QWidget *context, const OccupiedTable &table)> openTable;
    std::function<void(QWidget *context, const QString &orderId)> openOrder;
    // Back to the selling screen, in place of the board.
    std::function<void()> leave;
    std::function<QDateTime()> now;
};

// The program's lists, pulls and router, with the sheet and the detail over
// `services`.
OpenOrdersSources liveOpenOrdersSources(SellingScreenData &data,
                                        const OrderScreenServices &services);

// The open-tables board: three figures over the occupied tables, the strip of
// open orders that are not dine-in, and the occupied tables by floor, each
// card in the colour of its oldest order's status and marked once its oldest
// unpaid order has waited 30 minutes. Everything comes from the local lists
// and is recomputed at each redraw (every 30 s as well, so ages advance); the
// board pulls from the server once when it opens and when asked, one pull at
// a time.
class OpenOrdersScreen : public QWidget
{
    Q_OBJECT
public:
    explicit OpenOrdersScreen(OpenOrdersSources sources, QWidget *parent = nullptr);

    bool isSyncing() const { return m_syncing; }
    // Starts the refresh unless one runs.
    void refresh();
    // The number of cards a row holds now.
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void rebuildTitle();
    void rebuildSummary();
    void rebuildStrip();
    void rebuildGrid();
    int gridWidth() const;

    OpenOrdersSources m_sources;
    bool m_syncing = false;
    int m_columns = 0;
    int m_builtWidth = -1;
    QTimer m_redraw;

    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_refresh = nullptr;
    QProgressBar *m_spinner = nullptr;
    QWidget *m_summary = nullptr;
    QWidget *m_rule = nullptr;
    QWidget *m_strip = nullptr;
    QVBoxLayout *m_stripColumn = nullptr;
    std::optional<velmora::uikit::LoadStates> m_area;
    QWidget *m_failure = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyText = nullptr;
    QScrollArea *m_gridScroll = nullptr;
};

} // namespace velmora::pos
