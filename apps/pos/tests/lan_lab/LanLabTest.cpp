// Terminals on a private network of their own (LanTestNetwork), each a child
// in its own namespace on the real discovery port, electing their master as
// they would in a restaurant; only the periods are shortened.
#include "LabTerminals.h"

#include <gtest/gtest.h>

namespace {

using namespace lab;

bool allAgree(const std::vector<LabTerminal *> &terminals, const QString &master)
{
    for (const LabTerminal *terminal : terminals) {
        const QString role =
                terminal->device() == master ? QStringLiteral("master") : QStringLiteral("slave");
        if (!terminal->agrees(role, master))
            return false;
    }
    return true;
}

// Each terminal lists exactly the others of `terminals`.
bool listEachOther(const std::vector<LabTerminal *> &terminals)
{
    for (const LabTerminal *terminal : terminals) {
        QStringList others;
        for (const LabTerminal *other : terminals)
            if (other != terminal)
                others.append(other->device());
        if (!terminal->lists(others))
            return false;
    }
    return true;
}

TEST_F(LabNetworkTest, TerminalsAgreeOnTheOldestAndAfterItsDeathOnTheNext)
{
    LabTerminal &first = startTerminal(QStringLiteral("pos-9000000000003"));
    LabTerminal &second = startTerminal(QStringLiteral("pos-9000000000002"));
    LabTerminal &third = startTerminal(QStringLiteral("pos-9000000000001"));
    // The oldest wins, whatever the order of the ids.
    ASSERT_TRUE(waitFor([&] {
        return listEachOther({&first, &second, &third})
                && allAgree({&first, &second, &third}, first.device());
    })) << said().toStdString();

    // A late joiner follows the master it finds; nobody follows it.
    for (LabTerminal *terminal : {&first, &second, &third})
        terminal->forgetMasters();
    LabTerminal &late = startTerminal(QStringLiteral("pos-0000000000009"));
    ASSERT_TRUE(waitFor([&] {
        return listEachOther({&first, &second, &third, &late})
                && allAgree({&first, &second, &third, &late}, first.device());
    })) << said().toStdString();
    for (LabTerminal *terminal : {&first, &second, &third})
        EXPECT_EQ(terminal->mastersNamed(), QSet<QString>{first.device()});

    first.kill();
    ASSERT_TRUE(waitFor([&] {
        return listEachOther({&second, &third, &late})
                && allAgree({&second, &third, &late}, second.device());
    })) << said().toStdString();
}

TEST_F(LabNetworkTest, TwoRestaurantsOnOneBridgeFormTwoNetworks)
{
    const QString north = QStringLiteral("lab-tenant-north");
    const QString south = QStringLiteral("lab-tenant-south");
    // Interleaved: the oldest of all is the north's, the second oldest the south's.
    LabTerminal &north1 = startTerminal(QStringLiteral("pos-1000000000001"), north);
    LabTerminal &south1 = startTerminal(QStringLiteral("pos-2000000000001"), south);
    LabTerminal &north2 = startTerminal(QStringLiteral("pos-1000000000002"), north);
    LabTerminal &south2 = startTerminal(QStringLiteral("pos-2000000000002"), south);
    ASSERT_TRUE(waitFor([&] {
        return listEachOther({&north1, &north2}) && allAgree({&north1, &north2}, north1.device())
                && listEachOther({&south1, &south2})
                && allAgree({&south1, &south2}, south1.device());
    })) << said().toStdString();
    // Over a stale age more, nobody has ever listed the other restaurant.
    QTest::qWait(int(kStaleAge.count()));
    for (LabTerminal *terminal : {&north1, &north2}) {
        SCOPED_TRACE(terminal->device().toStdString());
        EXPECT_FALSE(terminal->everListed().contains(south1.device()));
        EXPECT_FALSE(terminal->everListed().contains(south2.device()));
    }
    for (LabTerminal *terminal : {&south1, &south2}) {
        SCOPED_TRACE(terminal->device().toStdString());
        EXPECT_FALSE(terminal->everListed().contains(north1.device()));
        EXPECT_FALSE(terminal->everListed().contains(north2.device()));
    }
}

TEST_F(LabNetworkTest, AnIntruderReplayingAndForgingEarlyStartsIsNeverMaster)
{
    LabTerminal &first = startTerminal(QStringLiteral("pos-3000000000001"));
    LabTerminal &second = startTerminal(QStringLiteral("pos-3000000000002"));
    LabTerminal &third = startTerminal(QStringLiteral("pos-3000000000003"));
    LabTerminal &intruder = startIntruder();
    ASSERT_TRUE(waitFor([&] {
        return allAgree({&first, &second, &third}, first.device())
                && intruder.output().contains("@heard " + first.device().toUtf8());
    })) << said().toStdString();

    // The oldest dies; the intruder goes on replaying its announcements.
    first.kill();
    ASSERT_TRUE(waitFor([&] {
        return listEachOther({&second, &third}) && allAgree({&second, &third}, second.device());
    })) << said().toStdString();
    second.forgetMasters();
    third.forgetMasters();
    // Twice the stale age of replays: the dead master never comes back, and
    // nobody ever heard of the invented one.
    QTest::qWait(int(2 * kStaleAge.count()));
    for (LabTerminal *terminal : {&first, &second, &third}) {
        SCOPED_TRACE(terminal->device().toStdString());
        EXPECT_FALSE(terminal->everListed().contains(kForgedDevice));
        EXPECT_FALSE(terminal->mastersNamed().contains(kForgedDevice));
    }
    for (LabTerminal *terminal : {&second, &third}) {
        SCOPED_TRACE(terminal->device().toStdString());
        EXPECT_FALSE(terminal->mastersNamed().contains(first.device()));
        EXPECT_FALSE(terminal->state().peers.contains(first.device()));
    }
    EXPECT_TRUE(allAgree({&second, &third}, second.device())) << said().toStdString();
}

TEST_F(LabNetworkTest, ASplitNetworkHasTwoMastersAndOneAgainWhenWhole)
{
    LabTerminal &first = startTerminal(QStringLiteral("pos-4000000000001"));
    LabTerminal &second = startTerminal(QStringLiteral("pos-4000000000002"));
    LabTerminal &third = startTerminal(QStringLiteral("pos-4000000000003"));
    ASSERT_TRUE(waitFor([&] {
        return allAgree({&first, &second, &third}, first.device());
    })) << said().toStdString();

    ASSERT_TRUE(network.detach(first.host()));
    ASSERT_TRUE(waitFor([&] {
        return first.agrees(QStringLiteral("standalone"), first.device())
                && listEachOther({&second, &third}) && allAgree({&second, &third}, second.device());
    })) << said().toStdString();

    ASSERT_TRUE(network.attach(first.host()));
    EXPECT_TRUE(waitFor([&] {
        return listEachOther({&first, &second, &third})
                && allAgree({&first, &second, &third}, first.device());
    })) << said().toStdString();
}

} // namespace
