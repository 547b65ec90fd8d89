// A slave handing its queue to a real master on loopback and copying the
// master's open orders and tables back into its own store.
#include "LanServerFixture.h"

#include "core/lan/LanElectionService.h"
#include "core/lan/LanSyncService.h"
#include "core/sync/SyncJson.h"
#include "core/sync/SyncVocabulary.h"

#include "fixtures/CatalogSeed.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const QString kHandingSlaveId = QStringLiteral("pos-slave");
const QString kSlaveTable = QStringLiteral("tbl_salon_1");
const QString kOtherSlaveTable = QStringLiteral("tbl_salon_2");

// A slave serves nothing.
class IdleLanServer : public LanServerControl
{
public:
    QCoro::Task<> start(QString, LanRestaurant) override { co_return; }
    QCoro::Task<> stop() override { co_return; }
    bool isStarted() const override { return false; }
};

} // namespace

class LanSlaveSyncTest : public LanServerTest
{
protected:
    void SetUp() override
    {
        LanServerTest::SetUp();
        CatalogSeed::loadInto(db());
        startServer();
        hearPeer(kHandingSlaveId, QStringLiteral("10.0.0.7"), 1);

        slaveDb =
                std::make_unique<AppDatabase>(m_slaveDir.filePath(QStringLiteral("slave.sqlite")));
        CatalogSeed::loadInto(*slaveDb);
        LanDiscoveryService::Options options;
        options.bindAddress = QHostAddress(QHostAddress::LocalHost);
        options.port = 0;
        options.destinations = [] { return QList<LanDiscoveryService::Endpoint>{}; };
        options.period = std::chrono::hours(1);
        options.clock = [this] { return now; };
        options.interfaces = [] {
            return std::optional(QList<QStringList>{{QStringLiteral("10.0.0.7")}});
        };
        slaveDiscovery = std::make_unique<LanDiscoveryService>(nullptr, options);
        slaveElection =
                std::make_unique<LanElectionService>(*slaveDiscovery, std::chrono::hours(1));
        LanClientOptions clientOptions;
        clientOptions.port = server->port();
        clientOptions.clock = [this] { return now; };
        slave = std::make_unique<LanSyncService>(
                LanSyncParts{*slaveDiscovery, *slaveElection, idle, slaveDb.get(), clientOptions},
                []() -> QCoro::Task<std::optional<QString>> {
                    co_return std::optional<QString>(kMasterTenant);
                });
        waitOrThrow(slave->start(kHandingSlaveId));
    }

    void TearDown() override
    {
        slave.reset();
        slaveElection.reset();
        slaveDiscovery.reset();
        slaveDb.reset();
        LanServerTest::TearDown();
    }

    // The slave hears the master (started before it) at `ip`.
    void hearMaster(const QString &ip = QStringLiteral("127.0.0.1"),
                    const QString &deviceId = kMasterId)
    {
        const LanAnnouncement announcement{.deviceId = deviceId,
                                           .ip = ip,
                                           .startedAt = now.addSecs(-600),
                                           .uptime = 600,
                                           .ts = ++m_ts};
        QUdpSocket sender;
        sender.writeDatagram(LanDatagram::encode(announcement, restaurantOf(kMasterTenant).key),
                             QHostAddress(QHostAddress::LocalHost), slaveDiscovery->boundPort());
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return slaveElection->role() == LanRole::slave && slaveElection->masterIp() == ip;
        }));
    }

    qint64 queue(const QString &clientId, SyncEntity entity, SyncOperation operation,
                 const QByteArray &payload)
    {
        return waitOrThrow(slaveDb->syncQueue().insert(SyncQueueCompanion::insert(
                clientId, syncEntityWord(entity), syncOperationWord(operation),
                QString::fromUtf8(payload))));
    }
    SyncQueueEntity slaveRow(qint64 id)
    {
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
        return table ? table->status() : QStringLiteral("(none)");
    }
    int slaveCount(const QString &table)
    {
        return waitOrThrow(
                       slaveDb->customSelect(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table))
                .first()
                .value(QStringLiteral("n"))
                .toInt();
    }
    // An order as this terminal's order service stores and queues it.
    void slaveOpenOrder(const QString &id, const QString &tableId)
    {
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
        return R"({"orderType":"DINE_IN","tableId":")" + tableId.toUtf8()
                + R"(","subtotal":18.5,"totalAmount":18.5,"items":[{"clientItemId":"l-)"
                + tableId.toUtf8()
                + R"(","productId":"prd_plov","quantity":1.0,"discountPercent":0.0,"modifiers":[]}]})";
    }

    IdleLanServer idle;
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
    const qint64 row = queue(QStringLiteral("o-1"), SyncEntity::order, SyncOperation::create,
                             createPayload(kSlaveTable));
    // Alone: nobody to hand to.
    EXPECT_FALSE(waitOrThrow(slave->syncViaLan()));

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
        EXPECT_EQ(slaveRow(row).status(),
                  c.handedOver ? QStringLiteral("processed") : QStringLiteral("pending"));
        EXPECT_EQ(bool(masterOrder(QStringLiteral("o-1"))), c.handedOver);
        EXPECT_EQ(slave->status().masterIp, c.ip);
    }
}

TEST_F(LanSlaveSyncTest, TheMastersNewAddressIsUsedWithoutARoleEvent)
{
    hearMaster(QStringLiteral("127.0.0.2"));
    EXPECT_FALSE(waitOrThrow(slave->syncViaLan()));
    // The same master announcing another address: no role event follows.
    hearMaster(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(waitOrThrow(slave->syncViaLan()));
}

TEST_F(LanSlaveSyncTest, EachEntryIsClosedByItsOwnResult)
{
    hearMaster();
    // Two entries of one order share the client id: each has its own key.
    const qint64 create = queue(QStringLiteral("o-1"), SyncEntity::order, SyncOperation::create,
                                createPayload(kSlaveTable));
    const qint64 paid = queue(QStringLiteral("o-1"), SyncEntity::orderStatus, SyncOperation::update,
                              R"({"status":"PAID"})");
    // The master cannot apply it: it stays, refusals not counted, with the reason.
    const qint64 broken = queue(QStringLiteral("add-1"), SyncEntity::orderItems, SyncOperation::add,
                                R"({"orderId":"o-1","items":"none"})");
    // Not a kind a master takes: never sent.
    const qint64 stock = queue(QStringLiteral("pay-1"), SyncEntity::payment, SyncOperation::remove,
                               R"({"orderId":"o-1"})");

    ASSERT_TRUE(waitOrThrow(slave->syncViaLan()));
    EXPECT_EQ(slaveRow(create).status(), QStringLiteral("processed"));
    EXPECT_EQ(slaveRow(create).processedAt()->toSecsSinceEpoch(), now.toSecsSinceEpoch());
    EXPECT_EQ(slaveRow(paid).status(), QStringLiteral("processed"));
    EXPECT_EQ(slaveRow(broken).status(), QStringLiteral("pending"));
    EXPECT_EQ(slaveRow(broken).retryCount(), 0);
    EXPECT_EQ(slaveRow(broken).errorMessage(), QStringLiteral("items is not a list"));
    EXPECT_EQ(slaveRow(stock).status(), QStringLiteral("pending"));
    EXPECT_FALSE(slaveRow(stock).errorMessage());
    EXPECT_EQ(masterOrder(QStringLiteral("o-1"))->status(), QStringLiteral("PAID"));
    EXPECT_EQ(wait(db().syncQueue().select()).size(), 2);

    // The refused entry goes again; the others do not.
    ASSERT_TRUE(waitOrThrow(slave->syncViaLan()));
    EXPECT_EQ(wait(db().syncQueue().select()).size(), 2);
    EXPECT_EQ(slaveRow(broken).retryCount(), 0);
}

TEST_F(LanSlaveSyncTest, AMasterThatRefusesTheBodyMarksAndPullsNothing)
{
    hearMaster();
    // The master no longer hears this terminal: 403.
    now = now.addSecs(30);
    discovery->checkStale();
    const qint64 row = queue(QStringLiteral("o-1"), SyncEntity::order, SyncOperation::create,
                             createPayload(kSlaveTable));
    // An order the pull would bring.
    waitOrThrow(db().orders().insert(OrdersCompanion::insert(QStringLiteral("m-1"), kMasterTenant,
                                                             QStringLiteral("DINE_IN"))));

    EXPECT_FALSE(waitOrThrow(slave->syncViaLan()));
    EXPECT_EQ(slaveRow(row).status(), QStringLiteral("pending"));
    EXPECT_FALSE(slaveRow(row).errorMessage());
    EXPECT_FALSE(slaveOrder(QStringLiteral("m-1")));
}

TEST_F(LanSlaveSyncTest, TheMastersOrdersAndTablesComeBackByTheirRules)
{
    hearMaster();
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
    waitOrThrow(slaveDb->orders().update(
            OrdersCompanion{.paidAmount = 12.0},
            slaveDb->orders().col(QStringLiteral("id")).eq(QStringLiteral("s-open"))));
    masterInsert(QStringLiteral("s-open"), std::nullopt, 5.0, QStringLiteral("master"));
    // Paid here already: keeps that.
    slaveOpenOrder(QStringLiteral("s-paid"), QStringLiteral("tbl_salon_4"));
    waitOrThrow(slaveDb->orders().update(
            OrdersCompanion{.status = QStringLiteral("PAID")},
            slaveDb->orders().col(QStringLiteral("id")).eq(QStringLiteral("s-paid"))));
    masterInsert(QStringLiteral("s-paid"), QStringLiteral("tbl_salon_4"), 0.0, QString());
    // A change here the master has not taken yet (its entry is refused):
    // the order and its table keep this terminal's state.
    slaveOpenOrder(QStringLiteral("s-behind"), kOtherSlaveTable);
    masterInsert(QStringLiteral("s-behind"), std::nullopt, 0.0, QStringLiteral("old"));
    wait(db().restaurantTables().update(
            RestaurantTablesCompanion{.status = QStringLiteral("FREE")},
            db().restaurantTables().col(QStringLiteral("id")).eq(kOtherSlaveTable)));
    queue(QStringLiteral("add-x"), SyncEntity::orderItems, SyncOperation::add,
          R"({"orderId":"s-behind","items":"none"})");
    const int tablesBefore = slaveCount(QStringLiteral("restaurant_tables"));
    // A table only the master has.
    wait(db().restaurantTables().insert(RestaurantTablesCompanion::insert(
            QStringLiteral("tbl_master_only"), kMasterTenant, QStringLiteral("99"))));

    ASSERT_TRUE(waitOrThrow(slave->syncViaLan()));

    const std::optional<OrderEntity> added = slaveOrder(QStringLiteral("m-new"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->tenantId(), kMasterTenant);
    EXPECT_EQ(added->serverId(), QStringLiteral("m-new"));
    EXPECT_TRUE(added->isSynced());
    const QList<OrderItemEntity> lines =
            waitOrThrow(slaveDb->getOrderItems(QStringLiteral("m-new")));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().productName(), QStringLiteral("Şah plov"));

    const std::optional<OrderEntity> open = slaveOrder(QStringLiteral("s-open"));
    EXPECT_FALSE(open->tableId());
    EXPECT_EQ(open->notes(), QStringLiteral("master"));
    EXPECT_DOUBLE_EQ(open->totalAmount(), 30.0);
    EXPECT_DOUBLE_EQ(open->paidAmount(), 12.0) << "a paid amount never goes down";

    EXPECT_EQ(slaveOrder(QStringLiteral("s-paid"))->status(), QStringLiteral("PAID"));

    const std::optional<OrderEntity> behind = slaveOrder(QStringLiteral("s-behind"));
    EXPECT_EQ(behind->tableId(), kOtherSlaveTable);
    EXPECT_FALSE(behind->notes());
    EXPECT_EQ(slaveTableStatus(kOtherSlaveTable), QStringLiteral("OCCUPIED"));

    EXPECT_EQ(slaveTableStatus(QStringLiteral("tbl_master_only")), QStringLiteral("(none)"));
    EXPECT_EQ(slaveCount(QStringLiteral("restaurant_tables")), tablesBefore);
}

TEST_F(LanSlaveSyncTest, ALargeQueueGoesInSeveralHandOversAndALargeEntryIsNotLeftBehind)
{
    hearMaster();
    const auto noted = [](int size) { return R"({"notes":")" + QByteArray(size, 'n') + R"("})"; };
    const struct
    {
        const char *name;
        QList<int> noteSizes; // one order update each, oldest first
        int handOversToEmpty;
    } cases[] = {
            {"many small entries", QList<int>(30, 1000), 3},
            {"an oldest entry larger than one write", {20000, 10, 10}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<qint64> rows;
        for (int size : c.noteSizes)
            rows << queue(QStringLiteral("o-1"), SyncEntity::order, SyncOperation::update,
                          noted(size));
        int handOvers = 0;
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
