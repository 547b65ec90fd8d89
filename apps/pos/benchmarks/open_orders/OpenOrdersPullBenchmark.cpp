// The open-orders pull of 1,000 open orders of five lines each from the demo
// back end in the steady state (everything already stored: the cost every
// sync cycle pays), beside a bare QNetworkAccessManager GET of the same list
// that only waits for the body. Each round seeds a fresh demo back end; the
// first pull into the empty store is noted beside.
#include "../BenchPair.h"
#include "../BenchStart.h"

#include "DemoBackendProcess.h"

#include "platform/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/auth/StaffCredentialsCache.h"
#include "platform/connectivity/NetworkMonitor.h"
#include "core/database/AppDatabase.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/SyncService.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <QCoroTask>

#include <memory>
#include <vector>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

constexpr int kOrders = 1000;
constexpr int kLines = 5;

constexpr int kRounds = 5;
constexpr int kPullsPerRound = 5;

class Offline : public NetworkMonitor
{
public:
    QCoro::Task<QStringList> activeKinds() override { co_return QStringList{"none"}; }
};

// A sync service over its own store, signed in to the demo back end.
struct Terminal
{
    explicit Terminal(const DemoBackendProcess &demo)
        : api(demo.baseUrl(), TerminalServices::current().secureStorage())
        , events(api, TerminalServices::current().secureStorage())
        , staff(api, TerminalServices::current().secureStorage())
        , db(dir.filePath("velmora.sqlite"))
        , sync(db, api, TerminalServices::current().secureStorage(), network, events, staff,
               diagnostics)
    {
    }

    qint64 storedOrders() { return QCoro::waitFor(db.orders().count()); }

    QTemporaryDir dir;
    ApiClient api;
    Offline network;
    EventReporter events;
    StaffCredentialsCache staff;
    DiagnosticsLog diagnostics{TerminalServices::current().secureStorage()};
    AppDatabase db;
    SyncService sync;
};

// A fresh demo back end holding the open orders, with the token written to
// the secure store.
std::unique_ptr<DemoBackendProcess> seededDemo(QString *token)
{
    auto demo = BenchStart::startedDemo();
    *token = BenchStart::signInTerminal(*demo);
    const DemoBackendProcess::Reply seeded = demo->request(
            "POST", "/control/orders/seed", QJsonObject{{"count", kOrders}, {"lines", kLines}});
    if (seeded.status != 200)
        qFatal("seeding the open orders failed (%d)", seeded.status);
    return demo;
}

std::vector<double> g_firstRuns;

double steadyStateEveryOrderStored()
{
    QString token;
    const auto demo = seededDemo(&token);
    Terminal terminal(*demo);
    QElapsedTimer first;
    first.start();
    QCoro::waitFor(terminal.sync.pullOpenOrders());
    g_firstRuns.push_back(BenchPair::millisecondsOf(first));
    if (terminal.storedOrders() != kOrders)
        qFatal("the first run did not store every order");
    std::vector<double> each;
    for (int n = 0; n < kPullsPerRound; ++n) {
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(terminal.sync.pullOpenOrders());
        each.push_back(BenchPair::millisecondsOf(timer));
    }
    return BenchPair::median(each);
}

double bareGetOfTheSameList()
{
    QString token;
    const auto demo = seededDemo(&token);
    QNetworkAccessManager manager;
    std::vector<double> each;
    // The first GET opens the connection, as the terminal's first pull does.
    for (int n = 0; n <= kPullsPerRound; ++n) {
        QElapsedTimer timer;
        timer.start();
        QNetworkRequest request(QUrl(demo->baseUrl() + "/orders/open"));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply *reply = manager.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        if (reply->readAll().isEmpty())
            qFatal("the bare GET gave nothing");
        reply->deleteLater();
        if (n > 0)
            each.push_back(BenchPair::millisecondsOf(timer));
    }
    return BenchPair::median(each);
}

} // namespace

int main(int argc, char **argv)
{
    // The summary line of every run would swamp the report.
    BenchStart::Process<QGuiApplication> process(
            argc, argv, {.logRules = QStringLiteral("velmora.sync.orders.info=false")});

    const BenchPair::Samples samples =
            BenchPair::alternate(kRounds, steadyStateEveryOrderStored, bareGetOfTheSameList);
    BenchPair::reportMedians(QStringLiteral("pull 1,000 open orders (steady)"),
                             QStringLiteral("ms"), samples,
                             QStringLiteral("first pull into an empty store: %1 ms")
                                     .arg(BenchPair::median(g_firstRuns), 0, 'f', 1));
    return 0;
}
