#pragma once

#include <QString>
#include <QStringView>

namespace velmora::common {

// Version comparison shared by both programs. The running version is each
// program's own (the terminal "2.8.0", the kitchen display its own), so it is
// handed in by whoever compares with it.
class AppVersion
{
public:
    // "major.minor.patch" as major * 1000000 + minor * 1000 + patch. A piece that
    // is not a whole decimal number counts as 0, missing pieces count as 0 and
    // pieces after the third are ignored.
    static qint64 toInt(QStringView version);

    // True when `latest` is a higher version than `running`.
    static bool isNewer(QStringView latest, QStringView running)
    {
        return toInt(latest) > toInt(running);
    }
};

} // namespace velmora::common
