// The integrations' clients against the demo back end: every staff PIN on
// every route (the owners' writes and tests go out, everyone else's are
// refused before sending and the back end refuses their reads), ids that stay
// one path segment, and a typed secret that never comes back whole nor lands
// in a log, a message, the demo's output or a file under HOME.
#include "FakeBackend.h"
#include "TaskWait.h"
#include "DemoBackendProcess.h"

#include "platform/api/ApiClient.h"
#include "core/integrations/bot/BotSettingsClient.h"
#include "core/integrations/delivery/DeliveryIntegrationService.h"
#include "core/integrations/ekassa/EkassaService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "features/integrations/EkassaReceiptsScreen.h"
#include "fixtures/ProgramServices.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Every Qt message of the test, to look for what must never be written.
QStringList &seenMessages()
{
    // One list serves the whole program run: it is built on the first call, and both the message
    // handler and the scan at the end of the secret test reach it through this function. Nothing
    // clears it, so messages add up for as long as the handler is installed.
    static QStringList messages;
    return messages;
}

// Has the plain signature Qt asks of a message handler, so it can hold no state of its own and
// keeps the text in the shared list. While it is installed a message is stored here instead of
// being printed.
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    seenMessages() << message;
}

// One staff PIN and the outcome expected for it. The flag is used twice: as the answer of the
// client's own permission check and as the expected result of each call.
struct Member
{
    QString pin;
    bool owner;
};

class IntegrationsDemo : public ::testing::Test
{
protected:
    // A failed assertion here makes gtest skip the test body, so no test runs against a demo that
    // did not start. The store is switched before a test signs in, because signing in writes a
    // token to it.
    void SetUp() override
    {
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        useInMemorySecureStore();
    }

    // A client signed in with `pin`.
    std::unique_ptr<ApiClient> signedIn(const QString &pin)
    {
        // The token is written before the client is built. The store and the key are shared, so
        // signing in with another PIN replaces the earlier token; work with one member's client at
        // a time.
        QCoro::waitFor(
                programSecureStorage().write(SecureStoreKeys::kAccessToken, demo.signIn(pin)));
        return std::make_unique<ApiClient>(demo.baseUrl(), programSecureStorage());
    }

    // gtest builds a new fixture for each test, so each test has its own process and the request
    // counts taken from its output start from nothing.
    DemoBackendProcess demo;
};

TEST_F(IntegrationsDemo, EveryPinOnEveryRoute)
{
    const Member members[] = {
            {"1111", true}, {"2222", false}, {"3333", false}, {"4444", false}, {"5555", false}};
    for (const Member &m : members) {
        SCOPED_TRACE(m.pin.toStdString());
        std::unique_ptr<ApiClient> api = signedIn(m.pin);
        // The flag is captured by value and the same check is handed to all three clients, so the
        // client side and the expectations below cannot disagree about who is the owner.
        const auto may = [owner = m.owner] { return owner; };
        DeliveryIntegrationService delivery(*api, may);
        BotSettingsClient bot(*api, may);
        EkassaService ekassa(*api, EkassaService::Clock::system(), may);
        DeliveryIntegrationUpdate update;
        update.enabled = true;
        // The venue carries the PIN, so the five updates differ from each other.
        update.venueId = QStringLiteral("venue-") + m.pin;

        // Nine calls are made for each of five PINs. Comparing with the flag instead of expecting
        // success checks both directions: PIN 1111 must succeed on all nine, and the other four
        // must fail on all nine.
        EXPECT_EQ(waitOrThrow(delivery.get(DeliveryProvider::bolt)).ok(), m.owner);
        EXPECT_EQ(waitOrThrow(delivery.update(DeliveryProvider::bolt, update)).ok(), m.owner);
        EXPECT_EQ(waitOrThrow(delivery.test(DeliveryProvider::bolt)).ok(), m.owner);
        EXPECT_EQ(waitOrThrow(delivery.menuLink()).ok(), m.owner);
        EXPECT_EQ(waitOrThrow(delivery.rotateMenuLink()).ok(), m.owner);
        EXPECT_EQ(waitOrThrow(bot.load()).ok(), m.owner);
        EXPECT_EQ(waitOrThrow(bot.save({false, QString(), QString()})).ok(), m.owner);
        EXPECT_EQ(waitOrThrow(bot.saveAndTest({false, QString(), QString()})).ok(), m.owner);
        EXPECT_EQ(waitOrThrow(ekassa.list()).ok(), m.owner);
    }
    // Only the owner's writes reached the back end.
    const QString output = QString::fromUtf8(demo.output());
    // The first count takes successful updates and the second, without a status, takes updates of
    // any outcome. Both being 1 means the owner's was the single one to arrive: a refused attempt
    // by PIN 2222 would raise the second count to 2.
    EXPECT_EQ(output.count(QStringLiteral("PATCH /api/v1/integrations/delivery/bolt 200")), 1);
    EXPECT_EQ(output.count(QStringLiteral("PATCH /api/v1/integrations/delivery/bolt")), 1);
    EXPECT_EQ(output.count(QStringLiteral("POST /api/v1/integrations/delivery/bolt/test")), 1);
    // Two are expected because the owner both saved and saved with a test, and each of these sends
    // one update.
    EXPECT_EQ(output.count(QStringLiteral("PATCH /api/v1/tenants/me/callmebot")), 2);
}

TEST_F(IntegrationsDemo, AnIdStaysOneSegment)
{
    std::unique_ptr<ApiClient> api = signedIn(QStringLiteral("1111"));
    EkassaService ekassa(*api, EkassaService::Clock::system(), [] { return true; });
    // Each special character would change the address if it were sent raw: the slash would add a
    // segment, the question mark would start a query, the hash would cut the rest off, and the
    // percent sign would begin an escape. Encoded, the id becomes a%2Fb%3Fc%23%25, and the logged
    // 404 shows that the request did go out.
    const auto retried = waitOrThrow(ekassa.retry(QStringLiteral("a/b?c#%")));
    EXPECT_FALSE(retried.ok());
    EXPECT_TRUE(
            demo.output().contains("POST /api/v1/integrations/ekassa/retry/a%2Fb%3Fc%23%25 404"))
            << demo.output().toStdString();
}

TEST_F(IntegrationsDemo, ATypedSecretNeverComesBackWholeNorIsWrittenAnywhere)
{
    // The two markers differ, so a failure tells which client leaked. The webhook secret below
    // begins with the first marker, so one search finds either of them.
    const QString marker = QStringLiteral("test_MARKER_5c1e7a9b");
    const QString botMarker = QStringLiteral("BOTMARKER_77aa31");
    // The handler goes in before the client is built, so messages from signing in are kept as
    // well. The previous handler is remembered so it can be put back.
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    std::unique_ptr<ApiClient> api = signedIn(QStringLiteral("1111"));
    DeliveryIntegrationService delivery(*api, [] { return true; });
    BotSettingsClient bot(*api, [] { return true; });
    DeliveryIntegrationUpdate update;
    update.enabled = true;
    update.apiKey = marker;
    update.webhookSecret = marker + QStringLiteral("_secret");
    update.venueId = QStringLiteral("v-1");
    // Collects each text that comes back to the client. The saved delivery key must stay the first
    // entry, because the last check of the test reads it from there.
    QStringList answers;
    const auto saved = waitOrThrow(delivery.update(DeliveryProvider::wolt, update));
    ASSERT_TRUE(saved.ok());
    answers << saved.value().apiKey.value_or(QString())
            << saved.value().webhookSecret.value_or(QString());
    const auto tested = waitOrThrow(delivery.test(DeliveryProvider::wolt));
    ASSERT_TRUE(tested.ok());
    EXPECT_TRUE(tested.value().ok);
    answers << tested.value().message;
    const auto read = waitOrThrow(delivery.get(DeliveryProvider::wolt));
    answers << read.value().apiKey.value_or(QString())
            << read.value().webhookSecret.value_or(QString());
    const auto botSaved = waitOrThrow(bot.save({true, botMarker, QStringLiteral("+994501234567")}));
    ASSERT_TRUE(botSaved.ok());
    answers << botSaved.value().apiKey;
    const auto botTested =
            waitOrThrow(bot.saveAndTest({true, QString(), QStringLiteral("+994501234567")}));
    ASSERT_TRUE(botTested.ok());
    EXPECT_TRUE(botTested.value().success);
    answers << waitOrThrow(bot.load()).value().apiKey;
    const DemoBackendProcess::Reply sent =
            demo.request("GET", QStringLiteral("/control/bot/messages"));
    // The whole array is turned into text, so a secret in any field of a sent message is found,
    // not just one in an expected field.
    answers << QString::fromUtf8(QJsonDocument(sent.body.toArray()).toJson());

    // A back end that refuses: its failure's text carries nothing typed.
    FakeBackend refusing;
    refusing.onJson("*", QStringLiteral("/api/v1/integrations/delivery/wolt"), 500,
                    QJsonObject{{"message", "Internal error"}});
    refusing.onJson("*", QStringLiteral("/api/v1/tenants/me/callmebot"), 500, QJsonObject{});
    // The fake's routes are registered with their full paths, so the prefix is added to its
    // address here. The demo's address is passed to the client as it is.
    ApiClient refusingApi(refusing.baseUrl().toString() + QStringLiteral("/api/v1"),
                          programSecureStorage());
    DeliveryIntegrationService refused(refusingApi, [] { return true; });
    BotSettingsClient refusedBot(refusingApi, [] { return true; });
    // Sends the same update, with both secrets in it, so the failure text would have something to
    // repeat.
    const auto failed = waitOrThrow(refused.update(DeliveryProvider::wolt, update));
    ASSERT_FALSE(failed.ok());
    answers << failed.failure().message;
    const auto botFailed = waitOrThrow(refusedBot.save({true, botMarker, QString()}));
    ASSERT_FALSE(botFailed.ok());
    answers << botFailed.failure().message;
    // Put back before the scan: a message kept during the loops below would change the list while
    // it is being walked.
    qInstallMessageHandler(previous);

    for (const QString &secret : {marker, botMarker}) {
        SCOPED_TRACE(secret.toStdString());
        // Answers are held to a stricter rule than the other places: even the last eight
        // characters must be absent. A masked key ending in 7a9b passes, while one showing
        // 5c1e7a9b fails.
        for (const QString &answer : answers)
            EXPECT_FALSE(answer.contains(secret.right(8))) << answer.toStdString();
        for (const QString &message : seenMessages())
            EXPECT_FALSE(message.contains(secret)) << message.toStdString();
        EXPECT_FALSE(demo.output().contains(secret.toUtf8()));
        // Hidden files must be asked for, since settings and caches often sit in dot files, which
        // the iterator otherwise leaves out.
        QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            // Files over 4 MiB and files that cannot be opened are passed over, so the scan covers
            // the readable files up to that size.
            if (file.size() > 4 * 1024 * 1024 || !file.open(QIODevice::ReadOnly))
                continue;
            EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << file.fileName().toStdString();
        }
    }
    // The back end did get the whole key: the test passed on it.
    EXPECT_EQ(answers.first(), QString(marker.size() - 4, QChar(0x2022)) + marker.right(4));
}

// The fiscal receipts screen over the demo's records: counts past one page,
// the failed filter, and a retry pressed twice that submits once and comes
// back sent with one fiscal id.
TEST(IntegrationsDemoReceipts, CountsPastAPageAndARetryPressedTwiceSubmitsOnce)
{
    DemoBackendProcess demo(
            {{QStringLiteral("VELMORA_DEMO_EKASSA_DELAY_MS"), QStringLiteral("0")}});
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    useInMemorySecureStore();
    // Together 260 records, more than the 200 rows the list shows, so right totals cannot come
    // from counting the rows on screen.
    constexpr int kFailed = 255;
    constexpr int kPending = 5;
    const QJsonArray ids = demo.request("POST", QStringLiteral("/control/orders/seed"),
                                        QJsonObject{{"count", kFailed + kPending}})
                                   .body["data"]["ids"]
                                   .toArray();
    ASSERT_EQ(ids.size(), kFailed + kPending);
    // The first 255 ids, at indexes 0 to 254, are set to failed and the last five to pending.
    for (int i = 0; i < ids.size(); ++i)
        ASSERT_EQ(demo.request("POST", QStringLiteral("/control/ekassa/") + ids.at(i).toString(),
                               QJsonObject{{"status", i < kFailed ? "failed" : "pending"},
                                           {"errorMessage", "VÖEN rədd edildi"}})
                          .status,
                  200);
    QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken,
                                                demo.signIn(QStringLiteral("1111"))));
    ApiClient api(demo.baseUrl(), programSecureStorage());
    EkassaService ekassa(api, EkassaService::Clock::system(), [] { return true; });
    EkassaReceiptsScreen screen({.service = ekassa, .back = {}});
    screen.resize(1366, 768);
    screen.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isLoading(); }, 15000));
    // Finds the label by its object name, for instance ekassaCount_failed, and reads it anew on
    // each call, so it can be used inside a wait.
    const auto count = [&](const char *status) {
        return screen.findChild<QLabel *>(QStringLiteral("ekassaCount_") + status)->text().toInt();
    };
    EXPECT_EQ(count("failed"), kFailed);
    EXPECT_EQ(count("pending"), kPending);
    EXPECT_EQ(count("sent"), 0);
    auto *list = screen.findChild<QListView *>(QStringLiteral("ekassaList"));
    EXPECT_EQ(list->model()->rowCount(), 200) << "the newest 200";

    // The filter is set first so that the row at index 0 is a failed one, which is what the retry
    // needs.
    QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("ekassaChip_failed")),
                      Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isLoading(); }, 15000));
    auto *model = static_cast<EkassaReceiptsModel *>(list->model());
    // Kept as a copy, because the model is filled again after the retry and the id is still needed
    // for comparison.
    const EkassaReceiptEntry newest = model->entry(0);
    ASSERT_TRUE(newest.isFailed());
    // The retry link is painted by the delegate and is no widget of its own, so its place is
    // worked out from the tile's rectangle. That rectangle is in viewport coordinates, which is
    // why the clicks go to the viewport and not to the list.
    const QPoint link =
            ReceiptTileDelegate::retryRect(list->visualRect(model->index(0, 0))).center();
    // Two clicks and a direct call follow each other with no wait between them, three attempts in
    // all. The count below expects a single request from them.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, link);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, link);
    screen.retry(newest.id);
    // Waits for both conditions, because the screen may be idle before the retry's result has
    // reached the counts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isLoading() && count("sent") == 1; }, 15000));
    EXPECT_EQ(count("failed"), kFailed - 1);
    EXPECT_EQ(demo.output().count("POST /api/v1/integrations/ekassa/retry/"), 1);

    QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("ekassaChip_sent")),
                      Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isLoading(); }, 15000));
    ASSERT_EQ(model->rowCount(), 1);
    const EkassaReceiptEntry sent = model->entry(0);
    EXPECT_EQ(sent.id, newest.id);
    EXPECT_TRUE(sent.hasFiscalId());
    EXPECT_EQ(sent.retryCount, 1);
    EXPECT_TRUE(model->index(0, 0).data().toString().endsWith(QStringLiteral("Göndərildi")));
    // A retry of the sent record changes nothing: the same fiscal id, one retry.
    ASSERT_TRUE(waitOrThrow(ekassa.retry(sent.id)).ok());
    // Asks the back end directly instead of reading the screen, so the comparison is with the
    // stored record and not with rows loaded earlier.
    const auto again = waitOrThrow(ekassa.list(QStringLiteral("sent")));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value().items.first().fiscalId, sent.fiscalId);
    EXPECT_EQ(again.value().items.first().retryCount, 1);
}

} // namespace
