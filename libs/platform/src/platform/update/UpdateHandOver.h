#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace velmora::platform {

// The hand-over on systems without the Windows batch file: the terminal starts
// its own program file again in a helper mode, detached, and ends. The helper
// waits for the terminal's process to end, checks the installer's signature
// once more, runs it with an argument list, logs like the batch file does
// ("velmora-install.log" for the installer, the same name + ".helper" for its
// own lines) and starts the terminal again.
class UpdateHandOver
{
public:
    struct Plan
    {
        qint64 waitPid = 0; // the terminal's process
        QString installer;  // the verified copy; its signature lies beside it (+ ".sig")
        QString installDir;
        QString log;
        QString program; // started again at the end, without arguments
    };

    struct Timing
    {
        std::chrono::milliseconds graceful{3000}; // for the terminal to end by itself
        std::chrono::milliseconds afterKill{1000};
        std::chrono::milliseconds settle{2000}; // after the installer, before relaunch
    };

    static constexpr const char *kHelperSwitch = "--velmora-update-helper";

    // The helper's command line (after the program path).
    static QStringList helperArguments(const Plan &plan);
    static bool isHelperInvocation(int argc, char **argv);

    // The installer's command line: it installs silently into the folder and
    // writes its own log.
    static QStringList installerArguments(const Plan &plan);

    // Entry point of the helper mode, called from main() before anything else.
    static int helperMain(int argc, char **argv);

    // The helper's work; returns the process exit code. Needs a QCoreApplication.
    static int run(const Plan &plan);
    static int run(const Plan &plan, const Timing &timing);
};

} // namespace velmora::platform
