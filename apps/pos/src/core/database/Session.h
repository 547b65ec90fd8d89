#pragma once

#include "core/database/SqlRow.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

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
    sqlite3_stmt *prepare(const QString &sql);
    void bindAll(sqlite3_stmt *stmt, const QVariantList &args, const QString &sql);
    [[noreturn]] void fail(int code, const QString &sql) const;

    sqlite3 *m_db = nullptr;
    QHash<QString, sqlite3_stmt *> m_statements;
    QSet<QString> m_updated;
    QSet<QString> m_updatedBeforeTransaction;
    bool m_inTransaction = false;
};
