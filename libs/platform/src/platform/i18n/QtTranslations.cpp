#include "platform/i18n/QtTranslations.h"

#include <QLibraryInfo>
#include <QTranslator>

bool loadQtTranslations(QTranslator &translator, const QString &languageCode)
{
    return translator.load(QStringLiteral("qtbase_") + languageCode,
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}
