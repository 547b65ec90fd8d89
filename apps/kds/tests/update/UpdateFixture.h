/*
 * Supplies what the display's update tests share: installer bytes, a fake back end serving
 * manifest, installer and signature, and a spy that takes the place of starting a process and
 * exiting. The addresses reach the service through environment variables, set before each test and
 * removed after it. The fixture signs what it serves with its own test key, so an installer from
 * serve() passes the signature check unless a test changes the key or the bytes.
 */
#pragma once

// The signing key pair of the shared self-update's own tests.
#include "UpdateTestSupport.h"

#include "core/app/KdsServices.h"
#include "platform/async/Detached.h"
#include "platform/storage/InMemorySecureStore.h"
#include "core/update/KdsUpdateService.h"

#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTest>

#include <memory>

// An installer of `size` bytes that is not all one byte.
inline QByteArray installerOfSize(qint64 size)
{
    QByteArray data(size, '\0');
    // Gives 0, 31, 62 and so on up to 248, then 28 (279 - 251), repeating every 251 bytes. A
    // shorter installer is the beginning of a longer one.
    for (qint64 i = 0; i < size; ++i)
        data[i] = static_cast<char>(i * 31 % 251);
    return data;
}

// What a display's self-update started instead of a process, and its ends.
struct LaunchSpy
{
    struct Launch
    {
        QString program;
        QStringList arguments;
    };

    // Call it before the service installs anything, or a real process would be started. The
    // callbacks keep a pointer to this spy, so it must neither move nor end before the service
    // does.
    void attach(velmora::kds::KdsUpdateService &service)
    {
        service.installer().setLauncherForTests(
                [this](const QString &program, const QStringList &arguments) {
                    launches.append({program, arguments});
                    // Reports a successful start, so the service carries on to its exit.
                    return true;
                });
        service.installer().setExitForTests([this](int code) { exits.append(code); });
        service.installer().setExitDelayForTests(10);
    }
    // The hand-over folders are kept until now so that a test can still open the installer copy
    // named in the arguments.
    ~LaunchSpy()
    {
        for (const Launch &launch : launches)
            removeHandOverFolder(launch.arguments);
    }

    QList<Launch> launches;
    QList<int> exits;
};

inline const QString kManifestPath = QStringLiteral("/kds/version.json");
inline const QString kInstallerPath = QStringLiteral("/kds/velmora-kds-setup.bin");

// The display's update addresses on `backend`, for services made after this.
inline void pointUpdatesAt(const FakeBackend &backend)
{
    qputenv("VELMORA_KDS_UPDATE_MANIFEST_URL",
            (backend.baseUrl().toString() + kManifestPath).toUtf8());
    qputenv("VELMORA_KDS_UPDATE_INSTALLER_URL",
            (backend.baseUrl().toString() + kInstallerPath).toUtf8());
}
inline void forgetUpdateAddresses()
{
    qunsetenv("VELMORA_KDS_UPDATE_MANIFEST_URL");
    qunsetenv("VELMORA_KDS_UPDATE_INSTALLER_URL");
}

inline void announceLatest(FakeBackend &backend, const QString &latest)
{
    // The downloadUrl names another host on purpose: a service that followed it would miss the
    // installer served here, and the hand-over tests would fail.
    backend.onJson("GET", kManifestPath, 200,
                   QJsonObject{{"latest", latest}, {"downloadUrl", "https://elsewhere.example/x"}});
}

// The installer with a detached signature (by default the test key's).
inline void serveInstaller(FakeBackend &backend, const QByteArray &bytes,
                           const QByteArray &signature, bool held = false)
{
    FakeResponse installer{200, bytes, "application/octet-stream"};
    // Only the installer waits for releaseHeld(); its signature is answered at once.
    installer.held = held;
    backend.on("GET", kInstallerPath, installer);
    backend.on("GET", kInstallerPath + QStringLiteral(".sig"),
               FakeResponse{200, signature, "application/octet-stream"});
}

// A display's services (for its problem log) over a FakeBackend that serves
// the display's update addresses.
class UpdateSourceTest : public TempHomeTest
{
public:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Done before any service is made, as later changes do not reach a service that already
        // exists.
        pointUpdatesAt(backend);
        velmora::kds::KdsServices::Options options;
        options.apiBase = backend.baseUrl().toString() + QStringLiteral("/api/v1");
        options.secureStore = std::make_unique<velmora::platform::InMemorySecureStore>();
        // An address reserved for documentation, so no real server is behind it.
        options.realtimeOrigin = QStringLiteral("http://192.0.2.1");
        services = std::make_unique<velmora::kds::KdsServices>(std::move(options));
    }
    void TearDown() override
    {
        // Lets held downloads end, then waits for detached tasks before the services they may
        // still use are destroyed.
        backend.releaseHeld();
        (void)QTest::qWaitFor([] { return velmora::platform::detachedTasksRunning() == 0; }, 10000);
        services.reset();
        forgetUpdateAddresses();
        TempHomeTest::TearDown();
    }

    void serve(const QByteArray &bytes) { serveInstaller(backend, bytes, key.sign(bytes)); }
    qsizetype installerDownloads() const { return backend.countOf("GET", kInstallerPath); }
    qsizetype manifestReads() const { return backend.countOf("GET", kManifestPath); }

    // Made with the fixture and so in force before SetUp; a second key made inside a test
    // displaces it, and the test has to set this one again.
    TestSigningKey key;
    FakeBackend backend;
    std::unique_ptr<velmora::kds::KdsServices> services;
};
