/*
 * Runs a private cupsd on a free loopback port, with its configuration, spool and logs in a
 * temporary folder. The constructor checks the needed programs, writes the files that stay the
 * same, then lets startOnce() pick a port, write cupsd.conf and wait for an answer, up to three
 * times. On success it points CUPS_SERVER and libcups at the service; the destructor stops cupsd
 * and restores the variable. m_error and the process state together decide isRunning(). Print jobs
 * go through a generated device script, which looks up the table written by redirect() on each
 * run.
 */
#include "DisposableCupsd.h"
#include "TestPeer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cups/cups.h>

#include <csignal>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList kSystemFolders = {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                    QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
// Where the installed cupsd keeps the helper that starts its device programs.
const QString kInstalledDaemonFolder = QStringLiteral("/usr/lib/cups/daemon");

// Looks along PATH first, then in the system folders, since an ordinary user's PATH often lacks
// the sbin folders where cupsd is kept. Returns an empty string when the program is in neither.
QString findProgram(const QString &name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, kSystemFolders);
    return found;
}

quint16 freeLoopbackPort()
{
    // Listening on port 0 makes the system pick a free port. The probe closes on return, so the
    // port is free for cupsd but not reserved; 0 means that none was found.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Replaces the whole file, so a second start attempt leaves nothing of the first one's
// configuration. The permissions are set explicitly at the end because the umask may have narrowed
// those of a new file.
bool writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(content) == content.size();
    file.close();
    return written && file.setPermissions(permissions);
}

// The device program for "socket://host:port" queues: the job's bytes (its
// file, else standard input) go to that address as they are. Run without
// arguments, it names itself, as every CUPS device program must.
QByteArray socketBackendScript(const QString &socat, const QString &redirects)
{
    return QByteArrayLiteral("#!/bin/sh\n"
                             "if [ $# -eq 0 ]; then\n"
                             "  echo 'network socket \"Unknown\" \"Test raw socket\"'\n"
                             "  exit 0\n"
                             "fi\n"
                             "address=${DEVICE_URI#socket://}\n"
                             "address=${address%%\\?*}\n"
                             "address=${address%/}\n"
                             "if [ -f '")
            + redirects.toUtf8()
            + QByteArrayLiteral("' ]; then\n"
                                "  while read -r from to; do\n"
                                "    if [ \"$from\" = \"$address\" ]; then address=$to; fi\n"
                                "  done <'")
            + redirects.toUtf8()
            + QByteArrayLiteral("'\n"
                                "fi\n"
                                "if [ -n \"$6\" ]; then exec <\"$6\"; fi\n"
                                "exec '")
            + socat.toUtf8() + QByteArrayLiteral("' -u STDIN \"TCP:$address\"\n");
}

} // namespace

QString DisposableCupsd::missingReason()
{
    // Only cupsd is checked here; a missing socat is reported by the constructor through m_error.
    if (findProgram(QStringLiteral("cupsd")).isEmpty())
        return QStringLiteral("cupsd is not installed (Debian package cups-daemon)");
    return {};
}

DisposableCupsd::DisposableCupsd()
{
    // Saved before any early return, so the destructor restores the right state however the
    // constructor ends. The flag tells a variable set to nothing from one that was not set.
    m_hadPreviousServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_previousServer = qgetenv("CUPS_SERVER");

    const QString socat = findProgram(QStringLiteral("socat"));
    if (!missingReason().isEmpty()) {
        m_error = missingReason();
        return;
    }
    if (socat.isEmpty()) {
        m_error = QStringLiteral("socat is not installed; the test print service needs it");
        return;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: %1").arg(m_dir.errorString());
        return;
    }
    // Started as root, cupsd runs device programs as the "lp" user, which must
    // reach them; nothing in the folder is secret.
    if (::geteuid() == 0)
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    if (!writeFiles(socat)) {
        m_error =
                QStringLiteral("could not write the print service's files in %1").arg(m_dir.path());
        return;
    }
    // A free port may be taken by someone else before cupsd binds it: try again.
    for (int attempt = 0; attempt < 3 && !isRunning(); ++attempt)
        startOnce();
    if (!isRunning())
        return;

    // Child programs read the variable, while cupsSetServer() changes the server libcups uses in
    // this thread, which may have settled on another one already. A failed start leaves both
    // untouched.
    qputenv("CUPS_SERVER", server().toUtf8());
    cupsSetServer(server().toUtf8().constData());
}

DisposableCupsd::~DisposableCupsd()
{
    // Waits for cupsd to end, by force after 5 s, so that it no longer writes into the folder when
    // m_dir is destroyed after this body.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    if (m_hadPreviousServer)
        qputenv("CUPS_SERVER", m_previousServer);
    else
        qunsetenv("CUPS_SERVER");
    // Forget this service's address and connection; the next use reads the
    // environment again.
    cupsSetServer(nullptr);
}

bool DisposableCupsd::isRunning() const
{
    // A running process is not enough: startOnce() leaves an error when cupsd runs but does not
    // answer.
    return m_process.state() == QProcess::Running && m_error.isEmpty();
}

QString DisposableCupsd::server() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

bool DisposableCupsd::writeFiles(const QString &socat)
{
    // Creating "bin/backend" also creates "bin", which has to exist before the link "bin/daemon"
    // can be made in it.
    const QDir root(m_dir.path());
    for (const char *folder : {"bin/backend", "spool/temp", "log", "cache", "state", "ppd"}) {
        if (!root.mkpath(QString::fromLatin1(folder)))
            return false;
    }
    // The installed cupsd's own helpers, beside the stand-in device program.
    if (!QFile::link(kInstalledDaemonFolder, root.filePath(QStringLiteral("bin/daemon"))))
        return false;
    // This is mode 0755: the "lp" user, who does not own the script, needs the read and execute
    // bits for others.
    const auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    if (!writeFile(root.filePath(QStringLiteral("bin/backend/socket")),
                   socketBackendScript(socat, redirectsPath()), executable))
        return false;

    QByteArray files;
    // Appends one directive, such as "ServerRoot /tmp/x" and a newline. The paths all lie under
    // root, which keeps this service apart from the one installed on the machine.
    const auto line = [&files](const char *key, const QString &value) {
        files += key;
        files += ' ';
        files += value.toUtf8();
        files += '\n';
    };
    line("ServerRoot", root.path());
    line("StateDir", root.filePath(QStringLiteral("state")));
    line("CacheDir", root.filePath(QStringLiteral("cache")));
    line("ServerBin", root.filePath(QStringLiteral("bin")));
    line("RequestRoot", root.filePath(QStringLiteral("spool")));
    line("TempDir", root.filePath(QStringLiteral("spool/temp")));
    line("AccessLog", root.filePath(QStringLiteral("log/access_log")));
    line("ErrorLog", root.filePath(QStringLiteral("log/error_log")));
    line("PageLog", root.filePath(QStringLiteral("log/page_log")));
    line("Printcap", root.filePath(QStringLiteral("printcap")));
    if (::geteuid() != 0) {
        // Not root: cupsd and its device programs run as this user.
        if (const passwd *user = ::getpwuid(::geteuid()))
            line("User", QString::fromLocal8Bit(user->pw_name));
        // Being in SystemGroup gives this user's group the rights of an administrator on the
        // service. When a lookup finds no name, its lines are left out and cupsd falls back on its
        // defaults.
        if (const group *own = ::getgrgid(::getegid())) {
            line("Group", QString::fromLocal8Bit(own->gr_name));
            line("SystemGroup", QString::fromLocal8Bit(own->gr_name));
        }
    }
    const auto readable =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    return writeFile(root.filePath(QStringLiteral("cups-files.conf")), files, readable);
}

bool DisposableCupsd::startOnce()
{
    // An error left by an earlier attempt would keep isRunning() false even after this one
    // succeeds.
    m_error.clear();
    m_port = freeLoopbackPort();
    if (m_port == 0) {
        m_error = QStringLiteral("no free port on 127.0.0.1");
        return false;
    }
    const QDir root(m_dir.path());
    // Nobody signs in: every operation is allowed to every client, which can
    // only be this machine.
    const QByteArray config = QByteArrayLiteral("Listen 127.0.0.1:") + QByteArray::number(m_port)
            + QByteArrayLiteral("\n"
                                "Browsing Off\n"
                                "LogLevel debug\n"
                                "MaxLogSize 0\n"
                                "<Policy default>\n"
                                "<Limit All>\n"
                                "Order deny,allow\n"
                                "</Limit>\n"
                                "</Policy>\n");
    const auto readable =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (!writeFile(root.filePath(QStringLiteral("cupsd.conf")), config, readable)) {
        m_error = QStringLiteral("could not write cupsd.conf");
        return false;
    }

    // "-f" keeps cupsd in the foreground. Otherwise it would go on in a forked process, and
    // m_process would see its own child end and could not stop the service.
    m_process.setProgram(findProgram(QStringLiteral("cupsd")));
    m_process.setArguments({QStringLiteral("-f"), QStringLiteral("-c"),
                            root.filePath(QStringLiteral("cupsd.conf")), QStringLiteral("-s"),
                            root.filePath(QStringLiteral("cups-files.conf"))});
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // A test process that ends without its destructors (killed, crashed)
    // takes its print service with it, at once: shut down by a signal, cupsd
    // would still write its state into a folder the test's parent may be
    // removing.
    stopWithTestProcess(m_process, SIGKILL);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("cupsd did not start: %1").arg(m_process.errorString());
        return false;
    }
    // A started process does not listen yet, so the port is tried until a connection succeeds,
    // with a pause of 50 ms between tries and 10 s in all.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning)
            break;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("cupsd did not answer on %1: %2\n%3")
                      .arg(server(), QString::fromLocal8Bit(m_process.readAll()),
                           errorLog().right(2000));
    // The process has to be gone before the next attempt, because a QProcess cannot be started
    // again while it runs.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    return false;
}

// The place of "-E" matters to lpadmin: after "-p" it enables the queue and lets it accept jobs,
// before it would ask for encryption. "raw" passes the job's bytes on unfiltered, so a listener on
// printerPort gets exactly what was submitted.
bool DisposableCupsd::addRawQueue(const QString &name, quint16 printerPort)
{
    return runTool(QStringLiteral("lpadmin"),
                   {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                    QStringLiteral("socket://127.0.0.1:%1").arg(printerPort), QStringLiteral("-m"),
                    QStringLiteral("raw")});
}

QString DisposableCupsd::redirectsPath() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("redirects"));
}

// Adds one line to the table, so redirect("printer:9100", 40001) sends jobs for that address to
// port 40001 on this machine. hostPort must look as the device script leaves it: no scheme,
// trailing slash or query, and no spaces, which separate the two columns. It applies from the next
// job on, with no restart of cupsd.
bool DisposableCupsd::redirect(const QString &hostPort, quint16 loopbackPort)
{
    QFile file(redirectsPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray line = hostPort.toUtf8() + QByteArrayLiteral(" 127.0.0.1:")
            + QByteArray::number(loopbackPort) + '\n';
    const bool written = file.write(line) == line.size();
    file.close();
    return written
            && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                   | QFile::ReadOther);
}

bool DisposableCupsd::runTool(const QString &tool, const QStringList &arguments)
{
    m_toolOutput.clear();
    const QString program = findProgram(tool);
    if (program.isEmpty()) {
        m_toolOutput = QStringLiteral("%1 is not installed (Debian package cups-client)").arg(tool);
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // "-h" comes first and names this service, so the tool does not depend on CUPS_SERVER.
    process.start(program, QStringList{QStringLiteral("-h"), server()} + arguments);
    const bool finished = process.waitForFinished(15000);
    m_toolOutput = QString::fromLocal8Bit(process.readAll());
    if (!finished) {
        process.kill();
        process.waitForFinished(2000);
        m_toolOutput += QStringLiteral("\n%1 did not finish within 15 s").arg(tool);
        return false;
    }
    // The exit code means something only after a normal exit, so a crashed tool counts as failed
    // whatever its code.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Returns the whole log, as "MaxLogSize 0" turns off rotation and it stays in one file. It is
// empty when the file cannot be opened, for example before cupsd has created it.
QString DisposableCupsd::errorLog() const
{
    QFile log(QDir(m_dir.path()).filePath(QStringLiteral("log/error_log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(log.readAll());
}
