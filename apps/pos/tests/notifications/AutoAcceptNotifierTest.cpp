// The tenant's auto-accept switches: how the reply is read, the change shown
// at once and undone on refusal, and no change before a load.
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "core/realtime/AutoAcceptNotifier.h"
#include "platform/storage/AppSecureStorage.h"
#include "fixtures/ProgramServices.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Loads (GET) and changes (PATCH) share this path, so the request counts below go by method as
// well. It is the full path the fake back end matches, while the client gets its /api/v1 part from
// the base URL set in SetUp().
const QString kFeatures = QStringLiteral("/api/v1/tenants/me/features");

TEST(AutoAcceptStateTest, OnlyTheValueTrueTurnsASwitchOn)
{
    struct Case
    {
        const char *name;
        QJsonValue reply;
        bool qrMenu, waiter;
    };
    const QJsonObject both{{"qrMenu", true}, {"waiter", true}};
    // Each row is a whole reply with the two switches it must give. When data is the number 1, the
    // reader falls back to autoAccept at the top. The text "true" and the number 1 both leave a
    // switch off, and so does a missing key, as for qrMenu in the row that names only waiter.
    const QList<Case> cases = {
            {"under data", QJsonObject{{"data", QJsonObject{{"autoAccept", both}}}}, true, true},
            {"at the top", QJsonObject{{"autoAccept", both}}, true, true},
            {"data not an object", QJsonObject{{"data", 1}, {"autoAccept", both}}, true, true},
            {"texts and numbers",
             QJsonObject{{"autoAccept", QJsonObject{{"qrMenu", "true"}, {"waiter", 1}}}}, false,
             false},
            {"one of them", QJsonObject{{"autoAccept", QJsonObject{{"waiter", true}}}}, false,
             true},
            {"autoAccept not an object", QJsonObject{{"autoAccept", true}}, false, false},
            {"not an object", QJsonArray{both}, false, false},
    };
    for (const Case &c : cases) {
        // The rows share the two checks below, so a failure has to carry the name of its row.
        SCOPED_TRACE(c.name);
        const AutoAcceptState state = AutoAcceptState::fromFeatures(c.reply);
        EXPECT_EQ(state.qrMenu, c.qrMenu);
        EXPECT_EQ(state.waiter, c.waiter);
    }
}

// Runs a real notifier and client against the fake back end and keeps every state the notifier
// signals. Tests set the replies first, then await a call on holder.
class AutoAcceptNotifierTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        holder = std::make_unique<AutoAcceptNotifier>(*api);
        // The whole state is copied at each signal. The passing loading state is gone by the time
        // an awaited call returns, so only this record can show it. The connection ends with
        // holder, the sender.
        QObject::connect(holder.get(), &Observable::changed,
                         [this] { seen.append(holder->state()); });
    }
    void TearDown() override
    {
        // The notifier was built on a reference to *api, so it goes first.
        holder.reset();
        api.reset();
        TempHomeTest::TearDown();
    }
    // Sets the reply of the next load. A later call takes the place of an earlier one, which is
    // how a test changes the server's mind between two refreshes.
    void answer(bool qrMenu, bool waiter)
    {
        backend.onJson(
                "GET", kFeatures, 200,
                QJsonObject{{"data",
                             QJsonObject{{"autoAccept",
                                          QJsonObject{{"qrMenu", qrMenu}, {"waiter", waiter}}}}}});
    }

    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AutoAcceptNotifier> holder;
    QList<AutoAcceptState> seen;
};

TEST_F(AutoAcceptNotifierTest, AChangeShowsAtOnceSendsBothSwitchesAndIsUndoneWhenRefused)
{
    answer(true, false);
    // A load has to succeed first; without one a change is refused, as the last test shows.
    waitOrThrow(holder->refresh());
    EXPECT_EQ(holder->state(), (AutoAcceptState{.qrMenu = true}));

    backend.onJson("PATCH", kFeatures, 200, QJsonObject{{"ok", true}});
    // Drops the states signalled by the load, so that the two counted below belong to the change
    // alone.
    seen.clear();
    EXPECT_TRUE(waitOrThrow(holder->setWaiter(true)));
    ASSERT_EQ(backend.countOf("PATCH", kFeatures), 1);
    // Only waiter was changed, yet qrMenu goes along with its loaded value true.
    EXPECT_EQ(backend.requestsTo(kFeatures).last().json(),
              (QJsonObject{{"autoAccept", QJsonObject{{"qrMenu", true}, {"waiter", true}}}}));
    // One signal shows the new value while the request runs, the other the end of loading.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], (AutoAcceptState{.qrMenu = true, .waiter = true, .loading = true}));
    EXPECT_EQ(seen[1], (AutoAcceptState{.qrMenu = true, .waiter = true}));

    // Refused: the old switch comes back with the server's text, passed on too.
    backend.onJson("PATCH", kFeatures, 409, QJsonObject{{"message", "Plan does not allow it"}});
    seen.clear();
    const Result<> refused = waitOrThrow(holder->setQrMenu(false));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().message, QStringLiteral("Plan does not allow it"));
    // The refused value false is shown while the request runs; the final state below has qrMenu
    // back at true.
    EXPECT_EQ(seen.first(), (AutoAcceptState{.qrMenu = false, .waiter = true, .loading = true}));
    EXPECT_EQ(holder->state(),
              (AutoAcceptState{.qrMenu = true,
                               .waiter = true,
                               .error = QStringLiteral("Plan does not allow it")}));

    // The error stays until the next load clears it.
    answer(false, true);
    waitOrThrow(holder->refresh());
    EXPECT_EQ(holder->state(), (AutoAcceptState{.waiter = true}));
}

TEST_F(AutoAcceptNotifierTest, NothingIsWrittenBeforeALoadHasSucceeded)
{
    backend.onJson("GET", kFeatures, 500, QJsonObject{{"message", "down"}});
    // The back end would accept a change, so the refusal below can only come from the notifier
    // itself.
    backend.onJson("PATCH", kFeatures, 200, QJsonObject{{"ok", true}});
    waitOrThrow(holder->refresh());
    EXPECT_FALSE(holder->state().loading);
    EXPECT_TRUE(holder->state().error.has_value());
    EXPECT_FALSE(holder->state().qrMenu);

    // The other switch is unknown: a change would write it off.
    const Result<> refused = waitOrThrow(holder->setQrMenu(true));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().kind, FailureKind::notSetUp);
    EXPECT_FALSE(refused.failure().message.isEmpty());
    // The refusal comes before any request is sent.
    EXPECT_EQ(backend.countOf("PATCH", kFeatures), 0);
    EXPECT_FALSE(holder->state().qrMenu);
}

} // namespace
