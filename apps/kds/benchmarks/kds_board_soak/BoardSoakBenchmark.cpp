// 10,000 order events through the kitchen board's controller: created,
// updated through the kitchen's stages and paid, some twice and some out of
// order, with a silent reload from the demo back end after every 450 events
// and at most 200 orders on the board. Prints the resident memory at events
// 1,000 and 10,000 and the median and 99th percentile of one event's time.
// Goals: under 1 MB growth between the two, median under 0.2 ms.
#include "core/app/KdsServices.h"
#include "core/auth/AuthService.h"
#include "core/board/KdsController.h"
#include "core/realtime/RealtimeService.h"
#include "platform/storage/InMemorySecureStore.h"

#include "DemoBackendProcess.h"

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velmora::platform;

namespace {

constexpr int kEvents = 10000;
constexpr int kReloadEvery = 450;
// New orders stop 20 short of this, so the span of order numbers still in play stays at 180 or
// less.
constexpr int kMaxOrders = 200;

// Takes the number from the VmRSS line: "VmRSS:   51200 kB" gives 51200. Returns -1 when the file
// cannot be opened or has no such line, so a printed -1 means that nothing was measured.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The number alone fixes the id, items and quantity, so two events of one order differ just in
// their status. The minus binds before %, and the remainder keeps its sign: n = 3700 gives -100,
// opened 100 seconds ago, so no order is older than an hour.
QJsonObject orderJson(int n, const QString &status, const QDateTime &now)
{
    return {{"id", QStringLiteral("ord_soak_%1").arg(n)},
            {"orderNumber", QString::number(n)},
            {"status", status},
            {"openedAt", now.addSecs(-n % 3600).toUTC().toString(Qt::ISODate)},
            {"items",
             QJsonArray{QJsonObject{{"productName", "Şah plov"},
                                    {"kitchenId", "kitchen"},
                                    {"quantity", 1 + n % 3}},
                        QJsonObject{{"productName", "Çay"}, {"kitchenId", "bar"}}}}};
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object, which picks its platform plugin while it is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    DemoBackendProcess demo;
    if (!demo.isRunning()) {
        std::fprintf(stderr, "the demo back end did not start: %s\n", demo.output().constData());
        return 1;
    }
    velmora::kds::KdsServices::Options options;
    options.apiBase = demo.baseUrl();
    options.secureStore = std::make_unique<InMemorySecureStore>();
    options.realtimeOrigin = QStringLiteral("http://192.0.2.1"); // events come from here
    velmora::kds::KdsServices services(std::move(options));
    // The brand goes first, as login sends the slug that checkBrand left in the state.
    if (!QCoro::waitFor(services.auth().checkBrand("velmora-demo"))
        || !QCoro::waitFor(services.auth().login("kitchen@velmora-demo.test", "kitchen1234"))) {
        std::fprintf(stderr, "the kitchen could not sign in\n");
        return 1;
    }
    velmora::kds::KdsController &board = services.controller();
    // Signing in starts the board by itself; its first load has to be over before the timed loop,
    // or it would fall among the events.
    if (!QTest::qWaitFor([&] { return board.isStarted() && !board.state().loading; }, 30000))
        return 1;

    // The events, made first: a window of orders moving through their stages.
    const QStringList stages{"OPEN", "PREPARING", "READY", "SERVED", "PAID"};
    const QDateTime now = QDateTime::currentDateTime();
    // A fixed seed gives the same sequence on each run, so figures can be compared.
    QRandomGenerator random(46);
    std::vector<velmora::kds::RealtimeEvent> events;
    events.reserve(kEvents);
    std::vector<int> stageOf;
    // Orders below this number are all paid. stageOf is indexed by order number and holds an index
    // into stages.
    int next = 0;
    while (int(events.size()) < kEvents) {
        const int open = int(stageOf.size()) - next;
        int n;
        if (open < kMaxOrders - 20 && random.bounded(3) == 0) {
            n = int(stageOf.size());
            stageOf.push_back(0);
        } else {
            // With an empty window the bound is raised to 1 and n equals the size: there is no
            // order to move, so the draw is dropped and the loop tries again.
            n = next + random.bounded(std::max(open, 1));
            if (n >= int(stageOf.size()))
                continue;
            // A paid order drawn again stays paid and sends another order.paid.
            if (stageOf[n] < stages.size() - 1)
                ++stageOf[n];
        }
        const QString status = stages[stageOf[n]];
        const QString name = stageOf[n] == 0 ? "order.created"
                : status == "PAID"           ? "order.paid"
                                             : "order.updated";
        events.push_back({name, orderJson(n, status, now)});
        if (random.bounded(10) == 0 && int(events.size()) < kEvents)
            events.push_back(events.back()); // heard twice
        if (random.bounded(10) == 0 && events.size() > 2)
            std::swap(events[events.size() - 1], events[events.size() - 2]); // out of order
        // Moves past the paid run at the front: with 5 and 6 paid and 7 ready, next goes from 5 to
        // 7, while a paid 9 stays in the window until 7 and 8 are paid too.
        while (next < int(stageOf.size()) && stageOf[next] == stages.size() - 1)
            ++next;
    }
    events.resize(kEvents);

    std::vector<qint64> nanos;
    nanos.reserve(kEvents);
    long at1000 = 0;
    long at10000 = 0;
    qsizetype largest = 0;
    QElapsedTimer timer;
    for (int i = 0; i < kEvents; ++i) {
        timer.start();
        board.onEvent(events[i]);
        nanos.push_back(timer.nsecsElapsed());
        largest = std::max(largest, board.state().orders.size());
        // Outside the timed span. The reloads come after events 450, 900 and so on up to 9,900, 22
        // in all.
        if ((i + 1) % kReloadEvery == 0)
            QCoro::waitFor(board.refreshSilently());
        if (i + 1 == 1000)
            at1000 = residentKiB();
    }
    at10000 = residentKiB();
    std::sort(nanos.begin(), nanos.end());
    // With 10,000 sorted times these are the entries at 5,000 and 9,900; 150,000 ns prints as 0.15
    // ms.
    const double medianMs = nanos[nanos.size() / 2] / 1e6;
    const double p99Ms = nanos[nanos.size() * 99 / 100] / 1e6;
    std::printf("kds_board_soak: %d events, at most %lld orders on the board\n", kEvents,
                static_cast<long long>(largest));
    std::printf("  resident memory: %ld KiB at event 1000, %ld KiB at event 10000 (growth %ld "
                "KiB; goal under 1024)\n",
                at1000, at10000, at10000 - at1000);
    std::printf("  per event: median %.4f ms (goal under 0.2), p99 %.4f ms\n", medianMs, p99Ms);
    board.stop();
    return 0;
}
