// End to end with the demo back end: an online bank payment paid on the demo
// page is reported as paid, and the sales channels come from the server.
#include "DemoBackendProcess.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "core/payments/PashaBankPaymentService.h"
#include "core/payments/SalesChannelService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "features/payment/PashaBankPaymentDialog.h"
#include "fixtures/ProgramServices.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Runs the payment and sales channel services against a demo back end in its own process, over
// real HTTP. The fixture signs in, puts the token into an in-memory secure store, and builds one
// client that the bank service and the channel tests share. Payments go from initiate to a button
// press on the payment page to a status poll, first by direct calls and then through the dialog
// with its own timers. The channel test is one long sequence in which later expectations depend on
// what earlier steps left on the server and in the cache.
const QString kTenant = QStringLiteral("tnt_demo_0001");

class PaymentDemoTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // A fatal failure here skips the test body, but TearDown still runs. It then finds both
        // pointers null, and resetting them does nothing.
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        useInMemorySecureStore();
        // The in-memory store has to be in place first, so that the token lands there. The client
        // is given the same store and needs the token for its requests.
        QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken, demo.signIn()));
        api = std::make_unique<ApiClient>(demo.baseUrl(), programSecureStorage());
        bank = std::make_unique<PashaBankPaymentService>(*api);
    }
    void TearDown() override
    {
        // The bank service was built on a reference to the client, so it goes first.
        bank.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // What the guest's browser does on the demo page: press one of its buttons.
    int press(const QString &paymentUrl, const char *button)
    {
        // Cuts the base URL off by length alone, so the caller must pass a URL that starts with
        // it. With a page at base + "/x" and the button "pay", the path becomes "/x/pay".
        const QString path = paymentUrl.mid(demo.baseUrl().size()) + QLatin1Char('/')
                + QString::fromLatin1(button);
        return demo.request("POST", path).status;
    }

    DemoBackendProcess demo;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<PashaBankPaymentService> bank;
};

TEST_F(PaymentDemoTest, APaymentPaidOnTheDemoPageIsReportedAsPaid)
{
    const std::optional<PashaBankInitResult> started =
            waitOrThrow(bank->initiate("ord-demo-1", "a1b2c3", kTenant, 12.345));
    ASSERT_TRUE(started);
    ASSERT_TRUE(started->paymentUrl.startsWith(demo.baseUrl()))
            << started->paymentUrl.toStdString();
    EXPECT_TRUE(isOpenablePaymentPage(QUrl(started->paymentUrl)));
    // Polling before the press shows that the later success comes from the press and not from
    // initiate.
    EXPECT_EQ(waitOrThrow(bank->pollStatus(kTenant, started->transactionId)),
              PashaBankStatus::pending);

    EXPECT_EQ(press(started->paymentUrl, "pay"), 200);
    EXPECT_EQ(waitOrThrow(bank->pollStatus(kTenant, started->transactionId)),
              PashaBankStatus::success);

    // A second order, so the decline cannot disturb the first payment, which is polled again
    // below.
    const std::optional<PashaBankInitResult> declined =
            waitOrThrow(bank->initiate("ord-demo-2", "d4e5f6", kTenant, 3));
    ASSERT_TRUE(declined);
    EXPECT_EQ(press(declined->paymentUrl, "decline"), 200);
    EXPECT_EQ(waitOrThrow(bank->pollStatus(kTenant, declined->transactionId)),
              PashaBankStatus::failed);
    // Another restaurant's id in the query is refused: still pending to the terminal.
    EXPECT_EQ(waitOrThrow(bank->pollStatus("tnt_other", started->transactionId)),
              PashaBankStatus::pending);
}

TEST_F(PaymentDemoTest, TheDialogWaitsOnItsRealTimersUntilTheGuestPays)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    PashaBankDialogDeps deps;
    deps.initiate = [this](QString orderId, QString orderNumber, QString tenantId, double amount) {
        return bank->initiate(std::move(orderId), std::move(orderNumber), std::move(tenantId),
                              amount);
    };
    deps.pollStatus = [this](QString tenantId, QString transactionId) {
        return bank->pollStatus(std::move(tenantId), std::move(transactionId));
    };
    // The browser: the guest pays soon after the page opened.
    int pressed = 0;
    // The URL is captured by value because the reference is gone when the timer fires. The press
    // is delayed so that the dialog is already waiting when the payment goes through.
    deps.openUrl = [&](const QUrl &url) {
        QTimer::singleShot(100, &window, [&, url] { pressed = press(url.toString(), "pay"); });
        return true;
    };

    // Counted apart from the result, because the callback may also deliver an empty optional,
    // which would look like no answer at all.
    int answers = 0;
    std::optional<PashaBankResult> result;
    showPashaBankPaymentDialog(
            &window, "ord-demo-3", "g7h8i9", kTenant, 25.5,
            [&](std::optional<PashaBankResult> r) {
                ++answers;
                result = r;
            },
            deps);
    // Runs the event loop so that the dialog's timers and requests proceed, and gives up after 15
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers > 0; }, 15000));
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(pressed, 200);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, PashaBankResultStatus::success);
    EXPECT_TRUE(result->transactionId.has_value());
}

TEST_F(PaymentDemoTest, TheServersSalesChannelsAndTheirCache)
{
    SalesChannelService channels(*api);
    const QList<SalesChannel> active = waitOrThrow(channels.fetch());
    QStringList names;
    for (const SalesChannel &channel : active)
        names.append(channel.name);
    EXPECT_EQ(names, (QStringList{"Telefon sifarişi", "Çatdırılma platforması"}));
    EXPECT_TRUE(active[0].requiresAddress);
    // One more than the active list: the demo data holds one channel that is switched off.
    EXPECT_EQ(waitOrThrow(channels.fetch(true)).size(), 3);

    // The signed-in cashier may read the channels but not change them.
    const Result<SalesChannel> refused = waitOrThrow(channels.create("Kuryer", true));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().kind, FailureKind::refused);
    EXPECT_EQ(waitOrThrow(channels.fetch(true)).size(), 3);
    // Replaces the token in the shared store with one from a sign-in that may change channels. The
    // same client is used on, so it must pick up the new token.
    QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken,
                                                demo.signIn(QStringLiteral("1111"))));

    const Result<SalesChannel> created = waitOrThrow(channels.create("Kuryer", true));
    // The streamed text is evaluated only when the assertion fails, so failure() is not called on
    // a success.
    ASSERT_TRUE(created) << created.failure().message.toStdString();
    const Result<SalesChannel> renamed =
            waitOrThrow(channels.update(created.value().id, {.name = QStringLiteral("Kuryer 2")}));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed.value().name, QStringLiteral("Kuryer 2"));
    EXPECT_TRUE(renamed.value().requiresAddress) << "what is not sent stays";
    // The two active channels from the start plus the new one.
    EXPECT_EQ(waitOrThrow(channels.fetch()).size(), 3);
    EXPECT_TRUE(waitOrThrow(channels.remove(created.value().id)));
    // Removing the same id again reports false, as the channel is already gone.
    EXPECT_FALSE(waitOrThrow(channels.remove(created.value().id)));
    EXPECT_EQ(waitOrThrow(channels.fetch()), active);

    // Created switched off: the server keeps it off the active list.
    const Result<SalesChannel> hidden = waitOrThrow(channels.create("Gizli", false, false));
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden.value().isActive);
    // This fetch also leaves the active list in the cache, which the offline step below relies on.
    EXPECT_EQ(waitOrThrow(channels.fetch()), active);
    EXPECT_EQ(waitOrThrow(channels.fetch(true)).last(), hidden.value());

    // Offline: the last active list.
    ApiClient offline(QStringLiteral("http://127.0.0.1:1/api/v1"), programSecureStorage());
    // A new service object still finds the list, because the cache lives in the preferences and
    // not in the service.
    SalesChannelService away(offline);
    EXPECT_EQ(waitOrThrow(away.fetch()), active);
}

} // namespace
