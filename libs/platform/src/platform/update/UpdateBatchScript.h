#pragma once

#include <QString>

namespace velmora::platform {

// The Windows hand-over: a batch file that waits for the terminal to end,
// installs the downloaded installer silently into the current installation
// folder, starts the terminal again and deletes itself.
class UpdateBatchScript
{
public:
    struct Values
    {
        QString log;        // the installer's log; the batch logs to log + ".helper"
        QString program;    // full path of the running program file
        QString installDir; // parent of the program's own folder
        bool needsAdmin = false;
        QString installer; // the verified installer
    };

    // The batch text, lines joined with CR LF and ending with CR LF. Every value
    // is escaped for where it stands, so no path can change what the file runs.
    static QString build(const Values &values);

    // The folder two levels above the program file.
    static QString installDirOf(const QString &programPath);

    // Whether installing into `installDir` needs elevation. The two folders are
    // the values of "ProgramFiles" and "ProgramFiles(x86)" (empty: their usual
    // defaults).
    static bool needsAdmin(const QString &installDir, const QString &programFiles,
                           const QString &programFilesX86);
};

} // namespace velmora::platform
