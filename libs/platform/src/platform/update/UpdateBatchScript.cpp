/*
 * Works out where an update is to be installed, whether that needs elevation, and the text of the
 * batch file that does it. build() takes plain, unescaped values and passes each through the
 * helper for the place where it lands: between double quotes, as bare echo text, or inside a
 * PowerShell command. A value escaped beforehand would be escaped twice and name another path. It
 * is string work only and touches no file or process.
 */
#include "UpdateBatchScript.h"

#include <QStringList>

namespace velmora::platform {

namespace {

// Inside "double quotes" cmd only expands %...%.
QString quoted(const QString &value)
{
    QString out = value;
    out.replace(u'%', QLatin1String("%%"));
    return out;
}

// Outside quotes the cmd operators must be escaped with ^ as well.
QString bare(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        // A percent sign is doubled instead of getting a caret, because cmd expands % before it
        // looks at ^. C:\A&B (x86) becomes C:\A^&B ^(x86^).
        switch (c.unicode()) {
        case '%': out += QLatin1String("%%"); break;
        case '^':
        case '&':
        case '|':
        case '<':
        case '>':
        case '(':
        case ')':
            out += u'^';
            out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

// A PowerShell single-quoted literal inside a double-quoted cmd argument:
// PowerShell takes any of its single-quote characters doubled as one.
QString psLiteral(const QString &value)
{
    // The result brings its own single quotes, so callers insert it as it is. O'Neil 50% becomes
    // 'O''Neil 50%%'; the percent sign is doubled for cmd, which reads the line before PowerShell
    // does.
    QString out = QStringLiteral("'");
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\'':
        case 0x2018:
        case 0x2019:
        case 0x201A:
        case 0x201B:
            out += c;
            out += c;
            break;
        case '%': out += QLatin1String("%%"); break;
        default: out += c;
        }
    }
    out += u'\'';
    return out;
}

// A switch whose value the installer reads in double quotes ("/DIR=\"...\"").
// [char]34 keeps the quotes away from cmd's own quoting of the -Command text.
QString psQuotedSwitch(const QString &name, const QString &value)
{
    // For /DIR and C:\POS PowerShell evaluates this to /DIR="C:\POS". The name is inserted
    // unescaped, so it must be a plain constant.
    return QStringLiteral("('%1='+[char]34+%2+[char]34)").arg(name, psLiteral(value));
}

} // namespace

QString UpdateBatchScript::installDirOf(const QString &programPath)
{
    // Windows paths are worked on here on every system (tests run elsewhere).
    const bool windows = programPath.contains(u'\\');
    const QString normal = QString(programPath).replace(u'\\', u'/');
    // Drops the last two parts: C:/Velmora/bin/pos.exe gives C:/Velmora.
    QString dir = normal.section(u'/', 0, -3);
    // C:/bin/pos.exe leaves "C:", which Windows reads as the current folder of that drive, hence
    // the added slash.
    if (dir.endsWith(u':')) // a drive root
        dir += u'/';
    // /bin/pos leaves an empty text here, and so does a path of fewer than three parts.
    if (dir.isEmpty())
        dir = QStringLiteral("/");
    return windows ? dir.replace(u'/', u'\\') : dir;
}

bool UpdateBatchScript::needsAdmin(const QString &installDir, const QString &programFiles,
                                   const QString &programFilesX86)
{
    const QString dir = installDir.toLower();
    // Without the defaults an unset variable would demand elevation for every folder, since every
    // string starts with the empty one.
    const QString pf =
            (programFiles.isEmpty() ? QStringLiteral("C:\\Program Files") : programFiles).toLower();
    const QString pf86 = (programFilesX86.isEmpty() ? QStringLiteral("C:\\Program Files (x86)")
                                                    : programFilesX86)
                                 .toLower();
    // The last test finds such a folder on another drive, as in D:\Program Files\Velmora. It looks
    // for a backslash, so installDir must come with native separators.
    return dir.startsWith(pf) || dir.startsWith(pf86)
            || dir.contains(QLatin1String("\\program files"));
}

QString UpdateBatchScript::build(const Values &v)
{
    const QString log = quoted(v.log);
    const QString helperLog = QStringLiteral("\"%1.helper\"").arg(log);
    const QString needsAdmin = v.needsAdmin ? QStringLiteral("true") : QStringLiteral("false");

    QString install;
    if (v.needsAdmin) {
        // These helpers escape for themselves and therefore get the raw v.log. With the already
        // escaped log, 50% would reach the installer as 50%%.
        install =
                QStringLiteral(
                        "powershell -NoProfile -ExecutionPolicy Bypass -Command \"Start-Process "
                        "-FilePath %1 "
                        "-ArgumentList '/VERYSILENT','/SUPPRESSMSGBOXES','/SP-','/NORESTART',%2,%3 "
                        "-Verb RunAs -Wait\"")
                        .arg(psLiteral(v.installer),
                             psQuotedSwitch(QStringLiteral("/DIR"), v.installDir),
                             psQuotedSwitch(QStringLiteral("/LOG"), v.log));
    } else {
        install = QStringLiteral("start \"\" /wait \"\" \"%1\" /VERYSILENT /SUPPRESSMSGBOXES /SP- "
                                 "/NORESTART "
                                 "/DIR=\"%2\" /LOG=\"%3\"")
                          .arg(quoted(v.installer), quoted(v.installDir), log);
    }

    // The order matters: the code page is set before a path appears, the first echo starts the log
    // afresh with > while later ones append, and the deletion comes last because cmd reads the
    // file as it runs it.
    const QStringList lines = {
            QStringLiteral("@echo off"),
            QStringLiteral("chcp 65001 >nul"),
            QStringLiteral("echo [Velmora Auto-Update] %date% %time% > ") + helperLog,
            QStringLiteral("echo installDir=%1 needsAdmin=%2 >> %3")
                    .arg(bare(v.installDir), needsAdmin, helperLog),
            QString(),
            QStringLiteral(":: 1. POS-un graceful exit-ini gözlə"),
            QStringLiteral("timeout /t 3 /nobreak >nul"),
            QString(),
            QStringLiteral(":: 2. Hələ açıqdırsa məcburi bağla"),
            QStringLiteral("taskkill /F /IM velmora_pos.exe >nul 2>&1"),
            QStringLiteral("timeout /t 1 /nobreak >nul"),
            QString(),
            QStringLiteral(
                    ":: 3. Installer — MƏHZ cari quraşdırma qovluğuna (/DIR), lazımsa elevated"),
            QStringLiteral("echo Installing to \"%1\" ... >> %2")
                    .arg(quoted(v.installDir), helperLog),
            install,
            QStringLiteral("echo Install exit code: %ERRORLEVEL% >> ") + helperLog,
            QString(),
            QStringLiteral(":: 4. Qısa pauza — fayl sistemi flush etsin"),
            QStringLiteral("timeout /t 2 /nobreak >nul"),
            QString(),
            QStringLiteral(":: 5. Yeni POS-u başlat"),
            QStringLiteral("echo Launching POS... >> ") + helperLog,
            QStringLiteral("start \"\" \"%1\"").arg(quoted(v.program)),
            QString(),
            QStringLiteral(":: 6. Helper-i sil (özünü silmək — `del %0` bəzən fail edir, ona görə"),
            QStringLiteral("::    `/Q` ilə force, fail olsa da fərqi yoxdur)"),
            QStringLiteral("timeout /t 1 /nobreak >nul"),
            QStringLiteral("(goto) 2>nul & del /Q \"%~f0\""),
            QString(),
    };
    // join() puts CR LF only between entries, so the empty last entry gives the final line break.
    return lines.join(QLatin1String("\r\n"));
}

} // namespace velmora::platform
