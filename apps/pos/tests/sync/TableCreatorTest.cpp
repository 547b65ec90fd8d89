/*
 * Checks a new table in the three places it can leave a trace: the local table rows, the requests
 * the backend received, and the list of writes waiting for the next sync. Tests script the
 * backend's reply, call create() and compare its outcome with those places. The last test goes on
 * through syncNow(), where the pull and the replay of the waiting write both bear on the same row.
 */
#include "fixtures/SyncFixture.h"

#include "core/sync/PendingServerWrites.h"
#include "core/sync/TableCreator.h"

#include <QDir>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::pos;

// A table added from the table picker: stored here as a free table, then sent;
// a refusal takes it out again, an unreachable server leaves it here and the
// request waiting for the next sync, whose refusal takes it out then.
namespace {

const QString kTables = QStringLiteral("/api/v1/tables");

class TableCreatorTest : public SyncFixture
{
protected:
    // The tenant has a default so that most tests can ignore it; passing std::nullopt is how a
    // test reaches the notSignedIn outcome.
    TableCreation create(const QString &number, const QString &floor, qint64 seats,
                         std::optional<QString> tenant = QStringLiteral("t1"))
    {
        return waitOrThrow(service->tableCreator().create(NewTable{number, floor, seats}, tenant));
    }
    QList<RestaurantTableEntity> tables() { return waitOrThrow(db->restaurantTables().select()); }
    QList<PendingServerWrite> pending() { return service->pendingWrites().entries(); }
};

TEST_F(TableCreatorTest, ATakenTableIsStoredFreeAndSentWithItsOwnId)
{
    // The reply describes no table, so the values checked in the stored row can only come from
    // what was passed to create() and set on this side.
    backend.onJson("POST", kTables, 201, QJsonObject{{"data", QJsonObject()}});
    const TableCreation result = create(QStringLiteral("9"), QStringLiteral("Terras"), 6);
    EXPECT_EQ(result.outcome, TableCreation::Outcome::sent);
    const QList<RestaurantTableEntity> stored = tables();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].number(), QStringLiteral("9"));
    EXPECT_EQ(stored[0].floor(), QStringLiteral("Terras"));
    EXPECT_EQ(stored[0].capacity(), 6);
    EXPECT_EQ(stored[0].status(), QStringLiteral("FREE"));
    EXPECT_EQ(stored[0].tenantId(), QStringLiteral("t1"));
    ASSERT_EQ(backend.requestsTo(kTables).size(), 1);
    // The body is compared as text, with its keys in sorted order. It must carry the stored row's
    // own id, and it holds neither tenant nor status; "seats" is the value the row keeps as its
    // capacity.
    EXPECT_EQ(backend.requestsTo(kTables)[0].body,
              QStringLiteral(R"({"floor":"Terras","id":"%1","number":"9","seats":6})")
                      .arg(stored[0].id())
                      .toUtf8());
    EXPECT_TRUE(pending().isEmpty());
}

TEST_F(TableCreatorTest, ARefusalTakesTheRowOutAndAnUnreachableServerKeepsItWaiting)
{
    struct Case
    {
        int status;
        TableCreation::Outcome outcome;
        qsizetype rows;
        qsizetype waiting;
    };
    // With 409 and 422 the server has decided against the table, so neither the row nor a waiting
    // write may remain. A 503 decides nothing, so both stay.
    for (const Case &c : {Case{409, TableCreation::Outcome::refused, 0, 0},
                          Case{422, TableCreation::Outcome::refused, 0, 0},
                          Case{503, TableCreation::Outcome::keptLocally, 1, 1}}) {
        SCOPED_TRACE(c.status);
        // The counts below are totals, so each case has to start without rows or waiting writes
        // from the one before.
        resetWorld();
        backend.onJson("POST", kTables, c.status,
                       QJsonObject{{"message", QStringLiteral("Masa \"9\" artıq var")}});
        const TableCreation result = create(QStringLiteral("9"), QStringLiteral("Salon"), 4);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(tables().size(), c.rows);
        EXPECT_EQ(pending().size(), c.waiting);
        if (c.outcome == TableCreation::Outcome::refused)
            EXPECT_TRUE(result.refusal.contains(QStringLiteral("artıq var")))
                    << result.refusal.toStdString();
    }
}

// A folder where the list of writes for the next sync is kept: the server
// unreachable, the table would stay here only and never reach it.
TEST_F(TableCreatorTest, ATableTheNextSyncCannotKeepGoesWithWhyItWasNotSent)
{
    ASSERT_TRUE(QDir().mkpath(PendingServerWrites::defaultFilePath()));
    backend.onJson("POST", kTables, 503, QJsonObject());
    const TableCreation result = create(QStringLiteral("9"), QStringLiteral("Salon"), 4);
    // The outcome is refused although the server turned nothing down: neither a row nor a waiting
    // write is left, so the caller must learn that the table is gone, and why.
    EXPECT_EQ(result.outcome, TableCreation::Outcome::refused);
    EXPECT_FALSE(result.refusal.trimmed().isEmpty());
    EXPECT_TRUE(tables().isEmpty());
    EXPECT_TRUE(pending().isEmpty());
    // Exactly one request, so the send was neither skipped nor repeated.
    EXPECT_EQ(backend.requestsTo(kTables).size(), 1);
}

TEST_F(TableCreatorTest, WithoutATenantNothingIsStoredOrSent)
{
    EXPECT_EQ(create(QStringLiteral("9"), QStringLiteral("Salon"), 4, std::nullopt).outcome,
              TableCreation::Outcome::notSignedIn);
    EXPECT_TRUE(tables().isEmpty());
    EXPECT_TRUE(backend.requestsTo(kTables).isEmpty());
}

TEST_F(TableCreatorTest, AWaitingTableSurvivesThePullAndGoesWhenTheReplayIsRefused)
{
    backend.onJson("POST", kTables, 500, QJsonObject());
    ASSERT_EQ(create(QStringLiteral("V1"), QStringLiteral("VIP"), 2).outcome,
              TableCreation::Outcome::keptLocally);

    signIn();
    acceptAll();
    // The server does not list it yet: the pull must not take it away.
    backend.onJson("GET", QStringLiteral("/api/v1/sync/pull"), 200,
                   QJsonObject{{"data",
                                QJsonObject{{"categories", QJsonArray()},
                                            {"products", QJsonArray()},
                                            {"tables", QJsonArray()}}}});
    // The replay has to fail without a decision here. If it were accepted or refused, the write
    // would no longer be waiting, and the row count below would not show that a waiting table
    // outlives a pull that does not list it.
    backend.onJson("POST", kTables, 500, QJsonObject());
    waitOrThrow(service->syncNow());
    EXPECT_EQ(tables().size(), 1);

    backend.onJson("POST", kTables, 409, QJsonObject{{"message", "taken"}});
    waitOrThrow(service->syncNow());
    EXPECT_TRUE(pending().isEmpty());
    // The waiting write is already gone when syncNow() returns, but the row may be removed a
    // little later, so the test polls for up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([this] { return tables().isEmpty(); }, 5000));
}

} // namespace
