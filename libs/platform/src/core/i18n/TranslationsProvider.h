#pragma once

#include "core/i18n/Translations.h"

#include <QObject>

class SettingsService;

// Hands out the Translations of the language in RestaurantSettings.locale. It
// watches only the locale: a change of any other setting leaves it as it is.
class TranslationsProvider : public QObject
{
    Q_OBJECT
public:
    explicit TranslationsProvider(SettingsService &settings, QObject *parent = nullptr);

    const Translations &state() const { return m_translations; }

signals:
    void changed(const Translations &translations);

private:
    Translations m_translations;
};

// The provider over the program's one SettingsService.
TranslationsProvider &translationsProvider();

// The text of `key`, a generated tr:: constant, in the language chosen now:
// label->setText(t(tr::authPinTitle)).
QString t(const char *key);
