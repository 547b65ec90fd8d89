/*
 * Packs a dotted version into one integer so that versions compare as numbers: "2.10" gives
 * 2010000, which is above "2.8.0" at 2008000.
 */
#include "common/AppVersion.h"

#include <QList>

namespace velmora::common {

qint64 AppVersion::toInt(QStringView version)
{
    const QList<QStringView> pieces = version.split(u'.');
    qint64 numbers[3] = {0, 0, 0};
    for (qsizetype i = 0; i < 3 && i < pieces.size(); ++i) {
        bool ok = false;
        const qint64 value = pieces[i].trimmed().toLongLong(&ok);
        numbers[i] = ok ? value : 0;
    }
    return numbers[0] * 1000000 + numbers[1] * 1000 + numbers[2];
}

} // namespace velmora::common
