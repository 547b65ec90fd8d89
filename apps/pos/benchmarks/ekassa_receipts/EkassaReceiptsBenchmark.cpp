// The fiscal receipts screen opened over 5,000 records on the demo back end:
// from making the screen until its list of the newest 200 and the three counts
// are drawn, against the same four requests (the page and one count per
// status) over the bare client. The goal is the screen within 300 ms.

#include "../BenchPair.h"
#include "../BenchStart.h"

#include "DemoBackendProcess.h"

#include "platform/api/ApiClient.h"
#include "core/integrations/ekassa/EkassaService.h"
#include "features/integrations/EkassaReceiptsScreen.h"
#include "core/app/TerminalServices.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QUrlQuery>

#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Must not fall below EkassaService::kListLimit, or the row check in openScreen aborts the run.
constexpr int kRecords = 5000;
constexpr int kRounds = 15;

// Tests the condition before the deadline on each pass, so a condition met late still passes;
// otherwise the program aborts after 30 seconds.
template<typename Predicate>
void spinUntil(Predicate done)
{
    QDeadlineTimer deadline(30000);
    while (!done()) {
        if (deadline.hasExpired())
            qFatal("timed out");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace

int main(int argc, char **argv)
{
    BenchStart::Process<QApplication> process(argc, argv, {.demo = true});
    DemoBackendProcess &demo = *process.demo;
    const DemoBackendProcess::Reply seeded = demo.request(
            "POST", QStringLiteral("/control/orders/seed"), QJsonObject{{"count", kRecords}});
    const QJsonArray ids = seeded.body.toObject().value("data").toObject().value("ids").toArray();
    // A missing or misshapen reply turns into an empty array through the JSON conversions, so this
    // one size check catches that as well as a short seed.
    if (ids.size() != kRecords)
        qFatal("seeding the orders failed (%d)", seeded.status);
    // One request per order, all before any timing. Every third index is pending, which makes
    // 1,667 pending and 3,333 failed; no record is seeded as sent.
    for (int i = 0; i < kRecords; ++i) {
        const DemoBackendProcess::Reply made =
                demo.request("POST", QStringLiteral("/control/ekassa/") + ids.at(i).toString(),
                             QJsonObject{{"status", i % 3 == 0 ? "pending" : "failed"}});
        if (made.status != 200)
            qFatal("seeding the fiscal records failed (%d)", made.status);
    }
    BenchStart::signInTerminal(demo, QStringLiteral("1111"));
    ApiClient api(demo.baseUrl(), TerminalServices::current().secureStorage());
    EkassaService ekassa(api, EkassaService::Clock::system(), [] { return true; });
    QWidget window;
    window.resize(1366, 768);
    window.show();

    // Builds a new screen each round. The unique_ptr deletes it when the lambda returns, after the
    // time is read, and a deleted child leaves its parent's list, so the window does not delete it
    // again.
    auto openScreen = [&] {
        QElapsedTimer timer;
        timer.start();
        auto screen = std::make_unique<EkassaReceiptsScreen>(
                EkassaReceiptsScreen::Sources{.service = ekassa, .back = {}}, &window);
        screen->resize(window.size());
        screen->show();
        // Found by object name, so the name here must match the one the screen gives its list.
        auto *list = screen->findChild<QListView *>(QStringLiteral("ekassaList"));
        spinUntil([&] { return !screen->isLoading() && list->model()->rowCount() > 0; });
        // Paints at once rather than queueing an update, so the drawing falls inside the measured
        // time.
        screen->repaint();
        const double elapsed = BenchPair::millisecondsOf(timer);
        // A full page is required, so a round that showed only part of the list cannot pass as a
        // fast one. The check runs after the clock is read.
        if (list->model()->rowCount() != EkassaService::kListLimit)
            qFatal("the list holds %d records", list->model()->rowCount());
        return elapsed;
    };
    // Each request is waited for before the next starts, so the figure is the sum of four round
    // trips.
    auto bareRequests = [&] {
        QElapsedTimer timer;
        timer.start();
        // An empty status leaves the parameter out, so the first request is not narrowed to one
        // status.
        const auto ask = [&](const QString &status, int limit) {
            QUrlQuery query;
            if (!status.isEmpty())
                query.addQueryItem(QStringLiteral("status"), status);
            query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
            query.addQueryItem(QStringLiteral("offset"), QStringLiteral("0"));
            QCoro::waitFor(api.get(QStringLiteral("/integrations/ekassa/receipts"), query));
        };
        ask(QString(), EkassaService::kListLimit);
        // The limit of 1 asks for at most one record per status, keeping these replies small
        // beside the full page.
        for (const char *status : {"sent", "pending", "failed"})
            ask(QString::fromLatin1(status), 1);
        return BenchPair::millisecondsOf(timer);
    };
    // The order of the arguments matters: the screen's times land in samples.project and the plain
    // requests' in samples.bare, which the note prints in that order.
    const BenchPair::Samples samples = BenchPair::alternate(kRounds, openScreen, bareRequests);
    BenchPair::reportMedians(QStringLiteral("receipts screen, 5,000 records"), QStringLiteral("ms"),
                             samples,
                             QStringLiteral("open to list and counts drawn; worst %1 vs %2 ms")
                                     .arg(BenchPair::percentile(samples.project, 1.0), 0, 'f', 1)
                                     .arg(BenchPair::percentile(samples.bare, 1.0), 0, 'f', 1));
    return 0;
}
