#pragma once

#include "core/database/ColumnDef.h"
#include "core/database/Expr.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace velmora::pos {

// A table as it appears in a statement: its shape and, for aliased copies and
// joins, the alias that qualifies its columns.
struct TableRef
{
    const TableInfo *info = nullptr;
    QString alias;
    QString name() const { return alias.isEmpty() ? info->name : alias; }
};

struct Join
{
    enum Kind { Inner, LeftOuter };
    Kind kind = Inner;
    TableRef table;
    Expr on;
};

// A select over several tables. Every column of every table comes back under
// "<table or alias>.<column>", so each table accessor maps its part of a row
// with its aliased name as prefix.
struct JoinQuery
{
    TableRef from;
    QList<Join> joins;
    Expr where;
    QList<OrderTerm> orderBy;
    std::optional<int> limit;
    int offset = 0;
};

// SQL text of every statement the store generates. Names come from the table
// descriptors only; every value is a bound parameter.
struct StatementSql
{
    static QString quoted(const QString &identifier);
    static QString columnDefinition(const ColumnDef &column, bool autoIncrementKey);
    static QString createTable(const TableInfo &table);
    static QString addColumn(const TableInfo &table, const ColumnDef &column);

    static QString select(const TableRef &table, const Query &query, QVariantList &args);
    static QString select(const JoinQuery &query, QVariantList &args);
    static QString count(const TableRef &table, const Expr &where, QVariantList &args);
    static QString insert(const TableInfo &table, const QList<int> &columns, bool updateOnConflict);
    static QString update(const TableRef &table, const QList<int> &columns, const Expr &where);
    static QString deleteWhere(const TableRef &table, const Expr &where);
};

} // namespace velmora::pos
