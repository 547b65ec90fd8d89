// End to end with the demo back end: a till's write whose answer is lost is
// made once. The demo applies the request, then closes the connection
// unanswered; the network layer sends a POST on a kept-alive connection again
// by itself, and a user tries the same form again after a failure: every such
// repeat carries the first try's "Idempotency-Key", so the server makes one
// record and answers the repeat as the first.
#include "DemoBackendProcess.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "core/customers/DeliveryRecords.h"
#include "core/payments/SalesChannelService.h"
#include "core/staff/StaffRepository.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

class WritesOnceDemoTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        owner = demo.signIn(QStringLiteral("1111"));
        useInMemorySecureStore();
        QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken, owner));
        api = std::make_unique<ApiClient>(demo.baseUrl(), programSecureStorage());
        staff = std::make_unique<StaffRepository>(
                *api,
                StaffRepository::Neighbours{.writerRole = [] { return QStringLiteral("OWNER"); }});
        channels = std::make_unique<SalesChannelService>(*api);
    }
    void TearDown() override
    {
        channels.reset();
        staff.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    void dropNextAnswers(const QString &path, int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(demo.request("POST", QStringLiteral("/control/drop-next-answer"),
                                   QJsonObject{{QStringLiteral("path"), path}})
                              .status,
                      200);
    }
    QJsonArray listed(const QString &path)
    {
        const QJsonValue data = demo.request("GET", path, {}, owner).body.toObject().value("data");
        return data.isArray() ? data.toArray() : data.toObject().value("items").toArray();
    }
    int countNamed(const QString &path, const QString &name)
    {
        int found = 0;
        for (const QJsonValue &row : listed(path))
            found += row.toObject().value("fullName").toString() == name
                    || row.toObject().value("name").toString() == name;
        return found;
    }

    DemoBackendProcess demo;
    QString owner;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<StaffRepository> staff;
    std::unique_ptr<SalesChannelService> channels;
};

struct LostAnswerCase
{
    const char *name;
    QString path;     // where the answers are lost
    QString listPath; // where the records are counted by their "fullName" or "name"
    // The till's write of the record named `name`; `round` tells records apart.
    std::function<bool(const QString &name, int round)> send;
};

TEST_F(WritesOnceDemoTest, AWriteWhoseAnswerIsLostIsMadeOnce)
{
    const QList<LostAnswerCase> cases{
            {"customer create", "/customers", "/customers?limit=100",
             [&](const QString &name, int round) {
                 return bool(waitOrThrow(
                         createDeliveryCustomer(*api,
                                                {.fullName = name,
                                                 .phone = QStringLiteral("050123456%1").arg(round),
                                                 .address = QStringLiteral("Nizami 5")})));
             }},
            {"courier create", "/couriers", "/couriers",
             [&](const QString &name, int round) {
                 return bool(waitOrThrow(createCourier(
                         *api,
                         {.fullName = name, .phone = QStringLiteral("055111223%1").arg(round)})));
             }},
            {"staff create", "/hr/employees", "/hr/employees",
             [&](const QString &name, int round) {
                 return bool(waitOrThrow(staff->create(
                         {.fullName = name,
                          .email = QStringLiteral("leyla%1@velmora-demo.test").arg(round),
                          .password = QStringLiteral("bar-12"),
                          .pin = QStringLiteral("077%1").arg(round)})));
             }},
            {"sales channel create", "/menu/sales-channels",
             "/menu/sales-channels?includeInactive=1",
             [&](const QString &name, int) {
                 return bool(waitOrThrow(channels->create(name, true)));
             }},
    };
    for (const LostAnswerCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString resent = QStringLiteral("Resent %1").arg(QString::fromLatin1(c.name));
        const QString retried = QStringLiteral("Retried %1").arg(QString::fromLatin1(c.name));

        // One answer lost: the network layer's own resend hears the first answer.
        ASSERT_NO_FATAL_FAILURE(dropNextAnswers(c.path, 1));
        EXPECT_TRUE(c.send(resent, 1)) << demo.output().toStdString();
        EXPECT_EQ(countNamed(c.listPath, resent), 1);

        // Both lost: the till hears of a failure; the user sends the same form
        // again and it is the same write, answered as the first.
        ASSERT_NO_FATAL_FAILURE(dropNextAnswers(c.path, 2));
        const bool firstTry = c.send(retried, 2);
        EXPECT_FALSE(firstTry) << "the resend was lost too";
        EXPECT_TRUE(c.send(retried, 2));
        EXPECT_EQ(countNamed(c.listPath, retried), 1);
    }
    EXPECT_TRUE(demo.output().contains("answer dropped")) << demo.output().toStdString();
}

} // namespace
