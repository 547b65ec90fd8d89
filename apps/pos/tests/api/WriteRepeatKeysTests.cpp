// The till's writes against a loopback server that loses answers: it reads a
// write whole and closes the kept-alive connection unanswered, as a server
// whose answer never came back. The network layer sends the write again by
// itself, and the caller repeats a write that failed: every repeat of one
// action carries the same "Idempotency-Key", so a server makes it once; the
// same write after a success is a new action with a new key.
#include "platform/api/ApiClient.h"
#include "core/customers/DeliveryRecords.h"
#include "core/database/AppDatabase.h"
#include "core/integrations/ekassa/EkassaService.h"
#include "core/orders/TableStatusOverride.h"
#include "core/payments/PashaBankPaymentService.h"
#include "core/payments/SalesChannelService.h"
#include "core/staff/StaffRepository.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"

#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/ProgramServices.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Goes into the client's base address and in front of each path on the fake server, so the cases
// can name short paths: "/customers" is answered and looked up as "/api/v1/customers".
const QString kKeyedApiRoot = QStringLiteral("/api/v1");

// Ties one write of the till to the request it causes. `method` and `path` must match what the
// service really sends, because they select both the server's handler and the recorded requests
// whose keys are compared.
struct KeyedWriteCase
{
    const char *name;
    QByteArray method;
    QString path;
    QJsonObject answer;          // what the server answers once it does
    // Blocks until the write has succeeded or failed. It reaches the services through the fixture,
    // so a case must not outlive the test that built it.
    std::function<bool()> write; // the till's write; true when it succeeded
};

class WriteRepeatKeysTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Comes before the token is written, so the token lands in the in-memory store, and the
        // write is awaited before a client is built over that store.
        useInMemorySecureStore();
        QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken,
                                                    QStringLiteral("at-1")));
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + kKeyedApiRoot,
                                          programSecureStorage());
        staff = std::make_unique<StaffRepository>(
                *api,
                StaffRepository::Neighbours{.writerRole = [] { return QStringLiteral("OWNER"); }});
        channels = std::make_unique<SalesChannelService>(*api);
        bank = std::make_unique<PashaBankPaymentService>(*api);
        ekassa = std::make_unique<EkassaService>(*api, EkassaService::Clock::system(),
                                                 [] { return true; });
        // The file lies in this fixture's own temporary directory, so no table status carries over
        // from one test to the next.
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("velmora.sqlite")));
        tables = std::make_unique<TableStatusOverride>(*api, *db);
        backend.onJson("GET", kKeyedApiRoot + QStringLiteral("/warm"), 200, QJsonObject{});
    }

    // The server loses the answers of the first `losses` requests to the
    // case's path; later ones it answers.
    void loseAnswers(const KeyedWriteCase &c, int losses)
    {
        // The handler lives on in the server after this function returns, so the count is shared
        // with it instead of being a local. Each call starts a new count from zero for the case it
        // registers.
        auto seen = std::make_shared<int>(0);
        backend.on(c.method, kKeyedApiRoot + c.path,
                   [seen, losses, answer = c.answer](const RecordedRequest &) {
                       // The old value is compared, then raised. With `losses` 2 the requests see
                       // 0, 1 and 2: the first two are hung up on and the third is answered.
                       if ((*seen)++ < losses)
                           return FakeResponse{.hangUp = true};
                       return FakeResponse::json(200, answer);
                   });
    }
    // A request first, so the write goes out on a kept-alive connection.
    void warmConnection() { waitOrThrow(api->get(QStringLiteral("/warm"))); }
    QList<QByteArray> keysSentTo(const KeyedWriteCase &c) const
    {
        // Keys are kept in order of arrival, so an index in the list is the number of the request.
        // The method is compared as well because one path can serve several writes: the staff
        // change and the staff delete both use "/hr/employees/u-9".
        QList<QByteArray> keys;
        for (const RecordedRequest &request : backend.requestsTo(kKeyedApiRoot + c.path))
            if (request.method == c.method)
                keys << request.header("Idempotency-Key");
        return keys;
    }

    // Has to be called after SetUp, when the services exist. Each answer is shaped so that its
    // service accepts it as a success; a refused answer would look like a failed write and upset
    // the counts in the tests.
    QList<KeyedWriteCase> cases()
    {
        const QJsonObject member{{"id", "u-9"}, {"fullName", "Leyla Bar"}, {"role", "CASHIER"}};
        const QJsonObject channel{{"id", "c-9"}, {"name", "Kuryer"}, {"isActive", true}};
        // Built from the same JSON the server answers with, so the change and the delete act on id
        // "u-9", the one in their paths.
        const StaffMember known = StaffMember::fromJson(member);
        // A local of this function, like `known`; the staff writes capture copies, because they
        // run after cases() has returned.
        const StaffAccountForm form{.fullName = QStringLiteral("Leyla Bar"),
                                    .email = QStringLiteral("leyla@velmora-demo.test"),
                                    .password = QStringLiteral("bar-12"),
                                    .pin = QStringLiteral("0777")};
        return {
                {"customer create", "POST", "/customers",
                 QJsonObject{{"data", QJsonObject{{"id", "cus-9"}, {"fullName", "Aysel"}}}},
                 [this] {
                     return bool(waitOrThrow(
                             createDeliveryCustomer(*api,
                                                    {.fullName = QStringLiteral("Aysel"),
                                                     .phone = QStringLiteral("0501234567")})));
                 }},
                {"courier create", "POST", "/couriers",
                 QJsonObject{{"data", QJsonObject{{"id", "cr-9"}, {"fullName", "Orxan"}}}},
                 [this] {
                     return bool(
                             waitOrThrow(createCourier(*api,
                                                       {.fullName = QStringLiteral("Orxan"),
                                                        .phone = QStringLiteral("0551112233")})));
                 }},
                {"staff create", "POST", "/hr/employees", QJsonObject{{"data", member}},
                 [this, form] { return bool(waitOrThrow(staff->create(form))); }},
                {"staff change", "PATCH", "/hr/employees/u-9", QJsonObject{{"data", member}},
                 [this, known, form] { return bool(waitOrThrow(staff->update(known, form))); }},
                {"staff delete", "DELETE", "/hr/employees/u-9", QJsonObject{},
                 [this, known] { return bool(waitOrThrow(staff->remove(known))); }},
                {"sales channel create", "POST", "/menu/sales-channels",
                 QJsonObject{{"data", channel}},
                 [this] { return bool(waitOrThrow(channels->create("Kuryer", true))); }},
                {"sales channel change", "PATCH", "/menu/sales-channels/c-9",
                 QJsonObject{{"data", channel}},
                 [this] {
                     return bool(waitOrThrow(
                             channels->update("c-9", {.name = QStringLiteral("Kuryer")})));
                 }},
                {"sales channel delete", "DELETE", "/menu/sales-channels/c-9", QJsonObject{},
                 [this] { return bool(waitOrThrow(channels->remove("c-9"))); }},
                {"bank payment start", "POST", "/integrations/payments/PASHABANK/initiate",
                 QJsonObject{{"success", true},
                             {"transactionId", "tx-9"},
                             {"paymentUrl", "https://bank.example/pay/tx-9"}},
                 [this] {
                     // This service yields an optional, where the other writes convert to bool.
                     // Its answer also carries the fields at the top level and not under "data".
                     return waitOrThrow(bank->initiate("o-9", "a1", "tnt-1", 12.5)).has_value();
                 }},
                {"fiscal retry", "POST", "/integrations/ekassa/retry/fr-9", QJsonObject{},
                 [this] { return bool(waitOrThrow(ekassa->retry("fr-9"))); }},
                {"table status change", "PATCH", "/tables/t-9/status", QJsonObject{},
                 [this] { return bool(waitOrThrow(tables->change("t-9", "CLEANING"))); }},
        };
    }

    // Members are destroyed in reverse order, so the services go before the client they refer to,
    // and the client before the server it talks to.
    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<StaffRepository> staff;
    std::unique_ptr<SalesChannelService> channels;
    std::unique_ptr<PashaBankPaymentService> bank;
    std::unique_ptr<EkassaService> ekassa;
    // Stands above `db` so that the database is destroyed before its directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<TableStatusOverride> tables;
};

TEST_F(WriteRepeatKeysTest, TheNetworkLayersOwnResendCarriesTheFirstKey)
{
    for (const KeyedWriteCase &c : cases()) {
        SCOPED_TRACE(c.name);
        backend.clearRequests();
        loseAnswers(c, 1);
        warmConnection();
        // A single call by the caller: the lost first answer must not be visible to it, since the
        // repeat happens below the API client.
        EXPECT_TRUE(c.write());
        const QList<QByteArray> keys = keysSentTo(c);
        // One unanswered request and one resend. The request to "/warm" has another path and is
        // not counted. The assertion stops the test here because first() and last() need a list
        // that is not empty.
        ASSERT_EQ(keys.size(), 2) << "the write was not sent again by the network layer";
        // Without this check two requests that both lack the header would pass the comparison
        // below as equal.
        EXPECT_FALSE(keys.first().isEmpty());
        EXPECT_EQ(keys.last(), keys.first());
    }
}

TEST_F(WriteRepeatKeysTest, ARetryAfterAFailureRepeatsTheKeyAndANewActionGetsAnother)
{
    for (const KeyedWriteCase &c : cases()) {
        SCOPED_TRACE(c.name);
        backend.clearRequests();
        // Every answer of the first try lost, its resend's too.
        loseAnswers(c, 2);
        warmConnection();
        // With two answers lost the four requests fall out as follows: this call sends the first
        // and, by the network layer's resend, the second; the retry sends the third, which is
        // answered; the last call sends the fourth. A service therefore has to keep its key across
        // a failed call and give it up after a success.
        EXPECT_FALSE(c.write());
        EXPECT_TRUE(c.write()); // the user's retry
        EXPECT_TRUE(c.write()); // the same write once more, after a success
        const QList<QByteArray> keys = keysSentTo(c);
        ASSERT_EQ(keys.size(), 4);
        EXPECT_FALSE(keys.first().isEmpty());
        EXPECT_EQ(keys.at(1), keys.first());
        EXPECT_EQ(keys.at(2), keys.first());
        // Repeating the old key here would make a server treat a second, intended action as a
        // repeat and drop it.
        EXPECT_NE(keys.at(3), keys.first());
    }
}

} // namespace
