/*
 * Finds the kitchen display program and starts it. The path comes from the stored preference or
 * the default locations, and start checks the file before handing its absolute path to the given
 * starter.
 */
#include "KdsProgram.h"

#include "platform/storage/PreferenceStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

using namespace velmora::platform;

namespace velmora::pos {

QString KdsProgram::configuredPath()
{
    // A preference holding only spaces counts as unset.
    if (const std::optional<QString> stored =
                PreferenceStore::text(PreferenceKeys::kKdsProgramPath);
        stored && !stored->trimmed().isEmpty())
        return stored->trimmed();
    return defaultPath(QCoreApplication::applicationDirPath());
}

QString KdsProgram::defaultPath(const QString &terminalFolder)
{
    const QDir folder(terminalFolder);
    const QString installed = folder.filePath(QStringLiteral("velmora_kds"));
    const QString built = QDir::cleanPath(folder.filePath(QStringLiteral("../kds/velmora_kds")));
    // For a terminal in /opt/pos this tries /opt/pos/velmora_kds, then /opt/kds/velmora_kds.
    for (const QString &candidate : {installed, built}) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable())
            return candidate;
    }
    // This path may not exist; start checks it again and returns false.
    return installed;
}

bool KdsProgram::start(const QString &path, const Starter &starter)
{
    if (path.isEmpty())
        return false;
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile() || !file.isExecutable())
        return false;
    try {
        // An empty starter gives false, and so does one that throws.
        return starter && starter(file.absoluteFilePath());
    } catch (...) {
        return false;
    }
}

bool KdsProgram::startDetached(const QString &program)
{
    // The argument list form runs the file itself; nothing passes through a shell.
    return QProcess::startDetached(program, {});
}

} // namespace velmora::pos
