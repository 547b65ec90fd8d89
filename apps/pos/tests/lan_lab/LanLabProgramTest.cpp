// Terminals in the lab that run the program's own services with the real
// ports and periods: a slave reads its master's open orders over the signed
// interface, and the master's terminals screen, opened through the router,
// follows the network.
#include "LabTerminals.h"

#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/term.h"

#include <gtest/gtest.h>

using namespace velmora::platform;

namespace {

using namespace lab;

// A suite of its own: its terminals take the program's periods, so its cases
// run beside the other lab cases, not after them.
class LabProgramTest : public LabNetworkTest
{
};

TEST_F(LabProgramTest, ASlavesSignedReadOfOpenOrdersGetsTheMastersOrders)
{
    LabTerminal &master =
            startProgramTerminal(QStringLiteral("pos-5000000000001"), {kSeedOrdersVariable});
    LabTerminal &slave =
            startProgramTerminal(QStringLiteral("pos-5000000000002"), {kReadOrdersVariable});
    ASSERT_TRUE(waitFor(
            [&] {
                return master.agrees(QStringLiteral("master"), master.device())
                        && slave.agrees(QStringLiteral("slave"), master.device())
                        && slave.lastSaid(QStringLiteral("@orders"))
                                   .startsWith(QLatin1String("200"));
            },
            kProgramAgreeMs))
            << said().toStdString();
    // The open orders of the master's restaurant with their lines; the server's
    // id where it has one. Neither the paid order nor the other restaurant's.
    EXPECT_EQ(slave.lastSaid(QStringLiteral("@orders")),
              QStringLiteral("200 srv-lab-1/o-lab-synced:l-lab-1+l-lab-2,"
                             "o-lab-local/o-lab-local:-"))
            << said().toStdString();
}

TEST_F(LabProgramTest, TheMastersTerminalsScreenShowsItsPeersAndDropsAKilledOne)
{
    LabTerminal &master =
            startProgramTerminal(QStringLiteral("pos-6000000000001"), {kScreenVariable});
    LabTerminal &second = startProgramTerminal(QStringLiteral("pos-6000000000002"));
    LabTerminal &third = startProgramTerminal(QStringLiteral("pos-6000000000003"));
    // Its own badge reads "Master"; both peers are listed, neither marked master.
    const QString masterBadge = t(tr::termMaster);
    const QString both = second.device() + QLatin1Char(',') + third.device();
    ASSERT_TRUE(waitFor(
            [&] {
                return master.lastSaid(QStringLiteral("@screen"))
                        == masterBadge + QLatin1Char(' ') + both
                        && second.agrees(QStringLiteral("slave"), master.device())
                        && third.agrees(QStringLiteral("slave"), master.device());
            },
            kProgramAgreeMs))
            << said().toStdString();

    // kill -9 of a peer: its row goes once the master's discovery drops it
    // (15 to 20 s), the other stays.
    second.kill();
    EXPECT_TRUE(waitFor(
            [&] {
                return master.lastSaid(QStringLiteral("@screen"))
                        == masterBadge + QLatin1Char(' ') + third.device();
            },
            kProgramAgreeMs))
            << said().toStdString();
}

} // namespace
