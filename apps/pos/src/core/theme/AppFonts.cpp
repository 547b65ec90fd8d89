/*
 * Registers four Inter weights from the program's resources and returns the family name to request
 * them by.
 */
#include "AppFonts.h"

#include <QFontDatabase>
#include <QStringList>

QString AppFonts::loadInter()
{
    // The static initializer runs once, so later calls return the first result, even an empty one.
    static const QString family = [] {
        QString loaded;
        for (const char *face : {"Regular", "Medium", "SemiBold", "Bold"}) {
            const int id = QFontDatabase::addApplicationFont(
                QStringLiteral(":/fonts/Inter-%1.otf").arg(QLatin1String(face)));
            // A face that fails to load has the id -1 and yields no families, so the name comes
            // from the first face that did load.
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (loaded.isEmpty() && !families.isEmpty())
                loaded = families.first();
        }
        return loaded;
    }();
    return family;
}
