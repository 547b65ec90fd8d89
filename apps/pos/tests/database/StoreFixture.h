#pragma once

#include "core/database/AppDatabase.h"

#include "TaskWait.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

// A store on a fresh file per test, plus direct sqlite3 access to the same
// file for preparing old schemas and checking what was really written.
class StoreTest : public ::testing::Test
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("velmora.sqlite")); }

    AppDatabase &db()
    {
        if (!m_db)
            m_db = std::make_unique<AppDatabase>(path());
        return *m_db;
    }
    // Closes the store so the next db() opens the file again.
    void reopen() { m_db.reset(); }

    // Runs a task to its end and rethrows its exception.
    template<class T>
    static T wait(QCoro::Task<T> &&task)
    {
        return waitOrThrow(std::move(task));
    }

    // Runs SQL on the file directly, outside the store.
    void rawExec(const QString &sql)
    {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &raw), SQLITE_OK);
        char *error = nullptr;
        const int rc = sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql.toStdString();
        sqlite3_free(error);
        sqlite3_close(raw);
    }

    // One number read from the file directly, outside the store.
    qint64 rawScalar(const QString &sql)
    {
        sqlite3 *raw = nullptr;
        sqlite3_open(path().toUtf8().constData(), &raw);
        sqlite3_stmt *stmt = nullptr;
        qint64 value = -1;
        if (sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(raw);
        return value;
    }

    QStringList columnsOf(const QString &table)
    {
        QStringList names;
        for (const SqlRow &row :
             wait(db().customSelect(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))))
            names << row.value(QStringLiteral("name")).toString();
        return names;
    }
    QStringList tableNames()
    {
        QStringList names;
        for (const SqlRow &row : wait(db().customSelect(
                     QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                    "<> 'sqlite_sequence' ORDER BY rowid"))))
            names << row.value(QStringLiteral("name")).toString();
        return names;
    }
    int userVersion()
    {
        return wait(db().customSelect(QStringLiteral("PRAGMA user_version")))
                .first()
                .values()
                .first()
                .toInt();
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<AppDatabase> m_db;
};
