#pragma once

#include "core/orders/OrderHistory.h"
#include "features/orders/OrderScreenServices.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

namespace velmora::uikit {
class DataLabel;
}

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace velmora::pos {

class AppDatabase;
class SellingScreenData;
class TablesFeed;

// What the history reads and where it goes; tests pass their own.
struct OrderHistorySources
{
    AppDatabase *db = nullptr;
    TablesFeed *tables = nullptr; // the active tables, for the tables' labels
    std::function<void(QWidget *context, QString orderId)> openDetail;
    std::function<void()> back;
    std::function<QDateTime()> now;
};

OrderHistorySources liveOrderHistorySources(SellingScreenData &data,
                                            const OrderScreenServices &services);

// The orders of one day on this terminal's store, newest first: a day button
// (365 days back at most), the filter chips, the summary of the listed orders
// and a list filled page by page as it scrolls. It follows every change of
// the orders while it is open, keeping its place in the list; a row opens
// the order's detail.
class OrderHistoryScreen : public QWidget
{
    Q_OBJECT
public:
    explicit OrderHistoryScreen(OrderHistorySources sources, QWidget *parent = nullptr);

    void showDay(const QDate &date);
    void setFilter(HistoryFilter filter);
    void pickDate();

    const OrderHistoryModel &model() const { return *m_model; }
    QListView *list() const { return m_list; }

private:
    void refreshHeader();
    void refreshSummary();
    void refreshContent();

    OrderHistorySources m_sources;
    OrderHistoryModel *m_model = nullptr;
    QDate m_day;
    HistoryFilter m_filter = HistoryFilter::all;
    QLabel *m_subtitle = nullptr;
    QPushButton *m_dayButton = nullptr;
    QList<QPushButton *> m_chips;
    velmora::uikit::DataLabel *m_orders = nullptr;
    velmora::uikit::DataLabel *m_paid = nullptr;
    velmora::uikit::DataLabel *m_voided = nullptr;
    velmora::uikit::DataLabel *m_revenue = nullptr;
    QStackedWidget *m_content = nullptr;
    QListView *m_list = nullptr;
    int m_keptScroll = 0;
};

} // namespace velmora::pos
