/*
 * Checks that the call names the zone file only when TZ is unset, and that local times come out
 * the same as before it. The tests change TZ for the whole process, so the fixture saves it before
 * each test and restores it afterwards.
 */
#include "common/LocalZoneReadOnce.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace velmora::common;

namespace {

// Puts TZ back as the test found it.
class LocalZoneReadOnceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stays without a value when TZ is unset, so TearDown can tell unset from set and remove
        // the variable again.
        if (const char *tz = std::getenv("TZ"))
            m_saved = tz;
    }
    void TearDown() override
    {
        if (m_saved)
            ::setenv("TZ", m_saved->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> m_saved;
};

// What the C library and Qt make of local time at a few instants (both sides
// of a summer change in many zones).
std::string localTimeSeen()
{
    ::tzset();
    // tzname and timezone hold what the tzset() above has just read, so that call must come first.
    std::string seen = std::string(tzname[0]) + "/" + tzname[1] + " " + std::to_string(timezone);
    for (const qint64 seconds : {0LL, 1711846800LL, 1729990800LL, 1798761600LL})
        seen += " " + std::to_string(QDateTime::fromSecsSinceEpoch(seconds).offsetFromUtc());
    return seen;
}

} // namespace

TEST_F(LocalZoneReadOnceTest, NamesTheFileReadWhenUnsetAndKeepsAChosenZone)
{
    const struct
    {
        const char *before; // nullptr: unset
        const char *after;
    } cases[] = {
            {nullptr, ":/etc/localtime"},
            {"UTC", "UTC"},
            {"Asia/Baku", "Asia/Baku"},
            {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before ? c.before : "(unset)");
        if (c.before)
            ::setenv("TZ", c.before, 1);
        else
            ::unsetenv("TZ");
        readLocalZoneOnce();
        const char *now = std::getenv("TZ");
        // Stops the test here on null, since the next line needs a string to compare.
        ASSERT_NE(now, nullptr);
        EXPECT_STREQ(now, c.after);
    }
}

TEST_F(LocalZoneReadOnceTest, LocalTimesAreTheSameAsWithTheZoneUnset)
{
    ::unsetenv("TZ");
    // Taken before the call, because readLocalZoneOnce() leaves TZ set for whatever follows.
    const std::string unset = localTimeSeen();
    readLocalZoneOnce();
    EXPECT_EQ(localTimeSeen(), unset);
}
