/*
 * Fetches an installer with its signature, and later checks both and starts a detached process
 * that installs after this program has ended. download() wraps fetchInstaller(), which runs
 * fetch() once per file; runSilentAndExit() wraps handOver(). The inner steps throw UpdateError
 * and the two public ones turn it into a Failure. The path given by download() is meant for
 * runSilentAndExit(), which expects the signature beside it. Both files lie in a folder owned by
 * m_downloads, so the service must live until the hand-over has read them.
 */
#include "UpdateInstallerService.h"

#include "UpdateBatchScript.h"
#include "UpdateError.h"
#include "UpdateHandOver.h"
#include "UpdateSignature.h"
#include "platform/api/ApiBase.h"
#include "platform/api/ReplyLimits.h"
#include "platform/api/RedirectGuard.h"
#include "common/TlsPreparation.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>

using namespace velmora::common;

namespace velmora::platform {

namespace {

// Nine minutes without any data moving end a transfer. The deadlines below instead limit a whole
// download, however steadily it runs.
constexpr int kReceiveTimeoutMs = 540 * 1000;
// An installer stays well under a gigabyte; its signature is a few bytes.
constexpr qint64 kMaxInstallerBytes = 1024LL * 1024 * 1024;
constexpr qint64 kMaxSignatureBytes = 64 * 1024;
constexpr std::chrono::milliseconds kInstallerDeadline{std::chrono::hours(1)};
constexpr std::chrono::milliseconds kSignatureDeadline{std::chrono::minutes(2)};
constexpr auto kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

struct DeleteLater
{
    // A reply may still have events pending when its owner lets go, so it is left to the event
    // loop to delete. As a unique_ptr deleter this also covers each throw in fetch().
    void operator()(QObject *object) const { object->deleteLater(); }
};

QString failureText(const QNetworkReply &reply, int status)
{
    // An HTTP status tells the user more than Qt's error text, so it goes first. Status 0 means
    // that no HTTP answer arrived.
    if (status > 0 && (status < 200 || status > 299))
        return QStringLiteral("The update server answered with status %1.").arg(status);
    switch (reply.error()) {
    // Qt reports its transfer timeout as a cancelled operation. The user's own cancelling never
    // gets here, because fetch() throws for it earlier.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return QStringLiteral("The update server did not answer in time.");
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("No connection to the update server (%1).").arg(reply.errorString());
    default: return reply.errorString();
    }
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateError(QStringLiteral("The downloaded installer could not be read."));
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &data, QFileDevice::Permissions permissions)
{
    QFile file(path);
    // The steps stop at the first failure, so errorString() belongs to that step. Writes are
    // buffered, and a full disk may show only at flush().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()
        || !file.setPermissions(permissions) || !file.flush())
        throw UpdateError(
                QStringLiteral("The installer could not be prepared: %1").arg(file.errorString()));
}

void requireValidSignature(const QByteArray &installer, const QByteArray &signature)
{
    // Has its own message, so that a build without a key does not blame the installer's signature.
    if (UpdateSignature::publicKey().isEmpty())
        throw UpdateError(QStringLiteral("This program has no key to verify installers with, "
                                         "so the installer was not started."));
    if (!UpdateSignature::verify(installer, signature))
        throw UpdateError(
                QStringLiteral("The installer's signature is not valid, so it was not started."));
}

QString documentsFolder()
{
    // The location may be empty or not exist yet, hence the home folder as a fallback and
    // mkpath().
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    return folder;
}

} // namespace

UpdateInstallerService::UpdateInstallerService()
    : m_launcher([](const QString &program, const QStringList &arguments) {
        // Detached, because the started process has to outlive this program.
        return QProcess::startDetached(program, arguments);
    })
    , m_maxInstallerBytes(kMaxInstallerBytes)
    , m_exit([](int code) { QCoreApplication::exit(code); })
{
}

void UpdateInstallerService::setLauncherForTests(Launcher launcher)
{
    m_launcher = std::move(launcher);
}

void UpdateInstallerService::setExitForTests(std::function<void(int)> exit)
{
    m_exit = std::move(exit);
}

// Gives the same folder for each download of this run, and a new one if it has vanished in the
// meantime. An empty result means that none could be created.
QString UpdateInstallerService::downloadFolder()
{
    // Not a fixed name in the shared temporary folder: a folder of our own
    // (owner-only), removed when the program ends.
    if (!m_downloads || !m_downloads->isValid() || !QFileInfo::exists(m_downloads->path()))
        m_downloads = std::make_unique<QTemporaryDir>(QDir::tempPath()
                                                      + QStringLiteral("/velmora-update-XXXXXX"));
    return m_downloads->isValid() ? m_downloads->path() : QString();
}

QCoro::Task<QString> UpdateInstallerService::fetchInstaller(const QString &url,
                                                            CancellationToken token,
                                                            Progress progress)
{
    // Strict mode rejects a malformed address instead of repairing it.
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    if (url.trimmed().isEmpty() || !address.isValid() || address.isRelative())
        throw UpdateError(QStringLiteral("The update has no valid installer address."));
    const QString folder = downloadFolder();
    if (folder.isEmpty())
        throw UpdateError(QStringLiteral("No private folder for the download could be created."));
    const QString target = folder + u'/' + installerFileName();
    const QString signature = target + UpdateSignature::signatureSuffix();
    // The file name is the same for each download, so leftovers go first. Otherwise a cancelled or
    // failed attempt could leave an older installer in place.
    QFile::remove(target);
    QFile::remove(signature);
    if (token.isCancelled())
        throw UpdateError(token.reason());

    QUrl signatureAddress = address;
    // The suffix goes on the path, not on the end of the address, so a query survives:
    // /pos.exe?v=2 becomes /pos.exe.sig?v=2.
    signatureAddress.setPath(address.path() + UpdateSignature::signatureSuffix());
    try {
        co_await fetch(address, target, token, progress, m_maxInstallerBytes, kInstallerDeadline);
        co_await fetch(signatureAddress, signature, token, {}, kMaxSignatureBytes,
                       kSignatureDeadline);
    } catch (...) {
        // An installer without its signature is of no use, so both go even if only the second
        // fetch failed. fetch() has closed its file by now.
        QFile::remove(target);
        QFile::remove(signature);
        throw;
    }
    co_return target;
}

// The reference parameters are used after the coroutine has been suspended, so the caller must
// keep them alive until the task ends. fetchInstaller() does so by awaiting each call directly.
QCoro::Task<> UpdateInstallerService::fetch(const QUrl &url, const QString &target,
                                            const CancellationToken &token,
                                            const Progress &progress, qint64 maxBytes,
                                            std::chrono::milliseconds deadline)
{
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw UpdateError(
                QStringLiteral("The download could not be saved: %1").arg(file.errorString()));
    // Set before the first byte is written, so no other user can read a partial download.
    file.setPermissions(kPrivateFile);

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/octet-stream");
    request.setTransferTimeout(kReceiveTimeoutMs);
    RedirectGuard::prepare(request);

    prepareTlsFor(request.url());
    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_network.get(request));
    QNetworkReply *raw = reply.get();
    const RedirectGuard redirects(raw, QStringLiteral("The update download"),
                                  RedirectGuard::Follow::withinOrigin);
    const ReplyLimits limits(raw, maxBytes, deadline, ReplyLimits::Reading::byCaller);
    bool writeFailed = false;
    // Writing each chunk as it arrives keeps a large installer out of memory. The flag is set
    // before abort(), so that the code after the wait can tell a full disk from a network error.
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, &file, &writeFailed] {
        const QByteArray chunk = raw->readAll();
        if (!writeFailed && file.write(chunk) != chunk.size()) {
            writeFailed = true;
            raw->abort();
        }
    });
    if (progress)
        QObject::connect(raw, &QNetworkReply::downloadProgress, raw, progress);
    QObject::connect(token.signal(), &CancellationToken::Signal::cancelled, raw,
                     [raw] { raw->abort(); });
    // Checked after connecting: a cancellation that came earlier sends no further signal, and the
    // download would run on.
    if (token.isCancelled())
        raw->abort();

    co_await qCoro(raw).waitForFinished();
    // The reply lives on until deleteLater() takes effect, but the lambda above refers to local
    // variables. The second call is needed because the token's signal is the sender there, and
    // raw->disconnect() cuts only the reply's own signals.
    raw->disconnect();
    QObject::disconnect(token.signal(), nullptr, raw, nullptr);

    // The specific causes are asked for before the reply's error. A cancellation or a failed write
    // ends in abort(), which failureText() would describe as a server that did not answer in time.
    if (token.isCancelled())
        throw UpdateError(token.reason());
    if (writeFailed)
        throw UpdateError(
                QStringLiteral("The download could not be saved: %1").arg(file.errorString()));
    if (redirects.refused())
        throw UpdateError(QStringLiteral("The update server sent the download on to another "
                                         "server (%1); it was not followed.")
                                  .arg(serverAddressOf(*redirects.refused())));
    if (limits.tooLarge())
        throw UpdateError(QStringLiteral("The download is larger than an update can be."));
    if (limits.overDeadline())
        throw UpdateError(QStringLiteral("The download did not finish in time."));
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply without an HTTP status has 0 here and fails, even when Qt reports no error.
    if (raw->error() != QNetworkReply::NoError || status < 200 || status > 299)
        throw UpdateError(failureText(*raw, status));
    // Takes what arrived after the last readyRead; flush() then brings out a late write error
    // before success is reported.
    const QByteArray rest = raw->readAll();
    if (file.write(rest) != rest.size() || !file.flush())
        throw UpdateError(
                QStringLiteral("The download could not be saved: %1").arg(file.errorString()));
}

QCoro::Task<> UpdateInstallerService::handOver(const QString &installerPath)
{
    const QByteArray installer = readFile(installerPath);
    const QByteArray signature = readFile(installerPath + UpdateSignature::signatureSuffix());
    requireValidSignature(installer, signature);

    // The verified bytes go into a folder made for this installation only, so
    // nobody can swap the file between the check and the start.
    QTemporaryDir runDir(QDir::tempPath() + QStringLiteral("/velmora-install-XXXXXX"));
    if (!runDir.isValid())
        throw UpdateError(QStringLiteral("No private folder for the installer could be created."));
    const QString copy = runDir.filePath(installerFileName());
    writeFile(copy, installer, kPrivateFile | QFileDevice::ExeOwner);
    // The signature lies beside the copy because UpdateHandOver::run() checks the pair again from
    // there.
    writeFile(copy + UpdateSignature::signatureSuffix(), signature, kPrivateFile);
    // Once more, on the copy that will actually be started.
    requireValidSignature(readFile(copy), signature);

    const QString program = QCoreApplication::applicationFilePath();
    const QString installDir = UpdateBatchScript::installDirOf(program);
    const QString log = documentsFolder() + u'/' + logFileName();

    // Asked only after both signature checks, so a refused installer is never noted as an attempt.
    // Without a callback the installation goes ahead.
    if (m_beforeLaunch && !m_beforeLaunch())
        throw UpdateError(QStringLiteral("The installation was not started."));
    bool started = false;
#ifdef Q_OS_WIN
    UpdateBatchScript::Values values;
    // Qt gives paths with forward slashes, while needsAdmin() and the batch commands work with
    // backslashes.
    values.log = QDir::toNativeSeparators(log);
    values.program = QDir::toNativeSeparators(program);
    values.installDir = QDir::toNativeSeparators(installDir);
    values.installer = QDir::toNativeSeparators(copy);
    values.needsAdmin =
            UpdateBatchScript::needsAdmin(values.installDir, qEnvironmentVariable("ProgramFiles"),
                                          qEnvironmentVariable("ProgramFiles(x86)"));
    const QString batch = runDir.filePath(QStringLiteral("velmora-update-helper.bat"));
    // UTF-8: the batch switches its console to code page 65001 before any path.
    writeFile(batch, UpdateBatchScript::build(values).toUtf8(), kPrivateFile);
    // The empty argument is the window title for start. Without it, a batch path quoted for its
    // spaces would be taken as the title.
    started = m_launcher(QStringLiteral("cmd.exe"),
                         {QStringLiteral("/c"), QStringLiteral("start"), QString(),
                          QStringLiteral("/min"), QDir::toNativeSeparators(batch)});
#else
    UpdateHandOver::Plan plan;
    plan.waitPid = QCoreApplication::applicationPid();
    plan.installer = copy;
    plan.installDir = installDir;
    plan.log = log;
    plan.program = program;
    started = m_launcher(program, UpdateHandOver::helperArguments(plan));
#endif
    if (!started)
        throw UpdateError(QStringLiteral("The installation could not be started."));

    // Set only after a successful start: each throw above lets runDir delete the copy again.
    runDir.setAutoRemove(false); // the hand-over uses it after this program has ended
    // The event loop keeps running during this delay. It must stay well below three seconds, after
    // which both kinds of hand-over end the program by force.
    co_await QCoro::sleepFor(std::chrono::milliseconds(m_exitDelayMs));
    m_exit(0);
}

namespace {
// A failed step, its text as the toast shows it.
Failure updateFailure(const std::exception &error)
{
    // message() still holds the original QString; the text of other exceptions is read as UTF-8.
    const auto *update = dynamic_cast<const UpdateError *>(&error);
    return {FailureKind::unexpected, update ? update->message() : QString::fromUtf8(error.what())};
}
} // namespace

// The parameters are taken by value, so they live in the coroutine and stay valid for the
// references passed to the inner steps.
QCoro::Task<Result<QString>> UpdateInstallerService::download(QString url, CancellationToken token,
                                                              Progress progress)
{
    try {
        QString installer = co_await fetchInstaller(url, token, std::move(progress));
        co_return installer;
    } catch (const std::exception &error) {
        co_return updateFailure(error);
    }
}

QCoro::Task<Result<>> UpdateInstallerService::runSilentAndExit(QString installerPath)
{
    try {
        co_await handOver(installerPath);
    } catch (const std::exception &error) {
        co_return updateFailure(error);
    }
    // QCoreApplication::exit() only asks the event loop to stop, so control comes back and the
    // task still needs a result.
    co_return Result<>{};
}

} // namespace velmora::platform
