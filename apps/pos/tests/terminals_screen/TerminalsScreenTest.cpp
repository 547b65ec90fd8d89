// The live terminal list over a local network set by hand: what each role
// shows, which row carries the master mark, and that it follows the network
// (a role event at once, a dropped peer at the next tick). Renders are kept.
#include "fixtures/FakeLanSync.h"
#include "core/app/TerminalServices.h"

#include "platform/i18n/Translations.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/router/AppRoutes.h"
#include "platform/theme/AppFonts.h"
#include "theme/AppTheme.h"
#include "features/module/FeatureRegistry.h"
#include "features/terminals/TerminalsModule.h"
#include "features/terminals/TerminalsScreen.h"
#include "platform/i18n/keys/route.h"
#include "platform/i18n/keys/term.h"
#include "uikit/ThemeApplication.h"

#include "TestPaths.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

using namespace std::chrono_literals;

// Opens the terminals screen over a fake network and reads it back through the object names of its
// widgets. A test sets role, master and peers on lan before open() builds the screen, then
// compares labels and rows with the same values, so what is expected comes from the data given.
// Changes made to lan later must reach the open screen either by a role event or by the screen's
// own tick, and open() sets the tick long or short to tell the two apart. Screens are locals of a
// test, so they go before the fixture's lan and backs, which they use.
const QString kSelf = QStringLiteral("pos-1700000000000");
// The ids differ in their number alone: the older terminal has the smaller one and the younger the
// larger, with kSelf between them.
const QString kOlder = QStringLiteral("pos-1690000000000");
const QString kYounger = QStringLiteral("pos-1710000000000");

QString labelText(const QWidget &root, const QString &objectName)
{
    const auto *label = root.findChild<QLabel *>(objectName);
    return label ? label->text() : QStringLiteral("<none>");
}

// The peer rows' device ids, in order, and those carrying the master mark.
QStringList peerRows(const QWidget &screen)
{
    QStringList ids;
    // The search goes through all descendants, and the underscore in the prefix keeps out parts of
    // a row such as terminalsPeerMaster and terminalsPeerUptime. The prefix is 14 characters long,
    // hence mid(14): "terminalsPeer_pos-1" gives "pos-1".
    for (const QWidget *row : screen.findChildren<QWidget *>())
        if (row->objectName().startsWith(QLatin1String("terminalsPeer_")))
            ids.append(row->objectName().mid(14));
    return ids;
}

// A row counts as marked when a terminalsPeerMaster label exists anywhere below it. Existence is
// enough, so a mark that is built but hidden would count too.
QStringList markedRows(const QWidget &screen)
{
    QStringList ids;
    for (const QWidget *row : screen.findChildren<QWidget *>())
        if (row->objectName().startsWith(QLatin1String("terminalsPeer_"))
            && row->findChild<QLabel *>(QStringLiteral("terminalsPeerMaster")))
            ids.append(row->objectName().mid(14));
    return ids;
}

class TerminalsScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppFonts::loadInter();
        AppTheme::setVariant(ThemeVariant::orvanta);
        applyThemeToApplication(AppTheme::current());
        ASSERT_TRUE(QDir().mkpath(outputDir));
    }

    // With the default tick of an hour the ticker can't fire during a test, so a redraw seen on
    // such a screen comes from an event. A test of the ticker passes a short tick.
    std::unique_ptr<TerminalsScreen> open(std::chrono::milliseconds tick = 1h)
    {
        auto screen = std::make_unique<TerminalsScreen>(
                TerminalsSources{.lan = lan, .back = [this] { ++backs; }, .tick = tick});
        screen->resize(1366, 768);
        screen->show();
        return screen;
    }

    void render(QWidget &screen, const QString &name)
    {
        // Lets posted layout and paint work finish before the picture is taken.
        QCoreApplication::processEvents();
        EXPECT_TRUE(screen.grab().save(outputDir + QStringLiteral("/terminals_%1.png").arg(name)));
    }

    FakeLanSync lan;
    int backs = 0;
    const QString outputDir = testOutputPath(QStringLiteral("screens"));
};

TEST_F(TerminalsScreenTest, EachRoleShowsItsBadgeCountAndMasterMark)
{
    const struct
    {
        const char *name;
        LanRole role;
        QString master;
        QList<LanPeer> peers;
        const char *badgeKey;
        // The peer rows expected to carry the mark. It is empty when this terminal is the master,
        // since its own entry is not a peer row.
        QStringList marked;
    } cases[] = {
            {"alone", LanRole::standalone, kSelf, {}, tr::termAlone, {}},
            {"master",
             LanRole::master,
             kSelf,
             {FakeLanSync::peer(kYounger, QStringLiteral("192.168.1.31"), 119),
              FakeLanSync::peer(QStringLiteral("pos-1720000000000"), QStringLiteral("192.168.1.32"),
                                3600)},
             tr::termMaster,
             {}},
            {"slave",
             LanRole::slave,
             kOlder,
             {FakeLanSync::peer(kYounger, QStringLiteral("192.168.1.31"), 59),
              FakeLanSync::peer(kOlder, QStringLiteral("192.168.1.10"), 7200)},
             tr::termSlave,
             {kOlder}},
    };
    // A new screen is built for each case after lan is filled, so no case depends on a redraw of
    // the one before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lan.currentRole = c.role;
        lan.masterDeviceId = c.master;
        lan.peerList = c.peers;
        auto screen = open();
        render(*screen, QString::fromLatin1(c.name));

        EXPECT_EQ(labelText(*screen, QStringLiteral("terminalsTitle")), t(tr::routeTerminals));
        // The count includes this terminal: no peers give 1, two peers give 3.
        EXPECT_EQ(labelText(*screen, QStringLiteral("terminalsCount")),
                  t(tr::termCount).arg(c.peers.size() + 1));
        EXPECT_EQ(labelText(*screen, QStringLiteral("terminalsSelfAddress")),
                  t(tr::termThisDevice).arg(QStringLiteral("192.168.1.20")));
        EXPECT_EQ(labelText(*screen, QStringLiteral("terminalsSelfBadge")), t(c.badgeKey));
        EXPECT_EQ(markedRows(*screen), c.marked);
        QStringList ids;
        for (const LanPeer &peer : c.peers)
            ids.append(peer.deviceId);
        // Compares order as well as content: the rows must stand as the peers do in the list.
        EXPECT_EQ(peerRows(*screen), ids);
        EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("terminalsEmpty")) != nullptr,
                  c.peers.isEmpty());
        // Uptime in whole minutes, rounded down.
        for (const LanPeer &peer : c.peers) {
            const auto *row =
                    screen->findChild<QWidget *>(QStringLiteral("terminalsPeer_") + peer.deviceId);
            // Stops the test here, because the row is dereferenced on the next line.
            ASSERT_NE(row, nullptr);
            // Integer division drops the seconds: 119 gives 1 minute, 59 gives 0 and 3600 gives
            // 60.
            EXPECT_EQ(labelText(*row, QStringLiteral("terminalsPeerUptime")),
                      t(tr::termUptime).arg(peer.uptime / 60));
            EXPECT_EQ(labelText(*row, QStringLiteral("terminalsPeerAddress")), peer.ip);
        }
    }
    // The Azerbaijani words of the screen.
    const Translations az(QStringLiteral("az"));
    // Compared with literal words, because the checks above take both sides from the same
    // translations and would not notice a wrong word.
    EXPECT_EQ(az.t(QString::fromLatin1(tr::termAlone)), QStringLiteral("Tək"));
    EXPECT_EQ(az.t(QString::fromLatin1(tr::termUptime)).arg(1), QStringLiteral("1 dəq"));
}

TEST_F(TerminalsScreenTest, ARoleEventRedrawsAtOnceAndTheTickerDropsASilentPeer)
{
    lan.currentRole = LanRole::master;
    lan.masterDeviceId = kSelf;
    lan.peerList = {FakeLanSync::peer(kYounger, QStringLiteral("192.168.1.31"), 60)};
    auto screen = open();
    ASSERT_EQ(labelText(*screen, QStringLiteral("terminalsSelfBadge")), t(tr::termMaster));

    // An older terminal is heard: a role event redraws without waiting for the ticker.
    lan.currentRole = LanRole::slave;
    lan.masterDeviceId = kOlder;
    lan.peerList.append(FakeLanSync::peer(kOlder, QStringLiteral("192.168.1.10"), 600));
    // The event loop does not run between this call and the checks below, so the redraw has to
    // happen inside the call.
    lan.announceRoleEvent();
    EXPECT_EQ(labelText(*screen, QStringLiteral("terminalsSelfBadge")), t(tr::termSlave));
    EXPECT_EQ(markedRows(*screen), QStringList{kOlder});

    // The younger one falls silent and is dropped: the next tick shows it.
    auto ticking = open(20ms);
    // The list holds the younger peer first and the older second, so this leaves the older one. No
    // event is announced, and the change can show only through the 20 ms tick.
    lan.peerList.removeFirst();
    // Waiting runs the event loop, without which the ticker could not fire.
    EXPECT_TRUE(QTest::qWaitFor([&] { return peerRows(*ticking) == QStringList{kOlder}; }));
    EXPECT_EQ(labelText(*ticking, QStringLiteral("terminalsCount")), t(tr::termCount).arg(2));

    // A newer uptime of a listed peer is shown too.
    lan.peerList.first().uptime = 1200;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const auto *row = ticking->findChild<QWidget *>(QStringLiteral("terminalsPeer_") + kOlder);
        return row
                && labelText(*row, QStringLiteral("terminalsPeerUptime"))
                == t(tr::termUptime).arg(20);
    }));

    // Gone screens hear no more events.
    screen.reset();
    ticking.reset();
    // Nothing is compared here: a subscription that outlived its screen would call into a
    // destroyed object.
    lan.announceRoleEvent();
}

TEST_F(TerminalsScreenTest, BackLeavesAndTheRouteHasItsPageAndHubRow)
{
    auto screen = open();
    auto *back = screen->findChild<QToolButton *>(QStringLiteral("terminalsBack"));
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_EQ(backs, 1);

    FeatureRegistry registry;
    std::vector<std::unique_ptr<FeatureModule>> modules;
    modules.push_back(std::make_unique<TerminalsModule>(TerminalServices::current().lanSync(),
                                                        TerminalServices::current().router()));
    registry.install(std::move(modules));
    EXPECT_TRUE(registry.hasPage(QStringLiteral("terminals")));
    const RouterSession manager{.signedIn = true, .stage = SignInStage::pin, .manager = true};
    const auto entries = registry.settingsEntries(manager);
    // Must hold before front() is read, which is undefined on an empty list.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().routeName, QStringLiteral("terminals"));
    EXPECT_EQ(entries.front().sectionId, QStringLiteral("system"));
}

} // namespace
