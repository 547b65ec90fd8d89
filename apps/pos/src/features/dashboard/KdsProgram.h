#pragma once

#include <QString>

#include <functional>

namespace velmora::pos {

// Where the kitchen display program is installed and how it is started.
class KdsProgram
{
public:
    // The program file is the preference PreferenceKeys::kKdsProgramPath; when
    // unset, `defaultPath` of the running terminal's folder.

    // Starts a program file as a new detached process without arguments (no
    // shell); true when it was started.
    using Starter = std::function<bool(const QString &program)>;

    static QString configuredPath();

    // Where the display is when nobody named it: `velmora_kds` beside the
    // terminal (an installation puts both programs in one folder), else in the
    // build tree's `apps/kds/` beside the terminal's `apps/pos/`. The first of
    // them that is an executable file; the one beside the terminal when neither is.
    static QString defaultPath(const QString &terminalFolder);

    // Starts the program at `path` when it is an executable file; false when it
    // is missing, not executable or did not start.
    static bool start(const QString &path, const Starter &starter);

    static bool startDetached(const QString &program);
};

} // namespace velmora::pos
