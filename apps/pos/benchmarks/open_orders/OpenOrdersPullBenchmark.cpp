// The open-orders pull of 1,000 open orders of five lines each from the demo
// back end: the first run into an empty store (every order, line and payment
// inserted) and the steady state (everything already stored: the cost every
// sync cycle pays), beside a bare QNetworkAccessManager GET of the same list
// that only waits for the body.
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
#include "core/sync/SyncService.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kOrders = 1000;
constexpr int kLines = 5;

DemoBackendProcess *g_demo = nullptr;
QString g_token;

class Offline : public NetworkMonitor
{
public:
    QCoro::Task<QStringList> activeKinds() override { co_return QStringList{"none"}; }
};

// A sync service over its own store, signed in to the demo back end.
struct Terminal
{
    Terminal()
        : api(g_demo->baseUrl())
        , events(api)
        , staff(api, AppSecureStorage::instance())
        , db(dir.filePath("velmora.sqlite"))
        , sync(db, api, AppSecureStorage::instance(), network, events, staff, diagnostics)
    {
    }

    qint64 storedOrders() { return QCoro::waitFor(db.orders().count()); }

    QTemporaryDir dir;
    ApiClient api;
    Offline network;
    EventReporter events;
    StaffCredentialsCache staff;
    DiagnosticsLog diagnostics{AppSecureStorage::instance()};
    AppDatabase db;
    SyncService sync;
};

void firstRunIntoAnEmptyStore(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto terminal = std::make_unique<Terminal>();
        state.ResumeTiming();

        QCoro::waitFor(terminal->sync.pullOpenOrders());

        state.PauseTiming();
        if (terminal->storedOrders() != kOrders)
            state.SkipWithError("not every order was stored");
        terminal.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kOrders);
}

void steadyStateEveryOrderStored(benchmark::State &state)
{
    Terminal terminal;
    QCoro::waitFor(terminal.sync.pullOpenOrders());
    if (terminal.storedOrders() != kOrders) {
        state.SkipWithError("the first run did not store every order");
        return;
    }
    for (auto _ : state)
        QCoro::waitFor(terminal.sync.pullOpenOrders());
    state.SetItemsProcessed(state.iterations() * kOrders);
}

void bareGetOfTheSameList(benchmark::State &state)
{
    QNetworkAccessManager manager;
    for (auto _ : state) {
        QNetworkRequest request(QUrl(g_demo->baseUrl() + "/orders/open"));
        request.setRawHeader("Authorization", "Bearer " + g_token.toUtf8());
        QNetworkReply *reply = manager.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        benchmark::DoNotOptimize(reply->readAll());
        reply->deleteLater();
    }
    state.SetItemsProcessed(state.iterations() * kOrders);
}

} // namespace

BENCHMARK(firstRunIntoAnEmptyStore)
        ->Iterations(1)
        ->Repetitions(5)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
BENCHMARK(steadyStateEveryOrderStored)
        ->Iterations(1)
        ->Repetitions(9)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
BENCHMARK(bareGetOfTheSameList)
        ->Iterations(1)
        ->Repetitions(9)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The summary line of every run would swamp the report.
    QLoggingCategory::setFilterRules(QStringLiteral("velmora.sync.orders.info=false"));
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
    QCoro::waitFor(AppSecureStorage::instance().write(SecureStoreKeys::kAccessToken, g_token));
    const DemoBackendProcess::Reply seeded = demo.request(
            "POST", "/control/orders/seed", QJsonObject{{"count", kOrders}, {"lines", kLines}});
    if (seeded.status != 200) {
        fprintf(stderr, "seeding the open orders failed (%d)\n", seeded.status);
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
