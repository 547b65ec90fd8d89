#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <functional>

namespace velmora::pos {

// Reaches the support team: a chat link (else a telephone link) and the
// remote-support tool. The support number, the chat address and the tool's
// download page are deployment values (environment variables
// VELMORA_SUPPORT_PHONE, VELMORA_SUPPORT_CHAT_URL, VELMORA_REMOTE_SUPPORT_DOWNLOAD_URL
// override the built-in defaults).
class SupportLauncher
{
public:
    struct Config
    {
        QString supportPhone;     // as written, with its plus sign
        QString chatBaseUrl;      // click-to-chat address, the digits follow
        QString downloadPage;     // the remote-support tool's download page
        QStringList programPaths; // where the tool may be installed
    };
    using Opener = std::function<bool(const QUrl &)>;
    using Starter = std::function<bool(const QString &program)>;

    SupportLauncher(Config config, Opener opener = {}, Starter starter = {});

    static Config defaultConfig();
    const Config &config() const { return m_config; }

    // The chat (only an https address), else a telephone link.
    QCoro::Task<> contactSupport();
    // True when the tool was started, false when its download page was opened
    // instead (only an https page; another is not opened at all).
    QCoro::Task<bool> openAnyDesk();

    // A program file we are willing to start: a regular executable file owned by
    // root that neither group nor others can write, in a folder of the same kind,
    // so no ordinary account can plant a program there.
    static bool isTrustedProgram(const QString &path);

private:
    void open(const QUrl &link);

    Config m_config;
    Opener m_opener;
    Starter m_starter;
};

} // namespace velmora::pos
