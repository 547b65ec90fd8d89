// The server stops accepting the terminal's session in the middle of the day:
// the terminal keeps selling, says so on its connection icon and its status
// rows instead of "all sent", asks for a PIN, and once a PIN renewed the
// session every sale of the day reaches the server exactly once.
#include "fixtures/CatalogSeed.h"
#include "fixtures/DemoSync.h"
#include "fixtures/DialogOnScreen.h"
#include "fixtures/ProgramPrintPeers.h"

#include "core/auth/AuthService.h"
#include "platform/connectivity/ConnectionStatusNotifier.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/orders/OrderService.h"
#include "core/status/SystemStatus.h"
#include "platform/i18n/keys/st.h"
#include "ui/widgets/ConnectionStatusIcon.h"
#include "ui/widgets/SessionRenewalDialog.h"
#include "fixtures/ProgramServices.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <TempHome.h>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

// Stands outside the unnamed namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initRevokedTexts()
{
    Q_INIT_RESOURCE(i18n);
}

namespace {

const QString kRevokedTenant = QStringLiteral("tnt_demo_0001");

class SessionRevokedDemoTest : public TempHomeTest
{
};

TEST_F(SessionRevokedDemoTest, ARevokedSessionIsShownAskedForAndEverySaleArrivesOnceAfterThePin)
{
    initRevokedTexts();
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    // Declared before the terminal, so the database in it is closed before the directory is
    // removed.
    QTemporaryDir dir;
    DemoSync terminal(demo.baseUrl(), QString(), dir.filePath(QStringLiteral("pos.sqlite")));
    // The network kinds are set before the notifier is built, so its opening check already finds a
    // connection.
    terminal.network.kinds = {QStringLiteral("wifi")};
    CatalogSeed::loadInto(terminal.db);
    AppSecureStorage &storage = programSecureStorage();
    // With the stored token gone, the session under test can come only from the PIN sign-in below.
    waitOrThrow(storage.remove(SecureStoreKeys::kAccessToken));
    waitOrThrow(storage.write(SecureStoreKeys::kBrandSlug, QStringLiteral("velmora-demo")));
    AuthService auth(terminal.api, storage, terminal.staff);
    ASSERT_TRUE(waitOrThrow(auth.signInWithPin(QStringLiteral("3333"), true)));
    QuietTones tones;
    PrintingOrderService orders(terminal.db, *terminal.service, programApi(), tones,
                                programPrintPeers());

    // Periodic checks are a minute apart, so the state rests on the opening check and on what the
    // client reports.
    ConnectionStatusNotifier notifier(terminal.api, terminal.network,
                                      {.checkIntervalMs = 60'000, .healthTimeoutMs = 2000});
    QWidget window;
    window.resize(800, 600);
    // The icon is also given the authentication service, from which it can learn that the session
    // has expired. The window owns the icon.
    auto *icon = new ConnectionStatusIcon(notifier, terminal.service.get(), &auth, &window);
    window.show();

    QStringList sales;
    // Sells one tea for 2.0 as a takeaway and keeps the order's id for the final comparison. It
    // throws on failure, as an ASSERT in a lambda would leave just the lambda and let the test run
    // on.
    const auto sell = [&] {
        CartState cart;
        CartItem tea;
        tea.product = CartProduct{.id = QStringLiteral("prd_tea"),
                                  .tenantId = kRevokedTenant,
                                  .name = QStringLiteral("Çay"),
                                  .price = 2.0};
        tea.quantity = 1.0;
        cart.items = {tea};
        cart.orderType = QStringLiteral("TAKEAWAY");
        const Result<OrderEntity> sold = waitOrThrow(
                orders.createOrder(cart, auth.state().userId.value_or(QString()), kRevokedTenant,
                                   auth.state().userId.value_or(QString()),
                                   auth.state().userName.value_or(QString()), 0.0));
        if (!sold)
            throw std::runtime_error(sold.failure().message.toStdString());
        sales << sold.value().id();
    };
    // Reads the local database anew on each call, so it can be used as a condition while waiting.
    const auto unsent = [&] { return waitOrThrow(SystemStatus::unsentCount(terminal.db)); };

    ASSERT_TRUE(
            QTest::qWaitFor([&] { return notifier.state() == ConnectionStatus::online; }, 10000));

    // Morning: sold and sent.
    sell();
    waitOrThrow(terminal.service->syncNow());
    ASSERT_EQ(unsent(), 0);
    EXPECT_EQ(icon->banner().tag, QStringLiteral("🟢"));

    // The operator revokes the restaurant's tokens; the terminal goes on selling.
    ASSERT_EQ(demo.request("POST", QStringLiteral("/control/auth/revoke"), QJsonObject{}).status,
              200);
    // The sale itself succeeds in the local store. The sync after it is the first to meet the
    // revoked token, and that marks the session as expired.
    sell();
    waitOrThrow(terminal.service->syncNow());
    // Expired is not signed out: the user stays signed in, which is what lets the next sale carry
    // a user id.
    ASSERT_TRUE(auth.state().isSignedIn());
    EXPECT_TRUE(auth.state().sessionExpired);
    sell();
    waitOrThrow(terminal.service->syncNow());

    // Nothing claims that all was sent.
    const Translations &t = translationsProvider().state();
    EXPECT_EQ(icon->banner().tag, QStringLiteral("🔒"));
    EXPECT_EQ(SystemStatus::serverLine(notifier.state(), auth.state().sessionExpired).detail,
              t.t(tr::stSessionExpired));
    // The two sales made since the revocation are the 2 in the text. The failed entries are
    // counted separately, and the level is a warning.
    const StatusLine queue = SystemStatus::queueLine(
            unsent(), waitOrThrow(SystemStatus::failedCount(terminal.db)), LanRole::standalone);
    EXPECT_EQ(queue.level, StatusLevel::warn);
    EXPECT_EQ(queue.detail, QStringLiteral("2 ") + t.t(tr::stQueuePendingSuffix));

    // The PIN prompt is up; a PIN the server does not know changes nothing.
    AppDialog *prompt = dialogOnScreen(3000, QStringLiteral("sessionRenewalDialog"));
    ASSERT_TRUE(prompt);
    EXPECT_EQ(icon->renewalPrompt(), prompt);
    auto *pin = prompt->findChild<QLineEdit *>(QStringLiteral("sessionRenewalPin"));
    // The prompt is found by name, as are its parts, so these object names must stay as they are.
    auto *submit = prompt->findChild<QPushButton *>(QStringLiteral("sessionRenewalSubmit"));
    ASSERT_TRUE(pin && submit);
    pin->setText(QStringLiteral("9999"));
    submit->click();
    // The error widget exists from the start and is merely hidden, so the test looks for it first
    // and then waits until it is visible.
    auto *error = prompt->findChild<QWidget *>(QStringLiteral("sessionRenewalError"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, 10000));
    EXPECT_TRUE(auth.state().isSignedIn());
    EXPECT_TRUE(auth.state().sessionExpired);

    // The cashier's PIN renews it; the prompt closes and what waited goes out.
    pin->setText(QStringLiteral("3333"));
    submit->click();
    // The waits follow the order of events: the session is renewed, the prompt goes away, then the
    // queue empties. The test calls no sync here, so the renewal itself must set off the sending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !auth.state().sessionExpired; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !visibleDialog(); }, 5000));
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return !terminal.service->isBusy() && unsent() == 0; }, 10000));
    EXPECT_NE(icon->banner().tag, QStringLiteral("🔒"));
    // A fourth sale shows that the renewed session works for new orders and not just for those
    // that waited.
    sell();
    waitOrThrow(terminal.service->syncNow());
    ASSERT_EQ(unsent(), 0);

    // Every sale once on the server.
    QMap<QString, int> arrivals;
    // Counts arrivals by the id the terminal gave each order. One sent again after the renewal
    // would show up as 2 and fail the check below.
    for (const QJsonValue &item : demo.received())
        if (item.toObject().value("entityType").toString() == QStringLiteral("order"))
            ++arrivals[item.toObject().value("clientId").toString()];
    // A new sign-in is needed, as the tokens handed out before the revocation are no longer
    // accepted.
    const QString token = demo.signIn();
    for (const QString &id : sales) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(arrivals.value(id), 1);
        EXPECT_EQ(demo.request("GET", QStringLiteral("/orders/") + id, {}, token).status, 200);
    }
    // One sale in the morning, two with the session revoked and one after the renewal.
    EXPECT_EQ(sales.size(), 4);
}

} // namespace
