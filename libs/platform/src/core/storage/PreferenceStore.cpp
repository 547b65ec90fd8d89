#include "core/storage/PreferenceStore.h"

#include <QSettings>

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
    settings.setValue(key, value);
    settings.sync();
}

void PreferenceStore::remove(const QString &key)
{
    QSettings().remove(key);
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
