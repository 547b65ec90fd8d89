#pragma once

#include "core/database/DatabaseConnection.h"
#include "core/database/RecordSupport.h"
#include "core/database/StatementSql.h"

#include <stdexcept>

namespace velmora::pos {

// Placeholder companion of a table written only by raw statements.
struct NoCompanion
{
};

// The table object of one table: its columns, the reading of rows into
// records, the integrity check, and the statements of the query builder.
// Each statement comes twice: taking a Session, for use inside a transaction
// body on the database worker, and as a coroutine for callers on the event loop.
template<class E, class C = NoCompanion>
class TableAccessor
{
public:
    using Record = E;
    using Companion = C;

    explicit TableAccessor(DatabaseConnection *connection, QString alias = {})
        : m_connection(connection)
        , m_alias(std::move(alias))
    {
    }

    const TableInfo &info() const { return E::tableInfo(); }
    const QList<ColumnDef> &columns() const { return info().columns; }
    const ColumnDef &primaryKey() const { return info().key(); }
    QString actualTableName() const { return info().name; }
    QString aliasedName() const { return ref().name(); }
    TableRef ref() const { return TableRef{&info(), m_alias}; }
    TableAccessor createAlias(const QString &alias) const
    {
        return TableAccessor(m_connection, alias);
    }

    // A column by its SQL name, qualified by the table's (aliased) name. An
    // unknown name is a programming error and throws.
    Col col(const QString &sqlName) const
    {
        if (info().indexOf(sqlName) < 0)
            throw std::invalid_argument(
                    QStringLiteral("no column %1 in %2").arg(sqlName, info().name).toStdString());
        return Col(StatementSql::quoted(aliasedName()) + QLatin1Char('.')
                   + StatementSql::quoted(sqlName));
    }

    Join innerJoin(const Expr &on) const { return Join{Join::Inner, ref(), on}; }
    Join leftOuterJoin(const Expr &on) const { return Join{Join::LeftOuter, ref(), on}; }

    E map(const SqlRow &row, const QString &tablePrefix = {}) const
    {
        return RecordSupport::mapRow<E>(row, tablePrefix);
    }
    // For the optional side of an outer join: no record when the key is NULL.
    std::optional<E> mapOrNull(const SqlRow &row, const QString &tablePrefix) const
    {
        if (row.value(tablePrefix + QLatin1Char('.') + primaryKey().sqlName).isNull())
            return std::nullopt;
        return map(row, tablePrefix);
    }

    QStringList validateIntegrity(const C &companion, bool isInserting) const
    {
        return RecordSupport::validateIntegrity(companion, isInserting);
    }

    // --- on the worker ---------------------------------------------------

    QList<E> select(Session &s, const Query &query = {}) const
    {
        QVariantList args;
        const QString sql = StatementSql::select(ref(), query, args);
        QList<E> out;
        for (const SqlRow &row : s.select(sql, args))
            out << map(row);
        return out;
    }

    // The one row matching `where`, or none; more than one is an error.
    std::optional<E> getSingleOrNull(Session &s, const Expr &where) const
    {
        const QList<E> rows = select(s, Query{where, {}, 2});
        if (rows.size() > 1)
            throw DatabaseException(0,
                                    QStringLiteral("more than one row in %1 where one was expected")
                                            .arg(info().name));
        return rows.isEmpty() ? std::nullopt : std::optional<E>(rows.first());
    }

    int count(Session &s, const Expr &where = {}) const
    {
        QVariantList args;
        const QString sql = StatementSql::count(ref(), where, args);
        return s.select(sql, args).value(0).values().value(0).toInt();
    }

    // Inserts the companion's present values; gives the new row's rowid.
    qint64 insert(Session &s, const C &companion) const { return write(s, companion, false); }
    // Inserts, or sets the present values on the row with the same key.
    void insertOnConflictUpdate(Session &s, const C &companion) const { write(s, companion, true); }

    // Applies the present values to the rows `where` selects (every row when
    // empty); gives the number of rows changed. No present value: no statement, 0.
    int update(Session &s, const C &companion, const Expr &where) const
    {
        refuseInvalid(companion, false);
        const auto present = RecordSupport::presentValues(companion);
        if (present.isEmpty())
            return 0;
        QList<int> columns;
        QVariantList args;
        for (const auto &[i, v] : present) {
            columns << i;
            args << v;
        }
        const int changed =
                s.write(StatementSql::update(ref(), columns, where), args + where.args());
        s.markUpdated(info().name);
        return changed;
    }

    int deleteWhere(Session &s, const Expr &where) const
    {
        const int changed = s.write(StatementSql::deleteWhere(ref(), where), where.args());
        s.markUpdated(info().name);
        return changed;
    }
    int deleteAll(Session &s) const { return deleteWhere(s, Expr()); }

    // --- from the event loop ---------------------------------------------

    QCoro::Task<QList<E>> select(Query query = {}) const
    {
        return m_connection->run(
                [self = *this, query](Session &s) { return self.select(s, query); });
    }
    QCoro::Task<std::optional<E>> getSingleOrNull(Expr where) const
    {
        return m_connection->run(
                [self = *this, where](Session &s) { return self.getSingleOrNull(s, where); });
    }
    QCoro::Task<int> count(Expr where = {}) const
    {
        return m_connection->run(
                [self = *this, where](Session &s) { return self.count(s, where); });
    }
    QCoro::Task<qint64> insert(C companion) const
    {
        return m_connection->run(
                [self = *this, companion](Session &s) { return self.insert(s, companion); });
    }
    QCoro::Task<> insertOnConflictUpdate(C companion) const
    {
        return m_connection->run([self = *this, companion](Session &s) {
            self.insertOnConflictUpdate(s, companion);
        });
    }
    QCoro::Task<int> update(C companion, Expr where) const
    {
        return m_connection->run([self = *this, companion, where](Session &s) {
            return self.update(s, companion, where);
        });
    }
    QCoro::Task<int> deleteWhere(Expr where) const
    {
        return m_connection->run(
                [self = *this, where](Session &s) { return self.deleteWhere(s, where); });
    }

    // Delivers the rows of `query` now and again after every committed write
    // to this table, until `context` is destroyed; a failed run goes to `fail`.
    QueryWatch *watch(Query query, QObject *context, std::function<void(const QList<E> &)> deliver,
                      std::function<void(const QString &)> fail = {}) const
    {
        return m_connection->watch<QList<E>>(
                {info().name}, context,
                [self = *this, query](Session &s) { return self.select(s, query); },
                std::move(deliver), std::move(fail));
    }

private:
    void refuseInvalid(const C &companion, bool isInserting) const
    {
        const QStringList failures = validateIntegrity(companion, isInserting);
        if (!failures.isEmpty())
            throw InvalidDataException(info().companionName, failures);
    }

    qint64 write(Session &s, const C &companion, bool updateOnConflict) const
    {
        refuseInvalid(companion, true);
        QList<int> columns;
        QVariantList args;
        for (const auto &[i, v] : RecordSupport::presentValues(companion)) {
            columns << i;
            args << v;
        }
        s.write(s.insertSql(info(), columns, updateOnConflict), args);
        s.markUpdated(info().name);
        return s.lastInsertRowId();
    }

    DatabaseConnection *m_connection;
    QString m_alias;
};

} // namespace velmora::pos
