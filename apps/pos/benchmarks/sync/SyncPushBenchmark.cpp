// 10,000 queued entries pushed to the demo back end through the sync service
// (pushPending: batch selection on the database worker, the body, the request
// through ApiClient, the answer written back in one transaction) beside a bare
// QNetworkAccessManager loop that posts the same 200 bodies and only waits for
// each answer.
#include "DemoBackendProcess.h"

#include "core/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/connectivity/NetworkMonitor.h"
#include "core/database/AppDatabase.h"
#include "core/storage/AppSecureStorage.h"
#include "core/storage/InMemorySecureStore.h"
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

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kEntries = 10000;

DemoBackendProcess *g_demo = nullptr;
QString g_token;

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

void pushPendingThroughSyncService(benchmark::State &state)
{
    AppSecureStorage &storage = AppSecureStorage::instance();
    QCoro::waitFor(storage.write(SecureStoreKeys::kAccessToken, g_token));
    QCoro::waitFor(storage.write(SecureStoreKeys::kDeviceId, QStringLiteral("pos-bench")));
    ApiClient api(g_demo->baseUrl());
    AlwaysOnline network;
    EventReporter events(api);
    StaffCredentialsCache staff(api, storage);
    DiagnosticsLog diagnostics{AppSecureStorage::instance()};
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        AppDatabase db(dir.filePath("velmora.sqlite"));
        QCoro::waitFor(db.transaction([&db](Session &s) {
            for (int i = 0; i < kEntries; ++i)
                db.syncQueue().insert(s,
                                      SyncQueueCompanion::insert(newClientId(), "order", "create",
                                                                 payloadText(i)));
        }));
        SyncService sync(db, api, storage, network, events, staff, diagnostics);
        state.ResumeTiming();

        int sent = 0;
        while (const int batch = QCoro::waitFor(sync.pushPending()))
            sent += batch;

        state.PauseTiming();
        if (sent != kEntries)
            state.SkipWithError("not every entry was sent");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void postTheSameBodiesWithABareClient(benchmark::State &state)
{
    QNetworkAccessManager manager;
    for (auto _ : state) {
        state.PauseTiming();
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
        state.ResumeTiming();

        for (const QByteArray &body : bodies) {
            QNetworkRequest request(QUrl(g_demo->baseUrl() + "/sync/push"));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            request.setRawHeader("Authorization", "Bearer " + g_token.toUtf8());
            QNetworkReply *reply = manager.post(request, body);
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            benchmark::DoNotOptimize(reply->readAll());
            reply->deleteLater();
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

} // namespace

BENCHMARK(pushPendingThroughSyncService)
        ->Iterations(1)
        ->Repetitions(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
BENCHMARK(postTheSameBodiesWithABareClient)
        ->Iterations(1)
        ->Repetitions(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TerminalServices::Options options;
    options.secureStore = std::make_unique<InMemorySecureStore>();
    TerminalServices services(std::move(options));

    DemoBackendProcess demo;
    if (!demo.isRunning()) {
        fprintf(stderr, "the demo back end did not start:\n%s\n", demo.output().constData());
        return 1;
    }
    g_demo = &demo;
    g_token = demo.signIn();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
