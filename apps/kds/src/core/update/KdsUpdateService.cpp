/*
 * Finds out whether a newer version is on offer and, when asked, downloads its installer and hands
 * over to it. checkLatest holds the manifest's answer against this program's version and the
 * stored last attempt. downloadAndInstall lets one attempt run at a time; attempt() checks
 * address, folder and file size and ends in runSilentAndExit. The version being handed over
 * reaches the callback set in the constructor through m_handingOver. Failures come back as an
 * empty or false answer.
 */
#include "core/update/KdsUpdateService.h"

#include "common/AppVersion.h"
#include "core/update/KdsVersion.h"
#include "platform/api/ApiBase.h"
#include "platform/storage/PreferenceKeys.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/support/DiagnosticsLog.h"
#include "platform/update/UpdateBatchScript.h"
#include "platform/update/UpdateSignature.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#ifndef VELMORA_KDS_UPDATE_MANIFEST_URL
#define VELMORA_KDS_UPDATE_MANIFEST_URL ""
#endif
#ifndef VELMORA_KDS_UPDATE_INSTALLER_URL
#define VELMORA_KDS_UPDATE_INSTALLER_URL ""
#endif

using namespace velmora::common;
using namespace velmora::platform;

namespace velmora::kds {

namespace {

QUrl configuredAddress(const char *variable, const QString &builtIn)
{
    const QString text =
            qEnvironmentVariableIsSet(variable) ? qEnvironmentVariable(variable) : builtIn;
    // Strict parsing leaves malformed text an invalid URL instead of repairing it, and
    // usableAddress turns that down.
    return QUrl(text.trimmed(), QUrl::StrictMode);
}

void noteUpdateProblem(const QString &message, const QString &details)
{
    DiagnosticsLog::instance().add(QStringLiteral("update"), QStringLiteral("warning"), message,
                                   details);
}

// Only an absolute http(s) address that is https or on this machine.
bool usableAddress(const QUrl &url, const QString &what)
{
    // A missing address is turned down without a diagnostics line, unlike the refusals below.
    if (url.isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        || !maySendTo(url)) {
        noteUpdateProblem(QStringLiteral("Update address refused"),
                          QStringLiteral("The %1 address %2 is neither https nor this machine.")
                                  .arg(what, serverAddressOf(url)));
        return false;
    }
    return true;
}

} // namespace

KdsUpdateService::Source KdsUpdateService::configuredSource()
{
    // The quoted name is the environment variable looked up at run time; the bare macro of the
    // same name is the address compiled in, used when that variable is not set.
    return {configuredAddress("VELMORA_KDS_UPDATE_MANIFEST_URL",
                              QStringLiteral(VELMORA_KDS_UPDATE_MANIFEST_URL)),
            configuredAddress("VELMORA_KDS_UPDATE_INSTALLER_URL",
                              QStringLiteral(VELMORA_KDS_UPDATE_INSTALLER_URL))};
}

KdsUpdateService::KdsUpdateService(Source source)
    : m_source(std::move(source))
    , m_manifest(kdsVersion())
{
    m_installer.setMaxInstallerBytes(kMaxInstallerBytes);
    // Noted before the hand-over starts, so a restart below this version
    // knows it was tried; without the note nothing starts.
    m_installer.setBeforeLaunch([this] {
        // m_handingOver is read when the callback runs, not when it is set here, so it holds what
        // runSilentAndExit put there. The callback keeps `this`, so the service must stay at its
        // address while the installer can still call it.
        return PreferenceStore::write(PreferenceKeys::kKdsUpdateLastAttempt, m_handingOver);
    });
}

QString KdsUpdateService::lastAttempt()
{
    return PreferenceStore::text(PreferenceKeys::kKdsUpdateLastAttempt).value_or(QString());
}

QCoro::Task<std::optional<QString>> KdsUpdateService::checkLatest()
{
    // Without an installer there is nothing to update with.
    if (m_source.installer.isEmpty()
        || !usableAddress(m_source.manifest, QStringLiteral("manifest")))
        co_return std::nullopt;
    const std::optional<UpdateInfo> info = co_await m_manifest.check(m_source.manifest);
    if (!info)
        co_return std::nullopt;
    const QString latest = info->latest.trimmed();
    // An equal or older "latest" ends here, so the display is not moved back to an earlier
    // version.
    if (latest.isEmpty() || !AppVersion::isNewer(latest, kdsVersion()))
        co_return std::nullopt;
    const QString attempted = lastAttempt();
    // Compared by their toInt numbers and not as text, so two spellings with the same number count
    // as one version. A later version with another number is offered again.
    if (!attempted.isEmpty() && AppVersion::toInt(attempted) == AppVersion::toInt(latest))
        co_return std::nullopt;
    co_return latest;
}

QCoro::Task<bool> KdsUpdateService::downloadAndInstall(QString version)
{
    if (m_busy)
        co_return false;
    // Set before the first wait, so a call arriving during the download finds it and gets false.
    m_busy = true;
    const bool started = co_await attempt(version);
    // Once the hand-over started the program ends: no second attempt meanwhile.
    if (!started)
        m_busy = false;
    co_return started;
}

// The address and the folder are checked first, as they need no download. The steps after that
// depend on each other: the size can be read only once the file is here, and the hand-over needs a
// file that passed.
QCoro::Task<bool> KdsUpdateService::attempt(QString version)
{
    if (!usableAddress(m_source.installer, QStringLiteral("installer")))
        co_return false;
    // No unattended elevation: a folder this user cannot write is not tried.
    const QString installDir =
            UpdateBatchScript::installDirOf(QCoreApplication::applicationFilePath());
    if (!QFileInfo(installDir).isWritable()) {
        noteUpdateProblem(QStringLiteral("Update not installed"),
                          QStringLiteral("Version %1 was found, but the program's folder %2 "
                                         "cannot be written by this user.")
                                  .arg(version, installDir));
        co_return false;
    }

    const Result<QString> downloaded =
            co_await m_installer.download(m_source.installer.toString(), {}, {});
    if (!downloaded) {
        noteUpdateProblem(QStringLiteral("Update download failed"), downloaded.failure().message);
        co_return false;
    }
    const QString path = downloaded.value();
    // A file of 5242879 bytes is refused and one of 5242880 passes. A file that no longer exists
    // has size 0 and is refused as well.
    if (QFileInfo(path).size() < kMinInstallerBytes) {
        noteUpdateProblem(QStringLiteral("Update refused"),
                          QStringLiteral("The installer of version %1 is too small (%2 bytes).")
                                  .arg(version)
                                  .arg(QFileInfo(path).size()));
        // The signature file has the installer's path plus a suffix; both are removed so that a
        // refused download leaves neither behind.
        QFile::remove(path);
        QFile::remove(path + UpdateSignature::signatureSuffix());
        co_return false;
    }
    const bool started = co_await runSilentAndExit(path, version);
    co_return started;
}

QCoro::Task<bool> KdsUpdateService::runSilentAndExit(QString installerPath, QString version)
{
    // Must be set before the hand-over is awaited, because the constructor's callback stores this
    // value as the attempted version just before the launch. It is cleared afterwards whether the
    // hand-over worked or not.
    m_handingOver = version;
    const Result<> handedOver = co_await m_installer.runSilentAndExit(installerPath);
    m_handingOver.clear();
    if (!handedOver) {
        noteUpdateProblem(QStringLiteral("Update not installed"), handedOver.failure().message);
        co_return false;
    }
    co_return true;
}

} // namespace velmora::kds
