#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

// Ids from data as a request path must carry them: one percent-encoded
// segment, or, for those that would name another path, no request at all.
// Every place that puts an id into a path is checked against this table.
struct PathIdCase
{
    QString id;
    std::optional<QString> segment; // none: nothing may be sent for it
};

inline QList<PathIdCase> pathIdCases()
{
    return {
            {QString(), std::nullopt},
            {QStringLiteral("."), std::nullopt},
            {QStringLiteral(".."), std::nullopt},
            {QStringLiteral("a/b"), QStringLiteral("a%2Fb")},
            {QStringLiteral("?#"), QStringLiteral("%3F%23")},
            {QStringLiteral("%2F"), QStringLiteral("%252F")},
    };
}

// The paths a fake back end recorded (as sent, percent-encodings kept), less
// those every run asks for whatever the id; one text, so a failure reads well.
template<class Requests>
std::string pathsSentBesides(const Requests &requests, const QStringList &always)
{
    QStringList sent;
    for (const auto &request : requests)
        if (!always.contains(request.encodedPath))
            sent << request.encodedPath;
    return sent.join(QLatin1Char(' ')).toStdString();
}

// The path the id's request must have gone to; none may go out for an id
// that cannot be a segment.
inline std::string pathFor(const PathIdCase &c, const QString &prefix,
                           const QString &suffix = QString())
{
    return c.segment ? (prefix + *c.segment + suffix).toStdString() : std::string();
}
