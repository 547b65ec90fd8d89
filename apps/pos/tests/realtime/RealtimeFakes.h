#pragma once

#include "fixtures/ManualTicker.h"

#include "core/realtime/PosSocketService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"

#include "TaskWait.h"
#include "fixtures/ProgramServices.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// A connection the test drives: it connects, drops and delivers events when told.
class FakeConnection final : public velmora::pos::RealtimeConnection
{
    Q_OBJECT
public:
    velmora::pos::RealtimeConnectionRequest request;
    bool up = false;
    bool closed = false;

    void close() override
    {
        closed = true;
        if (up) {
            up = false;
            emit disconnected(QStringLiteral("io client disconnect"));
        }
    }
    void accept()
    {
        up = true;
        emit connected();
    }
    void refuse(const QString &message) { emit connectError(message); }
    void drop()
    {
        up = false;
        emit disconnected(QStringLiteral("transport close"));
    }
    void fire(const QString &event, const QJsonArray &args) { emit eventReceived(event, args); }
};

// A PosSocketService on fakes: connections, delays, watchdog, token refresh
// and the open-orders pull are recorded and run by the test.
struct SocketHarness
{
    QList<QPointer<FakeConnection>> opened;
    QList<int> delays; // every delay a reconnect was scheduled with, in seconds
    std::function<void()> pending;
    QPointer<ManualTicker> watchdog;
    int watchdogsMade = 0;
    int refreshes = 0;
    bool refreshWorks = true;
    // While set, each refresh waits until the test releases it (by its index,
    // in the order the refreshes began).
    bool holdRefreshes = false;
    QList<QPointer<QTimer>> refreshGates;
    int pulls = 0;
    std::unique_ptr<velmora::pos::PosSocketService> service;

    explicit SocketHarness(QString origin = QStringLiteral("http://127.0.0.1:9"))
    {
        velmora::pos::PosSocketService::Environment env;
        env.origin = origin;
        env.openConnection = [this](const velmora::pos::RealtimeConnectionRequest &request) {
            auto connection = std::make_unique<FakeConnection>();
            connection->request = request;
            opened.append(connection.get());
            return std::unique_ptr<velmora::pos::RealtimeConnection>(std::move(connection));
        };
        env.refresh = [this](QString) -> QCoro::Task<std::optional<QString>> {
            ++refreshes;
            if (holdRefreshes) {
                QPointer<QTimer> gate = new QTimer;
                gate->setSingleShot(true);
                refreshGates.append(gate);
                co_await qCoro(gate.data(), &QTimer::timeout);
                gate->deleteLater();
            }
            if (!refreshWorks)
                co_return std::nullopt;
            co_return QStringLiteral("fresh-access");
        };
        env.makeWatchdog = [this] {
            auto ticker = std::make_unique<ManualTicker>();
            watchdog = ticker.get();
            ++watchdogsMade;
            return std::unique_ptr<velmora::pos::SyncTicker>(std::move(ticker));
        };
        env.schedule = [this](std::chrono::seconds delay, std::function<void()> then) {
            delays.append(int(delay.count()));
            pending = std::move(then);
        };
        env.pullOpenOrders = [this] { ++pulls; };
        service = std::make_unique<velmora::pos::PosSocketService>(
                programApi(), programSecureStorage(), std::move(env));
    }

    static void signIn()
    {
        waitOrThrow(programSecureStorage().write(velmora::platform::SecureStoreKeys::kAccessToken,
                                                 QStringLiteral("access-1")));
        waitOrThrow(programSecureStorage().write(velmora::platform::SecureStoreKeys::kRefreshToken,
                                                 QStringLiteral("refresh-1")));
    }
    static void signOut()
    {
        waitOrThrow(
                programSecureStorage().remove(velmora::platform::SecureStoreKeys::kAccessToken));
        waitOrThrow(
                programSecureStorage().remove(velmora::platform::SecureStoreKeys::kRefreshToken));
    }

    FakeConnection *last() const { return opened.isEmpty() ? nullptr : opened.last().data(); }

    // Connects and waits for the socket to be opened.
    FakeConnection *connect()
    {
        const int before = int(opened.size());
        waitOrThrow(service->connect());
        return int(opened.size()) > before ? last() : nullptr;
    }

    void releaseRefresh(int index) { refreshGates.at(index)->start(0); }

    // Runs the pending delayed reconnect and lets it finish.
    void runPending()
    {
        ASSERT_TRUE(pending) << "no reconnect is pending";
        auto run = std::move(pending);
        pending = nullptr;
        const qsizetype openedBefore = opened.size();
        run();
        // The reconnect ends by opening a socket or by scheduling the next one
        // (or, without a token after a refresh, by doing nothing).
        (void)QTest::qWaitFor([&] { return opened.size() > openedBefore || bool(pending); }, 1000);
    }
};
