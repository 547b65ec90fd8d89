// A terminal in the lab as the program runs it: this test program's own
// services (the TerminalServices every test program has), tied to a tenant,
// on the real ports and with the real periods. As the lab tests ask, it keeps
// open orders in its store, reads the master's open orders as a slave, and
// shows the terminals screen through the router.
#include "LabTerminals.h"

#include "core/app/TerminalServices.h"
#include "platform/async/Detached.h"
#include "core/database/AppDatabase.h"
#include "core/lan/LanClient.h"
#include "core/lan/LanKey.h"
#include "core/router/AppRouter.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "features/module/FeatureRegistry.h"
#include "features/terminals/TerminalsModule.h"
#include "ui/router/RouterView.h"

#include "TaskWait.h"
#include "fixtures/ProgramServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using namespace lab;

// Two open orders (one synced, with two lines), and what the master never
// serves: a paid order and another restaurant's open one.
void seedOpenOrders(const QString &tenant)
{
    AppDatabase &db = TerminalServices::current().database();
    waitOrThrow(db.transaction([&db, tenant](Session &s) {
        const OrdersTable &orders = db.orders();
        orders.insert(s,
                      OrdersCompanion::insert("o-lab-synced", tenant, "DINE_IN",
                                              {.serverId = QStringLiteral("srv-lab-1"),
                                               .status = QStringLiteral("PREPARING"),
                                               .tableId = QStringLiteral("tbl_salon_1"),
                                               .totalAmount = 20.5}));
        orders.insert(s, OrdersCompanion::insert("o-lab-local", tenant, "TAKEAWAY"));
        orders.insert(s,
                      OrdersCompanion::insert("o-lab-paid", tenant, "DINE_IN",
                                              {.status = QStringLiteral("PAID")}));
        orders.insert(s,
                      OrdersCompanion::insert("o-lab-foreign", QStringLiteral("lab-elsewhere"),
                                              "DINE_IN"));
        const OrderItemsTable &items = db.orderItems();
        items.insert(s,
                     OrderItemsCompanion::insert("l-lab-1", "o-lab-synced", "prd_plov", "Şah plov",
                                                 1, 18.5, 18.5));
        items.insert(
                s,
                OrderItemsCompanion::insert("l-lab-2", "o-lab-synced", "prd_tea", "Çay", 1, 2, 2));
        items.insert(
                s, OrderItemsCompanion::insert("l-lab-3", "o-lab-paid", "prd_tea", "Çay", 1, 2, 2));
    }));
}

// "<id>/<clientOrderId>:<line ids joined by +, or ->" per order, joined by ",".
QByteArray ordersSummary(const QByteArray &body)
{
    QStringList orders;
    const QJsonArray data =
            QJsonDocument::fromJson(body).object().value(QStringLiteral("data")).toArray();
    for (const QJsonValue &value : data) {
        const QJsonObject order = value.toObject();
        QStringList lines;
        for (const QJsonValue &line : order.value(QStringLiteral("items")).toArray())
            lines.append(line.toObject().value(QStringLiteral("id")).toString());
        orders.append(order.value(QStringLiteral("id")).toString() + QLatin1Char('/')
                      + order.value(QStringLiteral("clientOrderId")).toString() + QLatin1Char(':')
                      + (lines.isEmpty() ? QStringLiteral("-") : lines.join(QLatin1Char('+'))));
    }
    return orders.join(QLatin1Char(',')).toUtf8();
}

// A slave's signed read of its master's open orders; says "@orders <status>
// <summary>" or "@orders failed <why>". True when the master answered.
QCoro::Task<bool> readMastersOpenOrders(LanClient *client, QString masterId)
{
    try {
        if (!co_await client->healthCheck(masterId)) {
            say("@orders failed no healthy master");
            co_return false;
        }
        const LanReply reply =
                co_await client->request(QByteArrayLiteral("GET"), QStringLiteral("/orders/open"));
        say("@orders " + QByteArray::number(reply.status) + ' ' + ordersSummary(reply.body));
        co_return true;
    } catch (const std::exception &error) {
        say("@orders failed " + QByteArray(error.what()));
        co_return false;
    }
}

// "@screen <badge> <peer rows, a master-marked one with *, or ->", or "@screen none".
QByteArray screenSummary(const QWidget &view)
{
    const auto *screen = view.findChild<QWidget *>(QStringLiteral("terminalsScreen"));
    const auto *badge =
            screen ? screen->findChild<QLabel *>(QStringLiteral("terminalsSelfBadge")) : nullptr;
    if (!screen || !screen->isVisible() || !badge)
        return "@screen none";
    QStringList rows;
    for (const QWidget *row : screen->findChildren<QWidget *>()) {
        if (!row->objectName().startsWith(QLatin1String("terminalsPeer_")))
            continue;
        rows.append(row->objectName().mid(14)
                    + (row->findChild<QLabel *>(QStringLiteral("terminalsPeerMaster"))
                               ? QStringLiteral("*")
                               : QString()));
    }
    rows.sort();
    return "@screen " + badge->text().toUtf8() + ' '
            + (rows.isEmpty() ? QByteArray("-") : rows.join(QLatin1Char(',')).toUtf8());
}

TEST(LanLabChild, RunsTheProgramsServices)
{
    const QString device = qEnvironmentVariable(kProgramVariable);
    if (device.isEmpty())
        GTEST_SKIP() << "runs only as a program terminal of the lab tests";
    const QString tenant = qEnvironmentVariable(kTenantVariable);
    const auto asked = [](const char *variable) {
        return qEnvironmentVariable(variable) == QLatin1String("1");
    };
    // The terminal is tied to the restaurant as a sign-in leaves it.
    waitOrThrow(programSecureStorage().write(SecureStoreKeys::kTenantId, tenant));
    if (asked(kSeedOrdersVariable))
        seedOpenOrders(tenant);
    LanSyncServiceInterface &lan = TerminalServices::current().lanSync();
    waitOrThrow(lan.start(device));

    // Its state, said whenever it changes.
    QByteArray lastState;
    const auto report = [&] {
        QStringList peers;
        for (const LanPeer &peer : lan.peers())
            peers.append(peer.deviceId);
        const QString master = lan.status().masterDeviceId;
        const QByteArray state = "@state " + QByteArray(roleWord(lan.role())) + ' '
                + (master.isEmpty() ? QByteArray("-") : master.toUtf8()) + ' '
                + (peers.isEmpty() ? QByteArray("-") : peers.join(QLatin1Char(',')).toUtf8());
        if (state != lastState)
            say(lastState = state);
    };

    // A slave reads its master's open orders until the master answers.
    LanClient client;
    client.setIdentity(LanKey::fromTenantId(tenant), device);
    bool ordersRead = false;
    bool reading = false;
    const auto readOrders = [&] {
        if (!asked(kReadOrdersVariable) || ordersRead || reading || lan.role() != LanRole::slave)
            return;
        const LanSyncStatus status = lan.status();
        client.setMaster(status.masterIp);
        reading = true;
        QCoro::connect(readMastersOpenOrders(&client, status.masterDeviceId), &client,
                       [&](bool answered) {
                           ordersRead = answered;
                           reading = false;
                       });
    };

    // The terminals screen as the program opens it: its module's page, shown
    // by the router's view, to a manager.
    FeatureRegistry registry;
    std::unique_ptr<RouterView> view;
    QByteArray lastScreen;
    if (asked(kScreenVariable)) {
        std::vector<std::unique_ptr<FeatureModule>> modules;
        modules.push_back(std::make_unique<TerminalsModule>(TerminalServices::current().lanSync(),
                                                            TerminalServices::current().router()));
        registry.install(std::move(modules));
        AppRouter &router = TerminalServices::current().router();
        router.setSessionSource([] {
            return RouterSession{.signedIn = true, .stage = SignInStage::pin, .manager = true};
        });
        view = std::make_unique<RouterView>(router);
        view->resize(1366, 768);
        view->show();
        router.go(QStringLiteral("/settings/terminals"));
    }

    lan.onRoleChanged(&client, report);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        report();
        readOrders();
        if (view) {
            const QByteArray screen = screenSummary(*view);
            if (screen != lastScreen)
                say(lastScreen = screen);
        }
    });
    poll.start(100);
    say("@started " + lan.localAddress().toUtf8());
    report();
    runUntilOrphaned(180000);
}

} // namespace
