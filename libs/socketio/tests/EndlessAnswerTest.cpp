#include "ClientProbe.h"

#include "EndlessServer.h"
#include "ResidentMemory.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace velmora::socketio;

// A server whose answer to the WebSocket handshake, or whose first message,
// never ends: the connection fails, and meanwhile the client holds no more
// than a message at its limit and a little.
TEST(ClientWithEndlessServer, AnEndlessAnswerKeepsMemoryWithin24MiBOfTwiceTheMessageLimit)
{
    using Shape = EndlessServer::Shape;
    const struct
    {
        const char *name;
        Shape shape;
        const char *why; // in the error, when it is ours (else the WebSocket's words)
    } cases[] = {
            {"handshake answered, chunked", Shape::chunked, ""},
            {"handshake answered without a length or chunks", Shape::unchunked, ""},
            {"handshake answered by a slow drip", Shape::drip, ""},
            {"a handshake head without end", Shape::head, ""},
            {"a first message without end", Shape::message, "a message over 16777216 bytes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EndlessServer server(c.shape);
        ClientOptions options;
        options.origin = QUrl(server.url());
        // The other shapes fail on their first bytes; the endless message must
        // be ended by its limit, not by this clock, also under the sanitizers
        // on a busy machine (where reading 16 MiB took over 3 s).
        options.handshakeTimeoutMs = 30000;
        Client client(options);
        ClientProbe probe;
        probe.watch(&client);
        PeakResidentGrowth growth;
        client.open();
        EXPECT_TRUE(waitUntil([&] { return !probe.closeReasons.isEmpty(); }, 60000));
        const qint64 grown = growth.bytes();
        std::printf("peak growth, realtime socket, %s: %.1f MiB in %.1f s (%s)\n", c.name,
                    grown / 1048576.0, probe.clock.elapsed() / 1000.0,
                    qPrintable(probe.log.join(QStringLiteral(", "))));
        std::fflush(stdout);
        EXPECT_FALSE(probe.log.contains(QStringLiteral("opened")));
        ASSERT_FALSE(probe.errors.isEmpty());
        EXPECT_TRUE(probe.errors.first().contains(QLatin1String(c.why)))
                << probe.errors.first().toStdString();
        // A text message is put together as UTF-16: two bytes held for each
        // byte taken, up to the limit.
        EXPECT_LT(grown, 2 * options.maxIncomingBytes + 24 * 1024 * 1024 + sanitizerSlack())
                << grown / (1024 * 1024) << " MiB";
    }
}
