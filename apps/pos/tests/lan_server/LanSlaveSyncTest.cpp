// A slave handing its queue to a real master on loopback and copying the
// master's open orders and tables back into its own store.
#include "LanServerFixture.h"

#include "core/lan/LanElectionService.h"
#include "core/lan/LanRelayHandOver.h"
#include "core/lan/LanSyncService.h"
#include "core/sync/ParkedEntries.h"
#include "core/sync/SyncJson.h"
#include "core/sync/SyncVocabulary.h"

#include "platform/api/ApiClient.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/orders/OrderService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/SyncService.h"

#include "fixtures/CatalogSeed.h"
#include "fixtures/ProgramPrintPeers.h"
#include "fixtures/FakeNetworkMonitor.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using namespace std::chrono_literals;

// Sets up a slave terminal with its own store, discovery, election and LanSyncService against the
// base fixture's real LanServer. A test queues entries in slaveDb, makes the master known with
// hearMaster() and calls syncViaLan(), which sends the queue and, if that works, brings the
// master's open orders and tables back. Results are read from both stores: status, refusals and
// reason on the slave's rows, orders and relayed entries on the master. Both sides run on the
// fixture's `now`, so silence is made by moving it and calling checkStale(). The second fixture
// lets a real order service fill the queue.
const QString kHandingSlaveId = QStringLiteral("pos-slave");
const QString kSlaveTable = QStringLiteral("tbl_salon_1");
const QString kOtherSlaveTable = QStringLiteral("tbl_salon_2");

// A slave serves nothing.
class IdleLanServer : public LanServerControl
{
public:
    // Completes at once and leaves isStarted() false, so the sync service can await it like a real
    // server without a port being opened.
    QCoro::Task<> start(QString, LanRestaurant) override { co_return; }
    QCoro::Task<> stop() override { co_return; }
    bool isStarted() const override { return false; }
};

} // namespace

// Adds the slave's half to the master of the base fixture. The parts are built from the store
// upwards and released the other way round, since each later one is built on those before it.
class LanSlaveSyncTest : public LanServerTest
{
protected:
    void SetUp() override
    {
        LanServerTest::SetUp();
        // Both stores get the same catalog, so a table or product id in an entry means the same
        // row on either side.
        CatalogSeed::loadInto(db());
        startServer();
        // The master takes entries from a terminal it currently hears; without this the pushes
        // would be refused, as the test with the 403 shows.
        hearPeer(kHandingSlaveId, QStringLiteral("10.0.0.7"), 1);

        slaveDb =
                std::make_unique<AppDatabase>(m_slaveDir.filePath(QStringLiteral("slave.sqlite")));
        CatalogSeed::loadInto(*slaveDb);
        LanDiscoveryService::Options options;
        options.bindAddress = QHostAddress(QHostAddress::LocalHost);
        // Port 0 lets the system choose a free one, so parallel runs do not collide; hearMaster()
        // asks for the result with boundPort().
        options.port = 0;
        // The slave announces itself to nobody, which leaves hearPeer() as the way the master
        // learns of it.
        options.destinations = [] { return QList<LanDiscoveryService::Endpoint>{}; };
        // An hour outlasts a test by far, so no periodic work runs in between and the tests decide
        // when checkStale() happens.
        options.period = std::chrono::hours(1);
        // Reads `now` at each call, so moving the fixture's clock moves the slave's and the
        // master's together.
        options.clock = [this] { return now; };
        // Pretends to own the address under which the master was told of this slave, so no real
        // network interface plays a part.
        options.interfaces = [] {
            return std::optional(QList<QStringList>{{QStringLiteral("10.0.0.7")}});
        };
        slaveDiscovery = std::make_unique<LanDiscoveryService>(nullptr, options);
        slaveElection =
                std::make_unique<LanElectionService>(*slaveDiscovery, std::chrono::hours(1));
        LanClientOptions clientOptions;
        // The port is known because startServer() ran above; it is read once here, so the server
        // has to be up by now.
        clientOptions.port = server->port();
        clientOptions.clock = [this] { return now; };
        slave = std::make_unique<LanSyncService>(
                LanSyncParts{*slaveDiscovery, *slaveElection, idle, slaveDb.get(), clientOptions},
                []() -> QCoro::Task<std::optional<QString>> {
                    // The tenant this terminal works for. Orders arrive from the master with a
                    // null tenant, and the pulled ones are expected to be stored under this one.
                    co_return std::optional<QString>(kMasterTenant);
                });
        waitOrThrow(slave->start(kHandingSlaveId));
    }

    void TearDown() override
    {
        // The sync service goes first because it was built on the three parts below it.
        slave.reset();
        slaveElection.reset();
        slaveDiscovery.reset();
        // m_slaveDir is declared after slaveDb and would be destroyed before it, so the store is
        // closed here while its directory still exists.
        slaveDb.reset();
        LanServerTest::TearDown();
    }

    // The slave hears the master (started before it) at `ip`.
    void hearMaster(const QString &ip = QStringLiteral("127.0.0.1"),
                    const QString &deviceId = kMasterId)
    {
        // The start time lies 600 seconds back to match the uptime, which makes the sender the
        // older terminal. `ts` grows with each call, so a later announcement is newer than the one
        // before even when the clock stands still.
        const LanAnnouncement announcement{.deviceId = deviceId,
                                           .ip = ip,
                                           .startedAt = now.addSecs(-600),
                                           .uptime = 600,
                                           .ts = ++m_ts};
        // Sent straight to the slave's port and signed with the restaurant's key, so it takes the
        // same way in as a real announcement.
        QUdpSocket sender;
        sender.writeDatagram(LanDatagram::encode(announcement, restaurantOf(kMasterTenant).key),
                             QHostAddress(QHostAddress::LocalHost), slaveDiscovery->boundPort());
        // The datagram arrives through the event loop, hence the wait. The address is checked
        // beside the role because on a second call the role is slave already and would end the
        // wait too soon. A failed ASSERT leaves this helper alone; the calling test runs on.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return slaveElection->role() == LanRole::slave && slaveElection->masterIp() == ip;
        }));
    }

    // Writes the row directly, past the order service, and stores the payload as given, so tests
    // can queue text that is no valid JSON. The returned row id is what slaveRow() takes.
    qint64 queue(const QString &clientId, SyncEntity entity, SyncOperation operation,
                 const QByteArray &payload)
    {
        return waitOrThrow(slaveDb->syncQueue().insert(SyncQueueCompanion::insert(
                clientId, syncEntityWord(entity), syncOperationWord(operation),
                QString::fromUtf8(payload))));
    }
    SyncQueueEntity slaveRow(qint64 id)
    {
        // Dereferences without a check, so the id must be of an existing row. That holds after a
        // hand-over too: a processed entry changes its status and stays in the table.
        return *waitOrThrow(slaveDb->syncQueue().getSingleOrNull(
                slaveDb->syncQueue().col(QStringLiteral("id")).eq(id)));
    }
    std::optional<OrderEntity> slaveOrder(const QString &id)
    {
        return waitOrThrow(slaveDb->orders().getSingleOrNull(
                slaveDb->orders().col(QStringLiteral("id")).eq(id)));
    }
    std::optional<OrderEntity> masterOrder(const QString &id)
    {
        return wait(db().orders().getSingleOrNull(db().orders().col(QStringLiteral("id")).eq(id)));
    }
    QString slaveTableStatus(const QString &id)
    {
        const auto table = waitOrThrow(slaveDb->restaurantTables().getSingleOrNull(
                slaveDb->restaurantTables().col(QStringLiteral("id")).eq(id)));
        // The word in brackets stands for a missing row, so a test can tell it apart from a table
        // with some status.
        return table ? table->status() : QStringLiteral("(none)");
    }
    int slaveCount(const QString &table)
    {
        // The argument is joined to the SQL as it is, which lets handOverAll() pass a table name
        // followed by a WHERE clause. Pass fixed text from the tests.
        return waitOrThrow(
                       slaveDb->customSelect(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table))
                .first()
                .value(QStringLiteral("n"))
                .toInt();
    }
    // An order as this terminal's order service stores and queues it.
    void slaveOpenOrder(const QString &id, const QString &tableId)
    {
        // Stores the order and marks its table occupied but puts nothing in the queue; a test that
        // wants an unsent change adds the entry itself.
        OrdersCompanion row = OrdersCompanion::insert(id, kMasterTenant, QStringLiteral("DINE_IN"));
        row.tableId = tableId;
        row.totalAmount = 18.5;
        waitOrThrow(slaveDb->orders().insert(row));
        waitOrThrow(slaveDb->restaurantTables().update(
                RestaurantTablesCompanion{.status = QStringLiteral("OCCUPIED")},
                slaveDb->restaurantTables().col(QStringLiteral("id")).eq(tableId)));
    }
    static QByteArray createPayload(const QString &tableId)
    {
        // One plov line whose figures agree with the order's 18.5. The line id comes from the
        // table, for example "l-tbl_salon_1", so payloads for the same table are identical.
        return R"({"orderType":"DINE_IN","tableId":")" + tableId.toUtf8()
                + R"(","subtotal":18.5,"totalAmount":18.5,"items":[{"clientItemId":"l-)"
                + tableId.toUtf8()
                + R"(","productId":"prd_plov","quantity":1.0,"discountPercent":0.0,"modifiers":[]}]})";
    }

    IdleLanServer idle;
    // Starts at 1 because SetUp() used that number for the first announcement; callers count it up
    // before sending the next.
    qint64 m_peerTs = 1;
    std::unique_ptr<AppDatabase> slaveDb;
    std::unique_ptr<LanDiscoveryService> slaveDiscovery;
    std::unique_ptr<LanElectionService> slaveElection;
    std::unique_ptr<LanSyncService> slave;

private:
    QTemporaryDir m_slaveDir;
    qint64 m_ts = 0;
};

TEST_F(LanSlaveSyncTest, OnlyASlaveWithAHealthyMasterHandsOver)
{
    // One entry serves all the cases below: the failing ones must leave it pending so that the
    // last can still hand it over.
    const qint64 row = queue(QStringLiteral("o-1"), SyncEntity::order, SyncOperation::create,
                             createPayload(kSlaveTable));
    // Alone: nobody to hand to.
    EXPECT_FALSE(waitOrThrow(slave->syncViaLan()));

    // The successful case has to stand last, since it uses up the entry. In the second case the
    // address is right but /health there names kMasterId, not the id that was elected, and the
    // slave must not hand over to it.
    const struct
    {
        const char *name;
        QString ip;
        QString deviceId;
        bool handedOver;
    } cases[] = {
            {"nobody listens at the master's address", QStringLiteral("127.0.0.2"), kMasterId,
             false},
            {"the terminal answering is not the elected master", QStringLiteral("127.0.0.1"),
             QStringLiteral("pos-1600000000000"), false},
            {"the elected master", QStringLiteral("127.0.0.1"), kMasterId, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every terminal heard before falls silent; the master hears this one anew.
        now = now.addSecs(20);
        slaveDiscovery->checkStale();
        discovery->checkStale();
        hearPeer(kHandingSlaveId, QStringLiteral("10.0.0.7"), ++m_peerTs);
        hearMaster(c.ip, c.deviceId);
        EXPECT_EQ(waitOrThrow(slave->syncViaLan()), c.handedOver);
        // A failed attempt leaves the row exactly pending, not failed, so an unreachable master
        // costs the entry none of its tries.
        EXPECT_EQ(slaveRow(row).status(),
                  c.handedOver ? QStringLiteral("processed") : QStringLiteral("pending"));
        EXPECT_EQ(bool(masterOrder(QStringLiteral("o-1"))), c.handedOver);
        EXPECT_EQ(slave->status().masterIp, c.ip);
    }
}

TEST_F(LanSlaveSyncTest, TheMastersNewAddressIsUsedWithoutARoleEvent)
{
    hearMaster(QStringLiteral("127.0.0.2"));
    // Nobody listens at this address, so the failure shows that the slave really went by the
    // announced one.
    EXPECT_FALSE(waitOrThrow(slave->syncViaLan()));
    // The same master announcing another address: no role event follows.
    hearMaster(QStringLiteral("127.0.0.1"));
    // Succeeds only if the address is looked up for this hand-over and not kept from the moment
    // the role was taken.
    EXPECT_TRUE(waitOrThrow(slave->syncViaLan()));
}

TEST_F(LanSlaveSyncTest, EachEntryIsClosedByItsOwnResult)
{
    hearMaster();
    // Two entries of one order share the client id: each has its own key.
    const qint64 create = queue(QStringLiteral("o-1"), SyncEntity::order, SyncOperation::create,
                                createPayload(kSlaveTable));
    // Queued after the create, and the order of rows matters: the master needs the order before it
    // can set it to PAID.
    const qint64 paid = queue(QStringLiteral("o-1"), SyncEntity::orderStatus, SyncOperation::update,
                              R"({"status":"PAID"})");
    // The master cannot apply it: refused once, with the reason.
    const qint64 broken = queue(QStringLiteral("add-1"), SyncEntity::orderItems, SyncOperation::add,
                                R"({"orderId":"o-1","items":"none"})");
    // Not a kind a master takes: never sent.
    const qint64 stock = queue(QStringLiteral("pay-1"), SyncEntity::payment, SyncOperation::remove,
                               R"({"orderId":"o-1"})");

    // True although one entry is refused in it: the result says that the hand-over took place, not
    // that the master took everything.
    ASSERT_TRUE(waitOrThrow(slave->syncViaLan()));
    EXPECT_EQ(slaveRow(create).status(), QStringLiteral("processed"));
    // The time of processing comes from the fixture's clock; the comparison is in whole seconds.
    EXPECT_EQ(slaveRow(create).processedAt()->toSecsSinceEpoch(), now.toSecsSinceEpoch());
    EXPECT_EQ(slaveRow(paid).status(), QStringLiteral("processed"));
    EXPECT_EQ(slaveRow(broken).status(), QStringLiteral("failed"));
    EXPECT_EQ(slaveRow(broken).retryCount(), 1);
    EXPECT_EQ(slaveRow(broken).errorMessage(), QStringLiteral("items is not a list"));
    EXPECT_EQ(slaveRow(stock).status(), QStringLiteral("pending"));
    EXPECT_FALSE(slaveRow(stock).errorMessage());
    EXPECT_EQ(masterOrder(QStringLiteral("o-1"))->status(), QStringLiteral("PAID"));
    // The create and the payment status. The refused entry leaves no row in the master's queue.
    EXPECT_EQ(wait(db().syncQueue().select()).size(), 2);

    // The refused entry goes again; the others do not.
    ASSERT_TRUE(waitOrThrow(slave->syncViaLan()));
    // Still two rows, so the entries already processed were not sent a second time or at least not
    // taken twice.
    EXPECT_EQ(wait(db().syncQueue().select()).size(), 2);
    EXPECT_EQ(slaveRow(broken).retryCount(), 2);
}

TEST_F(LanSlaveSyncTest, AMasterThatRefusesTheBodyMarksAndPullsNothing)
{
    hearMaster();
    // The master no longer hears this terminal: 403.
    now = now.addSecs(30);
    // Checked on the master's side alone: the slave still knows its master and sends, which is
    // what brings out the refusal.
    discovery->checkStale();
    const qint64 row = queue(QStringLiteral("o-1"), SyncEntity::order, SyncOperation::create,
                             createPayload(kSlaveTable));
    // An order the pull would bring.
    waitOrThrow(db().orders().insert(OrdersCompanion::insert(QStringLiteral("m-1"), kMasterTenant,
                                                             QStringLiteral("DINE_IN"))));

    EXPECT_FALSE(waitOrThrow(slave->syncViaLan()));
    // The refusal concerns the terminal and not the entry, so the row keeps its status, carries no
    // reason and can go later.
    EXPECT_EQ(slaveRow(row).status(), QStringLiteral("pending"));
    EXPECT_FALSE(slaveRow(row).errorMessage());
    // The pull belongs to a successful hand-over; without one the master's open order does not
    // come over.
    EXPECT_FALSE(slaveOrder(QStringLiteral("m-1")));
}

TEST_F(LanSlaveSyncTest, TheMastersOrdersAndTablesComeBackByTheirRules)
{
    hearMaster();
    // Puts an open order straight into the master's store. Its total of 30.0 differs from the 18.5
    // of slaveOpenOrder(), so a later check can tell whose figures a row holds.
    const auto masterInsert = [&](const QString &id, const std::optional<QString> &tableId,
                                  double paid, const QString &notes) {
        OrdersCompanion row = OrdersCompanion::insert(id, kMasterTenant, QStringLiteral("DINE_IN"));
        row.tableId = tableId;
        row.totalAmount = 30.0;
        row.paidAmount = paid;
        row.notes = notes;
        wait(db().orders().insert(row));
    };
    // New here: stored under this terminal's tenant, with its lines.
    masterInsert(QStringLiteral("m-new"), QStringLiteral("tbl_salon_3"), 0.0, QStringLiteral("n"));
    wait(db().orderItems().insert(OrderItemsCompanion::insert(
            QStringLiteral("li-1"), QStringLiteral("m-new"), QStringLiteral("prd_plov"),
            QStringLiteral("Şah plov"), 1.0, 18.5, 18.5)));
    // Open here too, nothing unsent: follows the master, even to no table.
    slaveOpenOrder(QStringLiteral("s-open"), kSlaveTable);
    // More than the 5.0 the master will report, to set up the one figure that must not follow the
    // master.
    waitOrThrow(slaveDb->orders().update(
            OrdersCompanion{.paidAmount = 12.0},
            slaveDb->orders().col(QStringLiteral("id")).eq(QStringLiteral("s-open"))));
    masterInsert(QStringLiteral("s-open"), std::nullopt, 5.0, QStringLiteral("master"));
    // Paid here already: keeps that.
    slaveOpenOrder(QStringLiteral("s-paid"), QStringLiteral("tbl_salon_4"));
    waitOrThrow(slaveDb->orders().update(
            OrdersCompanion{.status = QStringLiteral("PAID")},
            slaveDb->orders().col(QStringLiteral("id")).eq(QStringLiteral("s-paid"))));
    // The master still holds this order as open and will send it, so keeping PAID is a decision
    // the slave makes during the pull.
    masterInsert(QStringLiteral("s-paid"), QStringLiteral("tbl_salon_4"), 0.0, QString());
    // A change here the master has not taken yet (its entry is refused):
    // the order and its table keep this terminal's state.
    slaveOpenOrder(QStringLiteral("s-behind"), kOtherSlaveTable);
    masterInsert(QStringLiteral("s-behind"), std::nullopt, 0.0, QStringLiteral("old"));
    // Makes the two stores disagree about the table: FREE on the master, OCCUPIED on the slave.
    // With equal states the check below would prove nothing.
    wait(db().restaurantTables().update(
            RestaurantTablesCompanion{.status = QStringLiteral("FREE")},
            db().restaurantTables().col(QStringLiteral("id")).eq(kOtherSlaveTable)));
    // A text where a list belongs, so the master refuses it and the order still has an unsent
    // change when the pull runs.
    queue(QStringLiteral("add-x"), SyncEntity::orderItems, SyncOperation::add,
          R"({"orderId":"s-behind","items":"none"})");
    const int tablesBefore = slaveCount(QStringLiteral("restaurant_tables"));
    // A table only the master has.
    wait(db().restaurantTables().insert(RestaurantTablesCompanion::insert(
            QStringLiteral("tbl_master_only"), kMasterTenant, QStringLiteral("99"))));

    // One call does both parts: it pushes the queue, in which the entry above is refused, and then
    // pulls orders and tables.
    ASSERT_TRUE(waitOrThrow(slave->syncViaLan()));

    const std::optional<OrderEntity> added = slaveOrder(QStringLiteral("m-new"));
    ASSERT_TRUE(added);
    // The master sends a null tenant, so this value has to come from the slave's own tenant.
    EXPECT_EQ(added->tenantId(), kMasterTenant);
    // The master's order has no server id, so its local id is sent in that place and becomes the
    // server id here.
    EXPECT_EQ(added->serverId(), QStringLiteral("m-new"));
    EXPECT_TRUE(added->isSynced());
    const QList<OrderItemEntity> lines =
            waitOrThrow(slaveDb->getOrderItems(QStringLiteral("m-new")));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().productName(), QStringLiteral("Şah plov"));

    const std::optional<OrderEntity> open = slaveOrder(QStringLiteral("s-open"));
    // An absent table on the master clears the one stored here, where skipping nulls would leave
    // the order at its old table.
    EXPECT_FALSE(open->tableId());
    EXPECT_EQ(open->notes(), QStringLiteral("master"));
    EXPECT_DOUBLE_EQ(open->totalAmount(), 30.0);
    // The master said 5.0 and the slave had 12.0; the larger stays, while total and notes of the
    // same row were taken over.
    EXPECT_DOUBLE_EQ(open->paidAmount(), 12.0) << "a paid amount never goes down";

    EXPECT_EQ(slaveOrder(QStringLiteral("s-paid"))->status(), QStringLiteral("PAID"));

    const std::optional<OrderEntity> behind = slaveOrder(QStringLiteral("s-behind"));
    // Nothing of the master's version was taken, neither its missing table nor the note "old".
    EXPECT_EQ(behind->tableId(), kOtherSlaveTable);
    EXPECT_FALSE(behind->notes());
    EXPECT_EQ(slaveTableStatus(kOtherSlaveTable), QStringLiteral("OCCUPIED"));

    // The pull updates tables the slave knows and adds none, so the count stays as it was.
    EXPECT_EQ(slaveTableStatus(QStringLiteral("tbl_master_only")), QStringLiteral("(none)"));
    EXPECT_EQ(slaveCount(QStringLiteral("restaurant_tables")), tablesBefore);
}

TEST_F(LanSlaveSyncTest, AnEntryHandedOnKeepsTheKeyItCameWith)
{
    hearMaster();
    const qint64 row = queue(QStringLiteral("o-1"), SyncEntity::order, SyncOperation::create,
                             createPayload(kSlaveTable));
    // Worked out from the slave's row before it is sent, so the test can compare it with what the
    // master stored.
    const QString key = LanRelayHandOver::relayKey(kHandingSlaveId, slaveRow(row));
    ASSERT_TRUE(waitOrThrow(slave->syncViaLan()));
    const QList<SyncQueueEntity> relayed = wait(db().syncQueue().select());
    ASSERT_EQ(relayed.size(), 1);
    EXPECT_EQ(relayed.first().relayKey(), key);
    // Handed on by the master (become a slave of another master after an
    // election): the same entry under the same key, taken once.
    EXPECT_EQ(LanRelayHandOver::relayKey(kMasterId, relayed.first()), key);
    LanClient &onward = makeClient();
    // Signs as the slave the master already hears, since a sender it does not hear would get a 403
    // instead of results.
    onward.setIdentity(restaurantOf(kMasterTenant).key, kHandingSlaveId);
    const LanReply reply =
            waitOrThrow(onward.request(QByteArrayLiteral("POST"), QStringLiteral("/sync/push"),
                                       LanRelayHandOver::body(kHandingSlaveId, relayed)));
    ASSERT_EQ(reply.status, 200);
    const QList<LanRelayHandOver::Outcome> outcomes =
            LanRelayHandOver::readResults(reply.body, kHandingSlaveId, relayed);
    ASSERT_EQ(outcomes.size(), 1);
    // Reported as a success although nothing new was stored: the sender has to learn that the
    // entry has arrived, or it would go on sending it.
    EXPECT_TRUE(outcomes.first().success);
    // The key is known to the master, so the second arrival added no row.
    EXPECT_EQ(wait(db().syncQueue().select()).size(), 1);
}

// A master naming a row twice: the first result closes it, so an entry it took
// is not made to go again by a later "error", and a refusal carries the
// row's refusals so far.
TEST(LanRelayHandOverResults, EachRowIsClosedByTheFirstResultNamingIt)
{
    // Builds a queue row in memory, without a store; what varies is the id, the client id derived
    // from it and the refusals so far.
    const auto row = [](qint64 id, qint64 retryCount) {
        SyncQueueEntity::Data data;
        data.id = id;
        data.clientId = QStringLiteral("c-%1").arg(id);
        data.entityType = QStringLiteral("order");
        data.operation = QStringLiteral("create");
        data.payload = QStringLiteral("{}");
        data.retryCount = retryCount;
        data.createdAt = QDateTime(QDate(2025, 3, 7), QTime(14, 5));
        return SyncQueueEntity(data);
    };
    const QList<SyncQueueEntity> rows{row(1, 0), row(2, 4)};
    const QString device = QStringLiteral("pos-1");
    // The error text is present in a success as well, so success has to be read from the status
    // and not from a missing error.
    const auto result = [&](qint64 index, const char *status) {
        return QJsonObject{{"relayKey", LanRelayHandOver::relayKey(device, rows.at(index))},
                           {"status", status},
                           {"error", "no"}};
    };
    // Four results for two rows: success then error for row 1, error then success for row 2. Both
    // orders are covered, so neither a rule that prefers success nor one that lets the last result
    // win would pass.
    const QByteArray answer =
            QJsonDocument(QJsonObject{{"data",
                                       QJsonArray{result(0, "success"), result(1, "error"),
                                                  result(0, "error"), result(1, "success")}}})
                    .toJson();
    const QList<LanRelayHandOver::Outcome> outcomes =
            LanRelayHandOver::readResults(answer, device, rows);
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes.at(0).rowId, 1);
    EXPECT_TRUE(outcomes.at(0).success);
    EXPECT_EQ(outcomes.at(1).rowId, 2);
    EXPECT_FALSE(outcomes.at(1).success);
    EXPECT_EQ(outcomes.at(1).error, QStringLiteral("no"));
    // The 4 refusals the row had before this answer; the new one is not counted in yet.
    EXPECT_EQ(outcomes.at(1).retryCount, 4);
}

TEST_F(LanSlaveSyncTest, ALargeQueueGoesInOneHandOverAndALargeEntryIsNotLeftBehind)
{
    hearMaster();
    // The wrapping adds 12 bytes, so 1000 letters make a payload of 1012 and thirty of them about
    // 30 kB.
    const auto noted = [](int size) { return R"({"notes":")" + QByteArray(size, 'n') + R"("})"; };
    const struct
    {
        const char *name;
        QList<int> noteSizes; // one order update each, oldest first
        int handOversToEmpty;
    } cases[] = {
            // More than one write carries: several requests, one hand-over.
            {"many small entries", QList<int>(30, 1000), 1},
            {"an oldest entry larger than one write", {20000, 10, 10}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<qint64> rows;
        for (int size : c.noteSizes)
            rows << queue(QStringLiteral("o-1"), SyncEntity::order, SyncOperation::update,
                          noted(size));
        // Counts how many calls it takes to empty the queue. The limit of 5 ends the loop if an
        // entry stays behind, and the count then differs from the expected 1.
        int handOvers = 0;
        // Reads each row from the store again on every call, so it sees what the last hand-over
        // wrote.
        const auto allProcessed = [&] {
            return std::all_of(rows.cbegin(), rows.cend(), [&](qint64 row) {
                return slaveRow(row).status() == QStringLiteral("processed");
            });
        };
        while (!allProcessed() && handOvers < 5) {
            ASSERT_TRUE(waitOrThrow(slave->syncViaLan()));
            ++handOvers;
        }
        EXPECT_EQ(handOvers, c.handOversToEmpty);
    }
}

TEST_F(LanSlaveSyncTest, ABacklogOfSeveralBatchesGoesInOneHandOver)
{
    hearMaster();
    // More than a batch holds, so one syncViaLan() has to go on fetching until nothing is left.
    constexpr int kBacklog = 120;
    QList<qint64> rows;
    for (int i = 0; i < kBacklog; ++i)
        rows << queue(QStringLiteral("o-%1").arg(i), SyncEntity::order, SyncOperation::create,
                      createPayload(kSlaveTable));

    ASSERT_TRUE(waitOrThrow(slave->syncViaLan()));
    for (qint64 row : rows)
        ASSERT_EQ(slaveRow(row).status(), QStringLiteral("processed")) << "row " << row;
    // One row on the master for each entry, so the batches neither overlapped nor left a gap.
    EXPECT_EQ(wait(db().syncQueue().select()).size(), kBacklog);
    // The last order, "o-119", is looked up by itself to show that the final batch was also
    // applied to the orders.
    EXPECT_TRUE(masterOrder(QStringLiteral("o-%1").arg(kBacklog - 1)));
}

TEST_F(LanSlaveSyncTest, AnEntryTheMasterKeepsRefusingLetsTheRestFlowAndIsParkedAtItsFifteenth)
{
    hearMaster();
    constexpr int kBacklog = 120;
    constexpr int kRefusedAt = 10; // in the first batch: every later batch is behind it
    // The bad entry takes the place of "o-10". It names order "o-0", which goes ahead of it, so
    // the refusal is about its items and not about a missing order.
    QList<qint64> rows;
    for (int i = 0; i < kBacklog; ++i)
        rows << (i == kRefusedAt ? queue(QStringLiteral("add-bad"), SyncEntity::orderItems,
                                         SyncOperation::add, R"({"orderId":"o-0","items":"none"})")
                                 : queue(QStringLiteral("o-%1").arg(i), SyncEntity::order,
                                         SyncOperation::create, createPayload(kSlaveTable)));
    const qint64 refused = rows.at(kRefusedAt);
    const auto masterCopies = [&] { return int(wait(db().syncQueue().select()).size()); };

    // One hand-over takes everything else, the backlog behind the refused
    // entry included; the refused entry is sent once.
    ASSERT_TRUE(waitOrThrow(slave->syncViaLan()));
    // A plain loop over the batches could send the failed entry again or stop at it; this shows
    // that the 109 entries behind it went through.
    for (int i = 0; i < kBacklog; ++i)
        if (i != kRefusedAt)
            ASSERT_EQ(slaveRow(rows.at(i)).status(), QStringLiteral("processed")) << "entry " << i;
    EXPECT_EQ(slaveRow(refused).status(), QStringLiteral("failed"));
    // Sent once although several batches followed in the same call, so one hand-over costs an
    // entry at most one refusal.
    EXPECT_EQ(slaveRow(refused).retryCount(), 1);
    EXPECT_EQ(slaveRow(refused).errorMessage(), QStringLiteral("items is not a list"));
    // 120 entries less the refused one: 119 rows.
    EXPECT_EQ(masterCopies(), kBacklog - 1);

    // Once per hand-over, until its fifteenth refusal parks it on this terminal.
    for (int turn = 2; turn <= SyncService::kMaxRefusals; ++turn)
        ASSERT_TRUE(waitOrThrow(slave->syncViaLan()));
    EXPECT_EQ(slaveRow(refused).retryCount(), SyncService::kMaxRefusals);
    const std::optional<QList<ParkedEntry>> parked = waitOrThrow(ParkedEntries::list(*slaveDb));
    // Checked before use because list() returns an optional, and an empty one differs from a list
    // with nothing in it.
    ASSERT_TRUE(parked);
    ASSERT_EQ(parked->size(), 1);
    EXPECT_EQ(parked->first().id, refused);
    EXPECT_EQ(parked->first().reason, QStringLiteral("items is not a list"));

    // Parked: no longer handed over; what comes next flows.
    const qint64 next = queue(QStringLiteral("o-next"), SyncEntity::order, SyncOperation::create,
                              createPayload(kSlaveTable));
    ASSERT_TRUE(waitOrThrow(slave->syncViaLan()));
    EXPECT_EQ(slaveRow(next).status(), QStringLiteral("processed"));
    // Unchanged by another hand-over, which shows that the parked entry was left out and not
    // refused once more.
    EXPECT_EQ(slaveRow(refused).retryCount(), SyncService::kMaxRefusals);
    // The 119 from before and "o-next" make 120.
    EXPECT_EQ(masterCopies(), kBacklog);
}

// An entry the master cannot even read makes it refuse the whole request
// (400 and its reason); the rest of the queue must not wait behind it.
TEST_F(LanSlaveSyncTest, AnEntryThatMakesTheMasterRefuseTheWholeRequestIsParkedAlone)
{
    hearMaster();
    // The expected reasons say "item 0" although the entry is eighth in the queue, so the reason
    // kept is that of a request which carried this entry alone. The cut-off payload spoils the
    // JSON around it, which is why its reason speaks of the body and names no item.
    const struct
    {
        const char *name;
        QString clientId;
        QByteArray payload;
        QString reason;
    } cases[] = {
            {"a payload that is no object", QStringLiteral("bad"), "[1,2]",
             QStringLiteral("LAN master HTTP 400: item 0: payload must be an object")},
            {"a payload that is no JSON at all", QStringLiteral("bad"),
             "{\"orderType\":", QStringLiteral("LAN master HTTP 400: body is not a JSON object")},
            {"an empty client id", QString(), createPayload(kSlaveTable),
             QStringLiteral("LAN master HTTP 400: item 0: clientId must be a text")},
    };
    constexpr int kBacklog = 70; // two batches, the broken entry in the first
    constexpr int kBrokenAt = 7;
    // Goes into the client ids, giving "r1-o-0" and then "r2-o-0", because the stores are not
    // emptied between the cases.
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ++run;
        QList<qint64> rows;
        for (int i = 0; i < kBacklog; ++i)
            rows << (i == kBrokenAt
                             ? queue(c.clientId, SyncEntity::order, SyncOperation::create,
                                     c.payload)
                             : queue(QStringLiteral("r%1-o-%2").arg(run).arg(i), SyncEntity::order,
                                     SyncOperation::create, createPayload(kSlaveTable)));
        // The master's queue keeps the rows of earlier cases, so the check at the end counts from
        // here.
        const int before = int(wait(db().syncQueue().select()).size());

        ASSERT_TRUE(waitOrThrow(slave->syncViaLan()));
        for (int i = 0; i < kBacklog; ++i)
            if (i != kBrokenAt)
                ASSERT_EQ(slaveRow(rows.at(i)).status(), QStringLiteral("processed")) << i;
        // Read after one single call: the entry is already at the limit, unlike an entry refused
        // by its own result, which gains one refusal per call. Sending it again would make the
        // master refuse the request around it each time.
        const SyncQueueEntity broken = slaveRow(rows.at(kBrokenAt));
        EXPECT_EQ(broken.status(), QStringLiteral("failed"));
        EXPECT_EQ(broken.retryCount(), SyncService::kMaxRefusals);
        EXPECT_EQ(broken.errorMessage(), c.reason);
        // The 69 readable entries arrived once each, even though the request that first held them
        // was refused as a whole.
        EXPECT_EQ(int(wait(db().syncQueue().select()).size()), before + kBacklog - 1);
    }
}

namespace {

const QString kSoldProductsTenant = QStringLiteral("tnt_demo_0001");

// A product of the seed's menu as the selling screen puts it in the cart.
CartItem soldLine(const QString &productId, const QString &name, double price,
                  double quantity = 1.0, double discountPercent = 0.0,
                  QList<ModifierSelection> modifiers = {})
{
    // Category and VAT rate are the same for each product; name, price, quantity, discount and
    // modifiers are what the sales below vary.
    CartItem item;
    item.product = CartProduct{.id = productId,
                               .tenantId = kSoldProductsTenant,
                               .categoryId = QStringLiteral("cat_hot"),
                               .name = name,
                               .price = price,
                               .vatRate = 18.0};
    item.quantity = quantity;
    item.discountPercent = discountPercent;
    item.modifiers = std::move(modifiers);
    return item;
}

CartState soldCart(QList<CartItem> items, std::optional<QString> tableId,
                   OrderType type = OrderType::dineIn)
{
    // Without a table the order sits nowhere, as for a takeaway; the type is stored as its word
    // and not as the enum value.
    CartState cart;
    cart.items = std::move(items);
    cart.tableId = std::move(tableId);
    cart.orderType = orderTypeWord(type);
    return cart;
}

} // namespace

// The slave's entries as its own order service queues them while it sells,
// handed to the master: the master's copy of each order must be the slave's,
// since slaves and screens read it back from there.
class LanSlaveOrdersTest : public LanSlaveSyncTest
{
protected:
    void SetUp() override
    {
        LanSlaveSyncTest::SetUp();
        // Has to come before the services below, which are handed programSecureStorage() when they
        // are made.
        useInMemorySecureStore();
        // Offline: the entries stay queued for the hand-over.
        network.kinds = {};
        // A loopback address, so a request that slipped out in spite of the empty network would
        // not leave the machine.
        api = std::make_unique<ApiClient>(QStringLiteral("http://127.0.0.1:9/api/v1"),
                                          programSecureStorage());
        events = std::make_unique<EventReporter>(*api, programSecureStorage());
        staff = std::make_unique<StaffCredentialsCache>(*api, programSecureStorage());
        diagnostics = std::make_unique<DiagnosticsLog>(programSecureStorage());
        // Works on slaveDb, the same store the LAN sync reads, so what the order service queues
        // through it is what the hand-over finds.
        sync = std::make_unique<SyncService>(*slaveDb, *api, programSecureStorage(), network,
                                             *events, *staff, *diagnostics);
        orders = std::make_unique<PrintingOrderService>(*slaveDb, *sync, programApi(), tones,
                                                        programPrintPeers());
        // Elects the master before the test body starts, so the tests can sell and hand over at
        // once.
        hearMaster();
    }

    void TearDown() override
    {
        // From the order service down to the API client, each before the parts it was built on.
        // The base class closes slaveDb, so all of them must be gone before its TearDown().
        orders.reset();
        sync.reset();
        diagnostics.reset();
        staff.reset();
        events.reset();
        api.reset();
        LanSlaveSyncTest::TearDown();
    }

    OrderEntity sell(const CartState &cart)
    {
        // Sells through the real order service, which stores the order and queues its entries; the
        // caller gets the order as it was at that moment.
        const Result<OrderEntity> made = waitOrThrow(
                orders->createOrder(cart, QStringLiteral("cashier"), kMasterTenant,
                                    QStringLiteral("waiter"), QStringLiteral("Leyla"), 0.0));
        // Thrown and not asserted, because a fatal gtest check cannot be used in a function that
        // returns a value. The test fails with the service's own message.
        if (!made)
            throw std::runtime_error(made.failure().message.toStdString());
        return made.value();
    }
    // For calls that return no value worth keeping: without this a refused payment or note would
    // pass unnoticed until the copies are compared.
    void succeeded(const Result<> &done)
    {
        if (!done)
            throw std::runtime_error(done.failure().message.toStdString());
    }

    QList<SyncQueueEntity> queueOf(AppDatabase &store)
    {
        // Entries made within the same moment share created_at, so the row id decides between
        // them. The test compares two queues position by position and needs this fixed order.
        return waitOrThrow(store.syncQueue().select(
                Query{.orderBy = {store.syncQueue().col(QStringLiteral("created_at")).asc(),
                                  store.syncQueue().col(QStringLiteral("id")).asc()}}));
    }
    QString masterTableStatus(const QString &id)
    {
        const auto table = wait(db().restaurantTables().getSingleOrNull(
                db().restaurantTables().col(QStringLiteral("id")).eq(id)));
        return table ? table->status() : QStringLiteral("(none)");
    }

    // An order with its lines, and the states of the tables it may sit at.
    struct Copy
    {
        OrderEntity order;
        QList<OrderItemEntity> lines;
        QStringList tableStates;
    };
    Copy slaveCopy(const QString &orderId)
    {
        // Must be taken before the hand-over, because the pull afterwards may write the master's
        // values over these rows. Both tables are read each time, whether or not the order sits at
        // one.
        return {*slaveOrder(orderId),
                waitOrThrow(slaveDb->getOrderItems(orderId)),
                {slaveTableStatus(kSlaveTable), slaveTableStatus(kOtherSlaveTable)}};
    }

    // Every figure and line of the order, and its tables' states, as the slave
    // held them before the hand-over (which copies the master's back).
    void expectSameOnMaster(const Copy &mine)
    {
        SCOPED_TRACE(mine.order.id().toStdString());
        const std::optional<OrderEntity> theirs = masterOrder(mine.order.id());
        // Fatal, since the lines below read through the optional.
        ASSERT_TRUE(theirs);
        EXPECT_EQ(theirs->tenantId(), kMasterTenant);
        EXPECT_EQ(theirs->status(), mine.order.status());
        EXPECT_EQ(theirs->orderType(), mine.order.orderType());
        EXPECT_EQ(theirs->tableId(), mine.order.tableId());
        EXPECT_EQ(theirs->notes(), mine.order.notes());
        EXPECT_EQ(theirs->voidReason(), mine.order.voidReason());
        // Amounts may differ by less than half a hundredth, which lets rounding on the way through
        // JSON pass but not a wrong cent.
        EXPECT_NEAR(theirs->subtotal(), mine.order.subtotal(), 0.005);
        EXPECT_NEAR(theirs->discountAmount(), mine.order.discountAmount(), 0.005);
        EXPECT_NEAR(theirs->vatAmount(), mine.order.vatAmount(), 0.005);
        EXPECT_NEAR(theirs->totalAmount(), mine.order.totalAmount(), 0.005);
        EXPECT_NEAR(theirs->paidAmount(), mine.order.paidAmount(), 0.005);

        const QList<OrderItemEntity> theirLines = wait(db().getOrderItems(mine.order.id()));
        ASSERT_EQ(theirLines.size(), mine.lines.size());
        for (const OrderItemEntity &line : mine.lines) {
            // Matched by id, since the two stores need not return the lines in the same order.
            // With equal counts and each line found, the master has no extra ones.
            const auto same = std::find_if(
                    theirLines.cbegin(), theirLines.cend(),
                    [&](const OrderItemEntity &other) { return other.id() == line.id(); });
            ASSERT_NE(same, theirLines.cend()) << line.id().toStdString();
            EXPECT_EQ(same->productName(), line.productName());
            EXPECT_DOUBLE_EQ(same->quantity(), line.quantity());
            EXPECT_NEAR(same->unitPrice(), line.unitPrice(), 0.005);
            EXPECT_NEAR(same->totalAmount(), line.totalAmount(), 0.005);
            EXPECT_DOUBLE_EQ(same->discountPercent(), line.discountPercent());
        }
        EXPECT_EQ(
                (QStringList{masterTableStatus(kSlaveTable), masterTableStatus(kOtherSlaveTable)}),
                mine.tableStates);
    }

    void handOverAll()
    {
        // Repeats while anything is not processed, up to five times, so an entry that stays
        // refused ends in the failing check below and not in an endless loop.
        for (int round = 0; round < 5
             && slaveCount(QStringLiteral("sync_queue WHERE status != "
                                          "'processed'"))
                     > 0;
             ++round)
            ASSERT_TRUE(waitOrThrow(slave->syncViaLan()));
        // Covers failed and parked entries as well as pending ones, so a sale the master took in
        // part cannot pass.
        ASSERT_EQ(slaveCount(QStringLiteral("sync_queue WHERE status != 'processed'")), 0);
    }

    FakeNetworkMonitor network;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<EventReporter> events;
    std::unique_ptr<StaffCredentialsCache> staff;
    std::unique_ptr<DiagnosticsLog> diagnostics;
    std::unique_ptr<SyncService> sync;
    // Declared before `orders`, which is built with it, so it outlives the order service.
    QuietTones tones;
    std::unique_ptr<PrintingOrderService> orders;
};

TEST_F(LanSlaveOrdersTest, TheMastersCopyOfEachSaleIsTheSlaves)
{
    const CartItem plov =
            soldLine(QStringLiteral("prd_plov"), QStringLiteral("Şah plov"), 18.5, 2.0);
    const CartItem kebab =
            soldLine(QStringLiteral("prd_kebab"), QStringLiteral("Lülə kabab"), 12.0, 1.0, 50.0,
                     {{QStringLiteral("mod_sauce"), QStringLiteral("Sous"), 2.0}});
    const CartItem dolma =
            soldLine(QStringLiteral("prd_dolma"), QStringLiteral("Yarpaq dolması"), 9.0, 3.0, 10.0);
    const struct
    {
        const char *name;
        // Run inside the loop and not while the table is built, so a case's sales begin when the
        // previous case has been handed over.
        std::function<QStringList()> sell; // the ids of the orders sold
    } cases[] = {
            {"lines with a modifier and discounts, more lines added, paid in cash",
             [&] {
                 const OrderEntity order = sell(soldCart({plov, kebab}, kSlaveTable));
                 // Adding lines returns the order with its new total. The payment uses that one,
                 // since `order` still holds the total from before the dolma.
                 const OrderEntity more =
                         waitOrThrow(orders->addItemsToOrder(soldCart({dolma}, {}), order)).value();
                 succeeded(waitOrThrow(orders->addPayment(QStringLiteral("pay-1"),
                                                          QStringLiteral("CASH"), order.id(),
                                                          std::nullopt, more.totalAmount())));
                 return QStringList{order.id()};
             }},
            {"paid in two parts while another order keeps the table",
             [&] {
                 const OrderEntity first = sell(soldCart({plov}, kSlaveTable));
                 const OrderEntity second = sell(soldCart({dolma}, kSlaveTable));
                 // The two payments, 10.0 and 27.0, make up the 2 × 18.5 = 37.0 of the first
                 // order's line. The second order stays unpaid and keeps the table in use.
                 succeeded(waitOrThrow(orders->addPayment(QStringLiteral("pay-2"),
                                                          QStringLiteral("CASH"), first.id(),
                                                          std::nullopt, 10.0)));
                 succeeded(waitOrThrow(orders->addPayment(QStringLiteral("pay-3"),
                                                          QStringLiteral("CARD"), first.id(),
                                                          QStringLiteral("rrn-1"), 27.0)));
                 return QStringList{first.id(), second.id()};
             }},
            {"moved, noted, discounted, then voided",
             [&] {
                 // Four changes after the sale, each on the same order, so the master has to apply
                 // them in the order they were queued to end with the same table, note, discount
                 // and void reason.
                 const OrderEntity order = sell(soldCart({plov, dolma}, kSlaveTable));
                 (void)waitOrThrow(orders->transferOrderToTable(order.id(), kOtherSlaveTable))
                         .value();
                 succeeded(waitOrThrow(orders->appendOrderNote(order.id(), QStringLiteral("VIP"))));
                 (void)waitOrThrow(orders->applyOrderDiscount(order.id(), 5.0)).value();
                 succeeded(waitOrThrow(orders->voidOrder(QStringLiteral("manager"), order.id(),
                                                         QStringLiteral("guest left"))));
                 return QStringList{order.id()};
             }},
            {"a dine-in order taken away, another brought to a table",
             [&] {
                 // The two changes run in opposite directions: one order gives up its table while
                 // the other takes one, so both tables' states are put to the test.
                 const OrderEntity away = sell(soldCart({kebab}, kSlaveTable));
                 succeeded(waitOrThrow(orders->updateOrderType(away.id(), OrderType::takeaway)));
                 const OrderEntity brought =
                         sell(soldCart({dolma}, std::nullopt, OrderType::takeaway));
                 (void)waitOrThrow(orders->changeToDineInAtTable(brought.id(), kOtherSlaveTable))
                         .value();
                 return QStringList{away.id(), brought.id()};
             }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList sold = c.sell();
        // Copies are made after the last sale of the case, so with two orders both carry the final
        // state of the tables.
        QList<Copy> copies;
        for (const QString &id : sold)
            copies << slaveCopy(id);
        // Read before the hand-over; it holds this case's entries alone because the queue is
        // emptied at the end of each round.
        const QList<SyncQueueEntity> slaveQueue = queueOf(*slaveDb);
        // The master's queue is not emptied, so its length now marks where this case's entries
        // will begin.
        const qsizetype masterQueued = queueOf(db()).size();
        handOverAll();
        for (const Copy &copy : copies)
            expectSameOnMaster(copy);
        // The server receives from the master exactly what the slave queued.
        const QList<SyncQueueEntity> relayed = queueOf(db()).sliced(masterQueued);
        ASSERT_EQ(relayed.size(), slaveQueue.size());
        for (qsizetype i = 0; i < relayed.size(); ++i) {
            EXPECT_EQ(relayed.at(i).clientId(), slaveQueue.at(i).clientId());
            EXPECT_EQ(relayed.at(i).entityType(), slaveQueue.at(i).entityType());
            EXPECT_EQ(relayed.at(i).operation(), slaveQueue.at(i).operation());
            // Compared as text: the master passes the payload on as it came, without writing it
            // anew.
            EXPECT_EQ(relayed.at(i).payload(), slaveQueue.at(i).payload());
            EXPECT_EQ(relayed.at(i).createdAt(), slaveQueue.at(i).createdAt());
        }
        // The next case starts with both queues settled.
        waitOrThrow(slaveDb->customStatement(QStringLiteral("DELETE FROM sync_queue")));
    }
}
