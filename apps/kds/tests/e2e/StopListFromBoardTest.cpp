/*
 * Edits one stop limit through the real display window and checks the outcome on the demo server.
 * Sign-in goes straight through the auth service; from then on the router's location tells when a
 * page is up, and the current page is cast to its screen type. The closing check signs in to the
 * server separately and polls its list, so the result does not rest on what the display shows.
 */
#include "core/api/KdsApiAddress.h"
#include "core/app/KdsServices.h"
#include "platform/async/Detached.h"
#include "core/auth/AuthService.h"
#include "core/board/KdsController.h"
#include "platform/storage/InMemorySecureStore.h"
#include "ui/app/KdsApp.h"
#include "ui/app/KdsRouter.h"
#include "ui/board/BoardParts.h"
#include "ui/board/KdsScreen.h"
#include "ui/board/TopBarParts.h"
#include "ui/stoplist/StopListParts.h"
#include "ui/stoplist/StopListScreen.h"
#include "ui/theme/KdsTheme.h"
#include "uikit/ThemeApplication.h"

#include "DemoBackendProcess.h"
#include "DisplayOnDemo.h"
#include "TaskWait.h"
#include "TempHome.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

// The cook, signed in on the display over the demo back end, opens the stop
// list from the board's menu, stops "Şah plov" with a 0 and goes back to the
// board; the server lists the 0.
namespace {

class StopListFromBoardTest : public DisplayOnDemoTest
{
};

TEST_F(StopListFromBoardTest, TheCookStopsAProductFromTheBoardsMenu)
{
    // The brand goes first because login sends its slug along with the credentials.
    ASSERT_TRUE(waitOrThrow(services->auth().checkBrand("velmora-demo")));
    ASSERT_TRUE(waitOrThrow(services->auth().login("kitchen@velmora-demo.test", "kitchen1234")));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->router().location() == velmora::kds::routes::kBoard; }));
    auto *board = qobject_cast<velmora::kds::KdsScreen *>(window->currentPage());
    ASSERT_NE(board, nullptr);

    board->topBar()->menuButton()->click();
    ASSERT_NE(board->menu(), nullptr);
    // Picked by position: an entry added above it in the menu would make this click open something
    // else.
    QAbstractButton *stopList = board->menu()->entries().at(1);
    QTest::mouseClick(stopList, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->router().location() == velmora::kds::routes::kStopList; }));
    auto *screen = qobject_cast<velmora::kds::StopListScreen *>(window->currentPage());
    ASSERT_NE(screen, nullptr);
    // The row pointer is null until the product is listed, so the end of loading alone is not
    // enough.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading() && screen->rowOf("prd_plov"); },
                                10000));
    velmora::kds::ProductRow *plov = screen->rowOf("prd_plov");
    EXPECT_EQ(plov->product().name, "Şah plov");
    QLineEdit *field = plov->limitField();
    field->setFocus();
    // With the old limit selected the key replaces it; otherwise a 5 would turn into 50 or 05.
    field->selectAll();
    QTest::keyClicks(field, "0");
    EXPECT_TRUE(plov->pendingEdit().has_value());

    // Straight back, inside the pause: the 0 still reaches the server.
    qobject_cast<QToolButton *>(screen->backButton())->click();
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->router().location() == velmora::kds::routes::kBoard; }));
    const QString token = demo->signIn(QStringLiteral("5555"));
    // An empty list gives Undefined, which differs from 0, so a product not yet stopped keeps the
    // poll going.
    const auto listed = [&] {
        const auto reply = demo->request("GET", "/menu/products/stop-list?search=plov", {}, token);
        const QJsonArray data = reply.body.toObject().value("data").toArray();
        return data.isEmpty() ? QJsonValue(QJsonValue::Undefined)
                              : data.first().toObject().value("stopLimit");
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == QJsonValue(0); }, 5000));
    EXPECT_EQ(window->router().location(), velmora::kds::routes::kBoard);
}

} // namespace
