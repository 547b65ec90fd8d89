/*
 * Writes the monotonic time of the first call as one decimal line through QSaveFile, and parses
 * that same format back for a reader.
 */
#include "platform/startup/FirstFrameStamp.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSaveFile>

namespace velmora::platform {

namespace FirstFrameStamp {

void noteFirstFrame()
{
    static bool noted = false;
    if (noted)
        return;
    // Set before the variable is looked up, so a run without it or a failed write also uses up the
    // single attempt.
    noted = true;
    const QString path = qEnvironmentVariable(kVariable);
    if (path.isEmpty())
        return;
    const qint64 now = QDeadlineTimer::current().deadlineNSecs();
    // Written whole or not at all, so a reader never sees half a number.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::number(now) + '\n');
        file.commit();
    }
}

std::optional<qint64> read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    // Trimming drops the newline the writer adds; empty or non-numeric text leaves ok false and
    // reads as no stamp.
    const qint64 stamp = file.readAll().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(stamp) : std::nullopt;
}

} // namespace FirstFrameStamp

} // namespace velmora::platform
