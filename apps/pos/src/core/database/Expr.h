#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace velmora::pos {

// A condition of a statement: SQL text with "?" placeholders and the values
// bound to them, in order. Values from outside never enter the SQL text.
class Expr
{
public:
    Expr() = default;
    Expr(QString sql, QVariantList args = {})
        : m_sql(std::move(sql))
        , m_args(std::move(args))
    {
    }

    bool isEmpty() const { return m_sql.isEmpty(); }
    const QString &sql() const { return m_sql; }
    const QVariantList &args() const { return m_args; }

    friend Expr operator&&(const Expr &a, const Expr &b)
    {
        return combine(a, b, QStringLiteral(" AND "));
    }
    friend Expr operator||(const Expr &a, const Expr &b)
    {
        return combine(a, b, QStringLiteral(" OR "));
    }
    friend Expr operator!(const Expr &a)
    {
        return Expr(QStringLiteral("NOT (") + a.m_sql + QLatin1Char(')'), a.m_args);
    }

private:
    static Expr combine(const Expr &a, const Expr &b, const QString &op)
    {
        if (a.isEmpty())
            return b;
        if (b.isEmpty())
            return a;
        return Expr(QLatin1Char('(') + a.m_sql + QLatin1Char(')') + op + QLatin1Char('(') + b.m_sql
                            + QLatin1Char(')'),
                    a.m_args + b.m_args);
    }
    QString m_sql;
    QVariantList m_args;
};

struct OrderTerm
{
    QString sql;
    bool descending = false;
};

// A column of a table accessor (qualified by the table's name or alias).
// Values are bound as parameters; bool and QDateTime are stored as the
// column kinds require (0/1, whole seconds).
class Col
{
public:
    explicit Col(QString qualifiedSql)
        : m_sql(std::move(qualifiedSql))
    {
    }
    const QString &sql() const { return m_sql; }

    Expr eq(const QVariant &v) const { return cmp(QStringLiteral(" = ?"), v); }
    Expr ne(const QVariant &v) const { return cmp(QStringLiteral(" <> ?"), v); }
    Expr lt(const QVariant &v) const { return cmp(QStringLiteral(" < ?"), v); }
    Expr le(const QVariant &v) const { return cmp(QStringLiteral(" <= ?"), v); }
    Expr gt(const QVariant &v) const { return cmp(QStringLiteral(" > ?"), v); }
    Expr ge(const QVariant &v) const { return cmp(QStringLiteral(" >= ?"), v); }
    Expr eq(const Col &other) const { return Expr(m_sql + QStringLiteral(" = ") + other.m_sql); }
    Expr isNull() const { return Expr(m_sql + QStringLiteral(" IS NULL")); }
    Expr isNotNull() const { return Expr(m_sql + QStringLiteral(" IS NOT NULL")); }
    Expr between(const QVariant &low, const QVariant &high) const
    {
        return Expr(m_sql + QStringLiteral(" BETWEEN ? AND ?"), {low, high});
    }
    Expr isIn(const QVariantList &values) const { return in(values, false); }
    Expr isNotIn(const QVariantList &values) const { return in(values, true); }
    // A LIKE pattern given by the caller ("%" and "_" are wildcards).
    Expr like(const QString &pattern) const { return cmp(QStringLiteral(" LIKE ?"), pattern); }
    // The text anywhere inside the column, taken literally: wildcards in the
    // text match only themselves.
    Expr contains(const QString &text) const
    {
        QString escaped = text;
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
        escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
        return Expr(m_sql + QStringLiteral(" LIKE ? ESCAPE '\\'"),
                    {QLatin1Char('%') + escaped + QLatin1Char('%')});
    }

    OrderTerm asc() const { return {m_sql, false}; }
    OrderTerm desc() const { return {m_sql, true}; }

private:
    Expr cmp(const QString &op, const QVariant &v) const { return Expr(m_sql + op, {v}); }
    Expr in(const QVariantList &values, bool negate) const
    {
        if (values.isEmpty()) // IN () is not SQL; an empty set matches nothing
            return Expr(negate ? QStringLiteral("1") : QStringLiteral("0"));
        QStringList marks;
        for (qsizetype i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        return Expr(m_sql + (negate ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN ("))
                            + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                    values);
    }
    QString m_sql;
};

// A select on one table: condition, ordering, limit and offset.
struct Query
{
    Expr where;
    QList<OrderTerm> orderBy;
    std::optional<int> limit;
    int offset = 0;
};

} // namespace velmora::pos
