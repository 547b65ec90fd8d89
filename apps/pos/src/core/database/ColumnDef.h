#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::pos {

enum class SqlKind { Text, Integer, Real, Bool, DateTime };

template<class T>
struct SqlKindOf;
template<>
struct SqlKindOf<QString>
{
    static constexpr SqlKind kind = SqlKind::Text;
};
template<>
struct SqlKindOf<qint64>
{
    static constexpr SqlKind kind = SqlKind::Integer;
};
template<>
struct SqlKindOf<double>
{
    static constexpr SqlKind kind = SqlKind::Real;
};
template<>
struct SqlKindOf<bool>
{
    static constexpr SqlKind kind = SqlKind::Bool;
};
template<>
struct SqlKindOf<QDateTime>
{
    static constexpr SqlKind kind = SqlKind::DateTime;
};

// What an insert needs of a column: a value from the writer, nothing (the
// default or NULL applies), or nothing because SQLite numbers the row itself.
enum class ColumnRole { Required, Optional, Auto };

struct ColumnDef
{
    QString field;   // record field and JSON key (camel case)
    QString sqlName; // SQL column name (lower case with underscores)
    SqlKind kind;
    bool nullable;
    ColumnRole role;
    QString defaultSql; // the SQL after DEFAULT, empty for none
};

// Defaults as the column tables write them.
inline QString noDefault()
{
    return {};
}
inline QString sqlDefault(const char *literal)
{
    return QString::fromLatin1(literal);
}
inline QString textDefault(const char *text)
{
    QString quoted = QString::fromUtf8(text);
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
inline QString nowDefault()
{
    return QStringLiteral("(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))");
}

// The shape of one table: its SQL name, its columns in order and its one-column
// key (always the first column).
struct TableInfo
{
    QString name;
    QString recordName;
    QString companionName;
    QList<ColumnDef> columns;
    bool autoIncrementKey = false;

    const ColumnDef &key() const { return columns.first(); }
    int indexOf(const QString &sqlName) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].sqlName == sqlName)
                return i;
        return -1;
    }
};

} // namespace velmora::pos
