// The program itself on a virtual X screen, started on a home whose stored
// window mode is each of the three words: with a window manager (openbox) the
// window asks for the state the mode names and the manager grants it, a
// normal window stands centred; on a bare X server (no window manager, as in
// a kiosk session) a full-screen window still covers the screen.
#include "ChildTempFolder.h"
#include "PrivateKeyringSession.h"
#include "TestPaths.h"

#include "core/storage/PreferenceKeys.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

namespace {

constexpr int kXWaitMs = 60000;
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

// A virtual X server of its own (Xvfb picks a free display number), with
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
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(kXScreen.width()).arg(kXScreen.height()),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray number;
        if (!QTest::qWaitFor(
                    [&] {
                        number += m_server.readAllStandardOutput();
                        return number.contains('\n') || m_server.state() == QProcess::NotRunning;
                    },
                    kXWaitMs)
            || !number.contains('\n')) {
            m_missing = QStringLiteral("Xvfb did not start: ")
                    + QString::fromLocal8Bit(m_server.readAllStandardError());
            return;
        }
        m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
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
        for (QProcess *p : {&m_manager, &m_server}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    bool isReady() const { return m_ready; }
    QString whyNot() const { return m_missing; }
    QString display() const { return m_display; }

private:
    QTemporaryDir m_home;
    QProcess m_server;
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
    ProgramOnScreen(const VirtualScreen &screen, const QString &word)
    {
        const QString home = m_home.path();
        QDir().mkpath(home + QStringLiteral("/Documents"));
        QSettings stored(home + QStringLiteral("/.config/Velmora/velmora_pos.conf"),
                         QSettings::IniFormat);
        stored.setValue(PreferenceKeys::kDisplayMode, word);
        stored.sync();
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
    bool started() const { return m_started; }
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

} // namespace
