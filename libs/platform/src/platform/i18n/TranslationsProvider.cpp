/*
 * Holds the current language's texts and reaches the program's provider through one installed
 * function pointer. Each t call goes through that pointer anew, so a text fetched before
 * setLanguage stays in the old language until it is fetched again.
 */
#include "platform/i18n/TranslationsProvider.h"

namespace velmora::platform {

namespace {
TranslationsAccess g_translationsAccess = nullptr;
}

TranslationsProvider::TranslationsProvider(const QString &languageCode, QObject *parent)
    : QObject(parent)
    , m_translations(languageCode)
{
}

void TranslationsProvider::setLanguage(const QString &languageCode)
{
    if (languageCode == m_translations.languageCode())
        return;
    // Replaced before the signal, so a slot that reads state() already gets the new language.
    m_translations = Translations(languageCode);
    emit changed(m_translations);
}

TranslationsProvider &translationsProvider()
{
    if (!g_translationsAccess)
        qFatal("translationsProvider: the program has not said where its texts are");
    return g_translationsAccess();
}

void setTranslationsAccess(TranslationsAccess access)
{
    g_translationsAccess = access;
}

TranslationsAccess translationsAccess()
{
    return g_translationsAccess;
}

QString t(const char *key)
{
    return translationsProvider().state().t(QString::fromLatin1(key));
}

} // namespace velmora::platform
