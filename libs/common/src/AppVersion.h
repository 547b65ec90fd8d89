#pragma once

#include <QString>
#include <QStringView>

// Version comparison shared by both programs. Each program links its own
// definition of current() (the terminal "2.8.0", the kitchen display its own).
class AppVersion
{
public:
    static QString current();

    // "major.minor.patch" as major * 1000000 + minor * 1000 + patch. A piece that
    // is not a whole decimal number counts as 0, missing pieces count as 0 and
    // pieces after the third are ignored.
    static qint64 toInt(QStringView version);

    // True when `latest` is a higher version than this program's own. Inline,
    // so the program's library (which defines current()) resolves it.
    static bool isNewer(QStringView latest) { return toInt(latest) > toInt(current()); }
};
