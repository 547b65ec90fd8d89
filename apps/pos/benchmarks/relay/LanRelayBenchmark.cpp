// 1,000 queued entries of 250 orders (a create, a line added, a payment, the
// status "PAID") reaching the demo back end through the master: a slave hands
// them to a master on loopback in batches of 50 (the signed request, the
// master applying and queueing them in one transaction, the slave marking them
// by their keys), while the master's sync service pushes on what it took, as a
// terminal's does once entries are queued, and then whatever is left. Beside
// it the same queue pushed straight to the demo back end by the sync service.
// Each run has a fresh demo back end and fresh stores. Two measures: until the
// master holds every entry, and until the server does.
#include "../BenchPair.h"
#include "../BenchStart.h"

#include "DemoBackendProcess.h"

#include "platform/api/ApiClient.h"
#include "platform/async/Detached.h"
#include "core/app/TerminalServices.h"
#include "core/auth/StaffCredentialsCache.h"
#include "platform/connectivity/NetworkMonitor.h"
#include "core/database/AppDatabase.h"
#include "core/lan/LanClient.h"
#include "core/lan/LanDatagram.h"
#include "core/lan/LanDiscoveryService.h"
#include "core/lan/LanRelayHandOver.h"
#include "core/lan/LanServer.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/SyncJson.h"
#include "core/sync/SyncService.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QUdpSocket>
#include <QUuid>

#include <QCoroTask>

#include <memory>
#include <vector>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

constexpr int kOrders = 250;
constexpr int kRounds = 3;
const QString kRelayTenant = QStringLiteral("tnt_demo_0001");
const QString kRelayMaster = QStringLiteral("pos-bench-master");
const QString kRelaySlave = QStringLiteral("pos-bench-slave");

class RelayBenchOnline : public NetworkMonitor
{
public:
    QCoro::Task<QStringList> activeKinds() override { co_return QStringList{"ethernet"}; }
};

QString relayBenchId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

SyncJson relayBenchLine()
{
    SyncJson line;
    line.text("clientItemId", relayBenchId())
            .text("productId", "p-1")
            .amount("quantity", 1)
            .amount("discountPercent", 0)
            .list("modifiers", SyncJson::List())
            .nullableText("notes", std::nullopt);
    return line;
}

// Four entries per order, as the order service queues a dine-in sale.
void queueSales(AppDatabase &db)
{
    QCoro::waitFor(db.transaction([&db](Session &s) {
        const auto add = [&](const QString &clientId, const char *entity, const char *operation,
                             const SyncJson &payload) {
            db.syncQueue().insert(s,
                                  SyncQueueCompanion::insert(clientId, entity, operation,
                                                             QString::fromUtf8(payload.bytes())));
        };
        for (int i = 0; i < kOrders; ++i) {
            const QString orderId = relayBenchId();
            add(orderId, "order", "create",
                SyncJson()
                        .text("orderType", "DINE_IN")
                        .nullableText("tableId", std::nullopt)
                        .integer("guestCount", 2)
                        .amount("subtotal", 10)
                        .amount("totalAmount", 10)
                        .list("items", SyncJson::List().add(relayBenchLine())));
            add(relayBenchId(), "order_items", "add",
                SyncJson()
                        .text("orderId", orderId)
                        .list("items", SyncJson::List().add(relayBenchLine())));
            add(relayBenchId(), "payment", "create",
                SyncJson()
                        .text("orderId", orderId)
                        .text("method", "CASH")
                        .amount("amount", 20)
                        .nullableText("reference", std::nullopt)
                        .nullableText("notes", std::nullopt));
            add(orderId, "order_status", "update", SyncJson().text("status", "PAID"));
        }
    }));
}

// A terminal's sync service pushing to the demo back end.
struct RelayBenchPusher
{
    explicit RelayBenchPusher(DemoBackendProcess &demo, AppDatabase &db)
        : api(demo.baseUrl(), TerminalServices::current().secureStorage())
        , events(api, TerminalServices::current().secureStorage())
        , staff(api, TerminalServices::current().secureStorage())
        , diagnostics(TerminalServices::current().secureStorage())
        , sync(db, api, TerminalServices::current().secureStorage(), network, events, staff,
               diagnostics)
    {
    }
    int pushAll()
    {
        int sent = 0;
        while (const int batch = QCoro::waitFor(sync.pushPending()))
            sent += batch;
        return sent;
    }

    ApiClient api;
    RelayBenchOnline network;
    EventReporter events;
    StaffCredentialsCache staff;
    DiagnosticsLog diagnostics;
    SyncService sync;
};

std::unique_ptr<DemoBackendProcess> relayBenchDemo()
{
    auto demo = BenchStart::startedDemo();
    BenchStart::signInTerminal(*demo);
    return demo;
}

// The time until the master held every entry, and until the server did.
struct RelayTimes
{
    double handedMs = 0;
    double deliveredMs = 0;
};

RelayTimes throughTheMaster()
{
    const std::unique_ptr<DemoBackendProcess> demo = relayBenchDemo();
    QCoro::waitFor(TerminalServices::current().secureStorage().write(SecureStoreKeys::kDeviceId,
                                                                     kRelayMaster));
    QTemporaryDir dir;
    AppDatabase slaveDb(dir.filePath("slave.sqlite"));
    AppDatabase masterDb(dir.filePath("master.sqlite"));
    queueSales(slaveDb);

    const LanKey key = *LanKey::fromTenantId(kRelayTenant);
    LanDiscoveryService::Options discoveryOptions;
    discoveryOptions.bindAddress = QHostAddress(QHostAddress::LocalHost);
    discoveryOptions.port = 0;
    discoveryOptions.destinations = [] { return QList<LanDiscoveryService::Endpoint>{}; };
    discoveryOptions.period = std::chrono::hours(1);
    discoveryOptions.interfaces = [] {
        return std::optional(QList<QStringList>{{QStringLiteral("127.0.0.1")}});
    };
    LanDiscoveryService discovery(nullptr, discoveryOptions);
    discovery.setKey(key);
    discovery.start(kRelayMaster);
    RelayBenchPusher master(*demo, masterDb);
    LanServer::Options serverOptions;
    serverOptions.address = QHostAddress(QHostAddress::LocalHost);
    serverOptions.port = 0;
    // As on a terminal: what the master takes goes on to the server at once.
    serverOptions.entriesQueued = [&master] {
        startDetached(master.sync.entriesQueued(), "relayed entries queued");
    };
    LanServer server(masterDb, discovery, serverOptions);
    QCoro::waitFor(server.start(kRelayMaster, LanRestaurant{kRelayTenant, key}));
    // The master hears the slave.
    QUdpSocket announcer;
    announcer.writeDatagram(LanDatagram::encode({.deviceId = kRelaySlave,
                                                 .ip = QStringLiteral("127.0.0.1"),
                                                 .startedAt = QDateTime::currentDateTime(),
                                                 .uptime = 0,
                                                 .ts = 1},
                                                key),
                            QHostAddress(QHostAddress::LocalHost), discovery.boundPort());
    QDeadlineTimer heard(5000);
    while (discovery.peers().isEmpty() && !heard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (discovery.peers().isEmpty())
        qFatal("the master did not hear the slave");
    LanClient::Options clientOptions;
    clientOptions.port = server.port();
    LanClient client(clientOptions);
    client.setIdentity(key, kRelaySlave);
    client.setMaster(QStringLiteral("127.0.0.1"));
    // A master serving its terminals has its store open: its first opening
    // (the schema made) is no part of the relay.
    QCoro::waitFor(masterDb.syncQueue().select());

    QElapsedTimer timer;
    timer.start();
    if (!QCoro::waitFor(client.healthCheck(kRelayMaster)))
        qFatal("the master is not healthy");
    const int handed = QCoro::waitFor(LanRelayHandOver::handOverAll(
            slaveDb, client, kRelaySlave, [] { return QDateTime::currentDateTime(); }));
    if (handed != kOrders * 4)
        qFatal("the master did not take every entry: %d", handed);
    const double handedMs = BenchPair::millisecondsOf(timer);
    // What the pushes started by the hand-overs have not sent yet.
    master.pushAll();
    const double ms = BenchPair::millisecondsOf(timer);
    const qsizetype sent = QCoro::waitFor(masterDb.syncQueue().select(
                                                  Query{masterDb.syncQueue()
                                                                .col(QStringLiteral("status"))
                                                                .eq(QStringLiteral("processed"))}))
                                   .size();
    if (sent != kOrders * 4)
        qFatal("not every entry reached the server: %lld", qlonglong(sent));
    QCoro::waitFor(server.stop());
    return {handedMs, ms};
}

double straightToTheServer()
{
    const std::unique_ptr<DemoBackendProcess> demo = relayBenchDemo();
    QCoro::waitFor(TerminalServices::current().secureStorage().write(SecureStoreKeys::kDeviceId,
                                                                     kRelaySlave));
    QTemporaryDir dir;
    AppDatabase db(dir.filePath("velmora.sqlite"));
    queueSales(db);
    RelayBenchPusher terminal(*demo, db);

    QElapsedTimer timer;
    timer.start();
    const int sent = terminal.pushAll();
    const double ms = BenchPair::millisecondsOf(timer);
    if (sent != kOrders * 4)
        qFatal("not every entry reached the server: %d", sent);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    BenchStart::Process<QGuiApplication> process(argc, argv, {.logRules = {}});

    std::vector<double> handed;
    const BenchPair::Samples samples = BenchPair::alternate(
            kRounds,
            [&] {
                const RelayTimes times = throughTheMaster();
                handed.push_back(times.handedMs);
                return times.deliveredMs;
            },
            straightToTheServer);
    const double entries = kOrders * 4;
    const double bare = BenchPair::median(samples.bare);
    const auto rates = [&](double project) {
        return QStringLiteral("%1 vs %2 entries/s direct, rate %3x, batches of <= 50")
                .arg(project > 0 ? entries * 1000 / project : 0, 0, 'f', 0)
                .arg(bare > 0 ? entries * 1000 / bare : 0, 0, 'f', 0)
                .arg(project > 0 ? bare / project : 0, 0, 'f', 2);
    };
    // Handed over: the slave's queue is empty and the master holds every entry.
    const double handedOver = BenchPair::median(handed);
    BenchPair::report(QStringLiteral("relay 1,000 entries to the master"), QStringLiteral("ms"),
                      handedOver, bare, rates(handedOver));
    // Delivered: the master's sync service has pushed them on to the server.
    const double delivered = BenchPair::median(samples.project);
    BenchPair::report(QStringLiteral("relay 1,000 entries via the master"), QStringLiteral("ms"),
                      delivered, bare, rates(delivered));
    return 0;
}
