/*
 * Upper-cases text by the rules of a given language, or of the current one when none is named.
 */
#include "core/i18n/LanguageCase.h"

#include "core/i18n/TranslationsProvider.h"

#include <QLocale>

QString upperInLanguage(const QString &languageCode, const QString &text)
{
    return QLocale(languageCode).toUpper(text);
}

QString upperInLanguage(const QString &text)
{
    return upperInLanguage(translationsProvider().state().languageCode(), text);
}
