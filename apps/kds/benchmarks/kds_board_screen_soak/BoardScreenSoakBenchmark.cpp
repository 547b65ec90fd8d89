// 10,000 order events through the kitchen board with its screen drawn
// offscreen in the reference window (1366 x 800): created, moved through the
// kitchen's stages and paid, some twice and some out of order, with a silent
// reload from the demo back end after every 450 events and at most 200 orders
// on the board. Each event is timed until its frame is painted. Prints the
// resident memory at events 1,000 and 10,000 and the median, p99 and largest
// per-event time, and the same of the processor time the program's thread
// spent on it (on a busy machine the wall time also holds the waits for a
// core). Goals: p99 under 16 ms, under 2 MB growth between the two. Also the
// resident memory when the board first held its most orders: the memory a
// board takes grows with its cards and is not given back when they go, so the
// growth from there to the end tells a leak from a larger board.
// A first argument gives another count of events (a quick look; the memory
// figure wants at least 1,000). The frame's p99 and median end as BENCH| rows
// for scripts/bench.
#include "core/app/KdsServices.h"
#include "core/auth/AuthService.h"
#include "core/board/KdsController.h"
#include "core/realtime/RealtimeService.h"
#include "platform/storage/InMemorySecureStore.h"
#include "platform/theme/AppFonts.h"
#include "ui/board/KdsScreen.h"
#include "ui/theme/KdsTheme.h"
#include "uikit/ThemeApplication.h"

#include "DemoBackendProcess.h"

#include <QApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

using namespace velmora::platform;
using namespace velmora::uikit;

namespace {

constexpr int kScreenEvents = 10000;
constexpr int kScreenReloadEvery = 450;
constexpr int kScreenMaxOrders = 200;

qint64 threadCpuNanos()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

long screenResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

QJsonObject screenOrderJson(int n, const QString &status, const QDateTime &now)
{
    return {{"id", QStringLiteral("ord_screen_%1").arg(n)},
            {"orderNumber", QString::number(n)},
            {"status", status},
            {"orderType", n % 4 == 0 ? "TAKEAWAY" : "DINE_IN"},
            // Opened in the order they come, over the last hour: new cards
            // join the end of the board, and urgencies mix.
            {"openedAt", now.addSecs(std::min(0, n - 3600)).toUTC().toString(Qt::ISODate)},
            {"items",
             QJsonArray{QJsonObject{{"productName", "Şah plov"},
                                    {"categoryName", "Isti yeməklər"},
                                    {"kitchenId", "kitchen"},
                                    {"quantity", 1 + n % 3}},
                        QJsonObject{{"productName", "Çay"},
                                    {"categoryName", "İçkilər"},
                                    {"kitchenId", "bar"}}}}};
}

// Counts the frames painted in a window.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int eventCount = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : kScreenEvents;
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false\n*.info=false"));
    AppFonts::loadInter();
    applyThemeToApplication(velmora::kds::AppTheme::dark());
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
    if (!QCoro::waitFor(services.auth().checkBrand("velmora-demo"))
        || !QCoro::waitFor(services.auth().login("kitchen@velmora-demo.test", "kitchen1234"))) {
        std::fprintf(stderr, "the kitchen could not sign in\n");
        return 1;
    }
    velmora::kds::KdsController &board = services.controller();

    QWidget window;
    window.resize(velmora::kds::AppTheme::kReferenceWidth,
                  velmora::kds::AppTheme::kReferenceHeight);
    auto *screen =
            new velmora::kds::KdsScreen({.controller = board, .auth = services.auth()}, &window);
    screen->resize(window.size());
    window.show();
    if (!QTest::qWaitFor([&] { return board.isStarted() && !board.state().loading; }, 30000))
        return 1;
    PaintCounter counter;
    app.installEventFilter(&counter);

    // The events, made first: a window of orders moving through their stages.
    const QStringList stages{"OPEN", "PREPARING", "READY", "SERVED", "PAID"};
    const QDateTime now = QDateTime::currentDateTime();
    QRandomGenerator random(47);
    std::vector<velmora::kds::RealtimeEvent> events;
    events.reserve(eventCount);
    std::vector<int> stageOf;
    int next = 0;
    while (int(events.size()) < eventCount) {
        const int open = int(stageOf.size()) - next;
        int n;
        if (open < kScreenMaxOrders - 20 && random.bounded(3) == 0) {
            n = int(stageOf.size());
            stageOf.push_back(0);
        } else {
            n = next + random.bounded(std::max(open, 1));
            if (n >= int(stageOf.size()))
                continue;
            if (stageOf[n] < stages.size() - 1)
                ++stageOf[n];
        }
        const QString status = stages[stageOf[n]];
        const QString name = stageOf[n] == 0 ? "order.created"
                : status == "PAID"           ? "order.paid"
                                             : "order.updated";
        events.push_back({name, screenOrderJson(n, status, now)});
        if (random.bounded(10) == 0 && int(events.size()) < eventCount)
            events.push_back(events.back()); // heard twice
        if (random.bounded(10) == 0 && events.size() > 2)
            std::swap(events[events.size() - 1], events[events.size() - 2]); // out of order
        while (next < int(stageOf.size()) && stageOf[next] == stages.size() - 1)
            ++next;
    }
    events.resize(eventCount);

    std::vector<qint64> nanos;
    std::vector<qint64> cpuNanos;
    nanos.reserve(eventCount);
    cpuNanos.reserve(eventCount);
    long at1000 = 0;
    long at10000 = 0;
    long atLargest = 0;
    int largestAt = 0;
    qsizetype largest = 0;
    QElapsedTimer timer;
    for (int i = 0; i < eventCount; ++i) {
        const qint64 cpuBefore = threadCpuNanos();
        timer.start();
        board.onEvent(events[i]);
        // The frame: the layouts, then the paint the change asked for.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        nanos.push_back(timer.nsecsElapsed());
        cpuNanos.push_back(threadCpuNanos() - cpuBefore);
        if (board.state().orders.size() > largest) {
            largest = board.state().orders.size();
            atLargest = screenResidentKiB();
            largestAt = i + 1;
        }
        if ((i + 1) % kScreenReloadEvery == 0)
            QCoro::waitFor(board.refreshSilently());
        // Cards that left go at their deferred deletion, as the event loop
        // does between frames.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (i + 1 == std::min(1000, eventCount))
            at1000 = screenResidentKiB();
    }
    at10000 = screenResidentKiB();
    const auto percentile = [](std::vector<qint64> values, int share) {
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, values.size() * share / 100)] / 1e6;
    };
    std::printf("kds_board_screen_soak: %d events, at most %lld orders on the board, %d paints\n",
                eventCount, static_cast<long long>(largest), counter.paints);
    std::printf("  resident memory: %ld KiB at event 1000, %ld KiB at event %d (growth %ld "
                "KiB; goal under 2048)\n",
                at1000, at10000, eventCount, at10000 - at1000);
    std::printf("  resident memory when the board first held %lld orders (event %d): %ld KiB; "
                "growth from there to the end %ld KiB\n",
                static_cast<long long>(largest), largestAt, atLargest, at10000 - atLargest);
    std::printf("  per event to the painted frame: median %.3f ms, p99 %.3f ms (goal under 16), "
                "largest %.3f ms\n",
                percentile(nanos, 50), percentile(nanos, 99), percentile(nanos, 100));
    std::printf("  processor time per event: median %.3f ms, p99 %.3f ms, largest %.3f ms\n",
                percentile(cpuNanos, 50), percentile(cpuNanos, 99), percentile(cpuNanos, 100));
    // The rows scripts/bench gathers ("BENCH|name|unit|project|bare|ratio|note|
    // project min|bare min"): the frame's wall time beside the processor time
    // of the same events, whose difference is the wait for a core.
    for (const int share : {99, 50}) {
        const double wall = percentile(nanos, share);
        const double cpu = percentile(cpuNanos, share);
        std::printf("BENCH|kitchen board frame %s, %d events|ms|%.3f|%.3f|%.2f|bare: the "
                    "processor time of the same events; largest %.1f ms||\n",
                    share == 99 ? "p99" : "median", eventCount, wall, cpu, cpu > 0 ? wall / cpu : 0,
                    percentile(nanos, 100));
    }
    std::fflush(stdout);
    app.removeEventFilter(&counter);
    board.stop();
    return 0;
}
