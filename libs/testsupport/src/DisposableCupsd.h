#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A print service of the test's own: cupsd in the foreground with every file
// it writes (configuration, queues, spool, logs, state) in a temporary folder,
// listening on 127.0.0.1 on a free port and asking nobody to sign in. While it
// lives, CUPS_SERVER points this process (and the programs it starts) at it.
//
// Its "socket" device is a stand-in (a script over socat) that sends each job's
// bytes to the host and port of the queue's device address, e.g. a
// FakeRawPrinter's, or where `redirect` sends that address; nothing else of the
// machine's print service is used. Queues may be added by this class or by any
// lpadmin run while it lives (CUPS_SERVER names this service to it).
//
// libcups keeps its server per thread: a thread that used CUPS before this
// service was made keeps the server it had. Call libcups from the thread that
// made it, or from threads that start using CUPS afterwards.
class DisposableCupsd
{
public:
    // Empty when cupsd is installed, else why the CUPS tests cannot run (for
    // GTEST_SKIP).
    static QString missingReason();

    // Starts the service and waits until it answers (at most 10 s); see `error`.
    DisposableCupsd();
    // Stops the service and puts CUPS_SERVER back as it was.
    ~DisposableCupsd();
    DisposableCupsd(const DisposableCupsd &) = delete;
    DisposableCupsd &operator=(const DisposableCupsd &) = delete;

    bool isRunning() const;
    // Why it is not running, with the end of its error log.
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>", the value of CUPS_SERVER.
    QString server() const;

    // A raw queue (enabled, accepting) whose device is socket://127.0.0.1:<port>.
    bool addRawQueue(const QString &name, quint16 printerPort);
    // Jobs of queues whose device is socket://<hostPort> ("10.0.0.5:9100", as
    // the program under test installs it) go to 127.0.0.1:<loopbackPort>
    // instead, so a queue made for a real printer's address reaches a test's
    // listener. Takes effect from the next job on.
    bool redirect(const QString &hostPort, quint16 loopbackPort);
    // Runs a CUPS command-line tool (lpadmin, cupsdisable, lpstat…) against this
    // service with `arguments` after "-h <server>"; true on exit code 0. The
    // tool's output is in `lastToolOutput`.
    bool runTool(const QString &tool, const QStringList &arguments);
    QString lastToolOutput() const { return m_toolOutput; }

    // The service's own log, for test failure messages.
    QString errorLog() const;

private:
    bool writeFiles(const QString &socat);
    QString redirectsPath() const;
    bool startOnce();

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
    QString m_toolOutput;
    QByteArray m_previousServer;
    bool m_hadPreviousServer = false;
};
