// The master's interface made at its first start and kept from then on.
#include "LanServerFixture.h"

#include "core/lan/LanServerOnDemand.h"

#include <gtest/gtest.h>

using namespace velmora::pos;

// Wraps a LanServerOnDemand around a factory that counts its calls in `makes`, so a test can tell
// a newly made server from the kept one. Start and stop go through the wrapper, while made()
// reaches the server beneath for its listening state and identity.
class LanServerOnDemandTest : public LanServerTest
{
protected:
    void TearDown() override
    {
        // The made server was built from the fixture's db() and *discovery, so it goes before the
        // base class takes those down.
        onDemand.reset();
        LanServerTest::TearDown();
    }

    // The downcast holds because the factory below returns a LanServer; before the first start the
    // null pointer passes through it unchanged.
    LanServer *made() const { return static_cast<LanServer *>(onDemand->made()); }

    int makes = 0;
    std::unique_ptr<LanServerOnDemand> onDemand =
            std::make_unique<LanServerOnDemand>([this]() -> std::unique_ptr<LanServerControl> {
                ++makes;
                return std::make_unique<LanServer>(db(), *discovery, serverOptions());
            });
};

TEST_F(LanServerOnDemandTest, NothingIsMadeUntilTheFirstStart)
{
    EXPECT_FALSE(onDemand->isStarted());
    // Stopping what was never started makes nothing.
    waitOrThrow(onDemand->stop());
    EXPECT_EQ(makes, 0);
    EXPECT_EQ(onDemand->made(), nullptr);
    EXPECT_FALSE(onDemand->isStarted());
}

TEST_F(LanServerOnDemandTest, TheFirstStartMakesTheServerWhichIsKeptAcrossStops)
{
    waitOrThrow(onDemand->start(kMasterId, restaurantOf(kMasterTenant)));
    ASSERT_EQ(makes, 1);
    LanServer *first = made();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(onDemand->isStarted());
    EXPECT_TRUE(first->isListening());
    EXPECT_EQ(first->deviceId(), kMasterId);

    waitOrThrow(onDemand->stop());
    EXPECT_FALSE(onDemand->isStarted());
    EXPECT_FALSE(first->isListening());
    EXPECT_EQ(made(), first);

    // The same server serves again: the nonces it has seen stay used.
    waitOrThrow(onDemand->start(kMasterId, restaurantOf(kMasterTenant)));
    EXPECT_EQ(makes, 1);
    EXPECT_EQ(made(), first);
    EXPECT_TRUE(onDemand->isStarted());
    EXPECT_TRUE(first->isListening());
}
