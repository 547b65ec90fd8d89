#include "ProgramStartupSteps.h"

#include "core/startup/CaBootstrap.h"
#include "ui/startup/FatalErrorPage.h"
#include "ui/app/WindowDisplay.h"
#include "core/startup/HardwareKeys.h"
#include "core/app/BrandingAssets.h"
#include "features/app/VelmoraApp.h"
#include "features/splash/SplashScreen.h"
#include "core/database/AppDatabase.h"
#include "core/lan/LanSyncServiceInterface.h"
#include "core/app/FrameServices.h"
#include "core/router/AppRouter.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/DeviceConfigBackup.h"
#include "platform/support/DiagnosticsLog.h"
#include "platform/theme/AppFonts.h"
#include "theme/AppTheme.h"
#include "core/theme/ThemeService.h"
#include "common/TlsPreparation.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QPixmapCache>

#include <functional>

using namespace velmora::common;
using namespace velmora::platform;
using namespace velmora::theme;

namespace velmora::pos {

namespace {

// Calls `then` once, after `window` has painted its next frame. A widget
// window paints on the update request the toolkit posts to it; what is posted
// while that request is handled runs once the frame is painted and flushed.
class AfterNextFrame : public QObject
{
public:
    AfterNextFrame(QWidget *window, std::function<void()> then)
        : QObject(window)
        , m_then(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest && m_then) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                    this,
                    [this] {
                        const std::function<void()> then = std::move(m_then);
                        deleteLater();
                        then();
                    },
                    Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

// The window icon is not part of the first picture: decoding it, with the
// image plugins its reader loads to probe the file, and handing it to the
// window system wait until the window has painted its page.
void setWindowIconAfterNextFrame(QWidget *window)
{
    new AfterNextFrame(window, [] {
        ensureBrandingAssets();
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/branding/app-icon.png")));
    });
}

} // namespace

ProgramStartupSteps::ProgramStartupSteps(LanSyncServiceInterface &lan, FrameServices services,
                                         ThemeService &theme, DesignScale &scale,
                                         AppSecureStorage &storage, DeviceConfigBackup &backup,
                                         AppRouter &router,
                                         std::function<SettingsService &()> settings,
                                         DiagnosticsLog &diagnostics, AppDatabase &database)
    : m_lan(lan)
    , m_services(std::move(services))
    , m_theme(theme)
    , m_scale(scale)
    , m_storage(storage)
    , m_backup(backup)
    , m_router(router)
    , m_settings(std::move(settings))
    , m_diagnostics(diagnostics)
    , m_database(database)
{
}

ProgramStartupSteps::~ProgramStartupSteps()
{
    delete m_window.data();
}

QCoro::Task<> ProgramStartupSteps::initToolkit()
{
    if (!QApplication::instance())
        throw std::runtime_error("the interface toolkit has no application object");
    const QString family = AppFonts::loadInter();
    if (!family.isEmpty())
        QApplication::setFont(QFont(family, 10));
    co_return;
}

void ProgramStartupSteps::installCertificates()
{
    // The shipped roots join the system's just before the first encrypted
    // connection: reading the system's store is not needed for the first screen.
    setTlsPreparation([] { CaBootstrap::install(); });
}

// Fonts come only from the program's own resources; the toolkit never fetches
// fonts at run time, so there is nothing to switch off.
void ProgramStartupSteps::disableFontDownloads() { }

void ProgramStartupSteps::limitImageCache(int, qint64 bytes)
{
    // The pixmap cache is bounded by size only; the byte limit is the one that
    // protects the terminal's memory.
    QPixmapCache::setCacheLimit(int(bytes / 1024));
}

// Desktop windows have no orientation lock; terminals run landscape screens.
void ProgramStartupSteps::requestLandscape() { }

void ProgramStartupSteps::initWindow(const QString &title, int minWidth, int minHeight)
{
    m_window = new QMainWindow;
    m_window->setWindowTitle(title);
    m_minimumSize = QSize(minWidth, minHeight);
    m_window->setMinimumSize(m_minimumSize);
    // The window shows before the theme and the root exist: until the root
    // takes its place, it holds a page in the splash's colour, never the
    // toolkit's unpainted grey.
    auto *blank = new QWidget;
    blank->setObjectName(QStringLiteral("startupBlank"));
    blank->setAutoFillBackground(true);
    QPalette palette = blank->palette();
    // The splash's background, the window's until the splash is there.
    palette.setColor(QPalette::Window, AppTheme::color(Semantic::splashBackground));
    blank->setPalette(palette);
    m_window->setCentralWidget(blank);
}

QCoro::Task<> ProgramStartupSteps::initDisplay()
{
    co_await m_services.display.initDisplay();
}

void ProgramStartupSteps::applyDisplay()
{
    applyDisplayMode(m_window, m_services.display.displayMode(), m_minimumSize);
}

QCoro::Task<> ProgramStartupSteps::restoreSecureStore()
{
    // The operating system's store has refilled itself before its first
    // operation already (whichever service asked first); this fills any other
    // store, then the backup takes what is new.
    auto &storage = m_storage;
    auto &backup = m_backup;
    co_await backup.restore([&storage](QString key) { return storage.read(std::move(key)); },
                            [&storage](QString key, QString value) {
                                return storage.write(std::move(key), std::move(value));
                            });
    const QMap<QString, QString> all = co_await storage.readAll();
    co_await backup.backupAll(all);
}

QCoro::Task<> ProgramStartupSteps::loadDiagnostics()
{
    co_await m_diagnostics.load();
}

QCoro::Task<> ProgramStartupSteps::initializeDatabase()
{
    co_await m_database.initialize();
}

QCoro::Task<> ProgramStartupSteps::initHardware()
{
    auto &storage = m_storage;
    co_await applyHardwareKeys([&storage](QString key) { return storage.read(std::move(key)); },
                               m_services.peripherals);
}

QCoro::Task<> ProgramStartupSteps::startSync()
{
    co_await m_services.sync.start();
}

QCoro::Task<QString> ProgramStartupSteps::deviceId()
{
    co_return co_await m_services.sync.getDeviceId();
}

QCoro::Task<> ProgramStartupSteps::startLanSync(QString deviceId)
{
    co_await m_lan.start(std::move(deviceId));
}

QCoro::Task<> ProgramStartupSteps::startWaiterPrinterDevice()
{
    co_await m_services.peripherals.startWaiterPrinterDevice();
}

QCoro::Task<> ProgramStartupSteps::initTheme()
{
    co_await m_theme.init();
}

QCoro::Task<> ProgramStartupSteps::initUiScale()
{
    co_await m_services.display.initUiScale();
}

QCoro::Task<> ProgramStartupSteps::loadPrintJournal()
{
    co_await m_services.peripherals.loadPrintJournal();
}

void ProgramStartupSteps::showRoot()
{
    auto *root = new VelmoraApp(m_router, m_scale, m_settings(), m_services);
    m_window->setCentralWidget(root);
    m_window->setWindowTitle(VelmoraApp::titleText());
    if (!m_window->isVisible())
        m_window->show();
    setWindowIconAfterNextFrame(m_window);
}

void ProgramStartupSteps::showFatal(const QString &error, const QString &stack)
{
    if (!m_window) {
        m_window = new QMainWindow;
        m_window->setMinimumSize(1280, 720);
    }
    m_window->setCentralWidget(new FatalErrorPage(error, stack));
    m_window->setWindowTitle(FatalErrorPage::windowTitleText());
    if (!m_window->isVisible())
        m_window->show();
    setWindowIconAfterNextFrame(m_window);
}

} // namespace velmora::pos
