#pragma once

// The start-up the benchmarks share: the process's environment, the
// application, logs quiet enough for the table, the terminal's services with
// a secure store in memory and, when asked, a running demo back end.

#include "DemoBackendProcess.h"
#include "common/LocalZoneReadOnce.h"
#include "core/app/TerminalServices.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/InMemorySecureStore.h"
#include "platform/storage/SecureStoreKeys.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QTemporaryDir>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace BenchStart {

// What a benchmark's process is given before its application exists.
struct Setup
{
    // The offscreen platform unless the caller named one.
    bool offscreen = true;
    // HOME and the XDG folders in a temporary folder of the process, so the
    // documents (print journal, problem log) and settings go nowhere lasting.
    bool ownHome = false;
    // The server the terminal's services address (VELMORA_SERVER_URL) when
    // not empty.
    QByteArray serverUrl;
    // The log filter; informational lines would swamp the table. Empty: Qt's
    // own.
    QString logRules = QStringLiteral("velmora.*.info=false");
    // A demo back end started after the services, the process stopping when
    // it does not start.
    bool demo = false;
};

// A demo back end that runs; stops the process with its output otherwise.
inline std::unique_ptr<DemoBackendProcess> startedDemo()
{
    auto demo = std::make_unique<DemoBackendProcess>();
    if (!demo->isRunning())
        qFatal("the demo back end did not start: %s", demo->output().constData());
    return demo;
}

// Signs in with `pin` and writes the token where the terminal's services read
// it; returns the token.
inline QString signInTerminal(DemoBackendProcess &demo, const QString &pin = QStringLiteral("3333"))
{
    const QString token = demo.signIn(pin);
    QCoro::waitFor(velmora::pos::TerminalServices::current().secureStorage().write(
            velmora::platform::SecureStoreKeys::kAccessToken, token));
    return token;
}

namespace detail {

// Sets the environment first of all: the members after it depend on it.
class Environment
{
public:
    explicit Environment(const Setup &setup)
    {
        // As the terminal's main does, so local times cost what they cost there.
        velmora::common::readLocalZoneOnce();
        if (setup.offscreen && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (setup.ownHome) {
            m_home.emplace();
            const QString home = m_home->path();
            qputenv("HOME", home.toUtf8());
            qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
            qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
            qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
        }
        if (!setup.serverUrl.isEmpty())
            qputenv("VELMORA_SERVER_URL", setup.serverUrl);
    }

private:
    std::optional<QTemporaryDir> m_home;
};

// The log filter, set once the application exists.
struct QuietLogs
{
    explicit QuietLogs(const QString &rules)
    {
        if (!rules.isEmpty())
            QLoggingCategory::setFilterRules(rules);
    }
};

inline velmora::pos::TerminalServices::Options inMemorySecrets()
{
    velmora::pos::TerminalServices::Options options;
    options.secureStore = std::make_unique<velmora::platform::InMemorySecureStore>();
    return options;
}

} // namespace detail

// The process of one benchmark, made first thing in `main`; `App` is the
// application class it needs (QCoreApplication, QGuiApplication or
// QApplication). The members are made in the order they are declared.
template<class App>
class Process
{
public:
    Process(int &argc, char **argv, const Setup &setup = {})
        : m_environment(setup)
        , app(argc, argv)
        , m_logs(setup.logRules)
        , services(detail::inMemorySecrets())
        , demo(setup.demo ? startedDemo() : nullptr)
    {
    }

private:
    detail::Environment m_environment;

public:
    App app;

private:
    detail::QuietLogs m_logs;

public:
    velmora::pos::TerminalServices services;
    // Null unless the setup asked for one.
    std::unique_ptr<DemoBackendProcess> demo;
};

} // namespace BenchStart
