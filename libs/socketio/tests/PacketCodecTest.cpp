/*
 * Tests the Engine.IO and Socket.IO text codecs and the Backoff delays in memory, with no socket
 * or server. Most tests walk a table of inputs and expected results, so a new case is usually a
 * new row. The order follows the layers: first the Engine.IO frame and its open packet, then the
 * Socket.IO packet that travels as the data of an Engine.IO message frame. Refusal is part of the
 * contract: a decoder given malformed text returns a result without a value and with a non-empty
 * error. One test feeds deeply nested and random text to the parsers.
 */
#include "socketio/Backoff.h"
#include "socketio/EngineIoPacket.h"
#include "socketio/SocketIoPacket.h"
#include "JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace velmora::socketio;

namespace {

} // namespace

// Only the first character is the type, and the rest is handed on untouched: "442[\"e\"]" is a
// message whose data "42[\"e\"]" still holds the Socket.IO type 2 behind another 4. Rows with
// std::nullopt must be refused, the empty frame included.
TEST(EngineIoPacket, DecodesEveryTypeAndRefusesTheRest)
{
    const struct
    {
        QString frame;
        std::optional<engine::PacketType> type;
        QString data;
    } cases[] = {
            {"0{\"sid\":\"a\"}", engine::PacketType::Open, "{\"sid\":\"a\"}"},
            {"1", engine::PacketType::Close, ""},
            {"2", engine::PacketType::Ping, ""},
            {"3probe", engine::PacketType::Pong, "probe"},
            {"442[\"e\"]", engine::PacketType::Message, "42[\"e\"]"},
            {"6", engine::PacketType::Noop, ""},
            {"", std::nullopt, ""},
            {"7", std::nullopt, ""},
            {"b4AAA", std::nullopt, ""},
            {"-1", std::nullopt, ""},
            {QString(QChar(0x0660)), std::nullopt, ""}, // an Arabic-Indic zero is no type
    };
    for (const auto &c : cases) {
        const auto decoded = engine::decode(c.frame);
        // An assertion rather than an expectation: it ends the test on a mismatch, so the lines
        // below never dereference an empty optional.
        ASSERT_EQ(decoded.value.has_value(), c.type.has_value()) << c.frame.toStdString();
        if (c.type) {
            EXPECT_EQ(decoded.value->type, *c.type) << c.frame.toStdString();
            EXPECT_EQ(decoded.value->data, c.data) << c.frame.toStdString();
        } else {
            EXPECT_FALSE(decoded.error.isEmpty());
        }
    }
    EXPECT_EQ(engine::encode(engine::PacketType::Pong), "3");
    // Encoding puts the type digit directly before the data: 4 for a message and then "2" gives
    // "42".
    EXPECT_EQ(engine::encode(engine::PacketType::Message, "2"), "42");
}

// The good packet also has an "upgrades" member that is not checked here, and its presence must
// not cause a refusal.
TEST(EngineIoPacket, ReadsTheOpenPacketStrictly)
{
    const auto good = engine::parseOpen(
            R"({"sid":"s1","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})");
    ASSERT_TRUE(good) << good.error.toStdString();
    EXPECT_EQ(good.value->sid, "s1");
    EXPECT_EQ(good.value->pingIntervalMs, 25000);
    EXPECT_EQ(good.value->pingTimeoutMs, 20000);
    EXPECT_EQ(good.value->maxPayload, 1000000);
    // The limit may be left out and then reads as 0, meaning none was given. A pingTimeout of 0 is
    // accepted too.
    const auto noLimit = engine::parseOpen(R"({"sid":"s1","pingInterval":1,"pingTimeout":0})");
    ASSERT_TRUE(noLimit);
    EXPECT_EQ(noLimit.value->maxPayload, 0);

    // Each row breaks one rule: the text must be a JSON object, sid a non-empty text, and the ping
    // interval a whole number that is not negative and fits its range. A maxPayload that is
    // present must be a positive number; an explicit 0 is refused, so it can't be mistaken for a
    // missing limit.
    const char *bad[] = {
            "",
            "[]",
            "not json",
            R"({"pingInterval":1,"pingTimeout":1})",
            R"({"sid":"","pingInterval":1,"pingTimeout":1})",
            R"({"sid":7,"pingInterval":1,"pingTimeout":1})",
            R"({"sid":"s","pingInterval":"1","pingTimeout":1})",
            R"({"sid":"s","pingInterval":-1,"pingTimeout":1})",
            R"({"sid":"s","pingInterval":1.5,"pingTimeout":1})",
            R"({"sid":"s","pingInterval":1e300,"pingTimeout":1})",
            R"({"sid":"s","pingInterval":1,"pingTimeout":1,"maxPayload":0})",
            R"({"sid":"s","pingInterval":1,"pingTimeout":1,"maxPayload":"big"})",
    };
    for (const char *text : bad)
        EXPECT_FALSE(engine::parseOpen(text)) << text;
}

// The parts come in a fixed order: type digit, namespace with a comma, id, payload. The default
// namespace "/" is left out, so an event with id 12 starts "212[", while an ack with id 0 in "/x"
// is "3/x,0[]": 0 is a real id and must be written, unlike std::nullopt.
TEST(SocketIoPacket, EncodesNamespacesIdsAndPayloads)
{
    using packet::Packet;
    using packet::PacketType;
    const struct
    {
        Packet packet;
        QString text;
    } cases[] = {
            {Packet{PacketType::Connect, "/", std::nullopt, json(R"({"token":"t"})")},
             R"(0{"token":"t"})"},
            {Packet{PacketType::Connect, "/realtime", std::nullopt, QJsonObject{}},
             "0/realtime,{}"},
            {Packet{PacketType::Disconnect, "/admin", std::nullopt, QJsonValue::Undefined},
             "1/admin,"},
            {Packet{PacketType::Event, "/", 12, json(R"(["hi",{"a":[1,null]}])")},
             R"(212["hi",{"a":[1,null]}])"},
            {Packet{PacketType::Ack, "/x", 0, QJsonArray{}}, "3/x,0[]"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(packet::encode(c.packet), c.text);
        // What we send reads back the same (connect and event as a server sees them).
        const auto back = packet::decode(c.text);
        // Every row of the table meets this condition. It leaves room for a connect without an
        // object, which encode might write but decode refuses.
        if (c.packet.type == PacketType::Disconnect || c.packet.type == PacketType::Ack
            || c.packet.type == PacketType::Event
            || (c.packet.type == PacketType::Connect && c.packet.data.isObject())) {
            ASSERT_TRUE(back) << c.text.toStdString() << ": " << back.error.toStdString();
            EXPECT_EQ(back.value->nsp, c.packet.nsp);
            EXPECT_EQ(back.value->id, c.packet.id);
            // For the disconnect row this means that decode leaves the data undefined; a JSON null
            // would not compare equal.
            EXPECT_EQ(back.value->data, c.packet.data);
        }
    }
}

// A namespace that ends the text may drop its comma, as in "1/realtime", but one followed by a
// payload may not, as in "2/x[\"e\"]". The overlong id, 1234567890123456, would fit a qint64, so
// the decoder has to keep a lower limit of its own.
TEST(SocketIoPacket, DecodesServerPacketsAndRefusesMalformedOnes)
{
    using packet::PacketType;
    const struct
    {
        QString text;
        bool ok;
        // Defaults for the members a row leaves out: the root namespace and no id. Refused rows
        // give none of them, since they are never compared.
        PacketType type = PacketType::Event;
        QString nsp = "/";
        std::optional<qint64> id = std::nullopt;
    } cases[] = {
            {R"(0{"sid":"x"})", true, PacketType::Connect},
            {R"(0/realtime,{"sid":"x"})", true, PacketType::Connect, "/realtime"},
            {"1", true, PacketType::Disconnect},
            {"1/realtime,", true, PacketType::Disconnect, "/realtime"},
            {"1/realtime", true, PacketType::Disconnect, "/realtime"},
            {R"(2["order.created",{"data":{}}])", true, PacketType::Event},
            {R"(2/realtime,7["e"])", true, PacketType::Event, "/realtime", 7},
            {"3/x,42[]", true, PacketType::Ack, "/x", 42},
            {R"(4{"message":"no"})", true, PacketType::ConnectError},
            // Malformed or unsupported.
            {"", false},
            {"7", false},
            {"x", false},
            {R"(51-["e",{"_placeholder":true,"num":0}])", false},
            {"61-0[]", false},
            {"0", false},                         // connect without its object
            {"0[]", false},                       // connect with a list
            {"4", false},                         // connect error without its object
            {R"(4"no")", false},                  // a plain text where an object belongs
            {"2", false},                         // event without its list
            {"2[]", false},                       // event without a name
            {"2[1]", false},                      // event name not a text
            {R"(2{"e":1})", false},               // event as an object
            {"3[]", false},                       // ack without an id
            {"31", false},                        // ack without its list
            {R"(2["e",{"a":)", false},            // truncated
            {R"(2["e"]x)", false},                // trailing bytes
            {R"(2/x["e"])", false},               // namespace without its comma
            {R"(21234567890123456["e"])", false}, // id past any counter
            {R"(2"e")", false},                   // a scalar payload
            {"2null", false},
    };
    for (const auto &c : cases) {
        const auto decoded = packet::decode(c.text);
        ASSERT_EQ(bool(decoded), c.ok)
                << c.text.toStdString() << ": " << decoded.error.toStdString();
        if (!c.ok) {
            EXPECT_FALSE(decoded.error.isEmpty());
            // A refused text has no value, so the comparisons below must be skipped.
            continue;
        }
        EXPECT_EQ(decoded.value->type, c.type) << c.text.toStdString();
        EXPECT_EQ(decoded.value->nsp, c.nsp) << c.text.toStdString();
        EXPECT_EQ(decoded.value->id, c.id) << c.text.toStdString();
    }
    // Binary packets are refused by name, so that their error can be told from that of a damaged
    // frame.
    EXPECT_TRUE(packet::decode("51-[]").error.contains("binary"));
}

TEST(SocketIoPacket, SurvivesDeepNestingAndRandomFrames)
{
    // The brackets balance, so this is well-formed JSON and its depth of over 100000 levels is the
    // only ground for refusing it.
    QString deep = "2[\"e\",";
    deep += QString(100000, u'[') + QString(100000, u']') + "]";
    EXPECT_FALSE(packet::decode(deep)); // refused, not a stack overflow

    // Random frames built from the characters that matter to the format.
    QRandomGenerator random(20261215);
    const QString alphabet = QStringLiteral("0123456789/,[]{}\":-.enulrtsaxé ");
    for (int i = 0; i < 20000; ++i) {
        QString frame;
        // The upper bound is exclusive: frames have 1 to 23 characters.
        const int length = random.bounded(1, 24);
        for (int j = 0; j < length; ++j)
            frame += alphabet.at(random.bounded(alphabet.size()));
        const auto decoded = packet::decode(frame);
        if (!decoded)
            EXPECT_FALSE(decoded.error.isEmpty());
        const auto engineDecoded = engine::decode(frame);
        // Reached only by frames starting with 0. The result is not looked at: the point is that
        // parseOpen returns, whatever it is given.
        if (engineDecoded && engineDecoded.value->type == engine::PacketType::Open)
            engine::parseOpen(engineDecoded.value->data);
    }
}

// The rows fix the order of the steps: double, cap, spread, cap again. At the low end the fifth
// delay is 1600 capped to 1000 and then halved to 500; halving first would give 800. At the high
// end the fourth is 800 * 1.5 = 1200, capped to 1000. A maximum below the minimum counts as the
// minimum, hence 300 twice.
TEST(Backoff, DoublesUpToTheMaximumAndSpreadsByTheRandomization)
{
    const struct
    {
        const char *name;
        int min, max;
        double randomization, random;
        std::vector<int> delays;
    } cases[] = {
            {"no jitter", 100, 1000, 0.0, 0.9, {100, 200, 400, 800, 1000, 1000}},
            {"middle of the spread", 100, 1000, 0.5, 0.5, {100, 200, 400, 800, 1000}},
            {"low end", 100, 1000, 0.5, 0.0, {50, 100, 200, 400, 500}},
            {"high end is capped", 100, 1000, 0.5, 1.0, {150, 300, 600, 1000, 1000}},
            {"maximum below minimum", 300, 100, 0.0, 0.0, {300, 300}},
    };
    for (const auto &c : cases) {
        // The random source is replaced by a constant, so that each delay is exact: 0.0 gives the
        // low end of the spread, 0.5 its middle and 1.0 its high end.
        Backoff backoff(c.min, c.max, c.randomization, [r = c.random] { return r; });
        std::vector<int> delays;
        for (size_t i = 0; i < c.delays.size(); ++i)
            delays.push_back(backoff.next());
        EXPECT_EQ(delays, c.delays) << c.name;
        EXPECT_EQ(backoff.attempts(), int(c.delays.size())) << c.name;
    }
    // With a randomization of 0 the built-in random source has no effect, so the check after reset
    // can expect exactly 100. Doubling 100 a hundred times would leave the range of int long
    // before the end.
    Backoff backoff(100, 5000, 0.0);
    for (int i = 0; i < 100; ++i)
        EXPECT_LE(backoff.next(), 5000); // no overflow however long it goes on
    backoff.reset();
    EXPECT_EQ(backoff.next(), 100);
}
