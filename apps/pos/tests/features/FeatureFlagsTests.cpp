/*
 * Checks how the feature flags service fills its state from the server's reply and from the copy
 * cached in QSettings. Each test runs in a temporary home against a fake backend: reply() sets
 * what the endpoint returns, refresh() or loadCache() is waited for, and the state and the cached
 * JSON are compared. A server answer outranks the cache even when the cache load comes later.
 */
#include "platform/api/ApiClient.h"
#include "core/featureflags/FeatureFlagsService.h"
#include "platform/storage/AppSecureStorage.h"

#include "FakeBackend.h"
#include "TempHome.h"
#include "fixtures/ProgramServices.h"

#include <QJsonDocument>
#include <QSettings>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

class FeatureFlagsTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
    }
    QJsonObject cached() const
    {
        return QJsonDocument::fromJson(QSettings().value("pos_feature_flags").toString().toUtf8())
                .object();
    }
    void reply(const QJsonValue &body)
    {
        backend.onJson("GET", "/api/v1/tenants/me/features", 200, body);
    }

    // The order of these three matters: api takes its address from the running backend, and
    // service is built on api.
    FakeBackend backend;
    ApiClient api{backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage()};
    FeatureFlagsService service{api};
};

TEST_F(FeatureFlagsTest, DefaultsBeforeAnything)
{
    const FeatureFlags &flags = service.state();
    EXPECT_TRUE(flags.loyalty.enabled);
    EXPECT_TRUE(flags.loyalty.autoAward);
    EXPECT_TRUE(flags.loyalty.allowRedeem);
    EXPECT_EQ(flags.loyalty.pointsPerManat, 1.0);
    EXPECT_FALSE(flags.delivery.enabled);
    EXPECT_TRUE(flags.takeaway.enabled);
}

// A flag group missing from a reply is not treated alike everywhere: takeaway stays on while
// loyalty goes off, though both start out on. The "data" wrapper is removed before the reply is
// cached.
TEST_F(FeatureFlagsTest, ReadingReplies)
{
    const QJsonObject inner{{"delivery", QJsonObject{{"enabled", true}}},
                            {"sms", QJsonObject{{"enabled", true}}}};
    reply(QJsonObject{{"data", inner}});
    QCoro::waitFor(service.refresh());
    EXPECT_TRUE(service.state().delivery.enabled);
    EXPECT_TRUE(service.state().takeaway.enabled);
    EXPECT_FALSE(service.state().loyalty.enabled);
    EXPECT_EQ(service.state().loyalty.pointsPerManat, 1.0);
    EXPECT_EQ(cached(), inner);

    // An unwrapped reply works too. Only a JSON true switches a flag on: the text "true" and the
    // number 1 both read as off, and so does the empty takeaway group.
    reply(QJsonObject{
            {"takeaway", QJsonObject{}},
            {"delivery", QJsonObject{{"enabled", "true"}}},
            {"loyalty", QJsonObject{{"enabled", true}, {"autoAward", 1}, {"pointsPerManat", 2}}}});
    QCoro::waitFor(service.refresh());
    EXPECT_FALSE(service.state().takeaway.enabled);
    EXPECT_FALSE(service.state().delivery.enabled);
    EXPECT_TRUE(service.state().loyalty.enabled);
    EXPECT_FALSE(service.state().loyalty.autoAward);
    EXPECT_EQ(service.state().loyalty.pointsPerManat, 2.0);
}

TEST_F(FeatureFlagsTest, BadRepliesChangeNeitherStateNorCache)
{
    reply(QJsonObject{{"loyalty", QJsonObject{{"enabled", true}, {"pointsPerManat", 3}}}});
    QCoro::waitFor(service.refresh());
    const FeatureFlags good = service.state();
    const QJsonObject goodCache = cached();

    // A rate given as text, or an array at the top level, rejects the whole reply, so the rate of
    // 3 from the good one stays.
    for (const QJsonValue &bad :
         {QJsonValue(QJsonObject{{"loyalty", QJsonObject{{"pointsPerManat", "2"}}}}),
          QJsonValue(QJsonArray{1, 2})}) {
        reply(bad);
        QCoro::waitFor(service.refresh());
        EXPECT_EQ(service.state(), good);
        EXPECT_EQ(cached(), goodCache);
    }
    backend.onJson("GET", "/api/v1/tenants/me/features", 500, QJsonObject{});
    QCoro::waitFor(service.refresh());
    EXPECT_EQ(service.state(), good);
}

TEST_F(FeatureFlagsTest, CacheLoadsButNeverOverwritesAServerRefresh)
{
    QSettings().setValue("pos_feature_flags",
                         R"({"delivery":{"enabled":true},"loyalty":{"enabled":true}})");
    // A separate service, so that the fixture's own has loaded nothing before its refresh.
    FeatureFlagsService fromCache(api);
    QCoro::waitFor(fromCache.loadCache());
    EXPECT_TRUE(fromCache.state().delivery.enabled);
    EXPECT_TRUE(fromCache.state().loyalty.enabled);

    reply(QJsonObject{{"delivery", QJsonObject{{"enabled", false}}}});
    QCoro::waitFor(service.refresh());
    QSettings().setValue("pos_feature_flags", R"({"delivery":{"enabled":true}})");
    QCoro::waitFor(service.loadCache()); // the slower cache load comes last
    EXPECT_FALSE(service.state().delivery.enabled);

    // An empty text, broken JSON and a non-object each leave the defaults.
    for (const char *bad : {"", "not json", "[1]"}) {
        QSettings().setValue("pos_feature_flags", bad);
        FeatureFlagsService other(api);
        QCoro::waitFor(other.loadCache());
        EXPECT_EQ(other.state(), FeatureFlags{}) << bad;
    }
}

} // namespace
