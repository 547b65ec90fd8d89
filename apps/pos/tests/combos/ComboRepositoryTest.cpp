/*
 * Drives a ComboRepository over a local database and a scripted back end, then compares three
 * places: the stored row, the requests the back end recorded and the list of writes still waiting.
 * A save or delete returns once the local side is done, and the sending goes on by itself, so
 * tests wait for the replay to end before they count anything. Tests with several cases rebuild
 * the whole world between them, because rows, requests, diagnostics and waiting writes would
 * otherwise carry over. The fixture's clock and editor flag are read through callbacks, so a test
 * can change them under a living repository.
 */
#include "fixtures/SyncFixture.h"

#include "core/catalog/ComboRepository.h"
#include "core/sync/PendingServerWrites.h"

#include <QDir>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// Combos written here first and mirrored to a fake server: what the rows
// hold, what is sent and when, and what a failure leaves behind.
namespace {

const QString kProducts = QStringLiteral("/api/v1/menu/products");
const QString kAlerts = QStringLiteral("/api/v1/alerts/pos-event");

class ComboRepositoryTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        signIn();
        makeRepository();
    }
    void TearDown() override
    {
        // A replay may still be running when the test body ends; it has to finish before the
        // repository and the world beneath it are taken down.
        settle([this] { return !service->pendingWrites().isReplaying(); });
        repository.reset();
        SyncFixture::TearDown();
    }

    // Without an argument the repository shares the service's own waiting list, the one waiting()
    // and settled() look at. A list passed in must outlive the repository built over it.
    void makeRepository(PendingServerWrites *pending = nullptr)
    {
        // The new repository is built before the assignment destroys an old one, so callers that
        // need the old one gone first reset the pointer themselves.
        repository = std::make_unique<ComboRepository>(
                *db, pending ? *pending : service->pendingWrites(), *diagnostics, *events,
                ComboRepository::Neighbours{.mayEditCatalog = [this] { return editor; },
                                            .clock = [this] { return clock; }});
    }
    // A fresh world with the repository over it.
    void reset()
    {
        // The order matters: the repository goes before the database it was built over, and
        // signing in and building the new one wait until the new world stands.
        repository.reset();
        resetWorld();
        service->pendingWrites().clear(); // the list's file outlives the world
        signIn();
        makeRepository();
    }

    // The default combo: one p-kebab and two p-tea for 10.0. Tests compare against these values
    // literally, for example in the stored items text, so a change here breaks them.
    static ComboForm form(const QString &name = QStringLiteral("Gündüz seti"))
    {
        return ComboForm{.categoryId = QStringLiteral("grp-1"),
                         .name = name,
                         .description = {},
                         .imageUrl = std::nullopt,
                         .price = 10.0,
                         .isActive = true,
                         .items = {{QStringLiteral("p-kebab"), 1}, {QStringLiteral("p-tea"), 2}}};
    }

    // A failed save is recorded as a test failure but does not stop the caller, which then goes on
    // with an empty id.
    QString create(ComboForm f = form())
    {
        const Result<QString> made = waitOrThrow(repository->create(f, QStringLiteral("t1")));
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.failure().message.toStdString());
        return made.ok() ? made.value() : QString();
    }
    std::optional<ComboEntity> row(const QString &id)
    {
        return waitOrThrow(db->combos().getSingleOrNull(db->combos().col("id").eq(id)));
    }
    QList<PendingServerWrite> waiting() { return service->pendingWrites().entries(); }
    // Waits until the replays started by the writes are over.
    void settled()
    {
        // ASSERT_TRUE returns from this helper alone. If the wait times out, the failure is
        // recorded and the calling test still runs on.
        ASSERT_TRUE(settle([this] { return !service->pendingWrites().isReplaying(); }));
    }
    // Waits for running replays first, so a request still on its way is counted. Matching by the
    // start of the path covers both the POST to the collection and a DELETE with the id appended.
    QList<RecordedRequest> sent(const QByteArray &method)
    {
        settled();
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : backend.requests())
            if (r.method == method && r.path.startsWith(kProducts))
                out << r;
        return out;
    }
    void serverTakes()
    {
        backend.onJson("POST", kProducts, 201, QJsonObject{{"data", QJsonObject()}});
    }
    void replay() { waitOrThrow(service->pendingWrites().replay()); }

    // Read at each permission question, so setting it to false takes effect without building a new
    // repository.
    bool editor = true;
    std::unique_ptr<ComboRepository> repository;
};

// Each case is saved twice with the same text, first as a new combo and then as an edit, since
// blank input is stored differently: creating leaves the column null, editing writes an empty
// string.
TEST_F(ComboRepositoryTest, TheRowAndTheBodyFollowWhatWasTyped)
{
    struct Case
    {
        const char *name;
        QString description;
        std::optional<QString> image;
        std::optional<QString> storedDescription; // create
        std::optional<QString> storedImage;
        QString updatedDescription; // update with the same input
        QString updatedImage;
        // One flag serves both requests: although the edited row holds an empty string where the
        // new one held null, the body leaves the key out in both.
        bool sendsDescription;
        bool sendsImage;
    };
    const QString url = QStringLiteral("https://cdn.test/set.png");
    const QList<Case> cases{
            {"empty, no picture", "", std::nullopt, std::nullopt, std::nullopt, "", "", false,
             false},
            {"spaces, empty picture", "   ", QString(), std::nullopt, std::nullopt, "", "", false,
             false},
            {"text with blanks, picture", "  Kabab və çay ", url, QStringLiteral("Kabab və çay"),
             url, "Kabab və çay", url, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        serverTakes();
        // The blanks around the name must be gone from the row as well as from the body.
        ComboForm f = form(QStringLiteral("  Gündüz seti "));
        f.description = c.description;
        f.imageUrl = c.image;
        const QString id = create(f);
        std::optional<ComboEntity> stored = row(id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->name(), QStringLiteral("Gündüz seti"));
        EXPECT_EQ(stored->description(), c.storedDescription);
        EXPECT_EQ(stored->imageUrl(), c.storedImage);
        EXPECT_EQ(stored->tenantId(), QStringLiteral("t1"));
        EXPECT_EQ(stored->categoryId(), QStringLiteral("grp-1"));
        // Compared as text, so the order of the keys, the order of the components and the lack of
        // spaces all count.
        EXPECT_EQ(
                stored->itemsJson(),
                QStringLiteral(
                        R"([{"productId":"p-kebab","quantity":1},{"productId":"p-tea","quantity":2}])"));
        EXPECT_EQ(stored->sortOrder(), 0);
        EXPECT_EQ(stored->createdAt(), clock);
        EXPECT_EQ(stored->updatedAt(), clock);

        QList<RecordedRequest> posts = sent("POST");
        ASSERT_EQ(posts.size(), 1);
        QJsonObject body = posts[0].json();
        EXPECT_EQ(body.value("id").toString(), id);
        EXPECT_EQ(body.value("name").toString(), QStringLiteral("Gündüz seti"));
        // Checks for the key itself: a blank description is left out of the body, not sent as an
        // empty string.
        EXPECT_EQ(body.contains("description"), c.sendsDescription);
        EXPECT_EQ(body.contains("imageUrl"), c.sendsImage);
        EXPECT_EQ(body.value("isCombo").toBool(), true);
        EXPECT_TRUE(waiting().isEmpty());

        // The same input as an edit: an emptied description is kept as empty.
        clock = clock.addSecs(60);
        f.categoryId = std::nullopt; // keeps the stored group
        // The edit gets a picture value in every case, empty where the case has none, so the
        // column changes from null to an empty string.
        f.imageUrl = c.image.value_or(QString());
        ASSERT_TRUE(waitOrThrow(repository->update(id, f)).ok());
        stored = row(id);
        EXPECT_EQ(stored->description(), std::optional(c.updatedDescription));
        EXPECT_EQ(stored->imageUrl(), std::optional(c.updatedImage));
        EXPECT_EQ(stored->categoryId(), QStringLiteral("grp-1"));
        // The clock has moved on by 60 seconds, so the creation time is now a minute behind it; an
        // edit that touched it would show here.
        EXPECT_EQ(stored->createdAt(), clock.addSecs(-60));
        EXPECT_EQ(stored->updatedAt(), clock);
        posts = sent("POST");
        // The request log was not cleared, so the edit is the second entry. It goes out as a POST
        // with the same path as the create.
        ASSERT_EQ(posts.size(), 2);
        body = posts[1].json();
        EXPECT_EQ(body.contains("description"), c.sendsDescription);
        EXPECT_EQ(body.contains("imageUrl"), c.sendsImage);
    }
}

// A write leaves the list when the server takes it or refuses it with a 400, and stays after a 503
// or a lost connection. Only the refusal is reported, since that write will not be tried again.
TEST_F(ComboRepositoryTest, EachAnswerOfTheServerDecidesWhatWaits)
{
    struct Case
    {
        const char *name;
        FakeResponse answer;
        qsizetype waitingAfter;
        bool reported; // a "sync" error with the name and the reason, and an alert
    };
    const QList<Case> cases{
            {"taken", FakeResponse::json(201, QJsonObject{}), 0, false},
            {"server error: kept", FakeResponse::json(503, QJsonObject{}), 1, false},
            {"hang-up: kept", FakeResponse{.hangUp = true}, 1, false},
            {"refused: dropped and reported",
             FakeResponse::json(400, QJsonObject{{"message", "unknown product \"p-tea\""}}), 0,
             true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        backend.on("POST", kProducts, c.answer);
        backend.onJson("POST", kAlerts, 201, QJsonObject{});
        const QString id = create();
        // The answer is handled after create() has returned; without this wait the list could
        // still hold an entry that is about to be dropped.
        settled();
        EXPECT_TRUE(row(id)) << "the combo stays here whatever the server said";
        EXPECT_EQ(waiting().size(), c.waitingAfter);
        QList<DiagEntry> errors;
        for (const DiagEntry &e : diagnostics->entries())
            if (e.level == QStringLiteral("error"))
                errors << e;
        // Has to be an ASSERT, because the lines below read errors[0].
        ASSERT_EQ(errors.size(), c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_EQ(errors[0].category, QStringLiteral("sync"));
            EXPECT_TRUE(errors[0].message.contains(QStringLiteral("Gündüz seti")));
            EXPECT_TRUE(errors[0].details.value_or(QString()).contains(
                    QStringLiteral("unknown product")));
            // The alert is a request of its own and may arrive after the replay has ended, so it
            // is waited for separately.
            EXPECT_TRUE(settle([this] { return !backend.requestsTo(kAlerts).isEmpty(); }));
        }
    }
}

// Three saves of one combo meet a 503 and leave a single waiting entry, which carries the state of
// the last save and not the three in turn.
TEST_F(ComboRepositoryTest, OfflineEditsGoOutOnceAsTheLatest)
{
    backend.onJson("POST", kProducts, 503, QJsonObject{});
    const QString id = create();
    ComboForm edit = form(QStringLiteral("Axşam seti"));
    ASSERT_TRUE(waitOrThrow(repository->update(id, edit)).ok());
    edit.price = 12.5;
    edit.items = {{QStringLiteral("p-tea"), 3}};
    ASSERT_TRUE(waitOrThrow(repository->update(id, edit)).ok());
    settled();
    ASSERT_EQ(waiting().size(), 1);

    // Drops the failed attempts from the log, so the count of one below covers the replay alone.
    backend.clearRequests();
    serverTakes();
    replay();
    const QList<RecordedRequest> posts = sent("POST");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].json().value("name").toString(), QStringLiteral("Axşam seti"));
    EXPECT_EQ(posts[0].json().value("price").toDouble(), 12.5);
    // The body carries the components as a JSON array under comboComponents, and the last edit's
    // single p-tea with quantity 3 has replaced both original ones.
    EXPECT_EQ(QJsonDocument(posts[0].json().value("comboComponents").toArray())
                      .toJson(QJsonDocument::Compact),
              QByteArray(R"([{"productId":"p-tea","quantity":3}])"));
    EXPECT_TRUE(waiting().isEmpty());
}

// The waiting list keeps one write per combo, so a delete pushes out an unsent create. In the
// first case the create met a 503, the delete takes its place, and the 404 counts as done: nothing
// waits afterwards.
TEST_F(ComboRepositoryTest, ADeleteReplacesWhatWaitsAndA404EndsIt)
{
    struct Case
    {
        const char *name;
        bool sentBefore; // the create reached the server before the delete
        int deleteStatus;
        qsizetype waitingAfter;
    };
    for (const Case &c : {Case{"deleted before the first send, 404 is done", false, 404, 0},
                          Case{"deleted after it", true, 200, 0},
                          Case{"server down: the delete waits", true, 503, 1}}) {
        SCOPED_TRACE(c.name);
        reset();
        backend.onJson("POST", kProducts, c.sentBefore ? 201 : 503, QJsonObject{});
        const QString id = create();
        settled();
        // The create's own POST is removed from the log, so any POST found below was sent after
        // the delete.
        backend.clearRequests();
        // The path contains the id, so this answer can be set up only once the combo exists.
        backend.onJson("DELETE", kProducts + QLatin1Char('/') + id, c.deleteStatus,
                       QJsonObject{{"message", "Combo not found"}});
        ASSERT_TRUE(waitOrThrow(repository->hardDelete(id)).ok());
        EXPECT_FALSE(row(id));
        replay();
        EXPECT_TRUE(sent("POST").isEmpty()) << "a delete replaces a waiting create";
        // Not an exact count: the delete may be sent by itself and again by the explicit replay,
        // as with the 503.
        EXPECT_FALSE(sent("DELETE").isEmpty());
        EXPECT_EQ(waiting().size(), c.waitingAfter);
        if (c.waitingAfter)
            EXPECT_EQ(waiting()[0].method, QByteArray("DELETE"));
        // A 404 to a delete must not be reported the way a refused save is.
        for (const DiagEntry &e : diagnostics->entries())
            EXPECT_NE(e.level, QStringLiteral("error")) << e.message.toStdString();
    }
}

// An unknown id is a success without effect. The update must not create a row, and neither call
// may leave a waiting write that would reach the server.
TEST_F(ComboRepositoryTest, AnIdWithoutARowChangesAndSendsNothing)
{
    serverTakes();
    EXPECT_TRUE(waitOrThrow(repository->update(QStringLiteral("nobody"), form())).ok());
    EXPECT_TRUE(waitOrThrow(repository->hardDelete(QStringLiteral("nobody"))).ok());
    EXPECT_TRUE(waiting().isEmpty());
    EXPECT_TRUE(sent("POST").isEmpty());
    EXPECT_TRUE(sent("DELETE").isEmpty());
    EXPECT_TRUE(waitOrThrow(db->combos().select()).isEmpty());
}

TEST_F(ComboRepositoryTest, OnlyCatalogEditorsWrite)
{
    serverTakes();
    // Made while editing is still allowed, so the refused update and delete below have a real row
    // they could have harmed.
    const QString id = create();
    settled();
    editor = false;
    const std::optional<ComboEntity> before = row(id);
    EXPECT_EQ(waitOrThrow(repository->create(form(), QStringLiteral("t1"))).failure().kind,
              FailureKind::refused);
    EXPECT_EQ(waitOrThrow(repository->update(id, form(QStringLiteral("X")))).failure().kind,
              FailureKind::refused);
    EXPECT_EQ(waitOrThrow(repository->hardDelete(id)).failure().kind, FailureKind::refused);
    // The whole row is compared, which would also show a changed update time. The count of one
    // proves that the refused create added nothing.
    EXPECT_EQ(row(id), before);
    EXPECT_EQ(waitOrThrow(db->combos().count()), 1);
    EXPECT_TRUE(waiting().isEmpty());
}

// The waiting write is stored before the row. If that fails, the save fails too, and no combo
// exists here that the server would never hear of.
TEST_F(ComboRepositoryTest, AListFileThatRefusesTheWriteFailsTheSaveFirst)
{
    // A folder where the list's file should be: nothing can be stored there.
    const QString blocked = documentsPath() + QStringLiteral("/blocked-writes.json");
    // The inner folder keeps the blocked path from being empty, so a file cannot simply take its
    // place.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    PendingServerWrites unwritable(blocked, *api, *db, *diagnostics);
    repository.reset();
    makeRepository(&unwritable);

    const Result<QString> made = waitOrThrow(repository->create(form(), QStringLiteral("t1")));
    EXPECT_FALSE(made.ok());
    EXPECT_TRUE(waitOrThrow(db->combos().select()).isEmpty());
    EXPECT_TRUE(unwritable.entries().isEmpty());
    // The list is a local of this test and dies before TearDown runs, so the repository using it
    // has to go first.
    repository.reset();
    QDir(blocked).removeRecursively();
}

// The opposite failure: the list has already taken the new write when the database refuses the
// row. The earlier entry must then return, or the server would be sent a change that was never
// stored here.
TEST_F(ComboRepositoryTest, AFailedLocalWritePutsTheWaitingListBack)
{
    backend.onJson("POST", kProducts, 503, QJsonObject{});
    const QString id = create();
    settled();
    const QList<PendingServerWrite> before = waiting();
    ASSERT_EQ(before.size(), 1);
    // The triggers make SQLite abort each UPDATE and DELETE on the table, while reading still
    // works for the check at the end.
    waitOrThrow(db->customStatement(
            QStringLiteral("CREATE TRIGGER no_combo_changes BEFORE UPDATE ON combos "
                           "BEGIN SELECT RAISE(ABORT, 'read-only'); END")));
    waitOrThrow(db->customStatement(
            QStringLiteral("CREATE TRIGGER no_combo_deletes BEFORE DELETE ON combos "
                           "BEGIN SELECT RAISE(ABORT, 'read-only'); END")));

    EXPECT_FALSE(waitOrThrow(repository->update(id, form(QStringLiteral("Axşam seti")))).ok());
    // Compares the entries and not just their number: the edit would have replaced the waiting
    // create with one carrying the new name, also a list of one.
    EXPECT_EQ(waiting(), before);
    EXPECT_FALSE(waitOrThrow(repository->hardDelete(id)).ok());
    EXPECT_EQ(waiting(), before);
    EXPECT_EQ(row(id)->name(), QStringLiteral("Gündüz seti"));
}

// While a combo has a waiting write, the pull keeps the local state, be it an edit or a delete.
// Otherwise the older server copy would undo the edit and bring the deleted combo back.
TEST_F(ComboRepositoryTest, APullSparesACombosWithAWaitingWrite)
{
    backend.onJson("POST", kProducts, 503, QJsonObject{});
    const QString edited = create(form(QStringLiteral("Yeni ad")));
    const QString deleted = create(form(QStringLiteral("Silinən")));
    settled();
    ASSERT_TRUE(waitOrThrow(repository->hardDelete(deleted)).ok());
    // The server still has both as they were before.
    const auto serverCombo = [](const QString &id, const char *name) {
        // The price comes as text here, unlike the number in the bodies the terminal sends.
        return QJsonObject{{"id", id},
                           {"tenantId", "t1"},
                           {"name", name},
                           {"price", "9.00"},
                           {"isCombo", true},
                           {"comboComponents",
                            QJsonArray{QJsonObject{{"productId", "p-tea"}, {"quantity", 1}}}}};
    };
    backend.onJson("GET", QStringLiteral("/api/v1/sync/pull"), 200,
                   QJsonObject{{"data",
                                QJsonObject{{"categories", QJsonArray()},
                                            {"products",
                                             QJsonArray{serverCombo(edited, "Köhnə ad"),
                                                        serverCombo(deleted, "Silinən")}},
                                            {"tables", QJsonArray()}}}});
    waitOrThrow(service->pullMasterData());
    EXPECT_EQ(row(edited)->name(), QStringLiteral("Yeni ad"));
    EXPECT_FALSE(row(deleted));

    // Once the server has taken both, the pull follows it again.
    backend.clearRequests();
    // The order counts: both writes must be accepted and off the list before the next pull, since
    // a waiting one would still shield its combo.
    serverTakes();
    backend.onJson("DELETE", kProducts + QLatin1Char('/') + deleted, 200, QJsonObject{});
    replay();
    EXPECT_TRUE(waiting().isEmpty());
    backend.onJson(
            "GET", QStringLiteral("/api/v1/sync/pull"), 200,
            QJsonObject{{"data",
                         QJsonObject{{"categories", QJsonArray()},
                                     {"products", QJsonArray{serverCombo(edited, "Server adı")}},
                                     {"tables", QJsonArray()}}}});
    waitOrThrow(service->pullMasterData());
    // With nothing waiting, the server's name wins over the one typed here.
    EXPECT_EQ(row(edited)->name(), QStringLiteral("Server adı"));
    EXPECT_FALSE(row(deleted));
}

} // namespace
