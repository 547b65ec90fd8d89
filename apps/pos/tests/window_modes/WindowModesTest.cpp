// The program itself on a virtual X screen, started on a home whose stored
// window mode is each of the three words: with a window manager (openbox) the
// window asks for the state the mode names and the manager grants it, a
// normal window stands centred; on a bare X server (no window manager, as in
// a kiosk session) a full-screen window still covers the screen.
#include "core/app/TerminalServices.h"
#include "ChildTempFolder.h"
#include "PrivateKeyringSession.h"
#include "TestPaths.h"

#include "core/settings/DisplayInterface.h"
#include "fixtures/StandInFrame.h"
#include "core/router/AppRouter.h"
#include "core/startup/StartupSteps.h"
#include "platform/storage/PreferenceKeys.h"
#include "features/app/VelmoraApp.h"
#include "features/display/UiScaleSettingsScreen.h"
#include "ui/app/WindowDisplay.h"

#include <QDir>
#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// A program started beside a full suite and a compiling sanitizer build was
// seen to take over a minute to map its window; the wait only ends a failure.
constexpr int kXWaitMs = 120000;
constexpr int kXAnswerMs = 15000;
constexpr int kXServerAttempts = 5;
const QSize kXScreen(1920, 1080);

// What a tool prints, or nothing when it did not run to a normal end.
std::optional<QByteArray> toolOutput(const QString &program, const QStringList &arguments,
                                     const QString &display)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit
        || tool.exitCode() != 0) {
        tool.kill();
        tool.waitForFinished(2000);
        return std::nullopt;
    }
    return tool.readAllStandardOutput();
}

// A virtual X server of its own on a free display number, with
// openbox on it when asked; both end with this object.
class VirtualScreen
{
public:
    explicit VirtualScreen(bool windowManager)
    {
        for (const char *tool : {"Xvfb", "xprop", "xwininfo"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
                m_missing = QLatin1String(tool) + QStringLiteral(" is not installed");
                return;
            }
        if (windowManager && QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
            m_missing = QStringLiteral("openbox is not installed");
            return;
        }
        // Display numbers far from :0, where a desktop's or another user's
        // server lives (once the program could not connect to the :0 this
        // test's server had named). A number that is taken, or a server
        // that does not answer on it, moves on to the next; a server that
        // started stays running until the end, so its number stays taken.
        const int first = 100 + int(QCoreApplication::applicationPid() % 800);
        for (int attempt = 0; attempt < kXServerAttempts && m_display.isEmpty(); ++attempt) {
            auto server = std::make_unique<QProcess>();
            const QString display = startServer(*server, first + attempt);
            m_servers.push_back(std::move(server));
            if (display.isEmpty())
                continue;
            if (answers(display))
                m_display = display;
            else
                m_missing = QStringLiteral("Xvfb on %1 did not answer").arg(display);
        }
        if (m_display.isEmpty())
            return;
        m_missing.clear();
        if (!windowManager) {
            m_ready = true;
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("HOME"), m_home.path());
        m_manager.setProcessEnvironment(env);
        m_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // Ready once it has taken the screen and says which manager it is.
        m_ready = QTest::qWaitFor(
                [&] {
                    const auto said = toolOutput(
                            QStringLiteral("xprop"),
                            {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                            m_display);
                    return said && said->contains("window id");
                },
                kXWaitMs);
        if (!m_ready)
            m_missing = QStringLiteral("openbox did not take the screen");
    }
    ~VirtualScreen()
    {
        stop(m_manager);
        for (auto &server : m_servers)
            stop(*server);
    }
    bool isReady() const { return m_ready; }
    QString whyNot() const { return m_missing; }
    QString display() const { return m_display; }

private:
    // Starts Xvfb on display `number`; the display's name once the server
    // is ready, or empty with the reason in m_missing.
    // -noreset: the tools that poll it come and go, and each time the last
    // client left, the server reset and compiled its keymap again (xkbcomp),
    // which on a loaded machine cost half a minute of CPU per test.
    QString startServer(QProcess &server, int number)
    {
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral(":%1").arg(number), QStringLiteral("-displayfd"),
                      QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("%1x%2x24").arg(kXScreen.width()).arg(kXScreen.height()),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                      QStringLiteral("-noreset")});
        QByteArray said;
        if (!QTest::qWaitFor(
                    [&] {
                        said += server.readAllStandardOutput();
                        return said.contains('\n') || server.state() == QProcess::NotRunning;
                    },
                    kXWaitMs)
            || !said.contains('\n')) {
            m_missing = QStringLiteral("Xvfb did not start on :%1: ").arg(number)
                    + QString::fromLocal8Bit(server.readAllStandardError());
            return {};
        }
        return QLatin1Char(':') + QString::fromLatin1(said.trimmed());
    }
    static bool answers(const QString &display)
    {
        return QTest::qWaitFor(
                [&] {
                    return toolOutput(QStringLiteral("xprop"),
                                      {QStringLiteral("-root"), QStringLiteral("-len"),
                                       QStringLiteral("0")},
                                      display)
                            .has_value();
                },
                kXAnswerMs);
    }
    static void stop(QProcess &p)
    {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }

    QTemporaryDir m_home;
    std::vector<std::unique_ptr<QProcess>> m_servers;
    QProcess m_manager;
    QString m_display;
    QString m_missing;
    bool m_ready = false;
};

struct XWindow
{
    QString id;
    QRect geometry;   // the client's area, in screen coordinates
    QByteArray state; // _NET_WM_STATE as xprop prints it
};

std::optional<XWindow> describe(const QString &id, const QString &display)
{
    const auto info = toolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}, display);
    const auto props =
            toolOutput(QStringLiteral("xprop"),
                       {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")}, display);
    if (!info || !props || !info->contains("IsViewable"))
        return std::nullopt;
    const auto number = [&](const char *label) {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(QString::fromLatin1(*info)).captured(1).toInt();
    };
    XWindow w;
    w.id = id;
    w.geometry = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                       number("Width"), number("Height"));
    w.state = props->trimmed();
    return w;
}

// The viewable window the process `pid` made, once there is one.
std::optional<XWindow> windowOf(qint64 pid, const QString &display)
{
    const auto tree = toolOutput(QStringLiteral("xwininfo"),
                                 {QStringLiteral("-root"), QStringLiteral("-tree")}, display);
    if (!tree)
        return std::nullopt;
    static const QRegularExpression idAtStart(QStringLiteral("^\\s*(0x[0-9a-f]+)"));
    for (const QByteArray &line : tree->split('\n')) {
        const QString id = idAtStart.match(QString::fromLatin1(line)).captured(1);
        if (id.isEmpty())
            continue;
        const auto owner =
                toolOutput(QStringLiteral("xprop"),
                           {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_PID")}, display);
        if (!owner || !owner->contains("= " + QByteArray::number(pid)))
            continue;
        if (auto w = describe(id, display))
            return w;
    }
    return std::nullopt;
}

// The terminal program on `screen`, on a home whose stored window mode is
// `word`, inside a private keyring; stopped with SIGTERM when this goes.
class ProgramOnScreen
{
public:
    // `preferences`: a preference file to start on instead of one holding `word`.
    ProgramOnScreen(const VirtualScreen &screen, const QString &word,
                    const QString &preferences = {})
    {
        const QString home = m_home.path();
        QDir().mkpath(home + QStringLiteral("/Documents"));
        const QString stored = home + QStringLiteral("/.config/Velmora/velmora_pos.conf");
        if (preferences.isEmpty()) {
            QSettings settings(stored, QSettings::IniFormat);
            settings.setValue(PreferenceKeys::kDisplayMode, word);
            settings.sync();
        } else {
            QDir().mkpath(QFileInfo(stored).absolutePath());
            m_copied = QFile::copy(preferences, stored);
        }
        m_pidFile = home + QStringLiteral("/.program-pid");
        QProcessEnvironment env = m_temp.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), screen.display());
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        // Nothing reaches a real server.
        env.insert(QStringLiteral("VELMORA_SERVER_URL"), QStringLiteral("http://127.0.0.1:1"));
        env.insert(QLatin1String(kPrivateKeyringPidFileVariable), m_pidFile);
        m_session.setProcessChannelMode(QProcess::MergedChannels);
        m_started = startInPrivateKeyring(m_session, {testProgramBinary()}, env);
    }
    ~ProgramOnScreen()
    {
        if (const qint64 pid = this->pid(); pid > 0)
            ::kill(static_cast<pid_t>(pid), SIGTERM);
        if (!m_session.waitForFinished(20000)) {
            if (const qint64 pid = this->pid(); pid > 0)
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            m_session.kill();
            m_session.waitForFinished(5000);
        }
    }
    bool started() const { return m_started && m_copied; }
    qint64 pid() const
    {
        QFile file(m_pidFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    }
    QByteArray output() { return m_session.readAll(); }

private:
    QTemporaryDir m_home;
    const ChildTempFolder m_temp;
    QProcess m_session;
    QString m_pidFile;
    bool m_started = false;
    bool m_copied = true;
};

#define VELMORA_SCREEN_OR_SKIP(screen) \
    do { \
        if (!(screen).isReady()) \
            GTEST_SKIP() << "no virtual X screen here: " << (screen).whyNot().toStdString(); \
        const QString missing = missingPrivateKeyringTool(); \
        if (!missing.isEmpty()) \
            GTEST_SKIP() << missing.toStdString() << " is not installed"; \
    } while (false)

// Waits until the program's window on `screen` passes `holds`. The start puts
// the window in its mode once, before anything else is shown in it.
std::optional<XWindow> settledWindow(ProgramOnScreen &program, const VirtualScreen &screen,
                                     const std::function<bool(const XWindow &)> &holds)
{
    std::optional<XWindow> seen;
    (void)QTest::qWaitFor(
            [&] {
                const qint64 pid = program.pid();
                seen = pid > 0 ? windowOf(pid, screen.display()) : std::nullopt;
                return seen && holds(*seen);
            },
            kXWaitMs);
    return seen;
}

TEST(WindowModesTest, EachStoredModeIsTheStateTheWindowManagerGives)
{
    VirtualScreen screen(true);
    VELMORA_SCREEN_OR_SKIP(screen);
    const QPoint centre(kXScreen.width() / 2, kXScreen.height() / 2);
    const struct
    {
        const char *word;
        bool fullScreen;
        bool maximised;
    } cases[] = {
            {"fullscreen", true, false},
            {"auto", false, true},
            {"window", false, false},
            {"no such mode", false, true}, // read as auto
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        ProgramOnScreen program(screen, QString::fromLatin1(c.word));
        ASSERT_TRUE(program.started());
        const auto stateIs = [&](const XWindow &w) {
            return w.state.contains("_NET_WM_STATE_FULLSCREEN") == c.fullScreen
                    && w.state.contains("_NET_WM_STATE_MAXIMIZED_VERT") == c.maximised
                    && w.state.contains("_NET_WM_STATE_MAXIMIZED_HORZ") == c.maximised;
        };
        const auto window = settledWindow(program, screen, stateIs);
        ASSERT_TRUE(window) << "no window:\n" << program.output().toStdString();
        EXPECT_TRUE(stateIs(*window)) << window->state.toStdString();
        if (c.fullScreen)
            EXPECT_EQ(window->geometry, QRect(QPoint(0, 0), kXScreen));
        if (c.maximised) { // under the title bar the manager keeps
            EXPECT_EQ(window->geometry.width(), kXScreen.width());
            EXPECT_EQ(window->geometry.bottom(), kXScreen.height() - 1);
        }
        if (!c.fullScreen && !c.maximised) {
            // Centred: the title bar above moves the client down a little.
            EXPECT_LT(window->geometry.width(), kXScreen.width());
            EXPECT_NEAR(window->geometry.center().x(), centre.x(), 8);
            EXPECT_NEAR(window->geometry.center().y(), centre.y(), 40);
        }
    }
}

TEST(WindowModesTest, FullScreenCoversABareXServer)
{
    VirtualScreen screen(false);
    VELMORA_SCREEN_OR_SKIP(screen);
    ProgramOnScreen program(screen, QStringLiteral("fullscreen"));
    ASSERT_TRUE(program.started());
    const QRect whole(QPoint(0, 0), kXScreen);
    const auto window =
            settledWindow(program, screen, [&](const XWindow &w) { return w.geometry == whole; });
    ASSERT_TRUE(window) << "no window:\n" << program.output().toStdString();
    EXPECT_EQ(window->geometry, whole);
}

// --- a mode picked on the display sizes page ---------------------------------

const char *const kPickSessionVariable = "VELMORA_WINDOW_PICK_SESSION";
const char *const kPickPreferencesVariable = "VELMORA_WINDOW_PICK_PREFERENCES";

// The page's chips change the window of the program's frame at once; the last
// pick is what the program itself opens in at its next start.
TEST(WindowModesTest, AModePickedOnThePageAppliesAtOnceAndAtTheNextStart)
{
    VirtualScreen screen(true);
    VELMORA_SCREEN_OR_SKIP(screen);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString preferences = dir.filePath(QStringLiteral("preferences.conf"));

    const ChildTempFolder temp;
    QProcess picker;
    QProcessEnvironment env = temp.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), screen.display());
    env.insert(QLatin1String(kPickSessionVariable), QStringLiteral("1"));
    env.insert(QLatin1String(kPickPreferencesVariable), preferences);
    picker.setProcessEnvironment(env);
    picker.setProcessChannelMode(QProcess::MergedChannels);
    picker.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=WindowModesSession.*")});
    ASSERT_TRUE(picker.waitForStarted(10000));
    if (!picker.waitForFinished(180000)) {
        picker.kill();
        picker.waitForFinished(5000);
    }
    const QByteArray output = picker.readAll();
    ASSERT_EQ(picker.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(picker.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test") && !output.contains("[  SKIPPED ]"))
            << output.toStdString();

    // The program itself, started on what the page stored: full screen.
    ProgramOnScreen program(screen, {}, preferences);
    ASSERT_TRUE(program.started());
    const auto window = settledWindow(program, screen, [](const XWindow &w) {
        return w.state.contains("_NET_WM_STATE_FULLSCREEN");
    });
    ASSERT_TRUE(window) << "no window:\n" << program.output().toStdString();
    EXPECT_TRUE(window->state.contains("_NET_WM_STATE_FULLSCREEN")) << window->state.toStdString();
    EXPECT_EQ(window->geometry, QRect(QPoint(0, 0), kXScreen));
}

// The picking part, run by the test above on its screen: the program's window
// (the frame inside, in the mode start-up gives it) and the page beside it.
TEST(WindowModesSession, PickEachModeOnThePage)
{
    if (!qEnvironmentVariableIsSet(kPickSessionVariable))
        GTEST_SKIP() << "runs only inside the run started by WindowModesTest";
    const QString display = qEnvironmentVariable("DISPLAY");
    StandInFrame standIns;
    DisplayInterface &modes = standIns.display;
    QCoro::waitFor(modes.initDisplay());
    ASSERT_EQ(modes.displayMode(), DisplayMode::maximized);

    QMainWindow window;
    window.setWindowTitle(VelmoraApp::titleText());
    auto *inside = new QWidget;
    auto *column = new QVBoxLayout(inside);
    auto *frame = new VelmoraApp(TerminalServices::current().router(),
                                 TerminalServices::current().designScale(),
                                 TerminalServices::current().settings(), standIns.services());
    frame->hide();
    column->addWidget(frame);
    auto *page = new UiScaleSettingsScreen(modes, [] {});
    column->addWidget(page);
    window.setCentralWidget(inside);
    window.setMinimumSize(kTerminalWindowMinimum);
    applyDisplayMode(&window, modes.displayMode(), kTerminalWindowMinimum);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString id = QStringLiteral("0x%1").arg(window.winId(), 0, 16);

    const QPoint centre(kXScreen.width() / 2, kXScreen.height() / 2);
    const struct
    {
        const char *chip;
        std::function<bool(const XWindow &)> holds;
    } picks[] = {
            {"uiModeFullscreen",
             [](const XWindow &w) {
                 return w.state.contains("_NET_WM_STATE_FULLSCREEN")
                         && w.geometry == QRect(QPoint(0, 0), kXScreen);
             }},
            {"uiModeWindow",
             [&](const XWindow &w) {
                 return !w.state.contains("_NET_WM_STATE_FULLSCREEN")
                         && !w.state.contains("_NET_WM_STATE_MAXIMIZED")
                         && w.geometry.width() < kXScreen.width()
                         && std::abs(w.geometry.center().x() - centre.x()) <= 8
                         && std::abs(w.geometry.center().y() - centre.y()) <= 40;
             }},
            {"uiModeAuto",
             [](const XWindow &w) {
                 return w.state.contains("_NET_WM_STATE_MAXIMIZED_VERT")
                         && w.state.contains("_NET_WM_STATE_MAXIMIZED_HORZ")
                         && !w.state.contains("_NET_WM_STATE_FULLSCREEN")
                         && w.geometry.width() == kXScreen.width();
             }},
            {"uiModeFullscreen",
             [](const XWindow &w) { return w.state.contains("_NET_WM_STATE_FULLSCREEN"); }},
    };
    for (const auto &pick : picks) {
        SCOPED_TRACE(pick.chip);
        auto *chip = page->findChild<QPushButton *>(QLatin1String(pick.chip));
        ASSERT_NE(chip, nullptr);
        QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
        std::optional<XWindow> seen;
        EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    seen = describe(id, display);
                    return seen && pick.holds(*seen);
                },
                kXWaitMs))
                << (seen ? seen->state.toStdString() : std::string("not viewable")) << " "
                << (seen ? seen->geometry.width() : 0) << "x"
                << (seen ? seen->geometry.height() : 0);
    }

    QSettings stored;
    stored.sync();
    ASSERT_TRUE(QFile::copy(stored.fileName(), qEnvironmentVariable(kPickPreferencesVariable)));
}

} // namespace
