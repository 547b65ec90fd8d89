/*
 * Builds and writes crash logs under the title and file prefix of the program set by setProgram.
 * write reads the clock once, so the file name and the Time line agree, then makes the folder,
 * narrows its permissions and writes the text. The caller brings the stack text, which
 * currentStackTrace can supply. A folder that cannot be made, a file that cannot be opened or a
 * short write gives an empty path.
 */
#include "CrashLog.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <execinfo.h>

#include <cstdlib>

namespace velmora::platform {

namespace CrashLog {

namespace {
Program &currentProgram()
{
    // Made at first use, so the defaults are there even for a call during static initialisation.
    static Program program;
    return program;
}
} // namespace

void setProgram(const Program &program)
{
    currentProgram() = program;
}

const Program &program()
{
    return currentProgram();
}

QString crashFolder()
{
    QString base = qEnvironmentVariable("USERPROFILE");
    if (!qEnvironmentVariableIsSet("USERPROFILE"))
        base = qEnvironmentVariableIsSet("HOME") ? qEnvironmentVariable("HOME")
                                                 : QStringLiteral(".");
    return QDir::toNativeSeparators(base + QLatin1Char('/') + QStringLiteral("Documents")
                                    + QLatin1Char('/') + QStringLiteral("Velmora-Crashes"));
}

QString fileNameFor(const QDateTime &time)
{
    // Qt keeps milliseconds only, so the microseconds are always zero and
    // never written.
    QString stamp = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Windows does not allow colons in file names, so 09:05:07 becomes 09-05-07.
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    return program().filePrefix + stamp + QStringLiteral(".log");
}

QString content(const QString &source, const QString &message, const QString &stack,
                const QDateTime &time, const QString &os)
{
    return program().title + QStringLiteral(" — Crash Log\nSource: ") + source
            + QStringLiteral("\nTime:   ")
            + time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
            + QStringLiteral("\nOS:     ") + os + QStringLiteral("\n\n== Message ==\n") + message
            + QStringLiteral("\n\n== Stack Trace ==\n") + stack + QStringLiteral("\n");
}

QString osVersion()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType()
            + QLatin1Char(' ') + QSysInfo::kernelVersion() + QLatin1Char(')');
}

QString currentStackTrace()
{
    // At most 64 frames are taken; a deeper stack loses its outermost callers.
    void *frames[64];
    const int count = backtrace(frames, 64);
    char **symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return {};
    QStringList lines;
    // Numbering starts at the caller, so frame 1 is written as #0.
    for (int i = 1; i < count; ++i) // frame 0 is this function
        lines << QStringLiteral("#%1 %2").arg(i - 1).arg(QString::fromLocal8Bit(symbols[i]));
    // backtrace_symbols returns one allocated block holding the pointers and their texts, so this
    // single free releases it all, after the texts were copied into lines.
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

QString write(const QString &source, const QString &message, const QString &stack)
{
    try {
        const QDateTime now = QDateTime::currentDateTime();
        const QString folder = crashFolder();
        if (!QDir().mkpath(folder))
            return {};
        // A crash log can hold what was on the screen: the folder is ours, so
        // only its user may list or read it.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString path = QDir::toNativeSeparators(folder + QLatin1Char('/') + fileNameFor(now));
        QFile file(path);
        // The permissions are given at opening, so a new file is created with them instead of
        // being narrowed afterwards.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                       QFile::ReadOwner | QFile::WriteOwner))
            return {};
        const QByteArray bytes = content(source, message, stack, now, osVersion()).toUtf8();
        if (file.write(bytes) != bytes.size())
            return {};
        file.close();
        return path;
    } catch (...) {
        return {};
    }
}
} // namespace CrashLog

} // namespace velmora::platform
