#include "core/database/tables/SyncQueue.h"
#include "core/sync/PushInFlight.h"

#include <gtest/gtest.h>

#include <optional>

using namespace velmora::pos;

namespace {

SyncQueueEntity queueRowWithId(qint64 id)
{
    SyncQueueEntity::Data data;
    data.id = id;
    return SyncQueueEntity(data);
}

// A writer that changes unsent rows must know which ones a push has taken:
// from the start of the push, before its batch is read, every row counts;
// once read, the batch's rows; after it, none.
TEST(PushInFlight, CoversEveryRowUntilTheBatchIsReadThenItsRowsUntilThePushEnds)
{
    PushInFlight flight;
    EXPECT_FALSE(flight.isInFlight(1));
    {
        PushInFlight::Scope push(flight);
        EXPECT_TRUE(flight.isInFlight(1));
        EXPECT_TRUE(flight.isInFlight(7));
        push.holds({queueRowWithId(1), queueRowWithId(2)});
        EXPECT_TRUE(flight.isInFlight(1));
        EXPECT_TRUE(flight.isInFlight(2));
        EXPECT_FALSE(flight.isInFlight(7));
    }
    EXPECT_FALSE(flight.isInFlight(1));
    EXPECT_FALSE(flight.isInFlight(2));
}

} // namespace
