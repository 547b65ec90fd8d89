#pragma once

#include <QString>

#include <functional>

// Where the kitchen display program is installed and how it is started.
class KdsProgram
{
public:
    // The program file is the preference PreferenceKeys::kKdsProgramPath; when
    // unset, `velmora_kds` beside the running terminal.

    // Starts a program file as a new detached process without arguments (no
    // shell); true when it was started.
    using Starter = std::function<bool(const QString &program)>;

    static QString configuredPath();

    // Starts the program at `path` when it is an executable file; false when it
    // is missing, not executable or did not start.
    static bool start(const QString &path, const Starter &starter);

    static bool startDetached(const QString &program);
};
