#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <optional>

namespace velmora::orders {

// How each kind of column value is stored, read back, shown as JSON and as
// text. Date-times are stored as whole seconds since 1970 (the fraction
// dropped) and read back as local date-times; truth values as 0 and 1.
namespace SqlValue {

qint64 secondsOf(const QDateTime &dateTime);
QDateTime dateTimeFromSeconds(qint64 seconds);

// A C++ value as the parameter bound to a statement.
inline QVariant toSql(const QString &v)
{
    return v;
}
inline QVariant toSql(qint64 v)
{
    return v;
}
inline QVariant toSql(double v)
{
    return v;
}
inline QVariant toSql(bool v)
{
    return qint64(v ? 1 : 0);
}
inline QVariant toSql(const QDateTime &v)
{
    return secondsOf(v);
}

// A stored value read back into a C++ value.
inline void fromSql(const QVariant &v, QString &out)
{
    out = v.toString();
}
inline void fromSql(const QVariant &v, qint64 &out)
{
    out = v.toLongLong();
}
inline void fromSql(const QVariant &v, double &out)
{
    out = v.toDouble();
}
inline void fromSql(const QVariant &v, bool &out)
{
    out = v.toLongLong() != 0;
}
inline void fromSql(const QVariant &v, QDateTime &out)
{
    out = dateTimeFromSeconds(v.toLongLong());
}

inline QJsonValue toJson(const QString &v)
{
    return v;
}
inline QJsonValue toJson(qint64 v)
{
    return v;
}
inline QJsonValue toJson(double v)
{
    return v;
}
inline QJsonValue toJson(bool v)
{
    return v;
}
QJsonValue toJson(const QDateTime &v);

inline QString toText(const QString &v)
{
    return v;
}
inline QString toText(qint64 v)
{
    return QString::number(v);
}
QString toText(double v);
inline QString toText(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
QString toText(const QDateTime &v);

inline bool same(const QString &a, const QString &b)
{
    return a == b;
}
inline bool same(qint64 a, qint64 b)
{
    return a == b;
}
inline bool same(double a, double b)
{
    return a == b;
} // NaN equals nothing
inline bool same(bool a, bool b)
{
    return a == b;
}
bool same(const QDateTime &a, const QDateTime &b);

template<class T>
QVariant toSql(const std::optional<T> &v)
{
    return v ? toSql(*v) : QVariant();
}
template<class T>
QJsonValue toJson(const std::optional<T> &v)
{
    return v ? toJson(*v) : QJsonValue(QJsonValue::Null);
}
template<class T>
QString toText(const std::optional<T> &v)
{
    return v ? toText(*v) : QStringLiteral("null");
}
template<class T>
bool same(const std::optional<T> &a, const std::optional<T> &b)
{
    if (!a || !b)
        return !a && !b;
    return same(*a, *b);
}
template<class T>
size_t hashOf(const T &v, size_t seed)
{
    return qHash(v, seed);
}
template<class T>
size_t hashOf(const std::optional<T> &v, size_t seed)
{
    return v ? qHash(*v, seed) : seed ^ 0x5bd1e995u;
}

} // namespace SqlValue

} // namespace velmora::orders
