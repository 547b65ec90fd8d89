/*
 * Checks that the realtime origin keeps only scheme, host and port, and comes from the configured
 * address, else the API base, else a built-in https address.
 */
#include "platform/api/ApiBase.h"
#include "core/realtime/RealtimeAddress.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

TEST(RealtimeAddress, TheOriginOfTheConfiguredAddressElseOfTheApiBase)
{
    // Neither argument yields an origin here, so this is the built-in one, which the last two rows
    // expect.
    const QString builtIn = resolveRealtimeOrigin(QString(), QStringLiteral("no address"));
    EXPECT_TRUE(isHttpsAddress(builtIn)) << builtIn.toStdString();

    // Only a blank setting falls through to the API base: "rt.example.com" has no scheme and gives
    // the built-in origin although its base is valid.
    const struct
    {
        const char *configured;
        const char *apiBase;
        QString expected;
    } cases[] = {
            {"", "http://127.0.0.1:8787/api/v1", QStringLiteral("http://127.0.0.1:8787")},
            {"   ", "https://pos.example/api/v2", QStringLiteral("https://pos.example")},
            {"wss://rt.example.com/socket?x=1#f", "", QStringLiteral("wss://rt.example.com")},
            {" https://rt.example.com:8443/ ", "", QStringLiteral("https://rt.example.com:8443")},
            {"http://[::1]:3000/x", "", QStringLiteral("http://[::1]:3000")},
            {"rt.example.com", "http://127.0.0.1:1/api/v1", builtIn},
            {"", "garbage", builtIn},
    };
    for (const auto &c : cases)
        EXPECT_EQ(resolveRealtimeOrigin(QString::fromLatin1(c.configured),
                                        QString::fromLatin1(c.apiBase)),
                  c.expected)
                << c.configured << " | " << c.apiBase;
}
