/*
 * Opens a support chat or telephone link and starts a remote-support program, through Opener and
 * Starter functions that can be replaced. contactSupport falls back to the telephone when the chat
 * address is not https or does not open. openAnyDesk starts the first configured program that
 * passes isTrustedProgram, else it turns to the download page. Exceptions thrown by the opener or
 * starter are caught here.
 */
#include "core/support/SupportLauncher.h"

#include "core/support/DeploymentSetting.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#ifndef VELMORA_SUPPORT_PHONE
#define VELMORA_SUPPORT_PHONE ""
#endif

namespace velmora::pos {

namespace {
// The chat and the download page come from deployment settings: only an
// https address is handed to the desktop (never a file, a script or plain http).
bool isHttps(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// Owner id 0 is root. Mode 0755 passes, 0775 does not, because the group may write.
bool rootOwnedNotShared(const QFileInfo &info)
{
    return info.ownerId() == 0
            && !(info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
}
} // namespace

// Filled in the member order of Config. The program paths are fixed here; the environment can
// change only the other three values.
SupportLauncher::Config SupportLauncher::defaultConfig()
{
    return {
            deploymentSetting("VELMORA_SUPPORT_PHONE", QStringLiteral(VELMORA_SUPPORT_PHONE)),
            deploymentSetting("VELMORA_SUPPORT_CHAT_URL", QStringLiteral("https://wa.me/")),
            deploymentSetting("VELMORA_REMOTE_SUPPORT_DOWNLOAD_URL",
                              QStringLiteral("https://anydesk.com/download")),
            {QStringLiteral("/usr/bin/anydesk"), QStringLiteral("/usr/local/bin/anydesk"),
             QStringLiteral("/opt/anydesk/anydesk")},
    };
}

SupportLauncher::SupportLauncher(Config config, Opener opener, Starter starter)
    : m_config(std::move(config))
    , m_opener(opener ? std::move(opener)
                      : [](const QUrl &url) { return QDesktopServices::openUrl(url); })
    , m_starter(starter ? std::move(starter) : [](const QString &program) {
        // Started directly with an (empty) argument list, never through a shell.
        return QProcess::startDetached(program, {});
    })
{
}

bool SupportLauncher::isTrustedProgram(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isAbsolute() || !info.exists() || !info.isFile() || !info.isExecutable())
        return false;
    // Links are resolved first, so owner, mode and folder are those of the real file: for a link
    // in /usr/bin that points into /opt/x, the folder checked is /opt/x.
    const QFileInfo resolved(info.canonicalFilePath());
    if (!rootOwnedNotShared(resolved))
        return false;
    return rootOwnedNotShared(QFileInfo(resolved.absolutePath()));
}

// The last resort of both public operations, so failure is only logged. The log names the scheme
// alone, which keeps the telephone number out of it.
void SupportLauncher::open(const QUrl &link)
{
    try {
        if (!m_opener(link))
            qWarning() << "Support: cannot open" << link.scheme() << "link";
    } catch (...) {
    }
}

QCoro::Task<> SupportLauncher::contactSupport()
{
    QString digits = m_config.supportPhone;
    // The chat address takes bare digits: "+1 (23) 4" becomes "1234". A setting without a digit
    // ends here, before either link is built.
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (digits.isEmpty()) {
        qWarning() << "Support: no support number is configured";
        co_return;
    }
    bool opened = false;
    const QUrl chat(m_config.chatBaseUrl + digits);
    // Checks the assembled address, not just the configured base.
    if (!isHttps(chat)) {
        qWarning() << "Support: the chat address is not https; calling instead";
    } else {
        try {
            opened = m_opener(chat);
        } catch (...) {
            opened = false;
        }
    }
    // Reached when the chat was refused, failed or threw. The number goes in as written, so its
    // plus sign survives.
    if (!opened)
        open(QUrl(QStringLiteral("tel:") + m_config.supportPhone.trimmed()));
}

QCoro::Task<bool> SupportLauncher::openAnyDesk()
{
    for (const QString &path : m_config.programPaths) {
        try {
            // The check comes first, so a path that fails it is never passed to the starter. A
            // starter that returns false moves on to the next path, just as an exception does.
            if (isTrustedProgram(path) && m_starter(path))
                co_return true;
        } catch (...) {
            // Try the next location.
        }
    }
    const QUrl download(m_config.downloadPage);
    if (isHttps(download))
        open(download);
    else
        qWarning() << "Support: the download page is not https; not opened";
    co_return false;
}

} // namespace velmora::pos
