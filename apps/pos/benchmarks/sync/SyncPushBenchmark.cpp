// 10,000 queued entries pushed to the demo back end through the sync service
// (pushPending: batch selection on the database worker, the body, the request
// through ApiClient, the answer written back in one transaction) beside a bare
// QNetworkAccessManager loop that posts the same bodies and only waits for
// each answer. Each run has a fresh demo back end, so neither finds the
// other's orders in its order book. The flush runs twice: over a fresh queue,
// and over a queue that already holds 100,000 processed entries (a busy
// terminal's week), where the note gives one batch selection's time as well.
#include "../BenchPair.h"
#include "../BenchStart.h"

#include "DemoBackendProcess.h"

#include "core/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/connectivity/NetworkMonitor.h"
#include "core/database/AppDatabase.h"
#include "core/storage/AppSecureStorage.h"
#include "core/storage/SecureStoreKeys.h"
#include "core/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/SyncPush.h"
#include "core/sync/SyncService.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUuid>

#include <QCoroTask>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kEntries = 10000;

constexpr int kRounds = 3;

constexpr int kHistory = 100000;

// How many processed entries the queue holds before the flush.
int g_history = 0;
std::vector<double> g_selects;

class AlwaysOnline : public NetworkMonitor
{
public:
    QCoro::Task<QStringList> activeKinds() override { co_return QStringList{"ethernet"}; }
};

QString payloadText(int n)
{
    SyncJson line;
    line.text("clientItemId", QUuid::createUuid().toString(QUuid::WithoutBraces))
            .text("productId", "p-1")
            .amount("quantity", 2)
            .amount("discountPercent", 0)
            .list("modifiers", SyncJson::List())
            .nullableText("notes", std::nullopt);
    SyncJson payload;
    payload.text("orderType", "DINE_IN")
            .nullableText("tableId", QStringLiteral("t-%1").arg(n % 20))
            .integer("guestCount", 2)
            .amount("subtotal", 10)
            .amount("totalAmount", 10)
            .list("items", SyncJson::List().add(line));
    return QString::fromUtf8(payload.bytes());
}

QString newClientId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void startDemo(std::unique_ptr<DemoBackendProcess> &demo, QString &token)
{
    demo = BenchStart::startedDemo();
    token = demo->signIn();
}

double pushPendingThroughSyncService()
{
    std::unique_ptr<DemoBackendProcess> demo;
    QString token;
    startDemo(demo, token);
    AppSecureStorage &storage = AppSecureStorage::instance();
    QCoro::waitFor(storage.write(SecureStoreKeys::kAccessToken, token));
    QCoro::waitFor(storage.write(SecureStoreKeys::kDeviceId, QStringLiteral("pos-bench")));
    ApiClient api(demo->baseUrl());
    AlwaysOnline network;
    EventReporter events(api);
    StaffCredentialsCache staff(api, storage);
    DiagnosticsLog diagnostics{AppSecureStorage::instance()};
    QTemporaryDir dir;
    AppDatabase db(dir.filePath("velmora.sqlite"));
    const QDateTime processedAt = QDateTime::currentDateTime();
    QCoro::waitFor(db.transaction([&db, processedAt](Session &s) {
        for (int i = 0; i < g_history; ++i)
            db.syncQueue().insert(s,
                                  SyncQueueCompanion::insert(newClientId(), "order", "create",
                                                             payloadText(i),
                                                             {.status = QStringLiteral("processed"),
                                                              .processedAt = processedAt}));
    }));
    QCoro::waitFor(db.transaction([&db](Session &s) {
        for (int i = 0; i < kEntries; ++i)
            db.syncQueue().insert(
                    s,
                    SyncQueueCompanion::insert(newClientId(), "order", "create", payloadText(i)));
    }));
    SyncService sync(db, api, storage, network, events, staff, diagnostics);
    if (g_history > 0) {
        std::vector<double> each;
        for (int n = 0; n < 20; ++n) {
            QElapsedTimer select;
            select.start();
            QCoro::waitFor(db.getPendingSyncItems());
            each.push_back(BenchPair::millisecondsOf(select));
        }
        g_selects.push_back(BenchPair::median(each));
    }

    QElapsedTimer timer;
    timer.start();
    int sent = 0;
    while (const int batch = QCoro::waitFor(sync.pushPending()))
        sent += batch;
    const double ms = BenchPair::millisecondsOf(timer);
    if (sent != kEntries)
        qFatal("not every entry was sent");
    return ms;
}

double postTheSameBodiesWithABareClient()
{
    std::unique_ptr<DemoBackendProcess> demo;
    QString token;
    startDemo(demo, token);
    QNetworkAccessManager manager;
    QList<QByteArray> bodies;
    QList<SyncQueueEntity> rows;
    for (int i = 0; i < kEntries; ++i) {
        SyncQueueEntity::Data data;
        data.id = i + 1;
        data.clientId = newClientId();
        data.entityType = "order";
        data.operation = "create";
        data.payload = payloadText(i);
        data.createdAt = QDateTime::currentDateTime();
        rows << SyncQueueEntity(data);
        if (rows.size() == SyncService::kBatchSize) {
            bodies << SyncPush::body(QStringLiteral("pos-bench"), rows);
            rows.clear();
        }
    }
    if (!rows.isEmpty())
        bodies << SyncPush::body(QStringLiteral("pos-bench"), rows);

    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &body : bodies) {
        QNetworkRequest request(QUrl(demo->baseUrl() + "/sync/push"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply *reply = manager.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        if (reply->error() != QNetworkReply::NoError)
            qFatal("the bare push failed");
        reply->readAll();
        reply->deleteLater();
    }
    return BenchPair::millisecondsOf(timer);
}

} // namespace

int main(int argc, char **argv)
{
    BenchStart::Process<QGuiApplication> process(argc, argv, {.logRules = {}});

    const auto flush = [](const QString &name, const QString &extra) {
        const BenchPair::Samples samples = BenchPair::alternate(
                kRounds, pushPendingThroughSyncService, postTheSameBodiesWithABareClient);
        const double project = BenchPair::median(samples.project);
        const double bare = BenchPair::median(samples.bare);
        BenchPair::report(name, QStringLiteral("ms"), project, bare,
                          QStringLiteral("rate vs bare %1x, batches of %2%3")
                                  .arg(project > 0 ? bare / project : 0, 0, 'f', 2)
                                  .arg(SyncService::kBatchSize)
                                  .arg(extra));
    };
    flush(QStringLiteral("flush 10,000 entries"), QString());
    g_history = kHistory;
    flush(QStringLiteral("flush 10,000 over 100,000 processed"), QString());
    // The selection is timed in each round of the flush above.
    std::printf("selection of one batch over 100,000 processed: %.3f ms\n",
                BenchPair::median(g_selects));
    return 0;
}
