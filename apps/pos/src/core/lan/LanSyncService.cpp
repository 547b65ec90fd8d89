/*
 * Keeps a terminal's HTTP server, client, discovery and election in step with its tenant and role,
 * and hands its queue to the master on request. Tenant reads and role events queue on m_turns,
 * since both can start or stop the server; hand-overs queue on m_handOvers, so a long one does not
 * hold up a role change. The two can therefore interleave wherever a coroutine waits. Coroutines
 * that wait at a gate hold a QPointer to the service and leave if it has gone by the time their
 * turn comes.
 */
#include "core/lan/LanSyncService.h"

#include "platform/async/Detached.h"
#include "platform/async/SerialGate.h"
#include "core/lan/LanDiscoveryService.h"
#include "core/lan/LanElectionService.h"
#include "core/lan/LanPullBack.h"
#include "core/lan/LanRelayHandOver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QLoggingCategory>
#include <QPointer>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcLanSync, "velmora.lan.sync")

LanSyncService::LanSyncService(LanSyncParts parts, TenantSource tenant, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
    , m_tenant(std::move(tenant))
    , m_turns(std::make_unique<SerialGate>())
    , m_handOvers(std::make_unique<SerialGate>())
    , m_client(std::make_unique<LanClient>(parts.client))
{
}

LanSyncService::~LanSyncService() = default;

QCoro::Task<> LanSyncService::start(QString deviceId)
{
    if (m_started)
        co_return;
    m_started = true;
    m_deviceId = std::move(deviceId);
    // Connected before the tenant is applied, because applyTenant may start the election, whose
    // first event must not be missed.
    connect(&m_parts.election, &LanElectionService::roleChanged, this,
            [this](const LanRoleState &state) { startDetached(follow(state), "LAN role change"); });
    co_await applyTenant();
    publishStatus();
}

LanRole LanSyncService::role() const
{
    return m_parts.election.role();
}

void LanSyncService::onRoleChanged(QObject *context, std::function<void()> onChange)
{
    // The election's own event, so a screen redraws at once, not after the
    // master's server has started.
    connect(&m_parts.election, &LanElectionService::roleChanged, context,
            [onChange = std::move(onChange)](const LanRoleState &) { onChange(); });
}

QList<LanPeer> LanSyncService::peers() const
{
    return m_parts.discovery.peers();
}

QString LanSyncService::localAddress() const
{
    return m_parts.discovery.ip();
}

QCoro::Task<bool> LanSyncService::syncViaLan()
{
    QPointer<LanSyncService> self(this);
    // The turn is held until this coroutine ends, so it covers the whole of handOver; a second
    // caller waits here and then runs its own hand-over.
    const auto turn = co_await m_handOvers->enter();
    if (!self)
        co_return false;
    co_return co_await handOver();
}

QCoro::Task<bool> LanSyncService::handOver()
{
    const LanRole role = m_parts.election.role();
    // The master has nobody to hand its queue to, so it reports success without a request.
    if (role == LanRole::master)
        co_return true;
    const std::optional<QString> masterIp = m_parts.election.masterIp();
    const std::optional<QString> masterId = m_parts.election.masterDeviceId();
    if (role != LanRole::slave || !m_parts.store || !m_restaurant || !masterIp || !masterId)
        co_return false;
    // The address the master announces now, not the one of the last role event.
    m_client->setMaster(*masterIp);
    // Copied before the first wait: applyTenant runs on the other gate and can replace or clear
    // m_restaurant while the exchange is under way.
    const QString tenantId = m_restaurant->tenantId;
    publishStatus();
    QPointer<LanSyncService> self(this);
    try {
        if (!co_await m_client->healthCheck(*masterId)) {
            if (!self)
                co_return false;
            qCWarning(lcLanSync).noquote()
                    << "⚠️ [LAN] the master at" << *masterIp << "did not answer its health check";
            publishStatus();
            co_return false;
        }
        co_await exchange(tenantId);
    } catch (const std::exception &error) {
        if (!self)
            co_return false;
        qCWarning(lcLanSync).noquote() << "⚠️ [LAN] hand-over to the master failed:" << error.what();
        publishStatus();
        co_return false;
    }
    if (!self)
        co_return false;
    publishStatus();
    co_return true;
}

namespace {

// The "data" list of a master's answer to a read, which must be 200.
QJsonArray lanDataOf(const LanReply &reply, const char *what)
{
    // A refused read ends the exchange, for example with "/tables answered 503"; a 200 body
    // without a "data" list gives an empty array.
    if (reply.status != 200)
        throw LanHandOverError(std::string(what) + " answered " + std::to_string(reply.status));
    return QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("data")).toArray();
}

} // namespace

QCoro::Task<> LanSyncService::exchange(QString tenantId)
{
    AppDatabase &db = *m_parts.store;
    LanClient &client = *m_client;
    const QString deviceId = m_deviceId;
    const auto now = [this] {
        return m_parts.client.clock ? m_parts.client.clock() : QDateTime::currentDateTime();
    };

    // The queue goes out first, so the open orders and tables are read after the master has been
    // offered this terminal's entries.
    const int handed = co_await LanRelayHandOver::handOverAll(db, client, deviceId, now);
    const QJsonArray orders = lanDataOf(
            co_await client.request(QByteArrayLiteral("GET"), QStringLiteral("/orders/open")),
            "/orders/open");
    const QJsonArray tables =
            lanDataOf(co_await client.request(QByteArrayLiteral("GET"), QStringLiteral("/tables")),
                      "/tables");
    const LanPullBack::Counts pulled =
            co_await LanPullBack::apply(db, orders, tables, tenantId, now());
    qCInfo(lcLanSync).noquote() << "🔁 [LAN]" << handed << "queue entries handed over,"
                                << pulled.orders << "open orders and" << pulled.tables
                                << "tables copied back";
    if (pulled.skipped > 0)
        qCWarning(lcLanSync).noquote()
                << "⚠️ [LAN]" << pulled.skipped << "elements of the master's answer skipped";
}

void LanSyncService::rereadTenant()
{
    // Calls made while a read is waiting for its turn are dropped, since that read has yet to ask
    // for the tenant id: three quick calls give one read.
    if (!m_started || m_rereadWaiting)
        return;
    m_rereadWaiting = true;
    startDetached(applyTenant(), "LAN tenant check");
}

QCoro::Task<> LanSyncService::applyTenant()
{
    QPointer<LanSyncService> self(this);
    const auto turn = co_await m_turns->enter();
    if (!self)
        co_return;
    // A change from here on reads again after this turn.
    m_rereadWaiting = false;
    std::optional<QString> tenantId;
    // A failed read keeps the restaurant as it was; it is not taken for a terminal without a
    // tenant.
    try {
        tenantId = co_await m_tenant();
    } catch (const std::exception &error) {
        qCWarning(lcLanSync) << "⚠️ [LAN] the tenant id could not be read:" << error.what();
        co_return;
    }
    if (!self)
        co_return;
    std::optional<LanRestaurant> restaurant;
    if (tenantId) {
        if (std::optional<LanKey> key = LanKey::fromTenantId(*tenantId))
            restaurant = LanRestaurant{*tenantId, *key};
    }
    // The same restaurant again changes nothing, so a sign-in change within it does not interrupt
    // a running server.
    if (restaurant == m_restaurant)
        co_return;

    const bool hadOne = m_restaurant.has_value();
    m_restaurant = restaurant;
    m_client->setIdentity(restaurant ? std::optional<LanKey>(restaurant->key) : std::nullopt,
                          m_deviceId);
    if (hadOne) {
        // Not one more reply for the restaurant this terminal has left.
        co_await m_parts.server.stop();
        if (!self)
            co_return;
    }
    // Forgets the peers of the other key; the election follows with its own event.
    m_parts.discovery.setKey(restaurant ? std::optional<LanKey>(restaurant->key) : std::nullopt);
    // Started once, after the first key is set. Later tenants only swap the key, and losing the
    // tenant clears it without stopping discovery.
    if (restaurant && !m_discoveryStarted) {
        m_discoveryStarted = true;
        m_parts.discovery.start(m_deviceId);
        m_parts.election.start();
    }
    qCInfo(lcLanSync).noquote() << (restaurant ? "🔑 [LAN] restaurant key set"
                                               : "🔑 [LAN] no restaurant: not on the network");
    publishStatus();
}

// The state is taken by value because this coroutine may still be waiting for its turn after the
// signal's reference has ended.
QCoro::Task<> LanSyncService::follow(LanRoleState state)
{
    QPointer<LanSyncService> self(this);
    const auto turn = co_await m_turns->enter();
    if (!self)
        co_return;
    if (state.role == LanRole::slave) {
        if (const std::optional<QString> masterIp = m_parts.election.masterIp())
            m_client->setMaster(*masterIp);
    } else {
        m_client->disconnect();
    }
    // A master without a restaurant is stopped too, having no key to serve with. After a tenant
    // change applyTenant has stopped the old server, and a master event that follows starts it
    // here with the new restaurant.
    if (state.role == LanRole::master && m_restaurant)
        co_await m_parts.server.start(m_deviceId, *m_restaurant);
    else
        co_await m_parts.server.stop();
    if (!self)
        co_return;
    publishStatus();
}

// Rebuilds the whole status from what discovery and the election hold now, and emits even when
// nothing has changed.
void LanSyncService::publishStatus()
{
    m_status =
            LanSyncStatus{.peerCount = int(m_parts.discovery.peers().size()),
                          .masterIp = m_parts.election.masterIp().value_or(QString()),
                          .masterDeviceId = m_parts.election.masterDeviceId().value_or(QString())};
    emit statusChanged(m_status);
}

} // namespace velmora::pos
