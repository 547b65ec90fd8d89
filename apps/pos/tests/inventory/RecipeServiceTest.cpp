// The recipe service against a fake server: how recipes are read from each
// answer shape, the bodies byte for byte, the manager check before sending,
// ids in paths, and the recipes list holder.
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/PathIdCases.h"

#include "platform/api/ApiClient.h"
#include "core/inventory/InventoryLists.h"
#include "core/inventory/InventoryService.h"
#include "core/inventory/RecipeService.h"
#include "platform/storage/AppSecureStorage.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// SetUp appends this prefix to the fake server's base URL for the client, and the routes
// registered on that server start with it too. The two uses have to stay in step, or the client's
// requests would miss the routes.
const QString kRecipeApi = QStringLiteral("/api/v1");
const QString kRecipes = kRecipeApi + QStringLiteral("/inventory/recipes");

// Takes a list or an object at the top level. Text that does not parse is reported with its
// content, but an empty object is still returned and the test carries on with it.
QJsonValue recipeJson(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    EXPECT_FALSE(document.isNull()) << text;
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Quantities are counted in whole thousandths, so 18 stands for 0.018 and 2500 for 2.5.
StockQuantity thousandths(qint64 value)
{
    return StockQuantity::fromThousandths(value);
}

// Each test gets its own fake server with a real client and service talking to it, so the tests
// look at what was really sent and read, not at calls on a mock.
class RecipeServiceTest : public TempHomeTest
{
public:
    // The order matters: the base class prepares the temporary home first, and the secure store is
    // switched to memory before programSecureStorage() is handed to the client.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + kRecipeApi,
                                          programSecureStorage());
        // The check captures the fixture and reads the field each time it is called, so a test can
        // set manager to false after SetUp and the service built here sees it.
        service = std::make_unique<RecipeService>(*api, [this] { return manager; });
    }
    // Undoes SetUp in reverse. The service was built on the client and goes first; the base class
    // set up first and so cleans up last.
    void TearDown() override
    {
        service.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Answers with status 200, so a failed result comes from reading the body and not from the
    // HTTP status. Tests call this repeatedly and count on the newest registration of the route
    // being the one that answers.
    Result<QList<Recipe>> listFrom(const char *answer)
    {
        backend.onJson("GET", kRecipes, 200, recipeJson(answer));
        return waitOrThrow(service->listAll());
    }

    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<RecipeService> service;
    bool manager = true;
};

} // namespace

TEST_F(RecipeServiceTest, ReadsRecipesFromEachListShapeWithLenientNumbers)
{
    struct Case
    {
        const char *answer;
        QList<Recipe> expected;
    };
    // Expected from the first two answers alike. The second leaves out yieldQuantity, which then
    // counts as 1 (1000 thousandths), and sends the ingredient's quantity as the text "0.018",
    // which reads the same as the number.
    const Recipe tea{.id = "r1",
                     .productId = "p1",
                     .yieldQuantity = thousandths(1000),
                     .notes = std::nullopt,
                     .ingredients = {{"s1", thousandths(18), QStringLiteral("kq")}}};
    // Only a bare list or a list directly under "data" yields recipes; "items" at either depth and
    // a null "data" read as an empty list, not as a failure. A yield that is missing, null or
    // unreadable, such as "2,5" with its comma, falls back to 1, while an ingredient's unreadable
    // or missing quantity becomes 0. The text "18" is read as 18000 thousandths, and null
    // ingredients as none.
    const QList<Case> cases{
            {R"([{"id":"r1","productId":"p1","yieldQuantity":1,
                 "ingredients":[{"productId":"s1","quantity":0.018,"unit":"kq"}]}])",
             {tea}},
            {R"({"data":[{"id":"r1","productId":"p1",
                 "ingredients":[{"productId":"s1","quantity":"0.018","unit":"kq"}]}]})",
             {tea}},
            {R"({"data":{"items":[{"id":"r1","productId":"p1"}]}})", {}},
            {R"({"items":[{"id":"r1","productId":"p1"}]})", {}},
            {R"({"data":null})", {}},
            {R"([{"id":"a","productId":"p","yieldQuantity":"2.5","notes":"dəmlə",
                  "ingredients":null},
                 {"id":"b","productId":"p","yieldQuantity":"2,5"},
                 {"id":"c","productId":"p","yieldQuantity":null,
                  "ingredients":[{"productId":"s"},{"productId":"s","quantity":"18","unit":null},
                                 {"productId":"s","quantity":"abc"}]},
                 {"id":"d","productId":"p","yieldQuantity":10}])",
             {{"a", "p", thousandths(2500), QStringLiteral("dəmlə"), {}},
              {"b", "p", thousandths(1000), std::nullopt, {}},
              {"c",
               "p",
               thousandths(1000),
               std::nullopt,
               {{"s", thousandths(0), std::nullopt},
                {"s", thousandths(18000), std::nullopt},
                {"s", thousandths(0), std::nullopt}}},
              {"d", "p", thousandths(10000), std::nullopt, {}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        const Result<QList<Recipe>> read = listFrom(c.answer);
        // Asserted, not just expected, because the comparison below takes the value and needs a
        // successful read.
        ASSERT_TRUE(read.ok()) << read.failure().message.toStdString();
        EXPECT_EQ(read.value(), c.expected);
    }
}

TEST_F(RecipeServiceTest, OneUnreadableRecipeFailsTheWholeList)
{
    // The leniency towards numbers does not extend to the other members. Both ids must be texts,
    // notes and unit must be texts when given, and ingredients must be a list of objects that each
    // name a product. The first and last answers also hold one good recipe, which must not come
    // back as a partial list.
    const QList<const char *> answers{
            R"([{"id":"ok","productId":"p"},{"productId":"p"}])",
            R"([{"id":7,"productId":"p"}])",
            R"([{"id":"r","productId":null}])",
            R"([{"id":"r","productId":"p","notes":5}])",
            R"([{"id":"r","productId":"p","ingredients":{"productId":"s"}}])",
            R"([{"id":"r","productId":"p","ingredients":["s"]}])",
            R"([{"id":"r","productId":"p","ingredients":[{"quantity":1}]}])",
            R"([{"id":"r","productId":"p","ingredients":[{"productId":"s","unit":1}]}])",
            R"({"data":[{"id":"r","productId":"p"},"r2"]})",
    };
    for (const char *answer : answers) {
        SCOPED_TRACE(answer);
        EXPECT_FALSE(listFrom(answer).ok());
    }
}

TEST_F(RecipeServiceTest, SendsEachWriteWithItsBodyByteForByte)
{
    // The three lines cover the three states of a unit: given, an empty text and no value. The
    // last two look the same in the body, where "unit" is left out.
    const QList<RecipeIngredient> lines{{"s1", thousandths(18), QStringLiteral("kq")},
                                        {"s2", thousandths(2000), QString()},
                                        {"s3", thousandths(5), std::nullopt}};
    // Written by hand and compared as bytes, which also fixes what a comparison of parsed JSON
    // would let through: the order of the members, and 2000 thousandths being written 2.0 and not
    // 2.
    const QByteArray linesJson =
            R"([{"productId":"s1","quantity":0.018,"unit":"kq"},{"productId":"s2","quantity":2.0},{"productId":"s3","quantity":0.005}])";
    struct Case
    {
        const char *what;
        // A function and not a ready task, so the request is made only after the loop has emptied
        // the request log and registered the route.
        std::function<QCoro::Task<bool>()> run;
        QByteArray method;
        QString path;
        QByteArray body;
    };
    // Creating returns a recipe that may be absent, changing and deleting return no value;
    // reducing each to a bool lets one table hold all of them. The task is taken by value, so it
    // lives in the coroutine for as long as it is awaited.
    auto succeeded = [](auto task) -> QCoro::Task<bool> { co_return (co_await task).ok(); };
    // Empty notes mean different things by method. A create leaves "notes" out for both no value
    // and an empty text, while a change sends "notes":"" so that the server can clear them.
    // Ingredients are sent even when there are none, as an empty list.
    const QList<Case> cases{
            {"a new recipe, yield 1 written 1.0, no notes",
             [&] {
                 return succeeded(service->create("p1", thousandths(1000), std::nullopt, lines,
                                                  QStringLiteral("k1")));
             },
             "POST", kRecipes,
             R"({"productId":"p1","yieldQuantity":1.0,"ingredients":)" + linesJson + "}"},
            {"a new recipe with empty notes sends none",
             [&] {
                 return succeeded(service->create("p1", thousandths(10000), QString(), {},
                                                  QStringLiteral("k1")));
             },
             "POST", kRecipes, R"({"productId":"p1","yieldQuantity":10.0,"ingredients":[]})"},
            {"a new recipe with notes",
             [&] {
                 return succeeded(service->create("p1", thousandths(2500),
                                                  QStringLiteral("\"isti\""), lines.mid(0, 1),
                                                  QStringLiteral("k1")));
             },
             "POST", kRecipes,
             R"({"productId":"p1","yieldQuantity":2.5,"notes":"\"isti\"","ingredients":[{"productId":"s1","quantity":0.018,"unit":"kq"}]})"},
            {"a change sends emptied notes and every line, never the product",
             [&] { return succeeded(service->update("r1", thousandths(1000), QString(), lines)); },
             "PATCH", kRecipes + "/r1",
             R"({"yieldQuantity":1.0,"notes":"","ingredients":)" + linesJson + "}"},
            {"a deletion has no body", [&] { return succeeded(service->remove("r1")); }, "DELETE",
             kRecipes + "/r1", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the count of one request below would include those of earlier cases.
        backend.clearRequests();
        // The route takes any method, so a wrong one still gets an answer and shows up in the
        // method comparison below.
        backend.on("*", c.path,
                   FakeResponse::json(200, QJsonObject{{"id", "r1"}, {"productId", "p1"}}));
        EXPECT_TRUE(waitOrThrow(c.run()));
        // Guards constLast(), which must not be called on an empty list.
        ASSERT_EQ(backend.requests().size(), 1);
        const RecordedRequest request = backend.requests().constLast();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.body, c.body);
        // The create the caller's key; a change or a delete one of its own.
        if (c.method == "POST")
            EXPECT_EQ(request.header("Idempotency-Key"), QByteArray("k1"));
        else
            EXPECT_FALSE(request.header("Idempotency-Key").isEmpty());
        EXPECT_TRUE(c.method == "POST" || request.header("Idempotency-Key") != "k1");
    }
}

TEST_F(RecipeServiceTest, ReadsTheCreatedRecipeFromEitherShapeAndNoneFromOthers)
{
    struct Case
    {
        const char *answer;
        bool ok;
        // No id together with ok means the create succeeded but the answer held no recipe to hand
        // back.
        std::optional<QString> id;
    };
    // An object under "data" is read as the recipe. When "data" is a text, as in "ok", the members
    // around it are read instead, but a null "data" gives no recipe even with an id and product
    // beside it. A list, or an object without recipe members, also counts as created without a
    // recipe.
    const QList<Case> cases{
            {R"({"data":{"id":"r9","productId":"p1"}})", true, QStringLiteral("r9")},
            {R"({"id":"r9","productId":"p1"})", true, QStringLiteral("r9")},
            {R"({"success":true,"data":{"id":"r9","productId":"p1"}})", true, QStringLiteral("r9")},
            {R"({"success":true,"data":null,"id":"r9","productId":"p1"})", true, std::nullopt},
            {R"({"success":true})", true, std::nullopt},
            {R"({"data":"ok","id":"r9","productId":"p1"})", true, QStringLiteral("r9")},
            {R"({"message":"created"})", true, std::nullopt},
            {R"([{"id":"r9","productId":"p1"}])", true, std::nullopt},
            // A recipe object that cannot be read is a failure, not "made".
            {R"({"data":{"id":"r9"}})", false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        backend.onJson("POST", kRecipes, 201, recipeJson(c.answer));
        const Result<std::optional<Recipe>> made =
                waitOrThrow(service->create("p1", thousandths(1000), std::nullopt, {}, "k"));
        ASSERT_EQ(made.ok(), c.ok);
        // A failed create has no value to look at, and for those cases the failure itself was the
        // expectation.
        if (!made)
            continue;
        EXPECT_EQ(made.value().has_value(), c.id.has_value());
        // Both sides are checked before either is dereferenced; a mismatch has already been
        // reported by the line above.
        if (made.value() && c.id)
            EXPECT_EQ(made.value()->id, *c.id);
    }
}

TEST_F(RecipeServiceTest, RefusesStaffWhoAreNotManagersBeforeSending)
{
    manager = false;
    const Result<QList<Recipe>> listed = waitOrThrow(service->listAll());
    ASSERT_FALSE(listed.ok());
    // The local check fails with the same kind as a 4xx answer from the server, so callers can
    // handle both alike.
    EXPECT_EQ(listed.failure().kind, FailureKind::refused);
    EXPECT_FALSE(waitOrThrow(service->create("p1", thousandths(1000), std::nullopt, {}, "k")).ok());
    EXPECT_FALSE(waitOrThrow(service->update("r1", thousandths(1000), QString(), {})).ok());
    EXPECT_FALSE(waitOrThrow(service->remove("r1")).ok());
    // No route was registered and nothing was recorded, which shows that all four calls stop
    // before the network.
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(RecipeServiceTest, PutsRecipeIdsIntoPathsAsOneSegmentOrSendsNothing)
{
    for (const PathIdCase &c : pathIdCases()) {
        SCOPED_TRACE(c.id.toStdString());
        backend.clearRequests();
        // A case without a segment is an id that cannot stand in a path; both calls must then
        // fail.
        if (c.segment) {
            // The table gives the expected segment percent-encoded, while the route is registered
            // decoded: a segment a%20b would be registered as "a b".
            const QString segment = QUrl::fromPercentEncoding(c.segment->toUtf8());
            backend.onJson("PATCH", kRecipes + "/" + segment, 200, QJsonObject{});
            backend.onJson("DELETE", kRecipes + "/" + segment, 200, QJsonObject{});
        }
        const Result<> changed = waitOrThrow(service->update(c.id, thousandths(1000), {}, {}));
        const Result<> removed = waitOrThrow(service->remove(c.id));
        EXPECT_EQ(changed.ok(), c.segment.has_value());
        EXPECT_EQ(removed.ok(), c.segment.has_value());
        // The change and the delete go to the same path, so it is expected twice, separated by a
        // space. For an id without a segment the expected text is empty, as nothing may be sent.
        EXPECT_EQ(pathsSentBesides(backend.requests(), {}),
                  c.segment ? pathFor(c, kRecipes + "/") + " " + pathFor(c, kRecipes + "/")
                            : std::string());
    }
}

// The caller decides what to show: the server's words and whether it refused
// or the outcome is unknown reach it unchanged, a 404 on delete included.
TEST_F(RecipeServiceTest, PassesTheServersRefusalOnAndTellsItFromAnUnknownOutcome)
{
    struct Case
    {
        int status;
        bool hangUp;
        std::optional<FailureKind> kind;
    };
    // A 4xx answer means the server turned the write down. After a 500 or a dropped connection the
    // write may or may not have happened, so both are told apart from a refusal as unreachable.
    const QList<Case> cases{
            {201, false, std::nullopt},
            {400, false, FailureKind::refused},
            {409, false, FailureKind::refused},
            {404, false, FailureKind::refused},
            {500, false, FailureKind::unreachable},
            {0, true, FailureKind::unreachable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // Below 300 the body is a recipe that can be read, so the create does not fail on its
        // answer. The row with status 0 gets that body too, but is marked by hangUp.
        FakeResponse answer =
                FakeResponse::json(c.status,
                                   c.status < 300 ? QJsonObject{{"id", "r"}, {"productId", "p"}}
                                                  : QJsonObject{{"message", "Unique constraint"}});
        answer.hangUp = c.hangUp;
        // The create posts to the list's path and the delete goes to the recipe's own, so the same
        // answer is registered on both.
        backend.on("*", kRecipes, answer);
        backend.on("*", kRecipes + "/r1", answer);
        const Result<std::optional<Recipe>> made =
                waitOrThrow(service->create("p1", thousandths(1000), std::nullopt, {}, "k"));
        const Result<> removed = waitOrThrow(service->remove("r1"));
        // The two results have different types, so only pointers to their failures are looped
        // over, with null standing for success. They point into made and removed, which outlive
        // the loop.
        for (const Failure *failure :
             {made ? nullptr : &made.failure(), removed ? nullptr : &removed.failure()}) {
            EXPECT_EQ(failure != nullptr, c.kind.has_value());
            if (!failure || !c.kind)
                continue;
            EXPECT_EQ(failure->kind, *c.kind);
            // A dropped connection carries no words from the server, so its message is left
            // unchecked; the 500 does carry them and must pass them on.
            if (c.status >= 400)
                EXPECT_EQ(failure->message, QStringLiteral("Unique constraint"));
        }
    }
}

// The list screens watch one holder: made and loaded on first use, reloaded
// on invalidation while held, read anew once nobody holds it.
TEST_F(RecipeServiceTest, TheRecipesHolderLoadsOnceWhileHeldAndReloadsWhenInvalidated)
{
    // Each answer uses the running count as the recipe's id, so the id in the holder tells which
    // request its data came from.
    int calls = 0;
    backend.on("GET", kRecipes, [&calls](const RecordedRequest &) {
        ++calls;
        return FakeResponse::json(
                200, QJsonArray{QJsonObject{{"id", QString::number(calls)}, {"productId", "p"}}});
    });
    InventoryService stock(*api, [] { return true; });
    InventoryProviders providers([&stock]() -> InventoryService & { return stock; },
                                 [this]() -> RecipeService & { return *service; });
    auto held = providers.recipes();
    // Loading is asynchronous; qWaitFor runs the event loop until the data is there, for ten
    // seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->state().hasData(); }, 10000));
    // Asking again while the first holder is alive gives the same one and starts no second
    // request.
    EXPECT_EQ(providers.recipes(), held);
    EXPECT_EQ(calls, 1);

    providers.invalidateRecipes();
    // The count reaches 2 as soon as the server is asked, before the answer has been read, so the
    // end of loading is awaited as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 2 && !held->isLoading(); }, 10000));
    EXPECT_EQ(held->state().value.at(0).id, QStringLiteral("2"));

    // Drops the last reference, so the invalidation that follows has no holder to reload. The
    // total of 3 below, and not 4, shows that only the new holder's first load reached the server.
    held.reset();
    providers.invalidateRecipes();
    auto again = providers.recipes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return again->state().hasData(); }, 10000));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(again->state().value.at(0).id, QStringLiteral("3"));
}
