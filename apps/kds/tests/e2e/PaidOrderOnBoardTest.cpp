#include "core/api/KdsApiAddress.h"
#include "core/app/KdsServices.h"
#include "platform/async/Detached.h"
#include "core/auth/AuthService.h"
#include "core/board/KdsController.h"
#include "platform/storage/InMemorySecureStore.h"
#include "ui/app/KdsApp.h"
#include "ui/app/KdsRouter.h"
#include "ui/board/CardParts.h"
#include "ui/board/GroundLabel.h"
#include "ui/board/KdsScreen.h"
#include "ui/board/OrderCard.h"
#include "ui/board/OrdersGrid.h"
#include "ui/theme/KdsTheme.h"
#include "uikit/ThemeApplication.h"

#include "DemoBackendProcess.h"
#include "DisplayOnDemo.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "TerminalChild.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::platform;

// Orders paid before the kitchen is done with them, over the demo back end:
// the till's changes arrive as a terminal pushes them (in the last test from
// the terminal itself, run as a second program), the display hears them on
// its socket and loads them at start. A take-away paid at the counter comes
// onto the board marked paid; a table paid while it cooks stays until the
// cook serves it; a void takes a paid order away.
namespace {

class PaidOrderOnBoardTest : public DisplayOnDemoTest
{
protected:
    void SetUp() override
    {
        DisplayOnDemoTest::SetUp();
        if (HasFatalFailure())
            return;
        cashier = demo->signIn();
    }
    void TearDown() override
    {
        till.reset();
        DisplayOnDemoTest::TearDown();
    }

    velmora::kds::KdsController &board() { return services->controller(); }

    bool boardSettled()
    {
        return qobject_cast<velmora::kds::KdsScreen *>(window->currentPage()) != nullptr
                && board().state().realtimeConnected && !board().state().loading
                && !board().reloadRunning() && board().statusChangesInFlight() == 0;
    }

    // One change as the terminal's sync queue sends it.
    static QJsonObject change(const QString &clientId, const QString &entity,
                              const QString &operation, const QJsonObject &payload)
    {
        return {{"clientId", clientId},
                {"entityType", entity},
                {"operation", operation},
                {"payload", payload},
                {"timestamp", "2026-03-04T12:00:00.000"}};
    }
    static QJsonObject created(const QString &clientId, const QString &orderType,
                               const QJsonValue &tableId)
    {
        return change(clientId, "order", "create",
                      {{"orderType", orderType},
                       {"tableId", tableId},
                       {"items",
                        QJsonArray{QJsonObject{{"productId", "prd_plov"},
                                               {"quantity", 1},
                                               {"clientItemId", clientId + "-1"}}}}});
    }
    static QJsonObject status(const QString &clientId, const QString &word)
    {
        return change(clientId, "order_status", "update", {{"status", word}});
    }
    static QJsonObject payment(const QString &clientId)
    {
        return change(clientId + "-pay", "payment", "create",
                      {{"orderId", clientId}, {"method", "CASH"}, {"amount", 15.0}});
    }

    void push(const QJsonArray &items)
    {
        const auto reply =
                demo->request("POST", "/sync/push",
                              QJsonObject{{"deviceId", "till-1"}, {"items", items}}, cashier);
        for (const QJsonValue &result : reply.body.toObject().value("data").toArray())
            ASSERT_EQ(result.toObject().value("status").toString(), "success")
                    << QJsonDocument(reply.body.toObject()).toJson().toStdString();
    }

    // The server's own order (its id, status and kitchen stage).
    QJsonObject onServer(const QString &id)
    {
        return demo->request("GET", "/orders/" + id, {}, cashier)
                .body.toObject()
                .value("data")
                .toObject();
    }

    velmora::kds::OrderCard *card(const QString &id)
    {
        auto *screen = qobject_cast<velmora::kds::KdsScreen *>(window->currentPage());
        return screen ? screen->grid()->cardFor(id) : nullptr;
    }
    // "YENİ paid" for a card of stage "YENİ" marked paid; empty without a card.
    QString cardText(const QString &id)
    {
        velmora::kds::OrderCard *shown = card(id);
        if (!shown)
            return {};
        const QString stage = shown->stageBanner()->title()->text();
        return stage + (shown->header()->paidTag()->isVisibleTo(shown) ? " paid" : "");
    }
    bool cardShows(const QString &id, const QString &text)
    {
        return QTest::qWaitFor([&] { return cardText(id) == text; }, 10000);
    }
    bool paidCardShown(const QString &id)
    {
        return QTest::qWaitFor([&] { return cardText(id).endsWith(" paid"); }, 10000);
    }

    void signInAndSettle()
    {
        ASSERT_TRUE(waitOrThrow(services->auth().checkBrand("velmora-demo")));
        ASSERT_TRUE(
                waitOrThrow(services->auth().login("kitchen@velmora-demo.test", "kitchen1234")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return boardSettled(); }, 20000));
    }
    // A board started afresh: what the server lists for it.
    void restartBoard()
    {
        board().stop();
        ASSERT_TRUE(board().state().orders.isEmpty());
        startDetached(board().start(), "board start");
        ASSERT_TRUE(QTest::qWaitFor([&] { return boardSettled(); }, 20000));
    }
    // Presses the card's main button until the card leaves (at most `presses`).
    void serve(const QString &id, int presses)
    {
        for (int press = 0; press < presses && card(id); ++press) {
            QTest::mouseClick(card(id)->footer()->mainButton(), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return board().statusChangesInFlight() == 0; }));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return card(id) == nullptr; }));
        const QJsonObject served = onServer(id);
        EXPECT_EQ(served.value("status").toString() + '/'
                          + served.value("kitchenStatus").toString(),
                  "PAID/SERVED");
    }

    QString cashier;
    std::unique_ptr<TerminalChild> till = std::make_unique<TerminalChild>();
};

TEST_F(PaidOrderOnBoardTest, PaidOrdersStayUntilServedAndAVoidTakesThemAway)
{
    ASSERT_NO_FATAL_FAILURE(signInAndSettle());
    ASSERT_TRUE(board().state().orders.isEmpty());

    // A take-away paid at the counter: made and paid in one push.
    ASSERT_NO_FATAL_FAILURE(push({created("away", "TAKEAWAY", QJsonValue::Null), payment("away"),
                                  status("away", "PAID")}));
    const QString away = onServer("away").value("id").toString();
    ASSERT_FALSE(away.isEmpty());
    EXPECT_TRUE(cardShows(away, t(tr::kdsStageNew) + " paid")) << cardText(away).toStdString();

    // A table sent to the kitchen, then paid while it cooks.
    ASSERT_NO_FATAL_FAILURE(
            push({created("table", "DINE_IN", "tbl_salon_1"), status("table", "PREPARING")}));
    const QString table = onServer("table").value("id").toString();
    ASSERT_TRUE(cardShows(table, t(tr::kdsStagePreparing))) << cardText(table).toStdString();
    ASSERT_NO_FATAL_FAILURE(push({payment("table"), status("table", "PAID")}));
    EXPECT_TRUE(cardShows(table, t(tr::kdsStagePreparing) + " paid"))
            << cardText(table).toStdString();

    // A display started now loads both from the server.
    ASSERT_NO_FATAL_FAILURE(restartBoard());
    EXPECT_TRUE(cardShows(away, t(tr::kdsStageNew) + " paid")) << cardText(away).toStdString();
    EXPECT_TRUE(cardShows(table, t(tr::kdsStagePreparing) + " paid"))
            << cardText(table).toStdString();

    // The cook's presses move the paid table on and, served, off the board;
    // the bill stays paid.
    QTest::mouseClick(card(table)->footer()->mainButton(), Qt::LeftButton);
    ASSERT_TRUE(cardShows(table, t(tr::kdsStageReady) + " paid")) << cardText(table).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return board().statusChangesInFlight() == 0; }));
    EXPECT_EQ(onServer(table).value("kitchenStatus").toString(), "READY");
    ASSERT_NO_FATAL_FAILURE(serve(table, 1));

    // The till voids the paid take-away: the kitchen stops too.
    ASSERT_NO_FATAL_FAILURE(push({status("away", "VOID")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return card(away) == nullptr; }, 10000));
    waitOrThrow(board().refreshSilently());
    EXPECT_TRUE(board().state().orders.isEmpty());
}

TEST_F(PaidOrderOnBoardTest, TheTerminalsPaidOrdersComeMarkedAndLeaveOnceServed)
{
    ASSERT_NO_FATAL_FAILURE(signInAndSettle());
    ASSERT_NO_FATAL_FAILURE(
            till->start(demo->baseUrl(), "PaysATableAsItIsSentAndATakeAwayAtTheCounter"));
    const QString table = till->waitForStepStartingWith("table ", 90000);
    ASSERT_FALSE(table.isEmpty()) << till->output();
    const QString away = till->waitForStepStartingWith("away ", 60000);
    ASSERT_FALSE(away.isEmpty()) << till->output();
    ASSERT_NO_FATAL_FAILURE(till->expectPassed(30000));

    EXPECT_TRUE(cardShows(table, t(tr::kdsStagePreparing) + " paid"))
            << cardText(table).toStdString();
    EXPECT_TRUE(paidCardShown(away)) << cardText(away).toStdString();
    ASSERT_NO_FATAL_FAILURE(restartBoard());
    EXPECT_TRUE(cardShows(table, t(tr::kdsStagePreparing) + " paid"))
            << cardText(table).toStdString();
    EXPECT_TRUE(paidCardShown(away)) << cardText(away).toStdString();

    ASSERT_NO_FATAL_FAILURE(serve(away, 3));
    ASSERT_NO_FATAL_FAILURE(serve(table, 2));
    EXPECT_TRUE(board().state().orders.isEmpty());
}

} // namespace
