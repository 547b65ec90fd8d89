#pragma once

#include "core/database/tables/Orders.h"
#include "platform/result/Result.h"

#include <QCoroTask>

#include <QAbstractListModel>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

namespace velmora::pos {

class AppDatabase;

// The orders of one local day for the history screen, read from the store a
// page at a time, newest first. A day runs from its local midnight to the
// next one (on a daylight-saving day that is 23 or 25 hours).

enum class HistoryFilter { all, paid, voided };

// The day's bounds in the store's seconds: [start, end).
struct HistoryDay
{
    qint64 start = 0;
    qint64 end = 0;
    static HistoryDay of(const QDate &date);
};

struct HistorySummary
{
    int orders = 0;
    int paid = 0;
    int voided = 0;
    double revenue = 0; // total of the paid orders

    friend bool operator==(const HistorySummary &, const HistorySummary &) = default;
};

// Where a page ends: the last row's opening time and id.
struct HistoryCursor
{
    qint64 openedAt = 0;
    QString id;
};

// The figures of the day's orders under the filter, in one aggregate query.
QCoro::Task<velmora::platform::Result<HistorySummary>>
readHistorySummary(AppDatabase &db, QDate date, HistoryFilter filter);
// Up to `limit` orders of the day under the filter, newest first (ties by id,
// descending), after `after` when given.
QCoro::Task<velmora::platform::Result<QList<OrderEntity>>>
readHistoryPage(AppDatabase &db, QDate date, HistoryFilter filter,
                std::optional<HistoryCursor> after, int limit);

// The summary and the first `limit` orders of the day under the filter, read
// in one job of the store: one hand-over to its worker and back, not two.
struct HistoryFirstPage
{
    HistorySummary summary;
    QList<OrderEntity> rows;
};
QCoro::Task<velmora::platform::Result<HistoryFirstPage>>
readHistoryFirstPage(AppDatabase &db, QDate date, HistoryFilter filter, int limit);

// The day's orders as a list model filled page by page as the view scrolls
// (canFetchMore / fetchMore), with the summary beside it. Every committed
// write to the orders table reads the summary and the rows loaded so far
// again; a change of day or filter starts over. Answers of an earlier day or
// filter are dropped.
class OrderHistoryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 60;
    explicit OrderHistoryModel(AppDatabase &db, QObject *parent = nullptr);

    void show(QDate date, HistoryFilter filter);
    QDate date() const { return m_date; }
    HistoryFilter filter() const { return m_filter; }

    // None until the first summary of the day and filter was read.
    const std::optional<HistorySummary> &summary() const { return m_summary; }
    // True once the first page of the day and filter was read.
    bool loaded() const { return m_loaded; }
    const QList<OrderEntity> &orders() const { return m_rows; }
    // The row's order (Qt::DisplayRole gives its id).
    const OrderEntity &orderAt(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    void summaryChanged();
    // The rows were read again after a change; the view keeps its place.
    void rowsReread();
    // A page (or the reread) arrived; `loaded()` is true from the first.
    void pageRead();

private:
    void restart();
    void reread();
    // The summary and the first `wanted` rows in one read; `again` after a change.
    void readFirstPage(int wanted, bool again);

    AppDatabase &m_db;
    QDate m_date;
    HistoryFilter m_filter = HistoryFilter::all;
    QList<OrderEntity> m_rows;
    std::optional<HistorySummary> m_summary;
    bool m_loaded = false;
    bool m_atEnd = false;
    bool m_fetching = false;
    quint64 m_generation = 0; // answers of an older day, filter or reread are dropped
};

} // namespace velmora::pos
