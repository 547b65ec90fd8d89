/*
 * Installs an update from a second process of the same program, because the first one has to end
 * before its files are replaced. The plan travels as command-line arguments: helperArguments()
 * writes them, isHelperInvocation() recognises them and helperMain() reads them back for run().
 * run() waits for the old process, ends it if need be, checks and runs the installer, then starts
 * the program again and removes the installer's files. The program is started again even when the
 * installation failed.
 */
#include "UpdateHandOver.h"

#include "UpdateSignature.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>

#ifdef Q_OS_UNIX
#include <sys/types.h>
#include <unistd.h>
#endif

namespace velmora::platform {

namespace {

// A log that may fail: if the file cannot be opened, line() does nothing and the update goes on.
// Each line is flushed, so it is in the file even if the helper ends early.
class HelperLog
{
public:
    explicit HelperLog(const QString &path)
        : m_file(path)
    {
        (void)m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    }
    void line(const QString &text)
    {
        if (!m_file.isOpen())
            return;
        m_file.write(text.toUtf8() + '\n');
        m_file.flush();
    }

private:
    QFile m_file;
};

bool processAlive(qint64 pid)
{
#ifdef Q_OS_UNIX
    // kill() takes 0 and negative numbers as process groups. They count as ended here, which also
    // covers a plan whose waitPid was never set.
    if (pid <= 0)
        return false;
    // Signal 0 only tests for existence. EPERM means that the process exists but belongs to
    // another user, so it is alive.
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return errno == EPERM;
    // A process that has ended but was not reaped yet counts as ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // The line looks like "4711 (pos (1)) Z 1". The name may itself contain spaces and
        // brackets, so the state letter is found two characters after the last bracket.
        const qsizetype close = text.lastIndexOf(')');
        if (close >= 0 && close + 2 < text.size() && text.at(close + 2) == 'Z')
            return false;
    }
    return true;
#else
    Q_UNUSED(pid);
    return false;
#endif
}

bool waitForEnd(qint64 pid, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    // Liveness is tested before the deadline, so a process that has already ended gives true even
    // with a limit of zero.
    while (processAlive(pid)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// End the terminal by force, but only if that process id still runs our program.
void killTerminal(qint64 pid, const QString &program)
{
#ifdef Q_OS_UNIX
    // The pid is positive here, because run() calls this only after waitForEnd() has seen the
    // process alive.
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (!exe.isEmpty()
        && QFileInfo(exe).canonicalFilePath() != QFileInfo(program).canonicalFilePath())
        return;
    ::kill(static_cast<pid_t>(pid), SIGKILL);
#else
    Q_UNUSED(pid);
    Q_UNUSED(program);
#endif
}

} // namespace

QStringList UpdateHandOver::helperArguments(const Plan &plan)
{
    // The switch must come first, since isHelperInvocation() looks only at argv[1]. After it come
    // strict pairs of key and value; a new key also needs a branch in helperMain().
    return {QString::fromLatin1(kHelperSwitch),
            QStringLiteral("--wait-pid"),
            QString::number(plan.waitPid),
            QStringLiteral("--installer"),
            plan.installer,
            QStringLiteral("--install-dir"),
            plan.installDir,
            QStringLiteral("--log"),
            plan.log,
            QStringLiteral("--program"),
            plan.program};
}

QStringList UpdateHandOver::installerArguments(const Plan &plan)
{
    return {QStringLiteral("--silent"), QStringLiteral("--dir"), plan.installDir,
            QStringLiteral("--log"), plan.log};
}

bool UpdateHandOver::isHelperInvocation(int argc, char **argv)
{
    return argc > 1 && qstrcmp(argv[1], kHelperSwitch) == 0;
}

int UpdateHandOver::helperMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    Plan plan;
    // Pairs start after the program path and the switch. A last key without a value is dropped,
    // and an unknown key is skipped together with its value.
    for (qsizetype i = 2; i + 1 < args.size(); i += 2) {
        const QString &key = args[i];
        const QString &value = args[i + 1];
        if (key == QLatin1String("--wait-pid"))
            plan.waitPid = value.toLongLong();
        else if (key == QLatin1String("--installer"))
            plan.installer = value;
        else if (key == QLatin1String("--install-dir"))
            plan.installDir = value;
        else if (key == QLatin1String("--log"))
            plan.log = value;
        else if (key == QLatin1String("--program"))
            plan.program = value;
    }
    // A missing pid is allowed, as 0 counts as ended. The 2 sets an incomplete command line apart
    // from the 1 that run() returns.
    if (plan.installer.isEmpty() || plan.program.isEmpty() || plan.log.isEmpty())
        return 2;
    return run(plan);
}

int UpdateHandOver::run(const Plan &plan)
{
    return run(plan, Timing());
}

int UpdateHandOver::run(const Plan &plan, const Timing &timing)
{
    HelperLog log(plan.log + QStringLiteral(".helper"));
    log.line(QStringLiteral("[Velmora Auto-Update] %1")
                     .arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
    log.line(QStringLiteral("installDir=%1").arg(plan.installDir));

    if (!waitForEnd(plan.waitPid, timing.graceful)) {
        log.line(QStringLiteral("POS still running, ending it"));
        killTerminal(plan.waitPid, plan.program);
        waitForEnd(plan.waitPid, timing.afterKill);
    }

    // Becomes 1 when the installer was never started. Once it has run this stays 0, and the
    // installer's own code goes to the log only.
    int exitCode = 0;
    QFile installerFile(plan.installer);
    QFile signatureFile(plan.installer + UpdateSignature::signatureSuffix());
    const bool readable =
            installerFile.open(QIODevice::ReadOnly) && signatureFile.open(QIODevice::ReadOnly);
    const QByteArray installer = readable ? installerFile.readAll() : QByteArray();
    const QByteArray signature = readable ? signatureFile.readAll() : QByteArray();
    installerFile.close();
    if (!readable || !UpdateSignature::verify(installer, signature)) {
        // Never start an installer that does not carry our signature.
        log.line(QStringLiteral("Installer signature check failed, nothing installed"));
        exitCode = 1;
    } else {
        log.line(QStringLiteral("Installing to \"%1\" ...").arg(plan.installDir));
        // The file must be executable before QProcess can start it.
        installerFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                     | QFileDevice::ExeOwner);
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(plan.installer, installerArguments(plan));
        if (!process.waitForStarted()) {
            log.line(QStringLiteral("Installer could not be started: %1")
                             .arg(process.errorString()));
            exitCode = 1;
        } else {
            // -1 waits without limit; the default of 30 seconds would give up on a longer
            // installation.
            process.waitForFinished(-1);
            // exitCode() means something only after a normal exit, so a crash is logged as -1.
            const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
            log.line(QStringLiteral("Install exit code: %1").arg(code));
        }
        QThread::msleep(static_cast<unsigned long>(timing.settle.count()));
    }

    log.line(QStringLiteral("Launching POS..."));
    if (!QProcess::startDetached(plan.program, {}))
        log.line(QStringLiteral("POS could not be started"));

    // The copy lived in a folder made for this one installation; remove what
    // we put there and the folder once it is empty, nothing else.
    QFile::remove(plan.installer + UpdateSignature::signatureSuffix());
    QFile::remove(plan.installer);
    QDir().rmdir(QFileInfo(plan.installer).absolutePath());
    return exitCode;
}

} // namespace velmora::platform
