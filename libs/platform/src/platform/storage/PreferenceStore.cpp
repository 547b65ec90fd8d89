#include "platform/storage/PreferenceStore.h"

#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

namespace velmora::platform {

namespace {

// Qt waits for the settings file's lock on the screen's thread, and takes over
// a lock it cannot read (left empty by a process killed while it made it) only
// after 30 s. A lock whose owner is gone is removed before each write instead:
// one that names no owner, or one made on this machine by a process that no
// longer runs. A lock held by a live process is left to Qt's usual short wait.
void takeOverStaleLock(const QSettings &settings)
{
    const QString lockPath = settings.fileName() + QStringLiteral(".lock");
    if (!QFileInfo::exists(lockPath))
        return;
    QLockFile lock(lockPath);
    qint64 pid = 0;
    QString host;
    QString program;
    const bool named = lock.getLockInfo(&pid, &host, &program);
    const bool ownerGone = !named
            || (host == QSysInfo::machineHostName() && pid > 0 && ::kill(pid_t(pid), 0) != 0
                && errno == ESRCH);
    if (ownerGone)
        QFile::remove(lockPath);
}

} // namespace

bool PreferenceStore::contains(const QString &key)
{
    return QSettings().contains(key);
}

QVariant PreferenceStore::value(const QString &key, const QVariant &fallback)
{
    return QSettings().value(key, fallback);
}

std::optional<QString> PreferenceStore::text(const QString &key)
{
    const QSettings settings;
    if (!settings.contains(key))
        return std::nullopt;
    return settings.value(key).toString();
}

void PreferenceStore::setValue(const QString &key, const QVariant &value)
{
    QSettings settings;
    takeOverStaleLock(settings);
    settings.setValue(key, value);
    settings.sync();
}

void PreferenceStore::remove(const QString &key)
{
    QSettings settings;
    takeOverStaleLock(settings);
    settings.remove(key);
}

bool PreferenceStore::write(const QString &key, const QVariant &value)
{
    // The process keeps unsaved changes in memory and saves them with the next
    // write that succeeds, so a change reported as failed would come true later
    // (a card unlinked after all). A store that cannot be read is not written
    // at all (a damaged file still is: the write replaces it); after a failed
    // write the value read before goes back in its place.
    QSettings settings;
    if (settings.status() == QSettings::AccessError)
        return false;
    const std::optional<QVariant> before =
            settings.contains(key) ? std::optional<QVariant>(settings.value(key)) : std::nullopt;
    takeOverStaleLock(settings);
    settings.setValue(key, value);
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    if (before)
        settings.setValue(key, *before);
    else
        settings.remove(key);
    settings.sync();
    return false;
}

bool PreferenceStore::readable()
{
    return QSettings().status() == QSettings::NoError;
}

} // namespace velmora::platform
