#include "AppFonts.h"

#include <QByteArray>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QResource>
#include <QStringList>

namespace velmora::platform {

namespace {
// The folders the system's font packages install into (build settings, the
// folders the embedded copies were taken from).
QString installedInter(const char *face)
{
    return QStringLiteral(VELMORA_INTER_DIR "/Inter-%1.otf").arg(QLatin1String(face));
}

// Inter has no emoji; texts that start with one (🔐 …) take it from the
// colour emoji font, registered as Inter's fallback family.
void addEmojiFallback(const QString &inter)
{
    const int id = AppFonts::addInstalledOrEmbedded(
                           QStringLiteral(VELMORA_EMOJI_FONT_DIR "/NotoColorEmoji.ttf"),
                           QStringLiteral(":/fonts/NotoColorEmoji.ttf"))
                           .id;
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
            const int id = AppFonts::addInstalledOrEmbedded(
                                   installedInter(face),
                                   QStringLiteral(":/fonts/Inter-%1.otf").arg(QLatin1String(face)))
                                   .id;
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

AppFonts::AddedFont AppFonts::addInstalledOrEmbedded(const QString &installed,
                                                     const QString &embedded)
{
    const QFileInfo file(installed);
    const QResource copy(embedded);
    // The copy's size is that of the file it was made from: uncompressed it is
    // the resource's size, compressed only the original file tells.
    if (file.isFile() && copy.isValid() && file.size() == copy.uncompressedSize()) {
        const int id = QFontDatabase::addApplicationFont(file.absoluteFilePath());
        if (id >= 0)
            return {.id = id, .origin = FontOrigin::InstalledFile};
    }
    return {.id = addEmbeddedFont(embedded), .origin = FontOrigin::Embedded};
}

} // namespace velmora::platform
