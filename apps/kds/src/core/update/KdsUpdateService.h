#pragma once

#include "platform/update/UpdateInstallerService.h"
#include "platform/update/UpdateService.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmora::kds {

// The display's unattended self-update on the shared signed self-update: it
// reads "latest" from the display's own manifest and, when the board asks,
// downloads the display's installer and hands over to it (the hand-over waits
// for this process, checks the signature again, installs into the folder it
// computes from this program's path and starts the display again).
//
// Only https or this machine is asked; nothing is tried without both
// addresses. An installer under 5 MiB is refused, a download past 512 MiB is
// stopped, one whose signature does not check never starts. The version
// handed over is stored first, and a restarted display skips that version, so
// an installer that leaves the old version in place is not run again and
// again. Every failure ends silently (a diagnostics line) and the display
// keeps running its version.
class KdsUpdateService
{
public:
    static constexpr qint64 kMinInstallerBytes = 5242880;
    static constexpr qint64 kMaxInstallerBytes = 512LL * 1024 * 1024;

    struct Source
    {
        QUrl manifest;
        QUrl installer;
    };
    // The build settings VELMORA_KDS_UPDATE_MANIFEST_URL and
    // VELMORA_KDS_UPDATE_INSTALLER_URL, each replaced by the environment
    // variable of the same name when that is set (also when set empty).
    static Source configuredSource();

    explicit KdsUpdateService(Source source = configuredSource());

    // The manifest's "latest" when it is newer than this program and not the
    // version handed over last; none on any failure.
    QCoro::Task<std::optional<QString>> checkLatest();

    // Downloads and installs `version`; on success the program ends. Asked
    // while an attempt runs it does nothing. Gives whether the hand-over started.
    QCoro::Task<bool> downloadAndInstall(QString version);
    bool busy() const { return m_busy; }

    // Hands the downloaded installer over (its signature checked again on the
    // copy that starts) after storing `version` as the one attempted.
    QCoro::Task<bool> runSilentAndExit(QString installerPath, QString version);

    // The stored attempt ("" when none).
    static QString lastAttempt();

    // Tests reach the launcher and the program's end.
    velmora::platform::UpdateInstallerService &installer() { return m_installer; }

private:
    QCoro::Task<bool> attempt(QString version);

    Source m_source;
    velmora::platform::UpdateService m_manifest;
    velmora::platform::UpdateInstallerService m_installer;
    QString m_handingOver;
    bool m_busy = false;
};

} // namespace velmora::kds
