/*
 * Keeps track of which terminal the server has chosen to print waiter orders. start takes the
 * remembered choice first, then asks the server, and from then on a ticker and each sign-in ask
 * again; setSelected sends a new choice and adopts it once the server has accepted it. Both ways
 * end in take, which sets the choice and emits the change. The coroutines check a QPointer after
 * their waits before they touch members, because the object may be gone by then.
 */
#include "core/orderprinting/waiter/WaiterPrinterDeviceService.h"

#include "platform/api/ApiClient.h"
#include "platform/api/FriendlyErrors.h"
#include "platform/async/Detached.h"
#include "core/auth/SessionInterface.h"
#include "core/lan/LanSyncServiceInterface.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>

#include <exception>
#include <stdexcept>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcWaiterDevice, "velmora.hardware.waiterdevice")

using namespace std::chrono_literals;

namespace {

const QString kPath = QStringLiteral("/tenants/me/waiter-printer-device");
// The cached text for "no terminal chosen".
const QString kNone = QStringLiteral("<null>");

QString describe(const std::optional<QString> &deviceId)
{
    return deviceId ? *deviceId : QStringLiteral("automatic");
}

// The server's choice: {"deviceId": text or null}. Any other form throws, so
// that the choice already known stays.
std::optional<QString> choiceOf(const QJsonValue &answer)
{
    // A missing member is undefined rather than null, so it throws below and is not mistaken for
    // "no terminal chosen".
    const QJsonValue id = answer.toObject().value(QStringLiteral("deviceId"));
    if (id.isNull())
        return std::nullopt;
    if (!id.isString())
        throw std::runtime_error("the answer has no \"deviceId\" text or null");
    return id.toString();
}

} // namespace

WaiterPrinterDeviceService::WaiterPrinterDeviceService(ApiClient &api, AppSecureStorage &storage,
                                                       LanSyncServiceInterface &lan,
                                                       SessionInterface &session, Options options)
    : m_api(api)
    , m_storage(storage)
    , m_lan(lan)
    , m_session(session)
    , m_ticker(options.ticker ? std::move(options.ticker) : std::make_unique<IntervalTicker>(60s))
{
    // The refresh runs detached, as a timer tick has nobody to wait for it; `this` as context ends
    // the connection with the object.
    connect(m_ticker.get(), &SyncTicker::tick, this,
            [this] { startDetached(refresh(), "waiter printer device refresh"); });
}

WaiterPrinterDeviceService::~WaiterPrinterDeviceService()
{
    dispose();
}

void WaiterPrinterDeviceService::dispose()
{
    // Keeps later refreshes from asking the server and a start that is still waiting from starting
    // the ticker again. The destructor calls this too, so it may run twice.
    m_disposed = true;
    m_ticker->stop();
}

bool WaiterPrinterDeviceService::isMe() const
{
    // Without a choice this is false even if the own device id is empty too.
    if (!m_deviceId || m_deviceId->isEmpty())
        return false;
    return *m_deviceId == m_lan.deviceId();
}

QCoro::Task<> WaiterPrinterDeviceService::start()
{
    QPointer<WaiterPrinterDeviceService> self(this);
    try {
        const std::optional<QString> cached =
                co_await m_storage.read(SecureStoreKeys::kWaiterPrinterDeviceCache);
        if (!self)
            co_return;
        // If a choice became known while the storage was read, it is newer than the remembered one
        // and must win. An empty cache says nothing, whereas kNone says that no terminal is
        // chosen.
        if (cached && !cached->isEmpty() && !m_known)
            take(*cached == kNone ? std::nullopt : std::optional<QString>(*cached));
    } catch (const std::exception &error) {
        qCWarning(lcWaiterDevice) << "remembered waiter printer terminal not read:" << error.what();
    }
    if (!self)
        co_return;
    // A second start must not connect again, or one sign-in would start several refreshes.
    if (!m_followsSession) {
        m_followsSession = true;
        // A terminal that starts signed out asks nothing until someone signs
        // in; the choice is then read at once, not at the next tick.
        connect(&m_session, &SessionInterface::changed, this,
                [this](const RouterSession &previous, const RouterSession &next) {
                    // Only the step from signed out to signed in counts; other session changes do
                    // not ask the server.
                    if (next.signedIn && !previous.signedIn)
                        startDetached(refresh(), "waiter printer device refresh");
                });
    }
    co_await refresh();
    if (!self || m_disposed)
        co_return;
    m_ticker->stop();
    m_ticker->start();
}

QCoro::Task<bool> WaiterPrinterDeviceService::hasSessionToken()
{
    try {
        const std::optional<QString> token = co_await m_storage.read(SecureStoreKeys::kAccessToken);
        co_return token && !token->isEmpty();
    } catch (const std::exception &error) {
        qCWarning(lcWaiterDevice) << "session token not read:" << error.what();
        // A token that cannot be read counts as signed out, so the refresh is skipped and the
        // known choice stays.
        co_return false;
    }
}

QCoro::Task<> WaiterPrinterDeviceService::refresh()
{
    // A tick while the last refresh still waits for the server adds nothing.
    if (m_refreshing || m_disposed)
        co_return;
    // Set before the first wait, so a call that comes in meanwhile stops at the check above. Each
    // way out below must clear it while the object lives, or no later refresh would run.
    m_refreshing = true;
    QPointer<WaiterPrinterDeviceService> self(this);
    // The server answers this only to a signed-in terminal: without a session
    // the known choice stays and nothing is sent.
    const bool signedIn = co_await hasSessionToken();
    if (!self)
        co_return;
    if (!signedIn) {
        m_refreshing = false;
        co_return;
    }
    std::optional<QString> choice;
    try {
        // An answer of the wrong form throws inside this try, so it ends like a failed request and
        // the known choice stays.
        choice = choiceOf(co_await m_api.get(kPath, {}, ApiRequestOptions{.silent = true}));
    } catch (const std::exception &error) {
        if (self)
            m_refreshing = false;
        qCInfo(lcWaiterDevice) << "waiter printer terminal not refreshed:" << error.what();
        co_return;
    }
    if (!self)
        co_return;
    // Compared before take, which overwrites the old choice.
    if (choice != m_deviceId)
        qCInfo(lcWaiterDevice) << "waiter orders now print on:" << describe(choice);
    take(choice);
    // Written on every answer, so the cache always holds the server's latest word.
    try {
        co_await m_storage.write(SecureStoreKeys::kWaiterPrinterDeviceCache,
                                 choice.value_or(kNone));
    } catch (const std::exception &error) {
        qCWarning(lcWaiterDevice) << "waiter printer terminal not remembered:" << error.what();
    }
    if (self)
        m_refreshing = false;
}

QCoro::Task<Result<>> WaiterPrinterDeviceService::setSelected(std::optional<QString> deviceId)
{
    QPointer<WaiterPrinterDeviceService> self(this);
    // No device id is sent as an explicit null, the same form choiceOf reads as no choice.
    const QJsonObject body{{QStringLiteral("deviceId"),
                            deviceId ? QJsonValue(*deviceId) : QJsonValue(QJsonValue::Null)}};
    try {
        co_await m_api.patch(kPath, body, {.idempotent = true});
    } catch (const std::exception &error) {
        qCWarning(lcWaiterDevice) << "waiter printer terminal not chosen:" << error.what();
        // The choice held here is left as it was, because the server did not take the new one.
        co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
    }
    if (self) {
        qCInfo(lcWaiterDevice) << "waiter orders now print on:" << describe(deviceId);
        // Only the held choice changes here; the cache is written by the next refresh that gets an
        // answer.
        take(deviceId);
    }
    co_return Result<>{};
}

void WaiterPrinterDeviceService::take(const std::optional<QString> &deviceId)
{
    // Set even when the choice is the same, so that start does not put an older remembered one
    // over it.
    m_known = true;
    if (deviceId == m_deviceId)
        return;
    // Assigned before the signal, so that a receiver calling isMe sees the new choice.
    m_deviceId = deviceId;
    emit changes(m_deviceId);
}

} // namespace velmora::pos
