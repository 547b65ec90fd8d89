// The order history over a year of stored orders: 50,000 orders, the busiest
// day 3,000 of them. Two measures on that day:
//   - choosing the day: from `OrderHistoryModel::show` until its first page
//     and its summary are read;
//   - the rerun after one order of the day changes: from the update's
//     statement until the model has read the summary and its loaded rows again.
// The bare baseline runs the same statements (the update, the first page, the
// aggregate) with the same bound values through sqlite3 directly on a copy of
// the same file (WAL, synchronous FULL), each prepared once.
#include "../BenchPair.h"

#include "core/database/AppDatabase.h"
#include "orders/SqlValue.h"
#include "core/orders/OrderHistory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <functional>

using namespace velmora::pos;

namespace {

constexpr int kOrders = 50'000;
constexpr int kBusiestDayOrders = 3'000;
constexpr int kDays = 365;
constexpr int kRounds = 15;
const QString kTenant = QStringLiteral("tnt_bench");

// The year up to today; the busiest day is 40 days back.
QDate busiestDay()
{
    return QDate::currentDate().addDays(-40);
}

QString statusOf(int i)
{
    if (i % 20 == 0)
        return QStringLiteral("VOID");
    if (i % 7 == 0)
        return QStringLiteral("OPEN");
    return QStringLiteral("PAID");
}

void fill(AppDatabase &db)
{
    const OrdersTable orders = db.orders();
    QCoro::waitFor(db.transaction([orders](Session &s) {
        QRandomGenerator random(42);
        const QDate first = QDate::currentDate().addDays(-(kDays - 1));
        const QDate busiest = busiestDay();
        const int others = kOrders - kBusiestDayOrders;
        for (int i = 0; i < kOrders; ++i) {
            QDate day;
            if (i < kBusiestDayOrders) {
                day = busiest;
            } else {
                day = first.addDays(((i - kBusiestDayOrders) * (kDays - 1)) / others);
                if (day >= busiest)
                    day = day.addDays(1); // the busiest day holds only its own
            }
            const QDateTime openedAt =
                    day.startOfDay().addSecs(8 * 3600 + random.bounded(15 * 3600));
            orders.insert(s,
                          OrdersCompanion::insert(
                                  QStringLiteral("ord_%1").arg(i, 6, 10, QLatin1Char('0')), kTenant,
                                  QStringLiteral("DINE_IN"),
                                  {.orderNumber = QString::number(i),
                                   .status = statusOf(i),
                                   .waiterName = QStringLiteral("Orxan"),
                                   .subtotal = 10.0 + i % 50,
                                   .totalAmount = 10.0 + i % 50,
                                   .openedAt = openedAt}));
        }
    }));
}

// Runs the event loop until `done` or a minute went by.
void spinUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired())
            qFatal("the history never finished reading");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

class BareHistory
{
public:
    explicit BareHistory(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        sqlite3_exec(m_db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        prepare("SELECT * FROM orders WHERE opened_at >= ? AND opened_at < ? "
                "ORDER BY opened_at DESC, id DESC LIMIT ?",
                &m_page);
        prepare("SELECT COUNT(*), COALESCE(SUM(status = 'PAID'), 0), "
                "COALESCE(SUM(status = 'VOID'), 0), "
                "TOTAL(CASE WHEN status = 'PAID' THEN total_amount END) "
                "FROM orders WHERE opened_at >= ? AND opened_at < ?",
                &m_summary);
        prepare("UPDATE orders SET status = ? WHERE id = ?", &m_update);
    }
    ~BareHistory()
    {
        sqlite3_finalize(m_page);
        sqlite3_finalize(m_summary);
        sqlite3_finalize(m_update);
        sqlite3_close(m_db);
    }

    // The first page and the summary; gives the rows read.
    int read(const HistoryDay &day)
    {
        sqlite3_reset(m_page);
        sqlite3_bind_int64(m_page, 1, day.start);
        sqlite3_bind_int64(m_page, 2, day.end);
        sqlite3_bind_int(m_page, 3, OrderHistoryModel::kPageSize);
        int rows = 0;
        while (sqlite3_step(m_page) == SQLITE_ROW) {
            // Every column taken out, as the program makes its records.
            for (int c = 0; c < sqlite3_column_count(m_page); ++c)
                (void)sqlite3_column_text(m_page, c);
            ++rows;
        }
        sqlite3_reset(m_summary);
        sqlite3_bind_int64(m_summary, 1, day.start);
        sqlite3_bind_int64(m_summary, 2, day.end);
        if (sqlite3_step(m_summary) != SQLITE_ROW)
            qFatal("bare summary: %s", sqlite3_errmsg(m_db));
        return rows;
    }
    void setStatus(const QString &id, const QString &status)
    {
        const QByteArray word = status.toUtf8();
        const QByteArray key = id.toUtf8();
        sqlite3_reset(m_update);
        sqlite3_bind_text(m_update, 1, word.constData(), int(word.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_update, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(m_update) != SQLITE_DONE)
            qFatal("bare update: %s", sqlite3_errmsg(m_db));
    }

private:
    void prepare(const char *sql, sqlite3_stmt **statement)
    {
        if (sqlite3_prepare_v2(m_db, sql, -1, statement, nullptr) != SQLITE_OK)
            qFatal("bare statement: %s", sqlite3_errmsg(m_db));
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_page = nullptr;
    sqlite3_stmt *m_summary = nullptr;
    sqlite3_stmt *m_update = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    AppDatabase db(path);
    fill(db);
    // The bare baseline works on a copy of the same rows, so its writes never
    // wait for the program's connection, nor the program's for its.
    const QString copy = dir.filePath(QStringLiteral("bare.sqlite"));
    {
        sqlite3 *source = nullptr;
        sqlite3_open(path.toUtf8().constData(), &source);
        const QByteArray vacuum = "VACUUM INTO '" + copy.toUtf8() + "'";
        if (sqlite3_exec(source, vacuum.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("copy for the bare baseline: %s", sqlite3_errmsg(source));
        sqlite3_close(source);
    }
    BareHistory bare(copy);
    const QDate day = busiestDay();
    const HistoryDay bounds = HistoryDay::of(day);
    OrderHistoryModel model(db);

    // Choosing the day (another day first, so each round starts over).
    const BenchPair::Samples choose = BenchPair::alternate(
            kRounds,
            [&] {
                model.show(day.addDays(-1), HistoryFilter::all);
                spinUntil([&] { return model.loaded() && model.summary(); });
                QElapsedTimer timer;
                timer.start();
                model.show(day, HistoryFilter::all);
                spinUntil([&] { return model.loaded() && model.summary(); });
                const double ms = BenchPair::millisecondsOf(timer);
                if (model.rowCount() != OrderHistoryModel::kPageSize
                    || model.summary()->orders != kBusiestDayOrders)
                    qFatal("the busiest day was not read whole");
                return ms;
            },
            [&] {
                QElapsedTimer timer;
                timer.start();
                const int rows = bare.read(bounds);
                const double ms = BenchPair::millisecondsOf(timer);
                if (rows != OrderHistoryModel::kPageSize)
                    qFatal("the bare page is short");
                return ms;
            });
    BenchPair::reportMedians(QStringLiteral("history: choose the busiest day"),
                             QStringLiteral("ms"), choose,
                             QStringLiteral("50,000 orders, 3,000 that day; first page + summary"));

    // One order of the day changes status back and forth.
    model.show(day, HistoryFilter::all);
    spinUntil([&] { return model.loaded() && model.summary(); });
    const QString changed = model.orderAt(0).id();
    int flips = 0;
    const BenchPair::Samples rerun = BenchPair::alternate(
            kRounds,
            [&] {
                const QString status =
                        ++flips % 2 ? QStringLiteral("VOID") : QStringLiteral("PAID");
                bool reread = false;
                bool summed = false;
                const QMetaObject::Connection rows = QObject::connect(
                        &model, &OrderHistoryModel::rowsReread, [&] { reread = true; });
                const QMetaObject::Connection sums = QObject::connect(
                        &model, &OrderHistoryModel::summaryChanged, [&] { summed = true; });
                QElapsedTimer timer;
                timer.start();
                QCoro::waitFor(
                        db.orders().update(OrdersCompanion{.status = status},
                                           db.orders().col(QStringLiteral("id")).eq(changed)));
                spinUntil([&] { return reread && summed; });
                const double ms = BenchPair::millisecondsOf(timer);
                QObject::disconnect(rows);
                QObject::disconnect(sums);
                if (model.orderAt(0).status() != status)
                    qFatal("the reread did not show the change");
                return ms;
            },
            [&] {
                const QString status =
                        ++flips % 2 ? QStringLiteral("VOID") : QStringLiteral("PAID");
                QElapsedTimer timer;
                timer.start();
                bare.setStatus(changed, status);
                bare.read(bounds);
                return BenchPair::millisecondsOf(timer);
            });
    BenchPair::reportMedians(QStringLiteral("history: rerun after one change"),
                             QStringLiteral("ms"), rerun,
                             QStringLiteral("update committed, page + summary read again"));
    return 0;
}
