#pragma once

#include <QDateTime>
#include <QString>

namespace velmora::platform {

// One UTF-8 file per failure in "Documents/Velmora-Crashes" under the user's
// profile folder (USERPROFILE, else HOME, else the working folder). Both
// programs write there; each names its files and their heading for itself.
namespace CrashLog {

// Whose logs these are: the heading's program name and the file name's start.
struct Program
{
    QString title = QStringLiteral("Velmora POS");
    QString filePrefix = QStringLiteral("crash-");
};
// Set once at start, before anything is written; the terminal's by default.
void setProgram(const Program &program);
const Program &program();

inline const QString kStartupSource = QStringLiteral("Startup");
inline const QString kInterfaceSource = QStringLiteral("UI");

QString crashFolder();
// "crash-2025-03-01T09-05-07.123.log" (the program's prefix first)
QString fileNameFor(const QDateTime &time);
// The file's whole text.
QString content(const QString &source, const QString &message, const QString &stack,
                const QDateTime &time, const QString &osVersion);
// The operating system's version text shown in logs and on the fatal-error page.
QString osVersion();
// The calling thread's stack as text, one frame per line (best effort).
QString currentStackTrace();

// Writes one crash log now; returns its path, or an empty text when writing
// failed. Never throws.
QString write(const QString &source, const QString &message, const QString &stack);
} // namespace CrashLog

} // namespace velmora::platform
