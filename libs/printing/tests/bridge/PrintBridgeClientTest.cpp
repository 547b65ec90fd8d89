// The print bridge client against a fake bridge: the requests it sends, what
// counts as success, the printer list, and a bridge that is not there.
#include "FakeBackend.h"
#include "FakeRawPrinter.h"

#include "printing/PrintBridgeClient.h"

#include <QElapsedTimer>
#include <QJsonDocument>

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace velmora::printing;

namespace {

// A client of its own for each test, pointed at the fake bridge.
class BridgeTest : public ::testing::Test
{
protected:
    // Members are built in the order they are declared, so the fake bridge is already there when
    // the client asks for its baseUrl(). Swapping the two fields would make this read an object
    // that does not exist yet.
    BridgeTest()
        : client(bridge.baseUrl())
    {
    }
    // Declared before the client and so destroyed after it: the client never outlives the bridge
    // it points at.
    FakeBackend bridge;
    PrintBridgeClient client;
};

// The literal is read as UTF-8. Text that does not parse, or whose root is not an array, comes
// back as an empty array without an error.
QJsonArray contentOf(const char *json)
{
    return QJsonDocument::fromJson(json).array();
}

// Transliteration touches the "text" field alone: "Çay və şəkər" goes out as "Cay ve seker", while
// the QR data keeps its "ə", since a changed letter there would be a different link. The blanks
// around the target are sent as given, not trimmed.
TEST_F(BridgeTest, APrintSendsTheTargetTransliteratedContentAndTheCutInOrder)
{
    bridge.onJson("POST", QStringLiteral("/print"), 200, QJsonObject{{"ok", true}});
    const QJsonArray content = contentOf(R"([
        {"type": "text", "text": "Çay və şəkər", "bold": true},
        {"type": "separator"},
        {"type": "qr", "data": "https://ə.example", "size": 6}
    ])");
    // Kept to show that print() transliterates a copy and leaves the caller's array as it was.
    const QJsonArray original = content;
    EXPECT_TRUE(QCoro::waitFor(client.print(content, QStringLiteral(" usb:Xprinter-1 "))));
    EXPECT_EQ(content, original);

    // Stops the test here when nothing arrived, because first() on an empty list is not allowed.
    ASSERT_EQ(bridge.requests().size(), 1);
    const RecordedRequest request = bridge.requests().first();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    EXPECT_TRUE(request.header("Authorization").isEmpty());
    const QJsonArray sent = contentOf(R"([
        {"type": "text", "text": "Cay ve seker", "bold": true},
        {"type": "separator"},
        {"type": "qr", "data": "https://ə.example", "size": 6}
    ])");
    // The bodies are compared as bytes to pin the order target, content, cut, openDrawer. A
    // QJsonObject sorts its keys, so comparing parsed objects could not see the order, and
    // building the expected text from one would put "content" first.
    const QByteArray expectedBody = QByteArrayLiteral(R"({"target":" usb:Xprinter-1 ","content":)")
            + QJsonDocument(sent).toJson(QJsonDocument::Compact)
            + QByteArrayLiteral(R"(,"cut":true,"openDrawer":false})");
    EXPECT_EQ(request.body, expectedBody);
}

// Only status 200 with "ok" exactly true is a print (or a drawer) done.
TEST_F(BridgeTest, OnlyStatus200WithOkTrueCounts)
{
    struct Case
    {
        const char *name;
        FakeResponse response;
        bool expected;
    };
    // The rows with status 201 and 500 carry a perfect body, so the status alone must reject them.
    // "ok" as the text "true" must not be converted to a boolean. The last two rows have no body
    // to read at all.
    const QList<Case> cases{
            {"ok true", FakeResponse::json(200, QJsonObject{{"ok", true}}), true},
            {"ok as text", FakeResponse::json(200, QJsonObject{{"ok", "true"}}), false},
            {"ok false", FakeResponse::json(200, QJsonObject{{"ok", false}}), false},
            {"no ok", FakeResponse::json(200, QJsonObject{}), false},
            {"status 201", FakeResponse::json(201, QJsonObject{{"ok", true}}), false},
            {"status 500", FakeResponse::json(500, QJsonObject{{"ok", true}}), false},
            {"a list", FakeResponse::json(200, QJsonArray{true}), false},
            {"not JSON", FakeResponse{200, "ok", "text/plain"}, false},
            {"empty body", FakeResponse{200, QByteArray()}, false},
            {"hang-up", FakeResponse{.hangUp = true}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same two paths are registered again for each row, and the new answer has to take the
        // place of the one before; otherwise the first row's success would answer them all.
        bridge.on("POST", QStringLiteral("/print"), c.response);
        bridge.on("POST", QStringLiteral("/cash-drawer/open"), c.response);
        EXPECT_EQ(QCoro::waitFor(client.print(contentOf("[]"), QStringLiteral("usb:1"))),
                  c.expected);
        EXPECT_EQ(QCoro::waitFor(client.openCashDrawer(QStringLiteral("usb:1"))), c.expected);
    }
    // The requests of all rows have piled up by now. Each row sent the same target, so looking at
    // the first is enough; the body holds the target and nothing else.
    const QList<RecordedRequest> drawer = bridge.requestsTo(QStringLiteral("/cash-drawer/open"));
    ASSERT_FALSE(drawer.isEmpty());
    EXPECT_EQ(drawer.first().body, QByteArray(R"({"target":"usb:1"})"));
}

// An entry survives when it is an object with a non-empty target. A missing type becomes "unknown"
// and a missing label stays empty. "usb:B" before "usb:A" shows that nothing is sorted.
TEST_F(BridgeTest, ThePrinterListKeepsObjectsWithATargetInTheBridgesOrder)
{
    bridge.onJson("GET", QStringLiteral("/printers"), 200,
                  QJsonDocument::fromJson(R"({"data": [
        {"type": "usb", "target": "usb:B", "label": "Bar"},
        {"target": "usb:A", "label": "Kassa"},
        {"type": "usb", "label": "no target"},
        "usb:C",
        {"type": "usb", "target": "", "label": "empty target"},
        {"type": "net", "target": "usb:D"}
    ]})")
                          .object());
    const QList<DiscoveredPrinter> printers = QCoro::waitFor(client.listPrinters());
    // The extra parentheses keep the commas of the braced list from being taken as separate macro
    // arguments. QString() equals an empty string here, so the check does not tell a null label
    // from an empty one.
    EXPECT_EQ(printers,
              (QList<DiscoveredPrinter>{
                      {QStringLiteral("usb"), QStringLiteral("usb:B"), QStringLiteral("Bar")},
                      {QStringLiteral("unknown"), QStringLiteral("usb:A"), QStringLiteral("Kassa")},
                      {QStringLiteral("net"), QStringLiteral("usb:D"), QString()},
              }));
}

// A type that is present but not text drops its entry, unlike a missing type, which the test above
// expects as "unknown". The last row has a usable list, so only its status 500 can make the result
// empty.
TEST_F(BridgeTest, AnUnreadablePrinterListIsEmpty)
{
    const QList<QPair<int, const char *>> cases{
            {200, R"({"data": {"type": "usb"}})"},
            {200, R"({"data": [{"type": "usb", "target": 7}]})"},
            {200, R"({"data": [{"type": 1, "target": "usb:A"}]})"},
            {200, R"({"items": []})"},
            {200, R"([])"},
            {500, R"({"data": [{"target": "usb:A"}]})"},
    };
    for (const auto &[status, body] : cases) {
        SCOPED_TRACE(body);
        bridge.on("GET", QStringLiteral("/printers"), FakeResponse{status, QByteArray(body)});
        EXPECT_TRUE(QCoro::waitFor(client.listPrinters()).isEmpty());
    }
}

// The comparison is exact: "OK" in capitals fails, and so does the boolean true. The 503 row
// repeats the good body to show that the status counts too.
TEST_F(BridgeTest, HealthIsTrueOnlyForStatusOk)
{
    const QList<QPair<FakeResponse, bool>> cases{
            {FakeResponse::json(200, QJsonObject{{"status", "ok"}}), true},
            {FakeResponse::json(200, QJsonObject{{"status", "OK"}}), false},
            {FakeResponse::json(200, QJsonObject{{"status", true}}), false},
            {FakeResponse::json(503, QJsonObject{{"status", "ok"}}), false},
            {FakeResponse{200, "ok", "text/plain"}, false},
    };
    for (const auto &[response, expected] : cases) {
        bridge.on("GET", QStringLiteral("/health"), response);
        EXPECT_EQ(QCoro::waitFor(client.health()), expected) << response.body.toStdString();
    }
}

// The refusing fake supplies a port on which connections are turned down. One timer spans all four
// calls, so a refusal must be reported at once: two waits of the 1500 ms expected in the next test
// would already break the limit.
TEST(BridgeDownTest, ABridgeThatIsNotRunningGivesFalseAndAnEmptyList)
{
    FakeRawPrinter nobody(FakeRawPrinter::Options{.mode = FakeRawPrinter::Mode::refuse});
    PrintBridgeClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(nobody.port())));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(QCoro::waitFor(client.print(QJsonArray{}, QStringLiteral("usb:1"))));
    EXPECT_FALSE(QCoro::waitFor(client.openCashDrawer(QStringLiteral("usb:1"))));
    EXPECT_FALSE(QCoro::waitFor(client.health()));
    EXPECT_TRUE(QCoro::waitFor(client.listPrinters()).isEmpty());
    EXPECT_LT(timer.elapsed(), 2000);
}

// The lower limit shows that the client really waited instead of being refused, the upper one that
// it gave up by itself.
TEST(BridgeDownTest, ABridgeThatNeverAcceptsGivesFalseAfterTheConnectTimeOut)
{
    FakeRawPrinter silent(FakeRawPrinter::Options{.mode = FakeRawPrinter::Mode::neverAccept});
    PrintBridgeClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.port())));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(QCoro::waitFor(client.print(QJsonArray{}, QStringLiteral("usb:1"))));
    EXPECT_GE(timer.elapsed(), 1500);
    EXPECT_LT(timer.elapsed(), 3000);
}

} // namespace
