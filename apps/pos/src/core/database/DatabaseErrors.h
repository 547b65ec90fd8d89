#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace velmora::pos {

// An error reported by SQLite. `sqliteMessage` is SQLite's own text; `what()`
// adds the statement that failed.
class DatabaseException : public std::runtime_error
{
public:
    DatabaseException(int code, const QString &sqliteMessage, const QString &statement = {})
        : std::runtime_error((statement.isEmpty()
                                      ? sqliteMessage
                                      : sqliteMessage + QStringLiteral(" (while running: ")
                                              + statement + QStringLiteral(")"))
                                     .toStdString())
        , m_code(code)
        , m_sqliteMessage(sqliteMessage)
    {
    }
    int code() const { return m_code; }
    const QString &sqliteMessage() const { return m_sqliteMessage; }

private:
    int m_code;
    QString m_sqliteMessage;
};

// A write refused before SQLite saw it: required values missing or NULL given
// for a NOT NULL column. Names the companion and each failed field.
class InvalidDataException : public std::runtime_error
{
public:
    InvalidDataException(const QString &companion, const QStringList &failures)
        : std::runtime_error((QStringLiteral("Invalid data for ") + companion + QStringLiteral(": ")
                              + failures.join(QStringLiteral("; ")))
                                     .toStdString())
        , m_failures(failures)
    {
    }
    // "field: reason", in column order.
    const QStringList &failures() const { return m_failures; }

private:
    QStringList m_failures;
};

} // namespace velmora::pos
