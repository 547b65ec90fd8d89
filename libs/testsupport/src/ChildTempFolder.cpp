/*
 * Makes a uniquely named folder in the system's temporary folder and replaces TMPDIR in a child's
 * environment with it.
 */
#include "ChildTempFolder.h"

#include <QDir>

ChildTempFolder::ChildTempFolder()
    : m_dir(QDir::tempPath() + QStringLiteral("/velmora-child-XXXXXX"))
{
}

QProcessEnvironment ChildTempFolder::environment(QProcessEnvironment environment) const
{
    environment.insert(QStringLiteral("TMPDIR"), m_dir.path());
    return environment;
}
