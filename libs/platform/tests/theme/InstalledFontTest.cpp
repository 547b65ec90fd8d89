/*
 * Offers several files as the installed font and checks which source gets registered. The
 * candidates are made in a temporary folder from the embedded font's own bytes, so the test needs
 * no font on the machine. Whatever the source, the registered family must be Inter.
 */
#include "platform/theme/AppFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QResource>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::platform;

namespace {

constexpr char kEmbeddedRegular[] = ":/fonts/Inter-Regular.otf";

// A file that cannot be opened gives empty bytes, which the test refuses before it builds its
// candidates from them.
QByteArray embeddedBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// A font file the system installed is used only when it is the font the
// program carries (the same size); any other file, or none, and the embedded
// copy is registered, so text is drawn the same either way.
TEST(InstalledFontTest, TheInstalledFileIsUsedOnlyWhenItIsTheEmbeddedFont)
{
    const QByteArray regular = embeddedBytes(QString::fromLatin1(kEmbeddedRegular));
    ASSERT_FALSE(regular.isEmpty());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString same = folder.filePath(QStringLiteral("same.otf"));
    const QString otherVersion = folder.filePath(QStringLiteral("other.otf"));
    const QString sameSizeNoFont = folder.filePath(QStringLiteral("broken.otf"));
    ASSERT_TRUE(writeFile(same, regular));
    // Begins with the very bytes of the embedded font and is only 64 bytes longer, so the size
    // alone sets it apart.
    ASSERT_TRUE(writeFile(otherVersion, regular + QByteArray(64, '\0')));
    // Has the right size but is no font, so comparing sizes is not enough: the embedded copy must
    // also step in when the file cannot be registered.
    ASSERT_TRUE(writeFile(sameSizeNoFont, QByteArray(regular.size(), 'x')));

    const struct
    {
        QString installed;
        AppFonts::FontOrigin origin;
    } cases[] = {
            {same, AppFonts::FontOrigin::InstalledFile},
            {otherVersion, AppFonts::FontOrigin::Embedded},
            {sameSizeNoFont, AppFonts::FontOrigin::Embedded},
            {folder.filePath(QStringLiteral("missing.otf")), AppFonts::FontOrigin::Embedded},
            {folder.path(), AppFonts::FontOrigin::Embedded},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.installed.toStdString());
        const AppFonts::AddedFont added = AppFonts::addInstalledOrEmbedded(
                c.installed, QString::fromLatin1(kEmbeddedRegular));
        EXPECT_EQ(added.origin, c.origin);
        ASSERT_GE(added.id, 0);
        EXPECT_EQ(QFontDatabase::applicationFontFamilies(added.id).value(0),
                  QStringLiteral("Inter"));
        // Taken out again so that the next case does not start with this one's font still
        // registered.
        QFontDatabase::removeApplicationFont(added.id);
    }
}
