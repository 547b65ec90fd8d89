// The owner sets the integrations up through the screens, on a terminal signed
// in to the demo back end: E-Kassa switched on, Wolt given a "test_" key, a
// venue and a webhook secret, switched on with dry run off, saved and tested
// ("✓"), the webhook address copied. That address is then called as the
// platform would, with a signed two-line order: it reaches the cashier's
// notification panel over the realtime socket, two quick taps accept it, and
// its lines print once at the kitchen through the print-job rounds; a repeat
// of the order or of the acceptance changes nothing, and the journal has each
// step once.
//
// The second test does the same through the whole program: the owner signs in
// on the keypad and sets up as above; the cashier answers the platform's
// order in the notification panel (two quick taps), the terminal itself
// claims and prints its one kitchen ticket; with auto-accept on the next
// order comes in accepted, prints, and "Hazırdır" makes it ready; a cash sale's
// receipt carries its fiscal id, which the owner finds sent on the receipts
// screen.
//
// As in the other end-to-end tests, the terminal's part runs in a second run
// of this program pointed at the back end this test started.
#include "core/app/SignedInSession.h"
#include "platform/async/Detached.h"
#include "core/auth/AuthService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/realtime/PosSocketService.h"
#include "core/integrations/delivery/DeliveryIntegrationService.h"
#include "core/settings/SettingsService.h"
#include "features/integrations/DeliveryScreens.h"
#include "features/integrations/EkassaReceiptsScreen.h"
#include "features/integrations/IntegrationsHubScreen.h"
#include "core/app/TerminalServices.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "printing/PrintText.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/realtime/PosSocketService.h"
#include "core/realtime/PrintJobsClient.h"
#include "features/notifications/NotificationPanel.h"
#include "features/notifications/NotificationRow.h"
#include "FakeRawPrinter.h"
#include "features/notifications/NotificationRow.h"

#include "DemoBackendProcess.h"
#include "fixtures/DemoTerminalRun.h"
#include "TaskWait.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;

namespace {

const char *const kSessionVariable = "VELMORA_INTEGRATIONS_E2E_SESSION";
const char *const kResultVariable = "VELMORA_INTEGRATIONS_E2E_RESULT";
const QString kKey = QStringLiteral("test_e2e_key_7f3a9c");
const QString kSecret = QStringLiteral("whsec_e2e_51d2");

// Posts `body` to `url` as a platform does, signed with the webhook secret.
int platformCall(const QString &url, const QByteArray &body, QJsonObject *answer = nullptr)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(
            "X-Velmora-Signature",
            QMessageAuthenticationCode::hash(body, kSecret.toUtf8(), QCryptographicHash::Sha256)
                    .toHex());
    QNetworkReply *reply = network.post(request, body);
    (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 15000);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (answer)
        *answer = QJsonDocument::fromJson(reply->readAll()).object().value("data").toObject();
    reply->deleteLater();
    return status;
}

// The platform's two-line order.
QByteArray platformOrderBody()
{
    return QJsonDocument(QJsonObject{{"id", "WOLT-E2E-1"},
                                     {"items",
                                      QJsonArray{QJsonObject{{"productId", "prd_omelette"},
                                                             {"quantity", 2}},
                                                 QJsonObject{{"productId", "prd_cheese_plate"},
                                                             {"quantity", 1}}}}})
            .toJson(QJsonDocument::Compact);
}

TEST(IntegrationsE2E, TheOwnersPlatformSetUpTakesASignedOrderOnce)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    QTemporaryDir dir;
    const QString resultPath = dir.filePath("integrations.json");
    ASSERT_NO_FATAL_FAILURE(demorun::runTerminalPart(demo, QStringLiteral("IntegrationsSession.*"),
                                                     kSessionVariable, kResultVariable, resultPath,
                                                     200000));
    QFile resultFile(resultPath);
    ASSERT_TRUE(resultFile.open(QIODevice::ReadOnly));
    const QJsonObject result = QJsonDocument::fromJson(resultFile.readAll()).object();
    const QString webhook = result.value("webhook").toString();
    ASSERT_EQ(webhook, demo.baseUrl() + "/integrations/delivery/wolt/webhook/velmora-demo");

    const QString owner = demo.signIn(QStringLiteral("1111"));
    const QJsonObject stored =
            demo.request("GET", "/integrations/delivery/wolt", {}, owner).body["data"].toObject();
    EXPECT_TRUE(stored.value("enabled").toBool());
    EXPECT_FALSE(stored.value("dryRun").toBool());
    EXPECT_EQ(stored.value("venueId").toString(), "wolt-e2e");
    EXPECT_EQ(stored.value("lastTestOk"), QJsonValue(true));
    EXPECT_FALSE(stored.value("apiKey").toString().contains(kKey.left(8)));
    EXPECT_FALSE(demo.output().contains(kKey.toUtf8()));

    // The terminal's run posted the order and accepted it in its panel; the
    // platform sending it again changes nothing, nor does a second acceptance.
    const QString orderId = result.value("orderId").toString();
    ASSERT_FALSE(orderId.isEmpty());
    QJsonObject again;
    ASSERT_EQ(platformCall(webhook, platformOrderBody(), &again), 200);
    EXPECT_EQ(again.value("id").toString(), orderId) << "a repeated platform id changes nothing";
    const QString cashier = demo.signIn(QStringLiteral("3333"));
    const QString accept = QStringLiteral("/integrations/delivery/WOLT/orders/WOLT-E2E-1/accept");
    EXPECT_EQ(demo.request("POST", accept, QJsonObject{}, cashier).status, 200);
    EXPECT_EQ(demo.request("GET", QStringLiteral("/orders/") + orderId, {}, cashier)
                      .body["data"]["status"]
                      .toString(),
              QStringLiteral("PREPARING"));
    int kitchenJobs = 0;
    for (const QJsonValue &job : demo.request("GET", "/control/print-jobs").body["data"].toArray())
        if (job["orderId"] == orderId) {
            ++kitchenJobs;
            EXPECT_EQ(job["payload"]["addedItems"].toArray().size(), 2);
        }
    EXPECT_EQ(kitchenJobs, 1);
    QStringList steps;
    for (const QJsonValue &entry :
         demo.request("GET", "/control/delivery/journal").body["data"].toArray())
        steps << entry["platformOrderId"].toString() + ' ' + entry["step"].toString();
    EXPECT_EQ(steps, (QStringList{"WOLT-E2E-1 received", "WOLT-E2E-1 accepted"}));
}

const char *const kPanelSessionVariable = "VELMORA_INTEGRATIONS_PANEL_E2E_SESSION";
const char *const kPanelResultVariable = "VELMORA_INTEGRATIONS_PANEL_E2E_RESULT";

// A platform's order of omelettes and, from two lines on, cheese plates.
QByteArray platformOrderBody(const QString &platformId, int lines)
{
    QJsonArray items{QJsonObject{{"productId", "prd_omelette"}, {"quantity", 2}}};
    if (lines > 1)
        items.append(QJsonObject{{"productId", "prd_cheese_plate"}, {"quantity", 1}});
    return QJsonDocument(QJsonObject{{"id", platformId}, {"items", items}})
            .toJson(QJsonDocument::Compact);
}

// The whole program as the cashier uses it: the owner's set-up as above, then
// the platform's orders answered in the notification panel and printed at the
// kitchen by the terminal itself, and a cash sale's receipt with its fiscal id.
TEST(IntegrationsE2E, TheCashierAnswersThePlatformsOrdersInThePanel)
{
    // The fiscal record still comes after the sale, a fifth of a second later
    // rather than the demo's whole second, so the receipt's wait is short.
    DemoBackendProcess demo({{"VELMORA_DEMO_EKASSA_DELAY_MS", "200"}});
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    QTemporaryDir dir;
    const QString resultPath = dir.filePath("panel.json");
    ASSERT_NO_FATAL_FAILURE(demorun::runTerminalPart(demo, QStringLiteral("PanelSession.*"),
                                                     kPanelSessionVariable, kPanelResultVariable,
                                                     resultPath, 240000));
    QFile resultFile(resultPath);
    ASSERT_TRUE(resultFile.open(QIODevice::ReadOnly));
    const QJsonObject result = QJsonDocument::fromJson(resultFile.readAll()).object();

    const QString cashier = demo.signIn(QStringLiteral("3333"));
    const auto statusOf = [&](const QString &id) {
        return demo.request("GET", "/orders/" + id, {}, cashier).body["data"]["status"].toString();
    };
    const QString accepted = result.value("accepted").toString();
    const QString autoAccepted = result.value("autoAccepted").toString();
    ASSERT_FALSE(accepted.isEmpty());
    ASSERT_FALSE(autoAccepted.isEmpty());
    EXPECT_EQ(statusOf(accepted), "PREPARING");
    EXPECT_EQ(statusOf(autoAccepted), "READY");

    // One kitchen job for each order, however often the cashier tapped.
    QMap<QString, int> jobs;
    for (const QJsonValue &job : demo.request("GET", "/control/print-jobs").body["data"].toArray())
        if (job["kind"] == QStringLiteral("ITEMS_ADDED"))
            ++jobs[job["orderId"].toString()];
    EXPECT_EQ(jobs.value(accepted), 1);
    EXPECT_EQ(jobs.value(autoAccepted), 1);

    QStringList steps;
    for (const QJsonValue &entry :
         demo.request("GET", "/control/delivery/journal").body["data"].toArray())
        steps << entry["platformOrderId"].toString() + ' ' + entry["step"].toString();
    EXPECT_EQ(
            steps,
            (QStringList{"WOLT-PANEL-1 received", "WOLT-PANEL-1 accepted", "WOLT-PANEL-2 received",
                         "WOLT-PANEL-2 accepted", "WOLT-PANEL-2 ready"}));

    // The cash sale's receipt carries the fiscal id the server issued for it.
    // The record appears a moment after the payment reached the server.
    DemoBackendProcess::Reply fiscal;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                fiscal = demo.request(
                        "GET", "/integrations/ekassa/order/" + result.value("sale").toString(), {},
                        cashier);
                return fiscal.status == 200;
            },
            15000))
            << fiscal.status;
    const QString fiscalId = fiscal.body["data"]["fiscalId"].toString();
    ASSERT_FALSE(fiscalId.isEmpty());
    EXPECT_EQ(fiscal.body["data"]["status"].toString(), "sent");
    EXPECT_TRUE(QByteArray::fromHex(result.value("receipt").toString().toLatin1())
                        .contains("Fiscal ID: " + fiscalId.toLatin1()))
            << fiscalId.toStdString() << "\n"
            << QByteArray::fromHex(result.value("receipt").toString().toLatin1()).toStdString();
}

// --- the terminal's part, run by the test above -------------------------------

using demorun::kWaitMs;
using demorun::shownWidget;
using demorun::tap;
using demorun::waitShown;

void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Waits until `printer` has finished `count` prints. The program claims
// print jobs in rounds 10 s apart; here a round is asked for whenever none
// runs (at most every 200 ms), so a job waits a moment, not a whole period.
bool waitPrints(PrintJobsClient &client, const FakeRawPrinter &printer, int count)
{
    QElapsedTimer sinceRound;
    return QTest::qWaitFor(
            [&] {
                if (printer.finishedCount() >= count)
                    return true;
                if (!client.isBusy() && (!sinceRound.isValid() || sinceRound.elapsed() >= 200)) {
                    sinceRound.start();
                    startDetached(client.poll(), "test print job round");
                }
                return false;
            },
            kWaitMs);
}

// One whole print-job round that starts after the running one (if any) ended.
void runOneMoreRound(PrintJobsClient &client)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.isBusy(); }, kWaitMs));
    waitOrThrow(client.poll());
}

QString shownText(QWidget *root, const char *name)
{
    auto *label = root->findChild<QLabel *>(QLatin1String(name));
    return label && label->isVisibleTo(root) ? label->text() : QString();
}

// The owner's part on the screens: E-Kassa on; Wolt given the key, a venue and
// the secret, switched on with dry run off, saved and tested ("✓"); the
// webhook address copied into `copied`.
void ownerSetsUpEKassaAndWolt(AuthService &auth, QString &copied)
{
    // E-Kassa on.
    SettingsService &settings = TerminalServices::current().settings();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.isLoaded(); }, kWaitMs));
    IntegrationsHubScreen hub({.settings = settings, .open = {}, .back = {}});
    hub.resize(1366, 768);
    hub.show();
    tap(hub.findChild<QWidget *>(QStringLiteral("ekassaSwitch")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.state().ekassaEnabled; }, kWaitMs));

    // Wolt: key, venue and secret, on, live, saved, tested.
    DeliveryProviderSettingsScreen wolt(
            {.service = TerminalServices::current().deliveryIntegrations(),
             .provider = DeliveryProvider::wolt,
             .publicApi = qEnvironmentVariable("VELMORA_PUBLIC_API_URL"),
             .brandSlug = auth.state().cachedBrandSlug.value_or(QString()),
             .back = {},
             .now = {}});
    wolt.resize(1366, 768);
    wolt.show();
    auto *key = wolt.findChild<QLineEdit *>(QStringLiteral("deliveryApiKey"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return key->isVisibleTo(&wolt); }, kWaitMs));
    typeInto(key, kKey);
    typeInto(wolt.findChild<QLineEdit *>(QStringLiteral("deliveryVenueId")),
             QStringLiteral("wolt-e2e"));
    typeInto(wolt.findChild<QLineEdit *>(QStringLiteral("deliveryWebhookSecret")), kSecret);
    tap(wolt.findChild<QWidget *>(QStringLiteral("deliveryEnabled")));
    tap(wolt.findChild<QWidget *>(QStringLiteral("deliveryDryRun")));
    tap(wolt.findChild<QPushButton *>(QStringLiteral("deliverySave")));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return shownText(&wolt, "deliverySuccess") == "Yadda saxlandı"; }, kWaitMs))
            << shownText(&wolt, "deliveryError").toStdString();
    EXPECT_TRUE(key->text().isEmpty());
    EXPECT_EQ(
            key->placeholderText(),
            QStringLiteral("Saxlanılıb: ••••9c (boş qoyaraq saxla)").replace("9c", kKey.right(4)));
    tap(wolt.findChild<QPushButton *>(QStringLiteral("deliveryTest")));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return shownText(&wolt, "deliverySuccess").startsWith("✓ "); }, kWaitMs))
            << shownText(&wolt, "deliveryError").toStdString();
    auto *copy = wolt.findChild<QPushButton *>(QStringLiteral("deliveryCopyWebhook"));
    ASSERT_TRUE(copy->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([copy] { return copy->height() > 0; }, kWaitMs));
    tap(copy);
    copied = QApplication::clipboard()->text();
    ASSERT_FALSE(copied.isEmpty()) << copy->size().width() << "x" << copy->size().height();
}

TEST(IntegrationsSession, TheOwnerSetsUpEKassaAndWolt)
{
    if (!qEnvironmentVariableIsSet(kSessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run started by IntegrationsE2E";
    // The platforms call this back end; here it is the demo's own address.
    qputenv("VELMORA_PUBLIC_API_URL", qgetenv("VELMORA_SERVER_URL"));

    AuthService &auth = TerminalServices::current().authService();
    ASSERT_TRUE(QCoro::waitFor(auth.checkBrand(QStringLiteral("velmora-demo"))));
    ASSERT_TRUE(QCoro::waitFor(auth.loginWithEmail(QStringLiteral("owner@velmora-demo.test"),
                                                   QStringLiteral("demo1234"))));
    ASSERT_TRUE(QCoro::waitFor(auth.loginWithPin(QStringLiteral("1111"))));

    QString copied;
    ASSERT_NO_FATAL_FAILURE(ownerSetsUpEKassaAndWolt(auth, copied));

    // The cashier's till: kitchen tickets of added lines at the kitchen printer,
    // the realtime socket and the print-job rounds running as in the program.
    QCoro::waitFor(auth.logout(false));
    ASSERT_TRUE(QCoro::waitFor(auth.loginWithPin(QStringLiteral("3333"))));
    FakeRawPrinter kitchen, receipts;
    ASSERT_NO_FATAL_FAILURE(demorun::printTo(kitchen, receipts));
    PrintRoutingConfig routing = TerminalServices::current().printRouting().state();
    routing.waiterOrderPrint = QStringLiteral("kitchen");
    ASSERT_TRUE(waitOrThrow(TerminalServices::current().printRouting().update(routing)));
    NotificationNotifier &notifications = TerminalServices::current().notifications();
    PosSocketService &socket = TerminalServices::current().posSocket();
    waitOrThrow(socket.connect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.isConnected(); }, kWaitMs));
    TerminalServices::current().printJobs().start([&notifications] { return &notifications; });
    QWidget till;
    till.resize(1366, 768);
    NotificationPanelActions actions;
    actions.close = [] {};
    TerminalServices &owner = TerminalServices::current();
    auto *panel = new NotificationPanel(
            std::move(actions), {notifications, owner.lowStock(), owner.socketStatus()},
            NotificationPanelSources{
                    .api = owner.apiClient(),
                    .clock = {},
                    .mayAnswer =
                            [&owner] { return owner.authService().state().isCatalogEditor(); }},
            &till);
    till.show();
    panel->show();
    const auto rowOf = [panel](const QString &id) -> NotificationRow * {
        for (NotificationRow *r : panel->findChildren<NotificationRow *>())
            if (r->notification().id == id && r->isVisible())
                return r;
        return nullptr;
    };

    // The platform's order, signed, to the address the owner copied; it comes
    // to the panel over the socket, and two quick taps accept it.
    QJsonObject made;
    ASSERT_EQ(platformCall(copied, platformOrderBody(), &made), 200);
    EXPECT_EQ(made.value("status").toString(), "OPEN");
    EXPECT_EQ(made.value("source").toString(), "WOLT");
    const QString id = made.value("id").toString();
    NotificationRow *row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (row = rowOf(id)) != nullptr; }, kWaitMs))
            << "the platform's order did not reach the panel";
    auto *accept = row->findChild<QPushButton *>(QStringLiteral("notifAccept"));
    ASSERT_TRUE(accept && accept->isVisible());
    tap(accept);
    tap(accept);
    PrintJobsClient &printJobs = TerminalServices::current().printJobs();
    ASSERT_TRUE(waitPrints(printJobs, kitchen, 1)) << "no kitchen ticket arrived";
    const QByteArray ticket = kitchen.connections().first();
    for (const QJsonValue &line : made.value("items").toArray())
        EXPECT_TRUE(ticket.contains(
                PrintText::ascii(line.toObject().value("productName").toString()).toLatin1()))
                << ticket.toStdString();
    // Another print-job round finds nothing left to print.
    ASSERT_NO_FATAL_FAILURE(runOneMoreRound(printJobs));
    EXPECT_EQ(kitchen.connectionCount(), 1);
    TerminalServices::current().printJobs().stop();
    delete panel;
    socket.dispose();

    QFile result(qEnvironmentVariable(kResultVariable));
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.write(QJsonDocument(QJsonObject{{"webhook", copied}, {"orderId", id}}).toJson());
}

// The notification row of the order `id` in the panel on screen, or null.
NotificationRow *shownRowOf(const QString &id)
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *row = qobject_cast<NotificationRow *>(w);
            row && row->isVisible() && row->notification().id == id)
            return row;
    return nullptr;
}

bool listed(TerminalServices &services, const QString &id)
{
    for (const QrOrderNotification &n : services.notifications().state().items)
        if (n.id == id)
            return true;
    return false;
}

// The owner switches auto-accept on from another device (the cashier is
// signed in here).
void switchAutoAcceptOn()
{
    QNetworkAccessManager network;
    const QString server = qEnvironmentVariable("VELMORA_SERVER_URL");
    const auto send = [&](const QByteArray &verb, const QString &path, const QJsonObject &body,
                          const QString &token) {
        QNetworkRequest request{QUrl(server + path)};
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(
                request, verb, QJsonDocument(body).toJson(QJsonDocument::Compact)));
        (void)QTest::qWaitFor([&reply] { return reply->isFinished(); }, kWaitMs);
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200)
                << path.toStdString();
        return QJsonDocument::fromJson(reply->readAll()).object();
    };
    const QString owner = send("POST", QStringLiteral("/auth/login"),
                               QJsonObject{{"pin", "1111"}, {"tenantSlug", "velmora-demo"}}, {})
                                  .value("data")["tokens"]["accessToken"]
                                  .toString();
    ASSERT_FALSE(owner.isEmpty());
    send("PATCH", QStringLiteral("/integrations/delivery/wolt"), QJsonObject{{"autoAccept", true}},
         owner);
}

TEST(PanelSession, TheOwnerSetsUpThenTheCashierAnswersAndSells)
{
    if (!qEnvironmentVariableIsSet(kPanelSessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run started by IntegrationsE2E";
    qputenv("VELMORA_PUBLIC_API_URL", qgetenv("VELMORA_SERVER_URL"));

    TerminalServices &services = TerminalServices::current();
    AuthService &auth = services.authService();
    std::unique_ptr<demorun::DemoTerminal> terminal;
    ASSERT_NO_FATAL_FAILURE(demorun::openDemoTerminal(services, terminal));
    // What main keeps while someone is signed in: the socket the orders come
    // by and the poll that claims their kitchen jobs.
    SignedInSessions signedIn(terminal->assembly.session(), terminal->assembly.signedInChannels());
    FakeRawPrinter kitchen, receipts;
    ASSERT_NO_FATAL_FAILURE(demorun::printTo(kitchen, receipts));
    PrintRoutingConfig routing = TerminalServices::current().printRouting().state();
    routing.waiterOrderPrint = QStringLiteral("kitchen");
    ASSERT_TRUE(waitOrThrow(TerminalServices::current().printRouting().update(routing)));

    ASSERT_NO_FATAL_FAILURE(
            demorun::typePinOnKeypad(auth, demorun::kOwnerPin, QStringLiteral("OWNER")));
    QString webhook;
    ASSERT_NO_FATAL_FAILURE(ownerSetsUpEKassaAndWolt(auth, webhook));
    QCoro::waitFor(auth.logout(false));
    TerminalServices::current().router().go(QStringLiteral("/login"));
    ASSERT_NO_FATAL_FAILURE(
            demorun::typePinOnKeypad(auth, demorun::kCashierPin, QStringLiteral("CASHIER")));
    waitOrThrow(services.sync().syncNow());
    TerminalServices::current().router().go(QStringLiteral("/pos"));
    PosScreen *pos = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget *w : QApplication::allWidgets())
                    if (auto *screen = qobject_cast<PosScreen *>(w); screen && screen->isVisible())
                        pos = screen;
                return pos != nullptr;
            },
            kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return services.posSocket().isConnected(); }, kWaitMs))
            << "the socket did not connect";

    // The platform's two-line order reaches the panel; two quick taps accept
    // it once and the kitchen prints one ticket of both lines.
    QJsonObject first;
    ASSERT_EQ(platformCall(webhook, platformOrderBody(QStringLiteral("WOLT-PANEL-1"), 2), &first),
              200);
    const QString firstId = first.value("id").toString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed(services, firstId); }, kWaitMs))
            << "the order did not reach the terminal";
    ASSERT_NO_FATAL_FAILURE(tap(shownWidget(QStringLiteral("topBarBell"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownRowOf(firstId) != nullptr; }, kWaitMs));
    auto *accept = shownRowOf(firstId)->findChild<QPushButton *>(QStringLiteral("notifAccept"));
    ASSERT_TRUE(accept && accept->isVisible());
    QTest::mouseClick(accept, Qt::LeftButton, {}, accept->rect().center());
    QTest::mouseClick(accept, Qt::LeftButton, {}, accept->rect().center());
    ASSERT_TRUE(waitPrints(services.printJobs(), kitchen, 1))
            << "no kitchen ticket of the accepted order";
    ASSERT_NO_FATAL_FAILURE(runOneMoreRound(services.printJobs()));
    EXPECT_EQ(kitchen.finishedCount(), 1);
    const QByteArray ticket = kitchen.connections().first();
    for (const char *name : {"Omlet", "Pendir"})
        EXPECT_TRUE(ticket.contains(name)) << ticket.toStdString();

    // Auto-accept on: the next order comes in accepted and prints by itself;
    // "Hazırdır" makes it ready.
    ASSERT_NO_FATAL_FAILURE(switchAutoAcceptOn());
    QJsonObject second;
    ASSERT_EQ(platformCall(webhook, platformOrderBody(QStringLiteral("WOLT-PANEL-2"), 1), &second),
              200);
    EXPECT_EQ(second.value("status").toString(), QStringLiteral("PREPARING"));
    const QString secondId = second.value("id").toString();
    ASSERT_TRUE(waitPrints(services.printJobs(), kitchen, 2))
            << "no kitchen ticket of the auto-accepted order";
    ASSERT_NO_FATAL_FAILURE(runOneMoreRound(services.printJobs()));
    EXPECT_EQ(kitchen.finishedCount(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownRowOf(secondId) != nullptr; }, kWaitMs));
    auto *ready = shownRowOf(secondId)->findChild<QPushButton *>(QStringLiteral("notifReady"));
    ASSERT_TRUE(ready && ready->isVisible());
    EXPECT_TRUE(ready->text().startsWith(QStringLiteral("Hazırdır")))
            << ready->text().toStdString();
    QTest::mouseClick(ready, Qt::LeftButton, {}, ready->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownRowOf(secondId) == nullptr; }, kWaitMs));
    EXPECT_EQ(kitchen.finishedCount(), 2) << "the first order printed again";

    // A cash sale to take away, its receipt printed with the fiscal block.
    ASSERT_NO_FATAL_FAILURE(tap(shownWidget(QStringLiteral("topBarBell"))));
    AppDatabase &db = TerminalServices::current().database();
    ASSERT_TRUE(waitShown(QStringLiteral("orderTypeTakeaway")));
    ASSERT_NO_FATAL_FAILURE(tap(shownWidget(QStringLiteral("orderTypeTakeaway"))));
    ASSERT_NO_FATAL_FAILURE(demorun::addBreakfast(*pos, QStringLiteral("Omlet")));
    ASSERT_NO_FATAL_FAILURE(tap(pos->cartPanel()->findChild<QWidget *>(QStringLiteral("cartPay"))));
    ASSERT_TRUE(waitShown(QStringLiteral("paymentMethod_CASH")));
    ASSERT_NO_FATAL_FAILURE(tap(shownWidget(QStringLiteral("paymentMethod_CASH"))));
    ASSERT_NO_FATAL_FAILURE(tap(shownWidget(QStringLiteral("paymentCompleteAndPrint"))));
    // The drawer opens first, on the same printer; the receipt follows once
    // its fiscal record came or its wait ended.
    QByteArray receipt;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const QByteArray &bytes : receipts.connections())
                    if (bytes.contains("Omlet"))
                        receipt = bytes;
                return !receipt.isEmpty();
            },
            kWaitMs))
            << "no receipt printed";
    std::optional<OrderEntity> sold;
    for (const OrderEntity &o : waitOrThrow(db.orders().select(Query{})))
        if (o.status() == QLatin1String("PAID"))
            sold = o;
    ASSERT_TRUE(sold.has_value());
    ASSERT_NO_FATAL_FAILURE(demorun::pushEverything(services.sync()));
    sold = demorun::storedOrder(sold->id());
    ASSERT_TRUE(sold->serverId().has_value());

    // The owner finds it sent on the fiscal receipts screen.
    const qsizetype at = receipt.indexOf("Fiscal ID: ");
    ASSERT_GE(at, 0) << "the receipt has no fiscal block";
    const QByteArray fiscalId = receipt.mid(at + 11, receipt.indexOf('\n', at) - at - 11).trimmed();
    QCoro::waitFor(auth.logout(false));
    TerminalServices::current().router().go(QStringLiteral("/login"));
    ASSERT_NO_FATAL_FAILURE(
            demorun::typePinOnKeypad(auth, demorun::kOwnerPin, QStringLiteral("OWNER")));
    TerminalServices::current().router().go(QStringLiteral("/settings/ekassa-receipts"));
    QString shown;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto *list = shownWidget<QListView>(QStringLiteral("ekassaList"));
                auto *model = list ? qobject_cast<EkassaReceiptsModel *>(list->model()) : nullptr;
                for (int row = 0; model && row < model->rowCount(); ++row)
                    if (model->entry(row).fiscalId == QString::fromLatin1(fiscalId))
                        shown = model->index(row).data().toString();
                return !shown.isEmpty();
            },
            kWaitMs))
            << "the sale's record is not listed: " << fiscalId.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Göndərildi"))) << shown.toStdString();

    QFile result(qEnvironmentVariable(kPanelResultVariable));
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.write(QJsonDocument(QJsonObject{{"accepted", firstId},
                                           {"autoAccepted", secondId},
                                           {"sale", *sold->serverId()},
                                           {"receipt", QString::fromLatin1(receipt.toHex())}})
                         .toJson());
}

} // namespace
