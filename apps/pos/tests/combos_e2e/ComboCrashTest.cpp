#include "fixtures/DemoSync.h"
#include "fixtures/KilledChild.h"

#include "BuildFlavour.h"

#include "core/catalog/ComboRepository.h"
#include "core/sync/PendingServerWrites.h"
#include "fixtures/ProgramServices.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// A terminal killed at any moment while it creates, edits and deletes combos:
// after it is opened again and a sync cycle ran, the store and the demo back
// end list the same combos, and every combo whose save completed is there
// (every one whose delete completed is not).
namespace {

const char *kComboStoreVariable = "VELMORA_COMBO_CRASH_STORE";
const char *kComboServerVariable = "VELMORA_COMBO_CRASH_SERVER";
const int kComboCrashRuns = sanitizedBuild() ? 3 : 6;

QString listOf(const QString &store)
{
    return store + QStringLiteral(".pending.json");
}
QString journalOf(const QString &store)
{
    return store + QStringLiteral(".done");
}

// The ids the demo lists as live combos made by the terminal (not seeded).
QSet<QString> serverComboIds(DemoBackendProcess &demo, const QString &token)
{
    QSet<QString> ids;
    const QJsonArray products = demo.request("GET", QStringLiteral("/sync/pull"), {}, token)
                                        .body.toObject()
                                        .value("data")
                                        .toObject()
                                        .value("products")
                                        .toArray();
    for (const QJsonValue &value : products) {
        const QJsonObject product = value.toObject();
        if (product.value("isCombo").toBool() && product.value("deletedAt").isNull()
            && !product.value("id").toString().startsWith(QLatin1String("cmb_")))
            ids.insert(product.value("id").toString());
    }
    return ids;
}

QSet<QString> storedComboIds(AppDatabase &db)
{
    QSet<QString> ids;
    for (const ComboEntity &combo : waitOrThrow(db.combos().select()))
        if (!combo.id().startsWith(QLatin1String("cmb_")))
            ids.insert(combo.id());
    return ids;
}

// The last step of each combo the child noted: "saved", "deleting" (a delete
// begun) or "deleted".
QHash<QString, QString> completedSteps(const QString &journal)
{
    QHash<QString, QString> last;
    QFile file(journal);
    if (!file.open(QIODevice::ReadOnly))
        return last;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2)
            last.insert(QString::fromLatin1(parts[1]), QString::fromLatin1(parts[0]));
    }
    return last;
}

TEST(ComboCrash, KilledWhileSavingCombosItLosesNoCompletedSave)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("velmora.sqlite"));
    for (int run = 0; run < kComboCrashRuns; ++run) {
        SCOPED_TRACE(run);
        const KilledChildRun child = runChildUntilKilled(
                QStringLiteral("ComboCrashChild.*"),
                {{kComboStoreVariable, store}, {kComboServerVariable, demo.baseUrl()}}, 20, 500);
        ASSERT_TRUE(child.started) << child.output.toStdString();
    }

    // Opened again; one cycle: the waiting writes go out, then the pull.
    useInMemorySecureStore();
    const QString token = demo.signIn(QStringLiteral("2222"));
    SyncService::Options options;
    options.pendingWritesFile = listOf(store);
    DemoSync terminal(demo.baseUrl(), token, store, std::move(options));
    ComboRepository combos(terminal.db, terminal.service->pendingWrites(), terminal.diagnostics,
                           terminal.events,
                           ComboRepository::Neighbours{.mayEditCatalog = [] { return true; }});
    waitOrThrow(terminal.service->pullMasterData());
    EXPECT_TRUE(terminal.service->pendingWrites().isEmpty());

    const QSet<QString> stored = storedComboIds(terminal.db);
    EXPECT_EQ(stored, serverComboIds(demo, token));
    const QHash<QString, QString> steps = completedSteps(journalOf(store));
    ASSERT_FALSE(steps.isEmpty());
    for (auto step = steps.cbegin(); step != steps.cend(); ++step) {
        if (step.value() == QLatin1String("deleting"))
            continue; // either way, as long as store and server agree (above)
        if (step.value() == QLatin1String("saved"))
            EXPECT_TRUE(stored.contains(step.key())) << "lost: " << step.key().toStdString();
        else
            EXPECT_FALSE(stored.contains(step.key())) << "back: " << step.key().toStdString();
    }
}

// The child: creates, edits and deletes combos, noting each completed step,
// until it is killed.
TEST(ComboCrashChild, SavesCombosUntilKilled)
{
    const QString store = qEnvironmentVariable(kComboStoreVariable);
    const QString server = qEnvironmentVariable(kComboServerVariable);
    if (store.isEmpty() || server.isEmpty())
        GTEST_SKIP() << "runs only as the child of ComboCrash";
    useInMemorySecureStore();
    const QString token = [&] {
        ApiClient api(server, programSecureStorage());
        const QJsonValue answer = waitOrThrow(api.post(
                "/auth/login", QJsonObject{{"pin", "2222"}, {"tenantSlug", "velmora-demo"}}));
        return answer["data"]["tokens"]["accessToken"].toString();
    }();
    ASSERT_FALSE(token.isEmpty());
    SyncService::Options options;
    options.pendingWritesFile = listOf(store);
    DemoSync terminal(server, token, store, std::move(options));
    ComboRepository combos(terminal.db, terminal.service->pendingWrites(), terminal.diagnostics,
                           terminal.events,
                           ComboRepository::Neighbours{.mayEditCatalog = [] { return true; }});
    QFile journal(journalOf(store));
    ASSERT_TRUE(journal.open(QIODevice::Append));
    const auto note = [&journal](const char *step, const QString &id) {
        journal.write(QByteArray(step) + ' ' + id.toLatin1() + '\n');
        journal.flush();
    };
    WritingAnnouncement announce;
    QStringList live;
    for (int round = 0;; ++round) {
        announce.beforeRound();
        const QList<ComboItem> parts{{QStringLiteral("prd_tea"), 1 + round % 3}};
        const ComboForm form{.categoryId = QStringLiteral("grp-crash"),
                             .name = QStringLiteral("Set %1").arg(round),
                             .description = {},
                             .imageUrl = std::nullopt,
                             .price = 5.0 + round % 7,
                             .isActive = true,
                             .items = parts};
        const Result<QString> made = waitOrThrow(combos.create(form, "tnt_demo_0001"));
        ASSERT_TRUE(made.ok());
        note("saved", made.value());
        live << made.value();
        ComboForm edited = form;
        edited.name += QStringLiteral(" (yeni)");
        const QString target = live.at(QRandomGenerator::global()->bounded(int(live.size())));
        ASSERT_TRUE(waitOrThrow(combos.update(target, edited)).ok());
        note("saved", target);
        if (round % 3 == 2) {
            const QString gone = live.takeAt(QRandomGenerator::global()->bounded(int(live.size())));
            // A kill inside the delete may leave the combo either way; a kill
            // after it, before "deleted" is noted, leaves it gone.
            note("deleting", gone);
            ASSERT_TRUE(waitOrThrow(combos.hardDelete(gone)).ok());
            note("deleted", gone);
        }
    }
}

} // namespace
