/*
 * Builds the SQL text for creating, reading and changing tables from their descriptors.
 * Identifiers pass through quoted(), and values stand as question marks. The selects and the count
 * also append the values to `args` in the order of their marks, with appendTail() adding the part
 * that follows the table names. The insert, update and delete return text alone, so their caller
 * must supply the values in the matching order.
 */
#include "core/database/StatementSql.h"

#include <QStringList>

namespace velmora::pos {

namespace {

// Bool and DateTime share INTEGER, which fits Session::bindAll(): it binds a bool as 0 or 1 and a
// date as a whole number.
const char *sqlType(SqlKind kind)
{
    switch (kind) {
    case SqlKind::Text: return "TEXT";
    case SqlKind::Real: return "REAL";
    case SqlKind::Integer:
    case SqlKind::Bool:
    case SqlKind::DateTime: break;
    }
    return "INTEGER";
}

QString tableClause(const TableRef &table)
{
    QString sql = StatementSql::quoted(table.info->name);
    if (!table.alias.isEmpty())
        sql += QStringLiteral(" AS ") + StatementSql::quoted(table.alias);
    return sql;
}

// Text and values must grow in step, because SQLite matches them by position. `args` is added to,
// never cleared, so values of earlier joins stay in front. An order term is plain text and brings
// no values. The offset is used only along with a limit, as SQLite has no OFFSET without LIMIT.
void appendTail(QString &sql, QVariantList &args, const Expr &where,
                const QList<OrderTerm> &orderBy, const std::optional<int> &limit, int offset)
{
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + where.sql();
        args += where.args();
    }
    if (!orderBy.isEmpty()) {
        QStringList terms;
        for (const OrderTerm &term : orderBy)
            terms << term.sql
                            + (term.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
        sql += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }
    if (limit) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        args << *limit << offset;
    }
}

} // namespace

// Doubles any quote inside the name, so a"b becomes "a""b" and stays one identifier.
QString StatementSql::quoted(const QString &identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString StatementSql::columnDefinition(const ColumnDef &column, bool autoIncrementKey)
{
    QString sql = quoted(column.sqlName) + QLatin1Char(' ') + QLatin1String(sqlType(column.kind))
            + (column.nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    // The default is put in as SQL, so a text default must bring its own single quotes.
    if (!column.defaultSql.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + column.defaultSql;
    // A nullable Bool still accepts NULL, since a CHECK fails only when its result is false.
    // AUTOINCREMENT is allowed in SQLite only on an INTEGER PRIMARY KEY, so such a key must be of
    // a kind that sqlType() maps to INTEGER.
    if (column.kind == SqlKind::Bool)
        sql += QStringLiteral(" CHECK (") + quoted(column.sqlName) + QStringLiteral(" IN (0, 1))");
    else if (autoIncrementKey)
        sql += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    return sql;
}

QString StatementSql::createTable(const TableInfo &table)
{
    QStringList columns;
    // An autoincrement key must be the first column, as no other gets the clause; the separate
    // PRIMARY KEY below is then left out, because a table can have only one.
    for (int i = 0; i < table.columns.size(); ++i)
        columns << columnDefinition(table.columns[i], i == 0 && table.autoIncrementKey);
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(table.name)
            + QStringLiteral(" (") + columns.join(QStringLiteral(", "));
    if (!table.autoIncrementKey)
        sql += QStringLiteral(", PRIMARY KEY (") + quoted(table.key().sqlName) + QLatin1Char(')');
    return sql + QStringLiteral(");");
}

// The key flag is false because SQLite cannot add a primary key column to an existing table. It
// also refuses a NOT NULL column without a default other than NULL.
QString StatementSql::addColumn(const TableInfo &table, const ColumnDef &column)
{
    return QStringLiteral("ALTER TABLE ") + quoted(table.name) + QStringLiteral(" ADD COLUMN ")
            + columnDefinition(column, false) + QLatin1Char(';');
}

QString StatementSql::select(const TableRef &table, const Query &query, QVariantList &args)
{
    QString sql = QStringLiteral("SELECT * FROM ") + tableClause(table);
    appendTail(sql, args, query.where, query.orderBy, query.limit, query.offset);
    return sql;
}

QString StatementSql::select(const JoinQuery &query, QVariantList &args)
{
    QStringList columns;
    // Column id of a table aliased o becomes "o"."id" AS "o.id", the name SqlRow::value() then
    // looks up. A table joined to itself needs an alias, or both copies would give the same names.
    auto addColumns = [&](const TableRef &t) {
        for (const ColumnDef &c : t.info->columns)
            columns << quoted(t.name()) + QLatin1Char('.') + quoted(c.sqlName)
                            + QStringLiteral(" AS ")
                            + quoted(t.name() + QLatin1Char('.') + c.sqlName);
    };
    addColumns(query.from);
    for (const Join &join : query.joins)
        addColumns(join.table);
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
            + QStringLiteral(" FROM ") + tableClause(query.from);
    // Values of the ON clauses come before those of WHERE, as in the text: ON with 7, WHERE with 3
    // and a limit of 10 give 7, 3, 10, 0. ON is written in any case, so a join must have a
    // condition.
    for (const Join &join : query.joins) {
        sql += (join.kind == Join::Inner ? QStringLiteral(" INNER JOIN ")
                                         : QStringLiteral(" LEFT OUTER JOIN "))
                + tableClause(join.table) + QStringLiteral(" ON ") + join.on.sql();
        args += join.on.args();
    }
    appendTail(sql, args, query.where, query.orderBy, query.limit, query.offset);
    return sql;
}

QString StatementSql::count(const TableRef &table, const Expr &where, QVariantList &args)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + tableClause(table);
    appendTail(sql, args, where, {}, std::nullopt, 0);
    return sql;
}

QString StatementSql::insert(const TableInfo &table, const QList<int> &columns,
                             bool updateOnConflict)
{
    // SQLite does not accept an empty column list, so a row made up of defaults needs this form.
    if (columns.isEmpty())
        return QStringLiteral("INSERT INTO ") + quoted(table.name)
                + QStringLiteral(" DEFAULT VALUES");
    QStringList names, marks, updates;
    for (int i : columns) {
        const QString name = quoted(table.columns.at(i).sqlName);
        names << name;
        marks << QStringLiteral("?");
        updates << name + QStringLiteral(" = excluded.") + name;
    }
    QString sql = QStringLiteral("INSERT INTO ") + quoted(table.name) + QStringLiteral(" (")
            + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
            + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    // On a clash of keys the stored row takes the new values of the listed columns, and its other
    // columns keep what they had.
    if (updateOnConflict)
        sql += QStringLiteral(" ON CONFLICT(") + quoted(table.key().sqlName)
                + QStringLiteral(") DO UPDATE SET ") + updates.join(QStringLiteral(", "));
    return sql;
}

// Bind the new values first, in the order of `columns`, then those of `where`. At least one column
// is needed for valid SQL, and an empty `where` updates every row.
QString StatementSql::update(const TableRef &table, const QList<int> &columns, const Expr &where)
{
    QStringList sets;
    for (int i : columns)
        sets << quoted(table.info->columns.at(i).sqlName) + QStringLiteral(" = ?");
    QString sql = QStringLiteral("UPDATE ") + tableClause(table) + QStringLiteral(" SET ")
            + sets.join(QStringLiteral(", "));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.sql();
    return sql;
}

// An empty `where` deletes every row of the table; otherwise the caller binds its values.
QString StatementSql::deleteWhere(const TableRef &table, const Expr &where)
{
    QString sql = QStringLiteral("DELETE FROM ") + tableClause(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.sql();
    return sql;
}

} // namespace velmora::pos
