#include "core/api/KdsApiAddress.h"
#include "core/app/KdsServices.h"
#include "platform/async/Detached.h"
#include "core/auth/AuthService.h"
#include "core/board/KdsController.h"
#include "core/realtime/RealtimeService.h"
#include "platform/storage/InMemorySecureStore.h"
#include "ui/app/KdsApp.h"
#include "ui/app/KdsRouter.h"
#include "ui/board/CardParts.h"
#include "ui/board/GroundLabel.h"
#include "ui/board/KdsScreen.h"
#include "ui/board/OrderCard.h"
#include "ui/board/OrdersGrid.h"
#include "ui/login/LoginScreen.h"
#include "ui/theme/KdsTheme.h"
#include "uikit/ThemeApplication.h"

#include "DemoBackendProcess.h"
#include "DisplayOnDemo.h"
#include "TempHome.h"
#include "TerminalChild.h"
#include "fixtures/OrderWords.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::platform;

// A cashier's order reaches the cook's board and the cook's presses reach the
// server, over one demo back end: the display in its real window signs in
// through its sign-in screen as the kitchen, typed key by key; the terminal's
// own test program, run as a child, signs in as the cashier and sends two
// products from its selling screen; the card comes by the socket's event, and
// the cook's two presses take it to "READY" and "SERVED", which the cashier
// reads back from the server and the terminal sees in its stored order.
namespace {

class CashierToCookTest : public DisplayOnDemoTest
{
protected:
    void TearDown() override
    {
        terminal.reset();
        DisplayOnDemoTest::TearDown();
    }

    template<typename T>
    T *child(const char *name)
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }

    QString statusOnServer(const QString &id, const QString &cashier)
    {
        return demo->request("GET", "/orders/" + id, {}, cashier)
                .body.toObject()
                .value("data")
                .toObject()
                .value("status")
                .toString();
    }

    velmora::kds::OrderCard *card(const QString &id)
    {
        auto *board = qobject_cast<velmora::kds::KdsScreen *>(window->currentPage());
        return board ? board->grid()->cardFor(id) : nullptr;
    }

    std::unique_ptr<TerminalChild> terminal = std::make_unique<TerminalChild>();
};

TEST_F(CashierToCookTest, ASentOrderComesByItsEventAndTheCooksPressesReachTheCashier)
{
    // The cook signs in on the sign-in screen, key by key.
    ASSERT_TRUE(QTest::qWaitFor([&] { return child<QLineEdit>("brandField") != nullptr; }));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return services->auth().state().stage == velmora::kds::AuthStage::brand; },
            10000));
    QTest::keyClicks(child<QLineEdit>("brandField"), "velmora-demo");
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return services->auth().state().stage == velmora::kds::AuthStage::email; },
            10000));
    auto *email = child<QLineEdit>("emailField");
    auto *password = child<QLineEdit>("passwordField");
    ASSERT_TRUE(email && password);
    QTest::keyClicks(email, "kitchen@velmora-demo.test");
    QTest::keyClick(email, Qt::Key_Return);
    QTest::keyClicks(password, "kitchen1234");
    QTest::keyClick(password, Qt::Key_Return);
    velmora::kds::KdsController &board = services->controller();
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return qobject_cast<velmora::kds::KdsScreen *>(window->currentPage()) != nullptr
                        && board.state().realtimeConnected && !board.state().loading
                        && !board.reloadRunning();
            },
            20000))
            << services->auth().state().lastError.value_or(QString()).toStdString();
    ASSERT_TRUE(board.state().orders.isEmpty());

    // The card comes with the order's first event: the board holds it the
    // moment that event is handled (the controller hears it first).
    QStringList cardsAtEvents;
    QObject::connect(&services->realtime(), &velmora::kds::RealtimeService::eventReceived,
                     window.get(), [&](const velmora::kds::RealtimeEvent &event) {
                         QString ids;
                         for (const velmora::kds::KdsOrder &order : board.state().orders)
                             ids += order.id + '/' + statusWord(order.status);
                         cardsAtEvents.append(event.name + ' ' + ids);
                     });
    const QString cashier = demo->signIn();
    ASSERT_NO_FATAL_FAILURE(terminal->start(
            demo->baseUrl(), QStringLiteral("SendsTwoProductsThenSeesTheCookReadyAndServeThem")));
    const QString id = terminal->waitForStepStartingWith(QStringLiteral("sent "), 90000);
    ASSERT_FALSE(id.isEmpty()) << terminal->output();
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                velmora::kds::OrderCard *shown = card(id);
                return shown
                        && shown->stageBanner()->title()->text().endsWith(t(tr::kdsStagePreparing));
            },
            10000))
            << cardsAtEvents.join(" | ").toStdString();
    ASSERT_GE(cardsAtEvents.size(), 2);
    EXPECT_EQ(cardsAtEvents.value(0), "order.created " + id + "/OPEN");
    EXPECT_EQ(cardsAtEvents.value(1), "order.updated " + id + "/PREPARING");
    EXPECT_FALSE(board.reloadRunning());
    EXPECT_EQ(card(id)->order().items.size(), 2);

    // The cook's presses: "HAZIR", then "VERİLDİ"; the cashier reads each.
    velmora::kds::CardButton *main = card(id)->footer()->mainButton();
    EXPECT_EQ(main->text(), t(tr::kdsActionReady));
    QTest::mouseClick(main, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return board.statusChangesInFlight() == 0 && statusOnServer(id, cashier) == "READY";
            },
            10000));
    ASSERT_TRUE(terminal->waitForStep(QStringLiteral("stored READY"), 40000)) << terminal->output();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return card(id) && card(id)->footer()->mainButton()->text() == t(tr::kdsActionServed);
    }));
    QTest::mouseClick(card(id)->footer()->mainButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return board.statusChangesInFlight() == 0
                        && statusOnServer(id, cashier) == "SERVED";
            },
            10000));
    ASSERT_NO_FATAL_FAILURE(terminal->expectPassed(40000));
    EXPECT_TRUE(terminal->steps().contains(QStringLiteral("stored SERVED")));

    // The server holds the order once, served.
    const QJsonArray open = demo->request("GET", "/orders/open", {}, cashier)
                                    .body.toObject()
                                    .value("data")
                                    .toArray();
    QStringList held;
    for (const QJsonValue &order : open)
        held.append(order.toObject().value("id").toString() + '/'
                    + order.toObject().value("status").toString());
    EXPECT_EQ(held, QStringList{id + "/SERVED"});
}

} // namespace
