/*
 * Drives the board's controller through the BoardTest fixture and checks which cards it shows. A
 * test changes the fixture's `server` map, which GET "/api/v1/orders" answers from, and hands
 * events straight to the controller, so the two sources can be made to agree, disagree or arrive
 * late. signIn() has to come before the board reacts; after it, settle() waits for running work
 * and reload() fetches the list again. Results are read back as "id:STATUS" strings, compared
 * either with a written list or with serverView(), which works out the expected cards from the
 * map.
 */
#include "BoardFixture.h"

#include "platform/storage/PreferenceKeys.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/async/Detached.h"
#include "fixtures/OrderWords.h"

#include <QRandomGenerator>

#include <functional>
#include <vector>

using namespace velmora::orders;
using namespace velmora::platform;

namespace {

using velmora::kds::KdsController;

TEST_F(BoardTest, StartsOnlyWhenSignedInAndLoadsTheServersListWithoutPendingOrders)
{
    // Nobody is signed in yet, so start() must leave the board stopped and ask the server for
    // nothing. The later signIn() then starts the board without another call to start().
    waitOrThrow(board().start());
    EXPECT_FALSE(board().isStarted());
    EXPECT_EQ(backend.countOf("GET", "/api/v1/orders"), 0);

    // Cards stand oldest first: "a" opened nine minutes ago and "b" three, so "a" leads although
    // it was added second. "p" carries pendingAccept and must not get a card.
    serverHas(order("b", "PREPARING", 3));
    serverHas(order("a", "OPEN", 9));
    serverHas(order("p", "OPEN", 1, {}, true));
    signIn();
    EXPECT_EQ(shown(), (QStringList{"a:OPEN", "b:PREPARING"}));
    EXPECT_EQ(board().state().kitchens.size(), 1);
    EXPECT_FALSE(board().state().error);
}

// The event rules one at a time: what each does to the board, and the sound.
TEST_F(BoardTest, EachEventChangesTheBoardAsItsRuleSays)
{
    serverHas(order("a", "OPEN", 5));
    signIn();
    const QJsonArray twoLines{QJsonObject{{"productName", "Çay"}},
                              QJsonObject{{"productName", "Su"}}};
    // One row of the table: the event to send, the whole board expected after it, and the running
    // count of sounds.
    struct Step
    {
        const char *name;
        QString event;
        QJsonObject data;
        QStringList board;
        int sounds; // in total so far
    };
    // The rows share one board and run in order, so each expectation builds on the rows before it.
    // Moving or removing a row changes what the later ones must say; the sound count, for
    // instance, goes 0, 1, 2 and then stays at 2.
    const Step steps[] = {
            {"updated without lines keeps the lines",
             "order.updated",
             order("a", "PREPARING", 5, {}),
             {"a:PREPARING"},
             0},
            {"updated with lines replaces them",
             "order.updated",
             order("a", "READY", 5, twoLines),
             {"a:READY"},
             0},
            {"served stays", "order.updated", order("a", "SERVED", 5, twoLines), {"a:SERVED"}, 0},
            {"unknown id is added silently",
             "order.updated",
             order("b", "OPEN", 2),
             {"a:SERVED", "b:OPEN"},
             0},
            {"created sounds",
             "order.created",
             order("c", "OPEN", 1),
             {"a:SERVED", "b:OPEN", "c:OPEN"},
             1},
            {"created again sounds again",
             "order.created",
             order("c", "OPEN", 1),
             {"a:SERVED", "b:OPEN", "c:OPEN"},
             2},
            {"pending created removes, silently",
             "order.created",
             order("c", "OPEN", 1, {}, true),
             {"a:SERVED", "b:OPEN"},
             2},
            {"cancelled removes", "order.updated", order("b", "CANCELLED", 2), {"a:SERVED"}, 2},
            {"paid removes", "order.paid", order("a", "PAID", 5), {}, 2},
            {"a final status for an unknown id changes nothing",
             "order.updated",
             order("z", "VOID", 1),
             {},
             2},
            {"unreadable data changes nothing", "order.created", QJsonObject{{"id", "x"}}, {}, 2},
            {"another event changes nothing", "order.items_added", order("y", "OPEN"), {}, 2},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        event(s.event, s.data);
        EXPECT_EQ(shown(), s.board);
        EXPECT_EQ(services->audio().played(), s.sounds);
    }
    // The lines kept by the first step.
    event("order.updated", order("k", "OPEN", 1));
    // An empty item list in an update means "no lines sent", not "no lines left", so the Plov line
    // that came with the event before must survive.
    event("order.updated", order("k", "PREPARING", 1, {}));
    // The table left the board empty, so "k" is the first card. value(0) gives a default item when
    // a list is empty, so lost lines show up as a failed comparison instead of an out-of-range
    // access.
    EXPECT_EQ(board().state().orders.value(0).items.value(0).productName, "Plov");

    // With the sound off a new order comes silently.
    board().toggleAudio();
    // The total stays at the 2 reached in the table: adding "k" through order.updated made no
    // sound, and "d" comes while the sound is off.
    event("order.created", order("d", "OPEN"));
    EXPECT_EQ(services->audio().played(), 2);
    EXPECT_FALSE(board().state().audioOn);
}

// Sequences of events (in order, reordered, duplicated, late) with the server
// changing meanwhile: whatever came, the first reload begun after the last
// change leaves the board equal to the server's list.
TEST_F(BoardTest, EverySequenceConvergesOnTheServersListAfterOneReload)
{
    using Step = std::function<void(BoardTest &)>;
    // Steps hold copies of their order and take the fixture as an argument, so they can be put
    // together first and run later. This one changes the server without telling the board, which
    // is how a missed event is played.
    auto lists = [](QJsonObject o) -> Step { return [o](BoardTest &t) { t.serverHas(o); }; };
    auto gone = [](QString id) -> Step { return [id](BoardTest &t) { t.server.remove(id); }; };
    auto send = [](QString name, QJsonObject o) -> Step {
        return [name, o](BoardTest &t) { t.event(name, o); };
    };
    // The server changes first and the event follows, so a reload begun after the event already
    // sees the new state.
    auto change = [&](QString name, QJsonObject o) -> std::vector<Step> {
        return {lists(o), send(name, o)};
    };
    // A reload whose answer is taken now and delivered after the next steps.
    const Step holdReload = [](BoardTest &t) {
        // The fixture reads holdLists when the request arrives and builds the answer's body at
        // that moment, so the body keeps the list as it is now. The flag may be cleared once
        // heldCount() is 1; cleared earlier, the answer would not be held, and left set, later
        // reloads would be held too.
        t.holdLists = true;
        startDetached(t.board().refreshSilently(), "test reload");
        (void)QTest::qWaitFor([&] { return t.backend.heldCount() == 1; });
        t.holdLists = false;
    };
    const Step releaseReload = [](BoardTest &t) {
        // A case that uses holdReload needs this step as well: settle() waits for the running
        // reload to end, and that cannot happen while its answer is held.
        t.backend.releaseHeld();
        t.settle();
    };
    const Step reconnect = [](BoardTest &t) {
        // The signal is emitted by hand because no socket is open in these tests; the settle()
        // after it lets a reload set off by the reconnect finish.
        emit t.services->realtime().connectionChanged(true);
        t.settle();
    };
    // Joins groups of steps into one list, so change() pairs and single steps in braces can be
    // mixed within a case.
    auto concat = [](std::initializer_list<std::vector<Step>> parts) {
        std::vector<Step> all;
        for (const auto &p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };

    struct Case
    {
        const char *name;
        std::vector<Step> steps;
    };
    const QJsonObject x = order("x", "OPEN", 3), y = order("y", "OPEN", 2);
    // Each case only has to end in agreement with the server; the boards in between are not
    // checked. In "paid before updated", for example, the late update may bring "x" back for a
    // while, but the closing reload must remove it.
    const std::vector<Case> cases = {
            {"created, advanced, paid in order",
             concat({change("order.created", x),
                     change("order.updated", order("x", "READY", 3)),
                     {gone("x"), send("order.paid", order("x", "PAID", 3))}})},
            {"updated before created",
             {lists(order("x", "READY", 3)), send("order.updated", order("x", "READY", 3)),
              send("order.created", x)}},
            {"duplicated events",
             concat({change("order.created", x),
                     {send("order.created", x)},
                     change("order.updated", order("x", "PREPARING", 3)),
                     {send("order.updated", order("x", "PREPARING", 3))}})},
            {"paid before updated",
             {lists(x), gone("x"), send("order.paid", order("x", "PAID", 3)),
              send("order.updated", order("x", "PREPARING", 3))}},
            {"a late reload answer does not bring back a paid order",
             {lists(x), holdReload, gone("x"), send("order.paid", order("x", "PAID", 3)),
              releaseReload}},
            {"a late reload answer does not drop a new order",
             {holdReload, lists(y), send("order.created", y), releaseReload}},
            {"a late reload answer does not undo a status event",
             {lists(x), holdReload, lists(order("x", "READY", 3)),
              send("order.updated", order("x", "READY", 3)), releaseReload}},
            {"an order accepted later arrives; a pending one leaves",
             {lists(order("p", "OPEN", 1, {}, true)),
              send("order.created", order("p", "OPEN", 1, {}, true)),
              lists(order("p", "PREPARING", 1)),
              send("order.updated", order("p", "PREPARING", 1))}},
            {"missed events are caught up by a reconnect",
             {lists(x), lists(y), reconnect, gone("x")}},
            {"a final event for an unknown order during a late reload",
             {lists(x), holdReload, gone("x"), send("order.updated", order("x", "VOID", 3)),
              releaseReload}},
    };
    signIn();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same board, with the single card "base". The reload clears
        // what the previous case left, and "base" shows that events for other orders do not
        // disturb it.
        server.clear();
        serverHas(order("base", "PREPARING", 20));
        reload();
        for (const Step &step : c.steps)
            step(*this);
        // Earlier reloads have to end first, so that the reload below is one begun after the last
        // change, which is the condition the test's promise rests on.
        settle();
        reload();
        EXPECT_EQ(shown(), serverView());
    }
}

TEST_F(BoardTest, ASeededShuffleOfDuplicatedEventsConvergesAfterOneReload)
{
    signIn();
    // Fixed seeds make a failing sequence repeatable, and the trace names the seed that failed.
    for (quint32 seed : {1u, 7u, 42u, 2026u}) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        server.clear();
        reload();
        // The server's history as events, then delivered shuffled and some twice.
        QList<std::pair<QString, QJsonObject>> events;
        const QStringList steps{"OPEN", "PREPARING", "READY", "SERVED", "PAID"};
        // Each order gets a random last stage from 0 to 4. With 2 it goes through OPEN, PREPARING
        // and READY and stays on the server as READY; with 4 it ends in PAID and is removed from
        // the server.
        for (int n = 0; n < 30; ++n) {
            const QString id = QStringLiteral("o%1").arg(n);
            const int last = random.bounded(steps.size());
            for (int s = 0; s <= last; ++s) {
                // The ages run from 30 minutes for o0 down to 1 for o29, so no two orders open at
                // the same time. With equal times serverView() would fall back to comparing ids as
                // text, where "o10" comes before "o2".
                const QJsonObject o = order(id, steps[s], 30 - n);
                if (steps[s] == "PAID")
                    server.remove(id);
                else
                    serverHas(o);
                events.append({s == 0                       ? "order.created"
                                       : steps[s] == "PAID" ? "order.paid"
                                                            : "order.updated",
                               o});
                // About one event in four is added a second time; the shuffle below then separates
                // many of the copies.
                if (random.bounded(4) == 0)
                    events.append(events.last());
            }
        }
        // The server map is already in its final state here, so the shuffled events tell of stages
        // that may be long past. An order may be paid before it is created.
        std::shuffle(events.begin(), events.end(), random);
        for (int i = 0; i < events.size(); ++i) {
            // The reload is started but not waited for, so the second half of the events is handed
            // over before settle() sees it through.
            if (i == events.size() / 2)
                startDetached(board().refreshSilently(), "mid-way reload");
            event(events[i].first, events[i].second);
        }
        settle();
        reload();
        EXPECT_EQ(shown(), serverView());
    }
}

TEST_F(BoardTest, AdvancingShowsTheNextStageAtOnceAndOnePressIsInFlightPerOrder)
{
    serverHas(order("a", "OPEN", 4));
    signIn();
    int patches = 0;
    // The server takes the new status at once but its answer is held, which keeps the first press
    // in flight while the others are tried.
    backend.on("PATCH", "/api/v1/orders/a/status", [&](const RecordedRequest &r) {
        ++patches;
        QJsonObject changed = server.value("a");
        changed.insert("status", r.json().value("status"));
        server.insert("a", changed);
        FakeResponse answer = FakeResponse::json(200, QJsonObject{{"data", changed}});
        answer.held = true;
        return answer;
    });
    // A copy of the card as it was when OPEN. It is used again below for a press made on an
    // outdated card.
    const velmora::kds::KdsOrder card = board().state().orders.value(0);
    startDetached(board().advance(card), "press");
    // The card moves on before the server has answered.
    EXPECT_EQ(shown(), QStringList{"a:PREPARING"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.heldCount() == 1; }));
    // A second press while the first is out does nothing.
    startDetached(board().advance(board().state().orders.value(0)), "second press");
    // This copy still says OPEN, so judged by its own status it would ask for PREPARING again. The
    // press must be stopped by the order's id, because the request count below has to stay at 1.
    startDetached(board().advance(card), "press on the old card");
    backend.releaseHeld();
    settle();
    EXPECT_EQ(patches, 1);
    EXPECT_EQ(shown(), QStringList{"a:PREPARING"});
    EXPECT_EQ(backend.requestsTo("/api/v1/orders/a/status").value(0).json().value("status"),
              "PREPARING");

    // SERVED has no next stage.
    serverHas(order("s", "SERVED", 2));
    reload();
    // "a" opened four minutes ago and "s" two, so "s" is the card at index 1.
    waitOrThrow(board().advance(board().state().orders.value(1)));
    EXPECT_EQ(backend.countOf("PATCH", "/api/v1/orders/s/status"), 0);
}

// Payment does not end the kitchen's work: a paid card stays, marked, until
// the cook serves it, and a void still takes it away. A server that sends no
// kitchen stage with a paid order is read as before: the card goes.
TEST_F(BoardTest, APaidOrderStaysMarkedUntilTheCookServesIt)
{
    // A paid order as a server with kitchen stages sends it: `status` says PAID and
    // `kitchenStatus` says how far the cooking is.
    auto paid = [&](const QString &id, const QString &stage, int minutesAgo) {
        QJsonObject o = order(id, "PAID", minutesAgo);
        o.insert("kitchenStatus", stage);
        return o;
    };
    // Like shown(), with "+paid" added to the cards marked as paid, since the stage alone would
    // not show the mark.
    auto cards = [&] {
        QStringList shownCards;
        for (const velmora::kds::KdsOrder &o : board().state().orders)
            shownCards.append(o.id + ':' + statusWord(o.status) + (o.paid ? "+paid" : ""));
        return shownCards;
    };
    // The ages of 6, 5, 4 and 3 minutes fix the order of the cards, so the lists below can be read
    // from left to right. "late", at 2 minutes, joins at the end.
    serverHas(order("away", "OPEN", 6));
    serverHas(order("table", "PREPARING", 5));
    serverHas(order("done", "SERVED", 4));
    serverHas(order("old", "READY", 3));
    signIn();

    struct Step
    {
        const char *name;
        QString event;
        QJsonObject data;
        QStringList board;
    };
    // Again the rows build on one another. What decides is the stage sent with the payment: OPEN,
    // PREPARING and READY keep a card, while SERVED or no stage at all removes it.
    const Step steps[] = {
            {"a take-away paid first stays",
             "order.paid",
             paid("away", "OPEN", 6),
             {"away:OPEN+paid", "table:PREPARING", "done:SERVED", "old:READY"}},
            {"a table paid mid-cook stays",
             "order.paid",
             paid("table", "PREPARING", 5),
             {"away:OPEN+paid", "table:PREPARING+paid", "done:SERVED", "old:READY"}},
            {"a served order paid goes",
             "order.paid",
             paid("done", "SERVED", 4),
             {"away:OPEN+paid", "table:PREPARING+paid", "old:READY"}},
            {"a paid order without its stage goes, as a server without stages has it",
             "order.paid",
             order("old", "PAID", 3),
             {"away:OPEN+paid", "table:PREPARING+paid"}},
            {"a paid order the board missed comes in",
             "order.paid",
             paid("late", "READY", 2),
             {"away:OPEN+paid", "table:PREPARING+paid", "late:READY+paid"}},
            {"a void takes a paid order away",
             "order.updated",
             order("late", "VOID", 2),
             {"away:OPEN+paid", "table:PREPARING+paid"}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        event(s.event, s.data);
        EXPECT_EQ(cards(), s.board);
    }

    // The reload keeps what the server lists as the kitchen's: the paid ones.
    server.clear();
    // The expected cards are written out here because serverView() would print these orders with
    // their server status, "away:PAID", and not with their kitchen stage.
    serverHas(paid("away", "OPEN", 6));
    serverHas(paid("table", "PREPARING", 5));
    reload();
    EXPECT_EQ(cards(), (QStringList{"away:OPEN+paid", "table:PREPARING+paid"}));

    // The cook's presses move the paid card on; served, it leaves at once.
    backend.on("PATCH", "/api/v1/orders/table/status", [&](const RecordedRequest &r) {
        // The stage asked for comes back as kitchenStatus while the status stays PAID. A served
        // order also leaves the server's list, so a later reload does not bring it back.
        const QJsonObject changed = paid("table", r.json().value("status").toString(), 5);
        if (changed.value("kitchenStatus") == "SERVED")
            server.remove("table");
        else
            server.insert("table", changed);
        return FakeResponse::json(200, QJsonObject{{"data", changed}});
    });
    waitOrThrow(board().advance(board().state().orders.value(1)));
    EXPECT_EQ(cards(), (QStringList{"away:OPEN+paid", "table:READY+paid"}));
    const velmora::kds::KdsOrder ready = board().state().orders.value(1);
    // Started without waiting, so the next line sees the board before the answer has come. A
    // normal order would stay as SERVED; a paid one has nothing left to wait for.
    startDetached(board().advance(ready), "served press");
    EXPECT_EQ(cards(), QStringList{"away:OPEN+paid"}) << "gone before the server answers";
    settle();
    EXPECT_EQ(cards(), QStringList{"away:OPEN+paid"});
    // Index 1 is the second press; the first one asked for READY.
    EXPECT_EQ(backend.requestsTo("/api/v1/orders/table/status").value(1).json().value("status"),
              "SERVED");
}

TEST_F(BoardTest, ARefusedAdvanceRestoresTheCardShowsWhyAndReloads)
{
    serverHas(order("a", "OPEN", 4));
    signIn();
    // At 130 characters the message is over the limit of 120, so this also shows that a server's
    // message is cut on its way to the board: 117 characters and three dots.
    const QString longMessage(130, QLatin1Char('x'));
    backend.onJson("PATCH", "/api/v1/orders/a/status", 409, QJsonObject{{"message", longMessage}});
    // Counted before the press, so that the check at the end proves exactly one more list request.
    const qsizetype listsBefore = backend.countOf("GET", "/api/v1/orders");
    waitOrThrow(board().advance(board().state().orders.value(0)));
    settle();
    EXPECT_EQ(shown(), QStringList{"a:OPEN"});
    ASSERT_TRUE(board().state().error);
    EXPECT_EQ(board().state().error->size(), 120);
    EXPECT_TRUE(board().state().error->endsWith("..."));
    EXPECT_EQ(backend.countOf("GET", "/api/v1/orders"), listsBefore + 1);
}

TEST(KdsControllerRules, ErrorsAreCutTo120CharactersAndStagesGoForwardOnly)
{
    // The limit itself still fits: 120 characters pass unchanged, while 121 become 117 and "...",
    // which is 120 again.
    EXPECT_EQ(KdsController::formatError(QString(120, 'e')), QString(120, 'e'));
    const QString cut = KdsController::formatError(QString(121, 'e'));
    EXPECT_EQ(cut, QString(117, 'e') + "...");
    // No stage follows SERVED, and PAID and NEW give none either, so advancing such an order has
    // nothing to send.
    const std::pair<const char *, std::optional<OrderStatus>> next[] = {
            {"OPEN", OrderStatus::preparing}, {"PREPARING", OrderStatus::ready},
            {"READY", OrderStatus::served},   {"SERVED", std::nullopt},
            {"PAID", std::nullopt},           {"NEW", std::nullopt}};
    for (const auto &[from, to] : next)
        EXPECT_EQ(KdsController::nextStatus(orderStatusFromWord(QString::fromLatin1(from))), to)
                << from;
}

TEST_F(BoardTest, DismissedOrdersStayHiddenAcrossRestartsUntilTheServerDropsThem)
{
    serverHas(order("a", "OPEN", 4));
    serverHas(order("b", "OPEN", 3));
    signIn();
    // cancelOrder() here hides the card on this display alone: the server keeps the order, and
    // neither the reload nor the event below may show it again.
    waitOrThrow(board().cancelOrder(board().state().orders.value(0)));
    EXPECT_EQ(shown(), QStringList{"b:OPEN"});
    EXPECT_EQ(backend.countOf("PATCH", "/api/v1/orders/a/status"), 0) << "nothing is sent";
    reload();
    event("order.updated", order("a", "READY", 4));
    EXPECT_EQ(shown(), QStringList{"b:OPEN"});

    // A restart of the program.
    settle();
    // The old services go before the new ones are made. Assigning straight away would build the
    // second set while the first still existed over the same preferences. The secure store is a
    // new one too, so the test signs in again.
    services.reset();
    makeServices();
    signIn();
    EXPECT_EQ(shown(), QStringList{"b:OPEN"});
    EXPECT_EQ(PreferenceStore::value(PreferenceKeys::kKdsDismissedOrders).toStringList(),
              QStringList{"a"});

    // Once a reload no longer lists the order, its id is dropped from the saved preference, which
    // keeps that list from growing. The same id listed later is then shown like a new order.
    server.remove("a");
    reload();
    EXPECT_TRUE(
            PreferenceStore::value(PreferenceKeys::kKdsDismissedOrders).toStringList().isEmpty());
    serverHas(order("a", "OPEN", 4));
    reload();
    EXPECT_EQ(shown(), (QStringList{"a:OPEN", "b:OPEN"}));
}

TEST_F(BoardTest, SignOutEmptiesTheBoardAndSignInBringsItBack)
{
    serverHas(order("a", "OPEN", 4));
    signIn();
    // The sound and the filter are moved off their defaults first, so the comparison with a fresh
    // KdsBoardState below proves that signing out resets them. The filter "bar" matches nothing
    // because the order's line belongs to "kitchen".
    board().toggleAudio();
    board().setKitchenFilter(QStringLiteral("bar"));
    EXPECT_TRUE(board().state().filtered().isEmpty());
    waitOrThrow(services->auth().logout());
    // The board stops in answer to the sign-out and not through a call made here, so the test
    // waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !board().isStarted(); }));
    EXPECT_EQ(board().state(), velmora::kds::KdsBoardState{});
    EXPECT_TRUE(services->audio().enabled()) << "the sound agrees with audioOn again";
    event("order.created", order("late", "OPEN"));
    EXPECT_TRUE(shown().isEmpty()) << "a stopped board hears nothing";

    // The brand is not checked again: it was accepted at the first sign-in, and login alone has to
    // start the board.
    ASSERT_TRUE(waitOrThrow(services->auth().login("cook@demo.az", "p")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return board().isStarted() && !board().state().loading; }));
    settle();
    EXPECT_EQ(shown(), QStringList{"a:OPEN"});
    // "b" is not in the server map, so its card can only come from the event, which shows that the
    // restarted board listens again.
    event("order.created", order("b", "OPEN"));
    EXPECT_EQ(shown(), (QStringList{"a:OPEN", "b:OPEN"}));
}

TEST_F(BoardTest, AFailedLoadShowsItsErrorAndTheNextReloadFillsTheBoard)
{
    // These answers replace the fixture's own, so the first load fails. signIn() still returns,
    // because it waits for loading to end and not for it to succeed.
    backend.onJson("GET", "/api/v1/orders", 500, QJsonObject{{"message", "Bakım"}});
    backend.onJson("GET", "/api/v1/menu/kitchens", 500, QJsonObject{});
    signIn();
    EXPECT_TRUE(board().state().error);
    EXPECT_TRUE(board().state().kitchens.isEmpty());
    // The list works again from here on, built from the map at each request, so the order added
    // next is in the answer.
    backend.on("GET", "/api/v1/orders",
               [this](const RecordedRequest &) { return FakeResponse::json(200, listAnswer()); });
    serverHas(order("a", "OPEN"));
    reload();
    EXPECT_EQ(shown(), QStringList{"a:OPEN"});
    EXPECT_TRUE(board().state().error) << "a silent reload leaves the error; a start clears it";
}

} // namespace
