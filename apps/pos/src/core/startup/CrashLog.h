#pragma once

#include <QDateTime>
#include <QString>

// One UTF-8 file per failure in "Documents/Velmora-Crashes" under the user's
// profile folder (USERPROFILE, else HOME, else the working folder).
namespace CrashLog {

inline const QString kStartupSource = QStringLiteral("Startup");
inline const QString kInterfaceSource = QStringLiteral("UI");

QString crashFolder();
// "crash-2025-03-01T09-05-07.123.log"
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
