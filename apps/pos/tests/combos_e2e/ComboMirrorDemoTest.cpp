/*
 * Takes combos from a terminal without a connection to a running demo back end and compares the
 * names on both sides after each pull. The first half works against an address where nobody
 * listens and leaves a store and a list file behind; the second half opens the same two files with
 * a real connection, as a restart would. From then on the waiting writes must be gone before a
 * pull, since the pull is what brings the store in line with the server.
 */
#include "fixtures/DemoSync.h"

#include "core/catalog/ComboRepository.h"
#include "core/sync/PendingServerWrites.h"
#include "fixtures/ProgramServices.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// Combos made on a terminal without a connection reach the demo back end once
// it has one, as last edited; one deleted before it was ever sent never does;
// a combo the server refuses is reported and the pull then follows the server;
// a delete after the send reaches it too, and store and server agree.
namespace {

// Given to each combo made here and looked for again after the pull, which must not overwrite it.
const QString kGroup = QStringLiteral("grp-local");

ComboForm comboForm(const QString &name, QList<ComboItem> items, double price = 10.0)
{
    return ComboForm{.categoryId = kGroup,
                     .name = name,
                     .description = {},
                     .imageUrl = std::nullopt,
                     .price = price,
                     .isActive = true,
                     .items = std::move(items)};
}

class ComboMirrorDemo : public ::testing::Test
{
protected:
    // Both halves of the test use these two paths; the shared files are all that survives the
    // simulated restart.
    QString storePath() const { return dir.filePath(QStringLiteral("velmora.sqlite")); }
    QString listPath() const { return dir.filePath(QStringLiteral("pending-writes.json")); }

    // The names of the combos the demo lists, deleted ones left out.
    QStringList serverCombos()
    {
        // Needs the token, so the test must have signed in before calling this.
        const DemoBackendProcess::Reply pulled =
                demo.request("GET", QStringLiteral("/sync/pull"), {}, token);
        QStringList names;
        for (const QJsonValue &p :
             pulled.body.toObject().value("data").toObject().value("products").toArray()) {
            const QJsonObject product = p.toObject();
            // Qt tells a null value from a missing one, so a product counts as live only if the
            // server sends deletedAt as an explicit null. Ids starting with cmb_ are skipped here
            // and in storedCombos(), so the two lists stay comparable.
            if (product.value("isCombo").toBool() && product.value("deletedAt").isNull()
                && !product.value("id").toString().startsWith(QLatin1String("cmb_")))
                names << product.value("name").toString();
        }
        names.sort();
        return names;
    }
    QStringList storedCombos(AppDatabase &db)
    {
        QStringList names;
        for (const ComboEntity &combo : waitOrThrow(db.combos().select()))
            if (!combo.id().startsWith(QLatin1String("cmb_")))
                names << combo.name();
        names.sort();
        return names;
    }

    DemoBackendProcess demo;
    QTemporaryDir dir;
    QString token;
};

TEST_F(ComboMirrorDemo, OfflineWorkGoesOutAsLastEditedAndStoreAndServerAgree)
{
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    useInMemorySecureStore();
    token = demo.signIn(QStringLiteral("2222"));
    const QList<ComboItem> parts{{QStringLiteral("prd_omelette"), 1},
                                 {QStringLiteral("prd_tea"), 2}};

    // Offline: nobody listens at the server's address.
    QString kept;
    {
        // The block closes the database and frees the list before the second half opens the same
        // files.
        AppDatabase db(storePath());
        // Connections to this local port fail, so each write is saved here and stays on the list.
        ApiClient nowhere(QStringLiteral("http://127.0.0.1:1/api/v1"), programSecureStorage());
        DiagnosticsLog diagnostics(programSecureStorage());
        EventReporter events(nowhere, programSecureStorage());
        PendingServerWrites list(listPath(), nowhere, db, diagnostics);
        ComboRepository combos(db, list, diagnostics, events,
                               ComboRepository::Neighbours{.mayEditCatalog = [] { return true; }});
        kept = waitOrThrow(
                       combos.create(comboForm(QStringLiteral("Səhər"), parts), "tnt_demo_0001"))
                       .value();
        ASSERT_TRUE(waitOrThrow(combos.update(kept, comboForm(QStringLiteral("Səhər seti"), parts)))
                            .ok());
        ASSERT_TRUE(
                waitOrThrow(
                        combos.update(kept, comboForm(QStringLiteral("Gündüz seti"), parts, 12.5)))
                        .ok());
        const QString dropped = waitOrThrow(combos.create(comboForm(QStringLiteral("Ləğv"), parts),
                                                          "tnt_demo_0001"))
                                        .value();
        ASSERT_TRUE(waitOrThrow(combos.hardDelete(dropped)).ok());
        EXPECT_TRUE(DemoSync::settle([&] { return !list.isReplaying(); }, 10000));
        // Five calls leave two entries: the create and two edits of the first combo merge into one
        // save, and the second combo's delete replaces its create.
        EXPECT_EQ(list.entries().size(), 2);
        // Tasks left running could outlive the objects of this block, so they must end before it
        // closes.
        EXPECT_TRUE(DemoSync::settle([] { return detachedTasksRunning() == 0; }, 10000));
    }

    // Online again, after a restart: the pull replays first.
    SyncService::Options options;
    options.pendingWritesFile = listPath();
    DemoSync terminal(demo.baseUrl(), token, storePath(), std::move(options));
    ComboRepository combos(terminal.db, terminal.service->pendingWrites(), terminal.diagnostics,
                           terminal.events,
                           ComboRepository::Neighbours{.mayEditCatalog = [] { return true; }});
    // The waiting writes go out before the server's state is fetched; the other way round, the
    // answer would lack the combo made offline.
    waitOrThrow(terminal.service->pullMasterData());
    EXPECT_TRUE(terminal.service->pendingWrites().isEmpty());
    // One name proves two things: the server got the last edit only, and the combo deleted offline
    // never appeared.
    EXPECT_EQ(serverCombos(), QStringList({QStringLiteral("Gündüz seti")}));
    EXPECT_EQ(storedCombos(terminal.db), QStringList({QStringLiteral("Gündüz seti")}));
    EXPECT_EQ(waitOrThrow(
                      terminal.db.combos().getSingleOrNull(terminal.db.combos().col("id").eq(kept)))
                      ->categoryId(),
              kGroup); // the group given here stays

    // Refused: a component the server does not know.
    const QString refused =
            waitOrThrow(combos.create(comboForm(QStringLiteral("Səhv"),
                                                {{QStringLiteral("prd_nowhere"), 1}}),
                                      "tnt_demo_0001"))
                    .value();
    // The create succeeds locally, and the refusal arrives later. It takes the write off the list,
    // so an empty list here means answered, not accepted.
    EXPECT_TRUE(DemoSync::settle(
            [&] {
                return terminal.service->pendingWrites().isEmpty() && !terminal.service->isBusy();
            },
            10000));
    bool reported = false;
    for (const DiagEntry &entry : terminal.diagnostics.entries())
        reported |= entry.level == QStringLiteral("error") && entry.message.contains("Səhv");
    EXPECT_TRUE(reported);
    waitOrThrow(terminal.service->pullMasterData());
    // With no waiting write left to protect it, the pull removes the combo the server does not
    // have.
    EXPECT_FALSE(waitOrThrow(
            terminal.db.combos().getSingleOrNull(terminal.db.combos().col("id").eq(refused))));

    // Deleted after it was sent.
    ASSERT_TRUE(waitOrThrow(combos.hardDelete(kept)).ok());
    // No replay is called: the delete goes out by itself, and the list empties once the server has
    // taken it.
    EXPECT_TRUE(
            DemoSync::settle([&] { return terminal.service->pendingWrites().isEmpty(); }, 10000));
    waitOrThrow(terminal.service->pullMasterData());
    EXPECT_TRUE(serverCombos().isEmpty());
    EXPECT_TRUE(storedCombos(terminal.db).isEmpty());
}

} // namespace
