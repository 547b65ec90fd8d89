// The customer picker's local search while the cashier types: 50,000 stored
// customers of the restaurant, each keystroke timed from the query's text to
// the rows read back through the store's worker. Two texts: one matching a
// customer stored near the end, one matching nobody (every row is read). The
// bare baseline runs the same statement with the same bound values through
// sqlite3 directly on the same file. Reports the median keystroke of both.
#include "../BenchPair.h"

#include "core/customers/CustomerSearch.h"
#include "core/database/AppDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <vector>

using namespace velmora::pos;

namespace {

constexpr int kCustomers = 50'000;
constexpr int kRounds = 6;
const QString kTenant = QStringLiteral("tnt_bench");

void fill(AppDatabase &db)
{
    const CustomersTable customers = db.customers();
    QCoro::waitFor(db.transaction([customers](Session &s) {
        for (int i = 0; i < kCustomers; ++i) {
            customers.insert(
                    s,
                    CustomersCompanion::insert(
                            QStringLiteral("cus_%1").arg(i), kTenant,
                            QStringLiteral("Müştəri %1 Əliyev").arg(i),
                            {.phone = QStringLiteral("+994 50 %1").arg(i, 7, 10, QLatin1Char('0')),
                             .email = QStringLiteral("m%1@example.az").arg(i)}));
        }
    }));
}

// Every keystroke of `text` through the program's road.
void typeThroughTheStore(AppDatabase &db, const QString &text, std::vector<double> &ms)
{
    qsizetype found = 0;
    for (qsizetype length = 1; length <= text.size(); ++length) {
        QElapsedTimer timer;
        timer.start();
        const QList<CustomerEntity> rows = QCoro::waitFor(db.customers().select(
                customerSearchQuery(db.customers(), kTenant, text.left(length))));
        found += rows.size();
        ms.push_back(BenchPair::millisecondsOf(timer));
    }
    if (found == 0 && !text.startsWith(QLatin1Char('z')))
        qFatal("the search found nothing");
}

// The same statement on its own connection, prepared once.
class BareSearch
{
public:
    explicit BareSearch(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        const char *sql = "SELECT * FROM customers WHERE tenant_id = ? AND (full_name LIKE ? OR "
                          "phone LIKE ? OR email LIKE ?) LIMIT 20";
        if (sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            qFatal("bare statement: %s", sqlite3_errmsg(m_db));
    }
    ~BareSearch()
    {
        sqlite3_finalize(m_stmt);
        sqlite3_close(m_db);
    }
    void type(const QString &text, std::vector<double> &ms)
    {
        const QByteArray tenant = kTenant.toUtf8();
        for (qsizetype length = 1; length <= text.size(); ++length) {
            QElapsedTimer timer;
            timer.start();
            const QByteArray pattern =
                    (QLatin1Char('%') + text.left(length) + QLatin1Char('%')).toUtf8();
            sqlite3_reset(m_stmt);
            sqlite3_bind_text(m_stmt, 1, tenant.constData(), int(tenant.size()), SQLITE_TRANSIENT);
            for (int i = 2; i <= 4; ++i)
                sqlite3_bind_text(m_stmt, i, pattern.constData(), int(pattern.size()),
                                  SQLITE_TRANSIENT);
            int rows = 0;
            while (sqlite3_step(m_stmt) == SQLITE_ROW)
                ++rows;
            (void)rows;
            ms.push_back(BenchPair::millisecondsOf(timer));
        }
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.sqlite"));
    AppDatabase db(path);
    fill(db);
    BareSearch bare(path);

    const struct
    {
        const char *name;
        QString text;
    } texts[] = {
            {"customer search keystroke (match near the end)", QStringLiteral("Müştəri 49990")},
            {"customer search keystroke (no match)", QStringLiteral("zzqx none")},
    };
    for (const auto &t : texts) {
        std::vector<double> project;
        std::vector<double> baseline;
        BenchPair::alternate(
                kRounds,
                [&] {
                    typeThroughTheStore(db, t.text, project);
                    return 0.0;
                },
                [&] {
                    bare.type(t.text, baseline);
                    return 0.0;
                });
        BenchPair::report(QString::fromLatin1(t.name), QStringLiteral("ms"),
                          BenchPair::median(project), BenchPair::median(baseline),
                          QStringLiteral("50,000 customers, %1 keystrokes").arg(project.size()));
    }
    return 0;
}
