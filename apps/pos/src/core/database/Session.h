#pragma once

#include "core/database/ColumnDef.h"
#include "core/database/SqlRow.h"

#include <QByteArrayList>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace velmora::pos {

// The open SQLite connection, used only on the database worker thread.
// Statements are prepared once and reused. Writes record the tables they
// touched so the watched selects can be told when the work commits.
class Session
{
public:
    // Opens (creating when absent) the file at `path`; throws DatabaseException.
    explicit Session(const QString &path);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    void execute(const QString &sql, const QVariantList &args = {});
    QList<SqlRow> select(const QString &sql, const QVariantList &args = {});
    // Runs a write and gives the number of rows it changed.
    int write(const QString &sql, const QVariantList &args = {});
    qint64 lastInsertRowId() const;

    // The insert of `columns` (indexes into `table`'s columns) into `table`,
    // as StatementSql::insert writes it, built once per connection: a sale
    // writes the same few shapes over and over. `table` must outlive the
    // session (the tables' own descriptions, which live as long as the program).
    const QString &insertSql(const TableInfo &table, const QList<int> &columns,
                             bool updateOnConflict);

    int userVersion();
    void setUserVersion(int version);

    void markUpdated(const QString &table);
    QSet<QString> takeUpdated();

    bool inTransaction() const { return m_inTransaction; }
    // Runs `body` inside BEGIN/COMMIT; any exception rolls back and goes on.
    template<class F>
    auto transaction(F &&body) -> decltype(body())
    {
        begin();
        try {
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                commit();
            } else {
                auto result = body();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

private:
    void begin();
    void commit();
    void rollback();
    void bindAll(sqlite3_stmt *stmt, const QVariantList &args, const QString &sql);
    [[noreturn]] void fail(int code, const QString &sql) const;

    // A prepared statement with the column names of its last rows, kept so a
    // select does not read and hash every name again. SQLite prepares a
    // statement anew after a schema change, so the names are checked against
    // the statement's own before they are reused.
    struct Prepared
    {
        sqlite3_stmt *stmt = nullptr;
        std::shared_ptr<const SqlRow::Columns> columns;
        QByteArrayList utf8Names;
    };
    struct InsertShape
    {
        const TableInfo *table;
        QList<int> columns;
        bool updateOnConflict;
        bool operator==(const InsertShape &) const = default;
        friend size_t qHash(const InsertShape &shape, size_t seed = 0)
        {
            return qHashMulti(seed, quintptr(shape.table), shape.columns, shape.updateOnConflict);
        }
    };

    Prepared &prepare(const QString &sql);
    std::shared_ptr<const SqlRow::Columns> columnsOf(Prepared &prepared);

    sqlite3 *m_db = nullptr;
    QHash<QString, Prepared> m_statements;
    QHash<InsertShape, QString> m_insertSql;
    QSet<QString> m_updated;
    QSet<QString> m_updatedBeforeTransaction;
    bool m_inTransaction = false;
};

} // namespace velmora::pos
