#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace velmora::pos {

// One result row of a select: values by column name (or, for joins, by
// "alias.column"). SQLite values arrive as qint64, double, QString, QByteArray
// or a null QVariant.
class SqlRow
{
public:
    struct Columns
    {
        QStringList names;
        QHash<QString, int> index;
    };

    SqlRow() = default;
    SqlRow(std::shared_ptr<const Columns> columns, QVariantList values)
        : m_columns(std::move(columns))
        , m_values(std::move(values))
    {
    }

    bool contains(const QString &name) const
    {
        return m_columns && m_columns->index.contains(name);
    }
    // The value under `name`; a null QVariant when the column is NULL or absent.
    QVariant value(const QString &name) const
    {
        if (!m_columns)
            return {};
        const int i = m_columns->index.value(name, -1);
        return i < 0 ? QVariant() : m_values.at(i);
    }
    QStringList columnNames() const { return m_columns ? m_columns->names : QStringList(); }
    const QVariantList &values() const { return m_values; }

private:
    std::shared_ptr<const Columns> m_columns;
    QVariantList m_values;
};

} // namespace velmora::pos
