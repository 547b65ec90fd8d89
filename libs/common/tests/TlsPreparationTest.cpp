/*
 * Checks which address schemes trigger the preparation and that it runs once for each time it is
 * set. A counter captured by the work shows how often it ran.
 */
#include "common/TlsPreparation.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace velmora::common;

namespace {

class TlsPreparationTest : public ::testing::Test
{
protected:
    // The stored work outlives a test and refers to that test's local counter, so it is replaced
    // with an empty one.
    void TearDown() override { setTlsPreparation({}); }
};

} // namespace

TEST_F(TlsPreparationTest, OnlyEncryptedAddressesPrepareAndOnlyOnce)
{
    const struct
    {
        const char *url;
        int prepared;
    } cases[] = {
            {"http://127.0.0.1:8787/api/v1", 0},
            {"ws://127.0.0.1:8787/realtime", 0},
            {"file:///tmp/a", 0},
            {"", 0},
            {"https://api.example/api/v1", 1},
            {"HTTPS://api.example/api/v1", 1},
            {"wss://api.example/realtime", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        int prepared = 0;
        // Setting the work also clears the done flag, so each row starts afresh.
        setTlsPreparation([&prepared] { ++prepared; });
        EXPECT_EQ(prepared, 0) << "naming the preparation ran it";
        prepareTlsFor(QUrl(QString::fromLatin1(c.url)));
        // The repeated call must leave the count at 1 for encrypted addresses.
        prepareTlsFor(QUrl(QString::fromLatin1(c.url)));
        EXPECT_EQ(prepared, c.prepared);
    }
}

TEST_F(TlsPreparationTest, WithoutAPreparationNothingRunsAndALaterOneStillDoes)
{
    prepareTls();
    int prepared = 0;
    setTlsPreparation([&prepared] { ++prepared; });
    prepareTls();
    prepareTls();
    EXPECT_EQ(prepared, 1);
}
