/*
 * Raises text to capitals by a language's rules through QLocale, or by a plain a-z mapping.
 */
#include "platform/i18n/LanguageCase.h"

#include "platform/i18n/TranslationsProvider.h"

#include <QLocale>

namespace velmora::platform {

QString upperInLanguage(const QString &languageCode, const QString &text)
{
    return QLocale(languageCode).toUpper(text);
}

QString upperInLanguage(const QString &text)
{
    return upperInLanguage(translationsProvider().state().languageCode(), text);
}

QString upperAscii(const QString &text)
{
    QString upper = text;
    // Other characters stay as they are; 'k' (107) less 32 gives 'K' (75).
    for (QChar &c : upper)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    return upper;
}

} // namespace velmora::platform
