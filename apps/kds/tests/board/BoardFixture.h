#pragma once

#include "platform/api/ApiClient.h"
#include "core/app/KdsServices.h"
#include "core/auth/AuthService.h"
#include "core/board/AudioAlert.h"
#include "core/board/KdsController.h"
#include "core/realtime/RealtimeService.h"
#include "platform/async/Detached.h"
#include "platform/storage/InMemorySecureStore.h"

#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/OrderWords.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QTest>
#include <QTimeZone>

#include <memory>

// The board over a FakeBackend that plays the server: `server` is its list of
// active orders (what GET "/orders" answers), changed by the test as other
// devices would. No socket opens (the realtime address is a plain http one
// elsewhere); events reach the controller as the socket would hand them over.
class BoardTest : public TempHomeTest
{
public: // the sequence steps of the tests act on the fixture
    void SetUp() override
    {
        TempHomeTest::SetUp();
        backend.onJson("GET", "/api/v1/public/brands/check", 200,
                       QJsonObject{{"data", QJsonObject{{"name", "Demo"}}}});
        backend.onJson(
                "POST", "/api/v1/auth/login", 200,
                QJsonObject{{"data",
                             QJsonObject{{"tokens",
                                          QJsonObject{{"accessToken", "a"}, {"refreshToken", "r"}}},
                                         {"user", QJsonObject{{"id", "u"}}},
                                         {"tenant", QJsonObject{{"id", "t"}, {"name", "Demo"}}}}}});
        backend.onJson("POST", "/api/v1/auth/logout", 200, QJsonObject{});
        backend.onJson("GET", "/api/v1/menu/kitchens", 200,
                       QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "kitchen"}}}}});
        backend.on("GET", "/api/v1/orders", [this](const RecordedRequest &) {
            FakeResponse answer = FakeResponse::json(200, listAnswer());
            answer.held = holdLists;
            return answer;
        });
        makeServices();
    }
    void TearDown() override
    {
        backend.releaseHeld();
        (void)QTest::qWaitFor([] { return velmora::platform::detachedTasksRunning() == 0; }, 10000);
        services.reset();
        TempHomeTest::TearDown();
    }

    // A program start over the same home (its preferences) and store.
    void makeServices()
    {
        velmora::kds::KdsServices::Options options;
        options.apiBase = backend.baseUrl().toString() + QStringLiteral("/api/v1");
        options.secureStore = std::make_unique<velmora::platform::InMemorySecureStore>();
        options.clock = [this] { return now; };
        options.realtimeOrigin = QStringLiteral("http://192.0.2.1");
        services = std::make_unique<velmora::kds::KdsServices>(std::move(options));
    }

    velmora::kds::KdsController &board() { return services->controller(); }

    // Signs in; the board starts by itself and has loaded when this returns.
    void signIn()
    {
        ASSERT_TRUE(waitOrThrow(services->auth().checkBrand("demo")));
        ASSERT_TRUE(waitOrThrow(services->auth().login("cook@demo.az", "p")));
        ASSERT_TRUE(
                QTest::qWaitFor([&] { return board().isStarted() && !board().state().loading; }));
        settle();
    }
    // Waits until no reload or status change is under way.
    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return !board().reloadRunning() && board().statusChangesInFlight() == 0
                    && velmora::platform::detachedTasksRunning() == 0;
        }));
    }
    void reload()
    {
        waitOrThrow(board().refreshSilently());
        settle();
    }

    QJsonObject
    order(const QString &id, const QString &status, int minutesAgo = 1,
          QJsonArray items = {QJsonObject{{"productName", "Plov"}, {"kitchenId", "kitchen"}}},
          bool pending = false) const
    {
        QJsonObject o{{"id", id},
                      {"status", status},
                      {"openedAt", now.addSecs(-60 * minutesAgo).toUTC().toString(Qt::ISODate)},
                      {"items", items}};
        if (pending)
            o.insert("pendingAccept", true);
        return o;
    }
    void serverHas(const QJsonObject &o) { server.insert(o.value("id").toString(), o); }
    void event(const QString &name, const QJsonObject &data)
    {
        board().onEvent(velmora::kds::RealtimeEvent{name, data});
    }

    QJsonObject listAnswer() const
    {
        QJsonArray items;
        for (const QJsonObject &o : server)
            items.append(o);
        return {{"data", QJsonObject{{"items", items}}}};
    }

    // "id:STATUS" of the board, oldest first.
    QStringList shown() const
    {
        QStringList cards;
        for (const velmora::kds::KdsOrder &o : services->controller().state().orders)
            cards.append(o.id + ':' + statusWord(o.status));
        return cards;
    }
    // What the board must equal after a reload begun after the last change.
    QStringList serverView() const
    {
        QList<QJsonObject> listed;
        for (const QJsonObject &o : server)
            if (!o.value("pendingAccept").toBool()
                && !services->controller().dismissed().contains(o.value("id").toString()))
                listed.append(o);
        std::sort(listed.begin(), listed.end(), [](const QJsonObject &a, const QJsonObject &b) {
            const QString at = a.value("openedAt").toString(), bt = b.value("openedAt").toString();
            return at != bt ? at < bt : a.value("id").toString() < b.value("id").toString();
        });
        QStringList cards;
        for (const QJsonObject &o : listed)
            cards.append(o.value("id").toString() + ':' + o.value("status").toString());
        return cards;
    }

    QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);
    FakeBackend backend;
    QMap<QString, QJsonObject> server;
    bool holdLists = false;
    std::unique_ptr<velmora::kds::KdsServices> services;
};
