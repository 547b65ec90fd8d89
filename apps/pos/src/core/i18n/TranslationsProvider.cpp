/*
 * Replaces the held translations and announces them when the settings bring another locale.
 */
#include "core/i18n/TranslationsProvider.h"

#include "core/settings/SettingsService.h"

TranslationsProvider::TranslationsProvider(SettingsService &settings, QObject *parent)
    : QObject(parent)
    , m_translations(settings.state().locale)
{
    connect(&settings, &SettingsService::changed, this, [this](const RestaurantSettings &state) {
        // A settings change with the same locale stops here, so nothing is rebuilt or announced.
        if (state.locale == m_translations.languageCode())
            return;
        m_translations = Translations(state.locale);
        emit changed(m_translations);
    });
}

QString t(const char *key)
{
    return translationsProvider().state().t(QString::fromLatin1(key));
}
