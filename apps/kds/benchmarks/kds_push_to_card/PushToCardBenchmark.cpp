// From a cashier's push to the card painted on the kitchen board: the display
// signed in to the demo back end as its kitchen, with its real socket and its
// board screen drawn offscreen in the reference window; a cashier pushes an
// order 50 times, and each is timed from the push's request until the first
// frame that paints the order's card (the cook keeps three cards on the board). Prints the median
// and the 95th percentile. Goal: under 1 s.
#include "core/api/KdsApiAddress.h"
#include "core/app/KdsServices.h"
#include "core/auth/AuthService.h"
#include "core/board/KdsController.h"
#include "platform/storage/InMemorySecureStore.h"
#include "platform/theme/AppFonts.h"
#include "ui/board/KdsScreen.h"
#include "ui/board/OrderCard.h"
#include "ui/theme/KdsTheme.h"
#include "uikit/ThemeApplication.h"

#include "DemoBackendProcess.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velmora::platform;
using namespace velmora::uikit;

namespace {

constexpr int kPushes = 50;

// Notes when each order's card is first painted: the push's own request runs
// the event loop, so the card may be painted before the push has answered
// with the order's id.
class CardPaintWatch : public QObject
{
public:
    QHash<QString, qint64> firstPainted;
    const QElapsedTimer *clock = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            if (auto *card = qobject_cast<velmora::kds::OrderCard *>(watched);
                card && !firstPainted.contains(card->order().id)) {
                // The time is taken once the card's own frame is drawn.
                const bool handled = watched->event(event);
                firstPainted.insert(card->order().id, clock->nsecsElapsed());
                return handled;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QJsonObject cashierPush(int n)
{
    const QString clientId = QStringLiteral("bench-%1").arg(n);
    const QJsonObject order{{"orderType", "DINE_IN"},
                            {"items",
                             QJsonArray{QJsonObject{{"clientItemId", clientId + "-1"},
                                                    {"productId", "prd_plov"},
                                                    {"quantity", 1}},
                                        QJsonObject{{"clientItemId", clientId + "-2"},
                                                    {"productId", "prd_tea"},
                                                    {"quantity", 2}}}}};
    return {{"deviceId", "pos-1"},
            {"items",
             QJsonArray{QJsonObject{{"clientId", clientId},
                                    {"entityType", "order"},
                                    {"operation", "create"},
                                    {"payload", order}}}}};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The orders the cook takes off are remembered in the preferences: those
    // of a throw-away home, not the user's.
    const QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QApplication app(argc, argv);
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
    options.realtimeOrigin = velmora::kds::realtimeUrlOf(demo.baseUrl());
    options.secureStore = std::make_unique<InMemorySecureStore>();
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
    if (!QTest::qWaitFor([&] { return board.state().realtimeConnected && !board.state().loading; },
                         30000)) {
        std::fprintf(stderr, "the board did not connect\n");
        return 1;
    }
    const QString cashier = demo.signIn();
    QElapsedTimer clock;
    CardPaintWatch watch;
    watch.clock = &clock;
    app.installEventFilter(&watch);

    std::vector<qint64> nanos;
    int missed = 0;
    for (int n = 0; n < kPushes; ++n) {
        // The cook takes older orders off, so the next card lands in the first
        // row, in view: a card out of view is never painted.
        while (board.state().orders.size() > 3)
            QCoro::waitFor(board.cancelOrder(board.state().orders.first()));
        QTest::qWait(20);
        clock.start();
        const auto reply = demo.request("POST", "/sync/push", cashierPush(n), cashier);
        const QString id = reply.body.toObject()
                                   .value("data")
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value("serverId")
                                   .toString();
        if (reply.status != 200 || id.isEmpty()) {
            std::fprintf(stderr, "push %d was refused (%d)\n", n, reply.status);
            return 1;
        }
        if (QTest::qWaitFor([&] { return watch.firstPainted.contains(id); }, 10000))
            nanos.push_back(watch.firstPainted.value(id));
        else
            ++missed;
    }
    app.removeEventFilter(&watch);
    std::sort(nanos.begin(), nanos.end());
    if (nanos.empty()) {
        std::fprintf(stderr, "no card was painted\n");
        return 1;
    }
    const double medianMs = nanos[nanos.size() / 2] / 1e6;
    const double p95Ms = nanos[nanos.size() * 95 / 100] / 1e6;
    std::printf("kds_push_to_card: %d pushes, %zu cards painted, %d never painted\n", kPushes,
                nanos.size(), missed);
    std::printf("  push to painted card: median %.1f ms, p95 %.1f ms (goal under 1000)\n", medianMs,
                p95Ms);
    board.stop();
    return missed == 0 ? 0 : 1;
}
