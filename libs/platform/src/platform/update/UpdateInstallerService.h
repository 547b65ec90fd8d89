#pragma once

#include "CancellationToken.h"
#include "platform/result/Result.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace velmora::platform {

// Downloads a release's installer and hands over to it. Every installer must
// carry a detached Ed25519 signature (published at its address + ".sig") by the
// key built into the program; nothing unverified is ever started.
class UpdateInstallerService
{
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;
    // Starts a detached process; returns whether it started.
    using Launcher = std::function<bool(const QString &program, const QStringList &arguments)>;

    UpdateInstallerService();

    static QString installerFileName() { return QStringLiteral("velmora-update.exe"); }
    static QString logFileName() { return QStringLiteral("velmora-install.log"); }

    // Downloads the installer and its signature into this run's private folder
    // and gives the installer's full path. Fails with the client's failure or,
    // when cancelled, with the token's reason (the toast's text); a failed or
    // cancelled download leaves no file behind. total is -1 while the server
    // has not sent a length.
    QCoro::Task<Result<QString>> download(QString url, CancellationToken token, Progress progress);

    // Verifies the installer, copies the verified bytes into a private folder
    // made for this installation, starts the hand-over and ends the program.
    // Returns only by failing; then nothing was started.
    QCoro::Task<Result<>> runSilentAndExit(QString installerPath);

    // A download stops once it passes this many bytes (1 GiB unless set).
    void setMaxInstallerBytes(qint64 bytes) { m_maxInstallerBytes = bytes; }
    // Asked right before the verified installer's hand-over starts; false
    // starts nothing and fails (a program that must first note the attempt).
    void setBeforeLaunch(std::function<bool()> beforeLaunch)
    {
        m_beforeLaunch = std::move(beforeLaunch);
    }

    // Tests replace the process start and the program's end.
    void setLauncherForTests(Launcher launcher);
    void setExitForTests(std::function<void(int)> exit);
    void setExitDelayForTests(int ms) { m_exitDelayMs = ms; }

private:
    // The two steps above; they fail with UpdateError.
    QCoro::Task<QString> fetchInstaller(const QString &url, CancellationToken token,
                                        Progress progress);
    QCoro::Task<> handOver(const QString &installerPath);
    QString downloadFolder();
    // Stops at `maxBytes` and at `deadline` after the start.
    QCoro::Task<> fetch(const QUrl &url, const QString &target, const CancellationToken &token,
                        const Progress &progress, qint64 maxBytes,
                        std::chrono::milliseconds deadline);

    QNetworkAccessManager m_network;
    std::unique_ptr<QTemporaryDir> m_downloads;
    Launcher m_launcher;
    std::function<bool()> m_beforeLaunch;
    qint64 m_maxInstallerBytes;
    std::function<void(int)> m_exit;
    int m_exitDelayMs = 800;
};

} // namespace velmora::platform
