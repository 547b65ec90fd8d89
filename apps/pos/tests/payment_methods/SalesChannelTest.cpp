// Sales channels: the record's reading and writing, the client's requests
// and the offline cache behind the selling screen's channel list.
#include "fixtures/PathIdCases.h"
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "core/payments/SalesChannelService.h"
#include "platform/storage/PreferenceStore.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Drives the sales channel record, the service and the list notifier against a fake back end that
// answers as each test scripts it and records what was sent. A plain fetch stores its answer in a
// preference; a failed fetch of either kind is answered from there, while the full list is never
// stored. Changes go straight to the server, leave that cache alone and return either a channel or
// a failure. The notifier sits on top of the service and signals only when its state changes.
const QString kSalesChannelsPath = QStringLiteral("/api/v1/menu/sales-channels");

// The defaults match those of channel() below, so the same arguments give a JSON answer and the
// record expected from it.
QJsonObject channelJson(const QString &id, const QString &name, bool requiresAddress = false,
                        bool isActive = true, int sortOrder = 1)
{
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"requiresAddress", requiresAddress},
                       {"isActive", isActive},
                       {"sortOrder", sortOrder}};
}

SalesChannel channel(const QString &id, const QString &name, bool requiresAddress = false,
                     bool isActive = true, int sortOrder = 1)
{
    return SalesChannel{id, name, requiresAddress, isActive, sortOrder};
}

// The placeholder keeps an absent cache apart from one that holds an empty text.
QString cacheText()
{
    return PreferenceStore::text(PreferenceKeys::kSalesChannelsCache)
            .value_or(QStringLiteral("<none>"));
}

TEST(SalesChannelTest, ReadsLenientlyButRefusesATruthValueOfAnotherKind)
{
    struct Case
    {
        const char *name;
        QJsonObject json;
        std::optional<SalesChannel> expected; // none: the read fails
    };
    // Ids, names and sort orders are converted, but a truth value must be a real JSON boolean. An
    // absent or null name becomes empty, while an absent id becomes the text "null". A sort order
    // of 2.9 is cut to 2, the text "4" counts as 0, and 1e300 is held at the largest int. An
    // absent isActive means active.
    const Case cases[] = {
            {"complete", channelJson("c1", "Telefon", true, false, 3),
             channel("c1", "Telefon", true, false, 3)},
            {"numeric id, null name, the rest absent",
             QJsonObject{{"id", 7}, {"name", QJsonValue::Null}}, channel("7", "", false, true, 0)},
            {"no id at all", QJsonObject{{"name", "A"}}, channel("null", "A", false, true, 0)},
            {"a sort order with a fraction", QJsonObject{{"id", "x"}, {"sortOrder", 2.9}},
             channel("x", "", false, true, 2)},
            {"a sort order as text", QJsonObject{{"id", "x"}, {"sortOrder", "4"}},
             channel("x", "", false, true, 0)},
            {"a sort order beyond a whole number", QJsonObject{{"id", "x"}, {"sortOrder", 1e300}},
             channel("x", "", false, true, std::numeric_limits<int>::max())},
            {"a number as name", QJsonObject{{"id", "x"}, {"name", 12}},
             channel("x", "12", false, true, 0)},
            {"requiresAddress as text", QJsonObject{{"id", "x"}, {"requiresAddress", "true"}},
             std::nullopt},
            {"requiresAddress as a number", QJsonObject{{"id", "x"}, {"requiresAddress", 1}},
             std::nullopt},
            {"isActive as text", QJsonObject{{"id", "x"}, {"isActive", "false"}}, std::nullopt},
            {"isActive as an object", QJsonObject{{"id", "x"}, {"isActive", QJsonObject{}}},
             std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.expected) {
            // The whole read fails; a flag of the wrong kind is not replaced by its default.
            EXPECT_THROW(SalesChannel::fromJson(c.json), DataFormatError);
            continue;
        }
        const SalesChannel read = SalesChannel::fromJson(c.json);
        EXPECT_EQ(read, *c.expected);
        // The written form reads back as the same channel, with all five keys.
        EXPECT_EQ(read.toJson().keys(),
                  (QStringList{"id", "isActive", "name", "requiresAddress", "sortOrder"}));
        // What toJson writes must survive fromJson unchanged, because the cached list is kept in
        // this form.
        EXPECT_EQ(SalesChannel::fromJson(read.toJson()), read);
    }
}

// Gives each test its own back end, client and service over a temporary home, so neither recorded
// requests nor the cache carry over.
class SalesChannelServiceTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        service = std::make_unique<SalesChannelService>(*api);
    }
    void TearDown() override
    {
        // Taken down in reverse order of building, as the service refers to the client. A notifier
        // made in a test body is already gone by then.
        service.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    QList<SalesChannel> fetch(bool includeInactive = false)
    {
        return waitOrThrow(service->fetch(includeInactive));
    }

    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<SalesChannelService> service;
};

TEST_F(SalesChannelServiceTest, FetchReadsTheAnswerAndCachesOnlyTheActiveList)
{
    // The text in the middle is not an object and is skipped, so three elements give two channels.
    // The second is inactive, to show that the service does not filter.
    const QJsonArray list{channelJson("c1", "Telefon", true), QJsonValue("not a channel"),
                          channelJson("c2", "Platforma", false, false, 2)};
    const QList<SalesChannel> read{channel("c1", "Telefon", true),
                                   channel("c2", "Platforma", false, false, 2)};
    struct Case
    {
        const char *name;
        QJsonValue answer;
        QList<SalesChannel> expected;
    };
    // A 200 answer without a usable list counts as success with no channels, so it gives an empty
    // list and not the cached one.
    const Case cases[] = {
            {"wrapped in data", QJsonObject{{"data", list}}, read},
            {"a bare list", list, read},
            {"data null", QJsonObject{{"data", QJsonValue::Null}}, {}},
            {"an object without a list", QJsonObject{{"items", list}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PreferenceStore::remove(PreferenceKeys::kSalesChannelsCache);
        // Drops the requests of the previous case, so that first() below is the one this case
        // sends.
        backend.clearRequests();
        backend.onJson("GET", kSalesChannelsPath, 200, c.answer);

        // The full list is fetched first, while the cache is still absent; after a plain fetch the
        // check for an untouched cache would prove nothing.
        EXPECT_EQ(fetch(true), c.expected);
        EXPECT_EQ(backend.requests().first().query.toString(), QStringLiteral("includeInactive=1"));
        EXPECT_EQ(cacheText(), QStringLiteral("<none>")) << "the full list never goes to the cache";

        EXPECT_EQ(fetch(), c.expected);
        // The plain fetch sends no includeInactive at all, so leaving inactive channels out is up
        // to the server.
        EXPECT_TRUE(backend.requests().last().query.isEmpty());
        EXPECT_EQ(SalesChannelService::readCache(), c.expected) << "kept as it came, inactive too";
    }
}

TEST_F(SalesChannelServiceTest, AFailedFetchGivesTheCachedList)
{
    // One channel is inactive, which shows that the fallback returns the cache as stored, without
    // filtering.
    const QList<SalesChannel> cached{channel("c1", "Telefon", true, true, 1),
                                     channel("c9", "Köhnə", false, false, 5)};
    backend.onJson("GET", kSalesChannelsPath, 200,
                   QJsonObject{{"data", QJsonArray{cached[0].toJson(), cached[1].toJson()}}});
    // Also fills the cache that every case below falls back to.
    ASSERT_EQ(fetch(), cached);
    // list() returns the channels together with a mark of where they came from. This answer came
    // from the server, so the mark is off.
    EXPECT_FALSE(waitOrThrow(service->list(true)).fromCache);
    const QString stored = cacheText();

    struct Case
    {
        const char *name;
        FakeResponse answer;
    };
    // An error status, an answer that cannot be read and a broken connection are all treated
    // alike, a refusal with 403 included. In the third case one bad flag discards the whole
    // answer, unlike an element that is no object, which is skipped.
    const Case cases[] = {
            {"a server error", FakeResponse::json(500, QJsonObject{{"message", "down"}})},
            {"refused", FakeResponse::json(403, QJsonObject{{"message", "no"}})},
            {"a channel with a flag as text",
             FakeResponse::json(200, QJsonArray{QJsonObject{{"id", "c1"}, {"isActive", "yes"}}})},
            {"not JSON", FakeResponse{200, "<html>", "text/html"}},
            {"hung up", FakeResponse{.hangUp = true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the answer set for this path before, so each case meets its own failure.
        backend.on("GET", kSalesChannelsPath, c.answer);
        EXPECT_EQ(fetch(), cached);
        EXPECT_EQ(fetch(true), cached) << "the full list falls back to the cache too";
        EXPECT_TRUE(waitOrThrow(service->list(true)).fromCache) << "and says so";
        EXPECT_EQ(cacheText(), stored) << "a failure leaves the cache alone";
    }

    // Without a readable cache the list is empty.
    backend.on("GET", kSalesChannelsPath, FakeResponse::json(500, QJsonObject{}));
    // An empty text, an object in place of a list, a channel whose flag is a number, and plain
    // text. Each must give an empty list and not an exception, as there is nothing further to fall
    // back to.
    for (const QString &broken :
         {QString(), QStringLiteral("{\"a\":1}"), QStringLiteral("[{\"id\":1,\"isActive\":0}]"),
          QStringLiteral("not json")}) {
        SCOPED_TRACE(broken.toStdString());
        ASSERT_TRUE(PreferenceStore::write(PreferenceKeys::kSalesChannelsCache, broken));
        EXPECT_EQ(fetch(), QList<SalesChannel>{});
    }
}

TEST_F(SalesChannelServiceTest, CreateUpdateAndRemoveSendTheirRequests)
{
    // The id holds a space, a slash and a question mark. Unless they are escaped, the slash would
    // split the path and the question mark would start a query.
    const QJsonObject answer = channelJson("c 1/x?", "Kuryer", true, true, 4);
    backend.onJson("POST", kSalesChannelsPath, 201, QJsonObject{{"data", answer}});
    // Recorded decoded: the whole id after the prefix, with no query, shows it
    // went as one segment.
    const QString itemPath = kSalesChannelsPath + QStringLiteral("/c 1/x?");
    backend.onJson("PATCH", itemPath, 200, answer);
    backend.onJson("DELETE", itemPath, 200, QJsonObject{});
    // A known text in the cache, so that a write by any of the changes below would show.
    ASSERT_TRUE(PreferenceStore::write(PreferenceKeys::kSalesChannelsCache, QStringLiteral("[]")));

    const Result<SalesChannel> created = waitOrThrow(service->create("Kuryer", true));
    ASSERT_TRUE(created) << created.failure().message.toStdString();
    EXPECT_EQ(created.value(), SalesChannel::fromJson(answer));
    // isActive is left out when the channel is to be active, and sent only when it is to start
    // switched off.
    EXPECT_EQ(backend.requestsTo(kSalesChannelsPath).last().json(),
              (QJsonObject{{"name", "Kuryer"}, {"requiresAddress", true}}));

    const Result<SalesChannel> updated = waitOrThrow(service->update(
            "c 1/x?",
            {.name = QStringLiteral("Kuryer"), .requiresAddress = true, .isActive = false}));
    ASSERT_TRUE(updated);
    // The answer says active although the request asked for inactive, so this also shows that the
    // result is taken from the server's answer and not from what was sent.
    EXPECT_EQ(updated.value(), SalesChannel::fromJson(answer)) << "a bare object answer";
    ASSERT_EQ(backend.countOf("PATCH", itemPath), 1) << "the id is one path segment";
    EXPECT_TRUE(backend.requestsTo(itemPath).last().query.isEmpty());
    EXPECT_EQ(backend.requestsTo(itemPath).last().json(),
              (QJsonObject{{"name", "Kuryer"}, {"requiresAddress", true}, {"isActive", false}}));

    EXPECT_TRUE(waitOrThrow(service->remove("c 1/x?")));
    EXPECT_EQ(backend.countOf("DELETE", itemPath), 1);
    EXPECT_EQ(cacheText(), QStringLiteral("[]")) << "changes leave the cache to the next fetch";

    // Ids that cannot stand as one segment are never sent.
    const qsizetype before = backend.requests().size();
    // An empty id would leave the address of the whole collection, and dot segments are resolved
    // away when a URL is normalized, so the request would reach another resource. Both calls
    // report failure instead.
    for (const QString &id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        EXPECT_FALSE(waitOrThrow(service->update(id, {.isActive = true})));
        EXPECT_FALSE(waitOrThrow(service->remove(id)));
    }
    // An unchanged total shows that the refusal happens before anything is sent.
    EXPECT_EQ(backend.requests().size(), before);
}

TEST_F(SalesChannelServiceTest, AChannelCreatedSwitchedOffEndsSwitchedOff)
{
    const QString itemPath = kSalesChannelsPath + QStringLiteral("/c7");
    struct Case
    {
        const char *name;
        // Decides the isActive in the answer to the POST: false if the server honours the flag,
        // true if it ignores it.
        bool serverTakesTheFlag;
        FakeResponse patchAnswer;
        bool succeeds;
        // How many PATCH requests are expected after the POST.
        int patches;
        int deletes; // the channel taken back: the failure leaves no active channel
        FakeResponse deleteAnswer = FakeResponse::json(200, QJsonObject{});
        bool endsActive = false; // what the caller is told the server holds
    };
    // If the POST answer is still active, the service sends a PATCH to switch it off. If that
    // fails, it deletes the channel and reports failure. If the delete fails as well, create
    // succeeds with isActive true, so the caller learns that an active channel exists. In the
    // first case no PATCH is expected, so its 500 answer must not matter.
    const Case cases[] = {
            {"the server takes the flag", true, FakeResponse::json(500, QJsonObject{}), true, 0, 0},
            {"the server ignores it: switched off after", false,
             FakeResponse::json(200, channelJson("c7", "Gizli", false, false, 4)), true, 1, 0},
            {"switching off after fails: taken back", false,
             FakeResponse::json(500, QJsonObject{{"message", "down"}}), false, 1, 1},
            {"taking back fails too: told it is active", false,
             FakeResponse::json(500, QJsonObject{{"message", "down"}}), true, 1, 1,
             FakeResponse::json(500, QJsonObject{}), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearRequests();
        backend.onJson(
                "POST", kSalesChannelsPath, 201,
                QJsonObject{{"data", channelJson("c7", "Gizli", false, !c.serverTakesTheFlag, 4)}});
        backend.on("PATCH", itemPath, c.patchAnswer);
        backend.on("DELETE", itemPath, c.deleteAnswer);
        const Result<SalesChannel> created = waitOrThrow(service->create("Gizli", false, false));
        // The flag goes out with the POST each time; the PATCH is only a second attempt.
        EXPECT_EQ(
                backend.requestsTo(kSalesChannelsPath).last().json(),
                (QJsonObject{{"name", "Gizli"}, {"requiresAddress", false}, {"isActive", false}}));
        // Fatal, because the PATCH body is read from the recorded requests next.
        ASSERT_EQ(backend.countOf("PATCH", itemPath), c.patches);
        EXPECT_EQ(backend.countOf("DELETE", itemPath), c.deletes);
        // PATCH and DELETE share this path. The PATCH goes out first, so first() picks it even
        // when a DELETE followed.
        if (c.patches > 0)
            EXPECT_EQ(backend.requestsTo(itemPath).first().json(),
                      (QJsonObject{{"isActive", false}}));
        ASSERT_EQ(bool(created), c.succeeds);
        // The value exists only on success, so a failed create has no flag to compare.
        if (c.succeeds)
            EXPECT_EQ(created.value().isActive, c.endsActive);
    }
}

TEST_F(SalesChannelServiceTest, AChannelIdIsOneSegmentOfItsPathOrNothingIsSent)
{
    // The two calls that put an id into their path. Their results are dropped, since only the path
    // sent matters here.
    const struct
    {
        const char *name;
        std::function<void(const QString &)> call;
    } places[] = {
            {"update",
             [&](const QString &id) {
                 (void)waitOrThrow(service->update(id, {.isActive = true}));
             }},
            {"remove", [&](const QString &id) { (void)waitOrThrow(service->remove(id)); }},
    };
    for (const auto &place : places) {
        // Runs the shared table of awkward ids through both calls, so a new case there is tested
        // here without further work.
        for (const PathIdCase &c : pathIdCases()) {
            SCOPED_TRACE(place.name + (" / id \"" + c.id + "\"").toStdString());
            backend.clearRequests();
            place.call(c.id);
            // Compares the recorded paths with those the case expects below the collection path,
            // so both a wrong path and an unwanted extra request fail.
            EXPECT_EQ(pathsSentBesides(backend.requests(), {}),
                      pathFor(c, kSalesChannelsPath + QLatin1Char('/')));
        }
    }
}

TEST_F(SalesChannelServiceTest, ChangesThatFailReachTheCaller)
{
    struct Case
    {
        const char *name;
        FakeResponse answer;
    };
    // Two of these come with status 200: an answer that is no readable channel counts as a failed
    // change, just like an error status.
    const Case cases[] = {
            {"refused", FakeResponse::json(400, QJsonObject{{"message", "name is required"}})},
            {"a list instead of a channel", FakeResponse::json(200, QJsonArray{})},
            {"a flag of another kind",
             FakeResponse::json(200, QJsonObject{{"id", "c1"}, {"requiresAddress", "no"}})},
            {"server error", FakeResponse::json(500, QJsonObject{})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.on("POST", kSalesChannelsPath, c.answer);
        backend.on("PATCH", kSalesChannelsPath + QStringLiteral("/c1"), c.answer);
        backend.on("DELETE", kSalesChannelsPath + QStringLiteral("/c1"), c.answer);
        const Result<SalesChannel> created = waitOrThrow(service->create("A", false));
        ASSERT_FALSE(created);
        // Two of the answers carry no message of their own, an empty list and an empty object, yet
        // the caller still gets a text to show.
        EXPECT_FALSE(created.failure().message.isEmpty());
        EXPECT_FALSE(waitOrThrow(service->update("c1", {.name = QStringLiteral("B")})));
    }
    // A channel the server does not know is reported as not removed, without an exception.
    backend.on("DELETE", kSalesChannelsPath + QStringLiteral("/c1"),
               FakeResponse::json(404, QJsonObject{{"message", "not found"}}));
    EXPECT_FALSE(waitOrThrow(service->remove("c1")));
}

TEST_F(SalesChannelServiceTest, TheChannelListLoadsOnceAndAgainOnReload)
{
    backend.onJson("GET", kSalesChannelsPath, 200, QJsonArray{channelJson("c1", "Telefon", true)});
    SalesChannelsNotifier list(*service);
    // Before any answer the state is loading, which a reader can tell apart from an empty list.
    EXPECT_TRUE(list.state().isLoading());
    QSignalSpy changes(&list, &Observable::changed);

    waitOrThrow(list.reload());
    ASSERT_TRUE(list.state().hasData());
    EXPECT_EQ(list.state().value, QList<SalesChannel>{channel("c1", "Telefon", true)});
    // Going from loading to data is one change and gives one signal.
    EXPECT_EQ(changes.size(), 1);

    // The server goes away: the cached list stands in, unchanged, so nobody is told.
    backend.on("GET", kSalesChannelsPath, FakeResponse{.hangUp = true});
    // Completes without an exception although the connection drops, because the service answers
    // from the cache that the first load filled.
    waitOrThrow(list.reload());
    EXPECT_EQ(list.state().value, QList<SalesChannel>{channel("c1", "Telefon", true)});
    EXPECT_EQ(changes.size(), 1);

    backend.onJson("GET", kSalesChannelsPath, 200,
                   QJsonObject{{"data", QJsonArray{channelJson("c2", "Platforma")}}});
    waitOrThrow(list.reload());
    EXPECT_EQ(list.state().value, QList<SalesChannel>{channel("c2", "Platforma")});
    // The third load brings a different list, so the count goes from 1 to 2; the reload served
    // from the cache added nothing.
    EXPECT_EQ(changes.size(), 2);
}

TEST_F(SalesChannelServiceTest, ReloadsAskedForDuringAFetchShareOneMoreFetch)
{
    backend.onJson("GET", kSalesChannelsPath, 200, QJsonArray{channelJson("c1", "Telefon")}, 200);
    SalesChannelsNotifier list(*service);
    // A QCoro task starts running when it is called, so all three reloads are under way before the
    // first is awaited.
    QCoro::Task<> first = list.reload();
    QCoro::Task<> second = list.reload();
    QCoro::Task<> third = list.reload();
    // Each task is awaited to its end, so a reload that merely joined another's fetch must finish
    // as well.
    waitOrThrow(std::move(first));
    waitOrThrow(std::move(second));
    waitOrThrow(std::move(third));
    // Three reloads cost two requests: the fetch in progress, and one more shared by those that
    // asked while it ran. The extra one is needed because the running fetch may have been answered
    // before the change that led to the reload.
    EXPECT_EQ(backend.countOf("GET", kSalesChannelsPath), 2);
    EXPECT_TRUE(list.state().hasData());
}

} // namespace
