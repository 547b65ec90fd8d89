/*
 * Turns a local day and a status filter into reads of the orders table, and keeps the answers in a
 * list model that grows as its view scrolls. Showing a day or filter empties the model and reads
 * the figures together with the first page; further pages continue from the last row held. A
 * committed write to the orders table starts a wider first read that replaces the rows once it
 * arrives. Reads are asynchronous, so they share a generation number: raising it makes the answers
 * still on their way worthless. A failed read becomes a Failure, which leaves the model's rows and
 * summary as they were.
 */
#include "core/orders/OrderHistory.h"

#include "platform/api/FriendlyErrors.h"
#include "core/database/AppDatabase.h"
#include "core/database/DatabaseConnection.h"
#include "orders/SqlValue.h"
#include "core/orders/OrderServiceSupport.h"
#include "orders/OrderVocabulary.h"

#include <QCoroCore>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

namespace {

// The day and filter as a condition on the orders table.
Expr historyWhere(const AppDatabase &db, const QDate &date, HistoryFilter filter)
{
    // The bounds are half open: an order opened exactly at midnight belongs to the day that begins
    // then, and to no other.
    const HistoryDay day = HistoryDay::of(date);
    const Col openedAt = db.orders().col(QStringLiteral("opened_at"));
    Expr where = openedAt.ge(day.start) && openedAt.lt(day.end);
    if (filter == HistoryFilter::paid)
        where = where
                && db.orders().col(QStringLiteral("status")).eq(orderStatusWord(OrderStatus::paid));
    else if (filter == HistoryFilter::voided)
        where = where
                && db.orders()
                           .col(QStringLiteral("status"))
                           .eq(orderStatusWord(OrderStatus::voided));
    // With the filter `all` no status is asked for, so orders neither paid nor void are in the
    // list too.
    return where;
}

} // namespace

// The end is the start of the next date rather than the start plus 86400 seconds, which would be
// an hour off on a day when the clocks change.
HistoryDay HistoryDay::of(const QDate &date)
{
    return {SqlValue::secondsOf(date.startOfDay()),
            SqlValue::secondsOf(date.addDays(1).startOfDay())};
}

namespace {

// The aggregate of the day under the filter, with its bound values.
struct SummaryStatement
{
    // The values in `args` are bound by position, so their order must follow the question marks in
    // `sql`.
    QString sql;
    QVariantList args;
};

SummaryStatement summaryStatement(const QDate &date, HistoryFilter filter)
{
    const HistoryDay day = HistoryDay::of(date);
    // In SQLite a comparison is 1 or 0, so SUM(status = ?) counts the matching rows. SUM over no
    // rows is NULL, hence COALESCE; TOTAL gives 0.0 by itself and skips the NULL that CASE yields
    // for an order not paid.
    QString sql = QStringLiteral("SELECT COUNT(*) AS orders, "
                                 "COALESCE(SUM(status = ?), 0) AS paid, "
                                 "COALESCE(SUM(status = ?), 0) AS voided, "
                                 "TOTAL(CASE WHEN status = ? THEN total_amount END) AS revenue "
                                 "FROM orders WHERE opened_at >= ? AND opened_at < ?");
    const QString paid = orderStatusWord(OrderStatus::paid);
    const QString voided = orderStatusWord(OrderStatus::voided);
    // Five values for the five marks above; a filter adds a sixth mark and value, both at the end.
    // Under `voided` the paid count and the revenue come out as 0, since no paid row passes the
    // condition.
    QVariantList args{paid, voided, paid, day.start, day.end};
    if (filter != HistoryFilter::all) {
        sql += QStringLiteral(" AND status = ?");
        args << (filter == HistoryFilter::paid ? paid : voided);
    }
    return {sql, args};
}

HistorySummary summaryOf(const QList<SqlRow> &rows)
{
    HistorySummary summary;
    // Without a row the figures keep their zeros.
    if (!rows.isEmpty()) {
        const SqlRow &row = rows.first();
        summary.orders = row.value(QStringLiteral("orders")).toInt();
        summary.paid = row.value(QStringLiteral("paid")).toInt();
        summary.voided = row.value(QStringLiteral("voided")).toInt();
        summary.revenue = row.value(QStringLiteral("revenue")).toDouble();
    }
    return summary;
}

// A page continues from a row, not from an offset, so an order opened in the meantime doesn't
// shift it. After the cursor (1000, "b") come rows opened at 999 or before, and of those opened at
// 1000 only ids below "b".
Query pageQuery(const AppDatabase &db, const QDate &date, HistoryFilter filter,
                const std::optional<HistoryCursor> &after, int limit)
{
    const Col openedAt = db.orders().col(QStringLiteral("opened_at"));
    const Col id = db.orders().col(QStringLiteral("id"));
    Expr where = historyWhere(db, date, filter);
    if (after)
        where = where
                && (openedAt.lt(after->openedAt)
                    || (openedAt.eq(after->openedAt) && id.lt(after->id)));
    // The sort must match the cursor's comparison, both columns descending; otherwise rows would
    // be skipped or repeated between pages.
    return Query{.where = where, .orderBy = {openedAt.desc(), id.desc()}, .limit = limit};
}

} // namespace

// The date and filter are taken by value because a coroutine may outlive its caller's variables;
// `db` is a reference and must live until the read ends.
QCoro::Task<Result<HistorySummary>> readHistorySummary(AppDatabase &db, QDate date,
                                                       HistoryFilter filter)
{
    const SummaryStatement statement = summaryStatement(date, filter);
    try {
        co_return summaryOf(co_await db.customSelect(statement.sql, statement.args));
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "order history summary not read:" << error.what();
        co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
    }
}

QCoro::Task<Result<QList<OrderEntity>>> readHistoryPage(AppDatabase &db, QDate date,
                                                        HistoryFilter filter,
                                                        std::optional<HistoryCursor> after,
                                                        int limit)
{
    try {
        co_return co_await db.orders().select(pageQuery(db, date, filter, after, limit));
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "order history page not read:" << error.what();
        co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
    }
}

QCoro::Task<Result<HistoryFirstPage>> readHistoryFirstPage(AppDatabase &db, QDate date,
                                                           HistoryFilter filter, int limit)
{
    const SummaryStatement statement = summaryStatement(date, filter);
    const Query query = pageQuery(db, date, filter, std::nullopt, limit);
    const OrdersTable orders = db.orders();
    try {
        // The job gets its own copies of the statement, the query and the table, so it needs
        // nothing of this coroutine while it runs.
        co_return co_await db.run([statement, query, orders](Session &s) {
            HistoryFirstPage read;
            read.summary = summaryOf(s.select(statement.sql, statement.args));
            read.rows = orders.select(s, query);
            return read;
        });
    } catch (const std::exception &error) {
        qCWarning(lcOrders) << "order history not read:" << error.what();
        co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
    }
}

OrderHistoryModel::OrderHistoryModel(AppDatabase &db, QObject *parent)
    : QAbstractListModel(parent)
    , m_db(db)
{
    connect(db.connection(), &DatabaseConnection::tablesUpdated, this,
            [this](const QSet<QString> &tables) {
                // Until a day is shown there is nothing to read again.
                if (m_date.isValid() && tables.contains(QStringLiteral("orders")))
                    reread();
            });
}

void OrderHistoryModel::show(QDate date, HistoryFilter filter)
{
    m_date = date;
    m_filter = filter;
    restart();
}

void OrderHistoryModel::restart()
{
    // Raised before anything else, so that an answer to an earlier read can't fill the emptied
    // list.
    ++m_generation;
    beginResetModel();
    m_rows.clear();
    m_loaded = false;
    m_atEnd = false;
    // An outdated answer returns before it clears this flag, so it is cleared here; otherwise an
    // invalid date would leave it set.
    m_fetching = false;
    endResetModel();
    m_summary.reset();
    emit summaryChanged();
    if (m_date.isValid())
        readFirstPage(kPageSize, false);
}

// The old rows stay visible until the answer comes. At least a page is asked for: 10 rows held ask
// for 60, 130 ask for 130. The raised generation also drops a further page still being read.
void OrderHistoryModel::reread()
{
    ++m_generation;
    readFirstPage(std::max(int(m_rows.size()), kPageSize), true);
}

void OrderHistoryModel::readFirstPage(int wanted, bool again)
{
    // Holds back fetchMore, whose cursor would come from rows about to be replaced.
    m_fetching = true;
    const quint64 generation = m_generation;
    QCoro::connect(readHistoryFirstPage(m_db, m_date, m_filter, wanted), this,
                   [this, generation, wanted, again](const Result<HistoryFirstPage> &read) {
                       if (generation != m_generation)
                           return;
                       m_fetching = false;
                       if (!read)
                           return;
                       m_summary = read.value().summary;
                       emit summaryChanged();
                       const QList<OrderEntity> &rows = read.value().rows;
                       // Fewer rows than asked for means the day has no more. Exactly 60 of 60
                       // leaves the end open, and the next fetch finds an empty page and closes
                       // it.
                       m_atEnd = rows.size() < wanted;
                       m_loaded = true;
                       // After a write rows may have changed, moved or gone, so the whole list is
                       // reset instead of working out the differences.
                       if (again) {
                           beginResetModel();
                           m_rows = rows;
                           endResetModel();
                           emit rowsReread();
                       } else if (!rows.isEmpty()) {
                           // After a restart the list is empty: the page is added to it.
                           beginInsertRows({}, 0, int(rows.size()) - 1);
                           m_rows = rows;
                           endInsertRows();
                       }
                       emit pageRead();
                   });
}

int OrderHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant OrderHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || role != Qt::DisplayRole)
        return {};
    return m_rows.at(index.row()).id();
}

bool OrderHistoryModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_date.isValid() && !m_atEnd && !m_fetching;
}

void OrderHistoryModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    m_fetching = true;
    std::optional<HistoryCursor> after;
    // With an empty list, as after a failed first read, there is no cursor and the newest page is
    // read.
    if (!m_rows.isEmpty())
        after = HistoryCursor{SqlValue::secondsOf(m_rows.last().openedAt()), m_rows.last().id()};
    const quint64 generation = m_generation;
    QCoro::connect(readHistoryPage(m_db, m_date, m_filter, after, kPageSize), this,
                   [this, generation](const Result<QList<OrderEntity>> &read) {
                       if (generation != m_generation)
                           return;
                       m_fetching = false;
                       if (!read)
                           return;
                       const QList<OrderEntity> &page = read.value();
                       m_atEnd = page.size() < kPageSize;
                       m_loaded = true;
                       if (!page.isEmpty()) {
                           // The last index is inclusive: 60 rows held and 60 read announce rows
                           // 60 to 119.
                           beginInsertRows({}, int(m_rows.size()),
                                           int(m_rows.size() + page.size()) - 1);
                           m_rows.append(page);
                           endInsertRows();
                       }
                       emit pageRead();
                   });
}

} // namespace velmora::pos
