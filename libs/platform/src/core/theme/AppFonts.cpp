#include "AppFonts.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QResource>
#include <QStringList>

namespace {
// Inter has no emoji; texts that start with one (🔐 …) take it from the
// embedded colour emoji font, registered as Inter's fallback family.
void addEmojiFallback(const QString &inter)
{
    const int id = AppFonts::addEmbeddedFont(QStringLiteral(":/fonts/NotoColorEmoji.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (inter.isEmpty() || families.isEmpty())
        return;
    if (!QFont::substitutes(inter).contains(families.first()))
        QFont::insertSubstitution(inter, families.first());
}
} // namespace

QString AppFonts::loadInter()
{
    static const QString family = [] {
        QString loaded;
        for (const char *face : {"Regular", "Medium", "SemiBold", "Bold"}) {
            const int id = AppFonts::addEmbeddedFont(
                    QStringLiteral(":/fonts/Inter-%1.otf").arg(QLatin1String(face)));
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (loaded.isEmpty() && !families.isEmpty())
                loaded = families.first();
        }
        addEmojiFallback(loaded);
        return loaded;
    }();
    return family;
}

int AppFonts::addEmbeddedFont(const QString &path)
{
    const QResource resource(path);
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression
        || resource.size() <= 0)
        return QFontDatabase::addApplicationFont(path);
    // The embedded data stays where it is for as long as the program runs.
    return QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
            reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())));
}
