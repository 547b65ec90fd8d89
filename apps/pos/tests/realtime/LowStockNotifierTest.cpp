/*
 * Checks the low-stock list a terminal keeps, which is fed in two ways: single warnings from a
 * fake socket and whole lists fetched from a fake HTTP backend. The fixture holds the parts a
 * notifier needs, and the tests build their own notifier on them, stubbing the reply with answer()
 * before they wait for refreshFromServer(). The two feeds follow different rules: a pushed warning
 * is merged by product, cuts the list to fifty and sounds a tone, while a refresh takes the
 * server's list as it stands and is silent. The last tests cover the launcher's count and the
 * listeners' registration on the socket.
 */
#include "platform/api/ApiClient.h"
#include "core/realtime/LowStockNotifier.h"
#include "core/realtime/SocketStatusNotifier.h"
#include "features/dashboard/LowStockLauncherCount.h"

#include "FakeBackend.h"
#include "fixtures/FakeLowStockSocket.h"
#include "fixtures/RecordingTones.h"
#include "TaskWait.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Keeps order and repeats, so comparing the result checks positions and duplicates, not just which
// products are there.
QStringList idsOf(const LowStockNotifier &holder)
{
    QStringList ids;
    for (const auto &item : holder.state().items)
        ids << item.productId;
    return ids;
}

// `stock` is a JSON value, not a number, so that a test can send text or a bool in its place.
QJsonObject stockRow(const QString &id, const QJsonValue &stock = 1)
{
    return QJsonObject{
            {"id", id}, {"name", "Item " + id}, {"stockQuantity", stock}, {"reorderPoint", 5}};
}

// The members are built in declaration order: `api` asks `backend` for its address, so `backend`
// must stay above it. Notifiers are locals of the test bodies and so are gone before the socket
// they listen to.
class LowStockNotifierTest : public ::testing::Test
{
protected:
    FakeBackend backend;
    ApiClient api{backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage()};
    FakeLowStockSocket socket;
    RecordingTones tones;

    void answer(const QJsonValue &body, int status = 200)
    {
        backend.onJson("GET", QStringLiteral("/api/v1/inventory/stock/low-stock"), status, body);
    }
};

} // namespace

TEST_F(LowStockNotifierTest, SocketWarningsGoOnTopOncePerProductAndSound)
{
    LowStockNotifier holder(socket, api, tones);
    QSignalSpy changed(&holder, &Observable::changed);
    socket.warn("a");
    socket.warn("b");
    // The list is b, a at this point; the repeated product moves to the top with its new name
    // instead of adding a third entry.
    socket.warn("a", QStringLiteral("Süd 2"));
    EXPECT_EQ(idsOf(holder), (QStringList{"a", "b"}));
    EXPECT_EQ(holder.state().items.first().name, QStringLiteral("Süd 2"));
    EXPECT_EQ(holder.state().unreadCount(), 2);
    // The repeated warning sounds and signals a change too: three warnings, three tones, although
    // only two entries remain.
    EXPECT_EQ(tones.played, (QList<AlertTones::Tone>(3, AlertTones::Tone::order)));
    EXPECT_EQ(changed.count(), 3);

    holder.dismiss("a");
    EXPECT_EQ(idsOf(holder), QStringList{"b"});
    holder.dismiss("missing");
    // Three warnings and one real dismissal make four; dismissing an unknown product signals
    // nothing.
    EXPECT_EQ(changed.count(), 4);
    holder.clear();
    EXPECT_TRUE(holder.state().items.isEmpty());
    socket.warn("b"); // a cleared item comes back with the next warning
    EXPECT_EQ(idsOf(holder), QStringList{"b"});
}

TEST_F(LowStockNotifierTest, TheSocketKeepsFiftyButARefreshKeepsAll)
{
    QJsonArray rows;
    for (int i = 0; i < 80; ++i)
        rows.append(stockRow(QString::number(i)));
    answer(QJsonObject{{"data", rows}});
    LowStockNotifier holder(socket, api, tones);
    waitOrThrow(holder.refreshFromServer());
    EXPECT_EQ(holder.state().items.size(), 80);
    EXPECT_TRUE(tones.played.isEmpty()); // a refresh sounds nothing

    socket.warn("new");
    ASSERT_EQ(holder.state().items.size(), 50);
    EXPECT_EQ(holder.state().items[0].productId, QStringLiteral("new"));
    // The new warning goes on top of rows 0 to 79, and the cut to fifty leaves it plus rows 0 to
    // 48.
    EXPECT_EQ(holder.state().items[49].productId, QStringLiteral("48"));
}

TEST_F(LowStockNotifierTest, RefreshReadsTheServerListOrLeavesTheListAlone)
{
    // A reply that parses but holds no list empties the entries, while one unreadable element or
    // an error status rejects the whole reply.
    const struct
    {
        const char *name;
        QJsonValue body;
        int status;
        std::optional<QStringList> ids; // none: the list stays as it was
    } cases[] = {
            {"bare list", QJsonArray{stockRow("x"), stockRow("y")}, 200, QStringList{"x", "y"}},
            {"data list", QJsonObject{{"data", QJsonArray{stockRow("x"), stockRow("y")}}}, 200,
             QStringList{"x", "y"}},
            {"duplicates kept", QJsonArray{stockRow("x"), stockRow("x")}, 200,
             QStringList{"x", "x"}},
            {"data not a list", QJsonObject{{"data", QJsonObject{}}}, 200, QStringList{}},
            {"object without data", QJsonObject{{"items", QJsonArray{stockRow("x")}}}, 200,
             QStringList{}},
            {"one malformed element", QJsonArray{stockRow("x"), 5}, 200, std::nullopt},
            {"id not text", QJsonArray{QJsonObject{{"id", 1}, {"name", "n"}}}, 200, std::nullopt},
            {"name missing", QJsonArray{QJsonObject{{"id", "x"}}}, 200, std::nullopt},
            {"server error", QJsonObject{{"message", "down"}}, 500, std::nullopt},
    };
    for (const auto &c : cases) {
        LowStockNotifier holder(socket, api, tones);
        // This entry tells the outcomes apart: it disappears when a reply is taken and is the only
        // one left when a reply is refused.
        socket.warn("before");
        answer(c.body, c.status);
        waitOrThrow(holder.refreshFromServer());
        EXPECT_EQ(idsOf(holder), c.ids.value_or(QStringList{"before"})) << c.name;
    }
}

TEST_F(LowStockNotifierTest, RefreshReadsNumbersAndNumericTexts)
{
    // A stock that can't be read as a number, here `true` and "x", becomes 0 and its row stays,
    // whereas a bad id or name refuses the reply.
    answer(QJsonArray{stockRow("a", "3.5"), stockRow("b", true), stockRow("c", "x"),
                      stockRow("d", 2)});
    LowStockNotifier holder(socket, api, tones);
    waitOrThrow(holder.refreshFromServer());
    ASSERT_EQ(holder.state().items.size(), 4);
    EXPECT_DOUBLE_EQ(holder.state().items[0].currentStock, 3.5);
    EXPECT_DOUBLE_EQ(holder.state().items[1].currentStock, 0);
    EXPECT_DOUBLE_EQ(holder.state().items[2].currentStock, 0);
    EXPECT_DOUBLE_EQ(holder.state().items[3].currentStock, 2);
    EXPECT_DOUBLE_EQ(holder.state().items[3].reorderPoint, 5);
    EXPECT_EQ(holder.state().items[0].name, QStringLiteral("Item a"));
}

TEST_F(LowStockNotifierTest, TheLauncherCountsTheEntries)
{
    LowStockNotifier holder(socket, api, tones);
    LowStockLauncherCount launcher(holder);
    QSignalSpy changed(&launcher, &LowStockListInterface::changed);
    socket.warn("a");
    socket.warn("b");
    EXPECT_EQ(launcher.count(), 2);
    EXPECT_EQ(changed.count(), 2);
}

// The inner scope destroys both holders while the socket lives on; a callback left registered
// would then run on a dead object.
TEST_F(LowStockNotifierTest, DestroyedHoldersListenNoMore)
{
    {
        LowStockNotifier holder(socket, api, tones);
        SocketStatusNotifier status(socket);
        EXPECT_FALSE(socket.lowStock.isEmpty());
        EXPECT_FALSE(socket.status.isEmpty());
    }
    EXPECT_TRUE(socket.lowStock.isEmpty());
    EXPECT_TRUE(socket.status.isEmpty());
}

TEST(SocketStatusNotifier, FollowsConnectAndDisconnect)
{
    FakeLowStockSocket socket;
    // Set before the notifier exists, so no status change announces it and the value has to be
    // read at construction.
    socket.connected = true;
    SocketStatusNotifier status(socket);
    EXPECT_TRUE(status.state()); // the client's value when the holder is made
    QSignalSpy changed(&status, &Observable::changed);
    socket.setConnected(false);
    EXPECT_FALSE(status.state());
    socket.setConnected(true);
    EXPECT_TRUE(status.state());
    EXPECT_EQ(changed.count(), 2);
}
