#pragma once

#include "platform/i18n/Translations.h"

#include <QObject>

namespace velmora::platform {

// Hands out the Translations of the program's language; whoever owns the
// language switches it with setLanguage.
class TranslationsProvider : public QObject
{
    Q_OBJECT
public:
    explicit TranslationsProvider(const QString &languageCode, QObject *parent = nullptr);

    const Translations &state() const { return m_translations; }
    // Switches to `languageCode`; nothing changes when it is the one shown.
    void setLanguage(const QString &languageCode);

signals:
    void changed(const Translations &translations);

private:
    Translations m_translations;
};

// The program's provider, reached through the access the program installed
// when it made its services; stops the program without one.
TranslationsProvider &translationsProvider();
using TranslationsAccess = TranslationsProvider &(*)();
void setTranslationsAccess(TranslationsAccess access);
// The access installed now, or none.
TranslationsAccess translationsAccess();

// The text of `key`, a generated tr:: constant, in the language chosen now:
// label->setText(t(tr::authPinTitle)).
QString t(const char *key);

} // namespace velmora::platform
