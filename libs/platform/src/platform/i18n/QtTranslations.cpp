/*
 * Builds the file name from the code, so "ru" asks for qtbase_ru, and returns load's own result.
 */
#include "platform/i18n/QtTranslations.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace velmora::platform {

bool loadQtTranslations(QTranslator &translator, const QString &languageCode)
{
    return translator.load(QStringLiteral("qtbase_") + languageCode,
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

} // namespace velmora::platform
