/*
 * Checks how version text is packed into integers and the strict comparison built on that.
 */
#include "common/AppVersion.h"

#include <gtest/gtest.h>

using namespace velmora::common;

TEST(AppVersion, ToIntReadsPiecesAndDefaultsToZero)
{
    const struct
    {
        const char *text;
        qint64 expected;
    } cases[] = {
            {"2.8.0", 2008000},    {"1.5.83", 1005083}, {"3", 3000000}, {"2.10", 2010000},
            {"2.8.0.99", 2008000}, {"2.x.1", 2000001},  {"", 0},        {"beta", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppVersion::toInt(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(AppVersion, IsNewerComparesWithTheRunningVersion)
{
    EXPECT_TRUE(AppVersion::isNewer(u"2.8.1", u"2.8.0"));
    // Compared as numbers, 2010000 against 2008000; as plain text "2.10.0" would sort below
    // "2.8.0".
    EXPECT_TRUE(AppVersion::isNewer(u"2.10.0", u"2.8.0"));
    EXPECT_FALSE(AppVersion::isNewer(u"2.8.0", u"2.8.0"));
    EXPECT_FALSE(AppVersion::isNewer(u"2.7.99", u"2.8.0"));
    // A piece that is no number packs to 0, which is below 2008000.
    EXPECT_FALSE(AppVersion::isNewer(u"garbage", u"2.8.0"));
}
