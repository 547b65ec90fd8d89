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
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool PreferenceStore::readable()
{
    return QSettings().status() == QSettings::NoError;
}
