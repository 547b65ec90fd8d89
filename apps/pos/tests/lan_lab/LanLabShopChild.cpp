// The programs of the lab's shop: a forwarder (a terminal's way to the
// server, or the server's way out of its own namespace), and a terminal as
// the program runs it, signed in to the demo back end, selling when told and
// syncing all the time, on the real ports and periods.
#include "LabTerminals.h"

#include "LabForwarder.h"

#include "core/auth/AuthService.h"
#include "core/database/AppDatabase.h"
#include "core/orders/OrderService.h"
#include "core/sync/SyncPush.h"
#include "core/sync/SyncService.h"

#include "fixtures/DemoTerminalRun.h"
#include "TaskWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace lab;

const QString kShopTenant = QStringLiteral("tnt_demo_0001");

TEST(LanLabChild, Forwards)
{
    const QStringList ends =
            qEnvironmentVariable(kForwardVariable).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (ends.size() != 2)
        GTEST_SKIP() << "runs only as a forwarder of the lab tests";
    LabForwarder forwarder;
    ASSERT_TRUE(forwarder.listen(ends.at(0), ends.at(1))) << forwarder.failure().toStdString();
    say("@started " + QByteArray::number(forwarder.port()));
    runUntilOrphaned(600000);
}

CartItem shopLine(const QString &productId, const QString &name, double price, double quantity)
{
    CartItem item;
    item.product = CartProduct{.id = productId,
                               .tenantId = kShopTenant,
                               .categoryId = QStringLiteral("cat_hot"),
                               .name = name,
                               .price = price,
                               .vatRate = 18.0};
    item.quantity = quantity;
    return item;
}

// The orders this terminal made, one id a line: its store also holds the
// copies of other terminals' orders it pulled from the master.
QString ownOrdersPath()
{
    return QDir::home().filePath(QStringLiteral("lab-own-orders"));
}

QStringList ownOrders()
{
    QFile file(ownOrdersPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The sale numbered `number`: two lines to take away; every other one paid in cash.
QCoro::Task<bool> sell(int number)
{
    OrderService &orders = OrderService::instance();
    CartState cart;
    cart.items = {shopLine(QStringLiteral("prd_plov"), QStringLiteral("Şah plov"), 18.5,
                           1.0 + number % 3),
                  shopLine(QStringLiteral("prd_dolma"), QStringLiteral("Yarpaq dolması"), 9.0,
                           1.0)};
    cart.orderType = QStringLiteral("TAKEAWAY");
    const Result<OrderEntity> sold =
            co_await orders.createOrder(cart, QStringLiteral("cashier"), kShopTenant,
                                        QStringLiteral("waiter"), QStringLiteral("Leyla"), 0.0);
    if (!sold)
        co_return false;
    QFile own(ownOrdersPath());
    if (!own.open(QIODevice::Append) || own.write(sold.value().id().toUtf8() + '\n') <= 0)
        co_return false;
    own.close();
    if (number % 2 == 0) {
        const Result<> paid = co_await orders.addPayment(
                QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("CASH"),
                sold.value().id(), std::nullopt, sold.value().totalAmount());
        if (!paid)
            co_return false;
    }
    co_return true;
}

// What its store holds: "@order <id> <status> <lines> <paid amount>" per
// order it made, "@entry <the entry as a push sends it> <status>" per queue entry,
// then "@reported <entries not yet processed>" (each also as "@unsynced").
QCoro::Task<> report(QString device)
{
    AppDatabase &db = AppDatabase::instance();
    const QStringList own = ownOrders();
    for (const OrderEntity &order : co_await db.orders().select(Query{})) {
        if (!own.contains(order.id()))
            continue;
        const QList<OrderItemEntity> lines = co_await db.getOrderItems(order.id());
        say("@order " + order.id().toUtf8() + ' ' + order.status().toUtf8() + ' '
            + QByteArray::number(lines.size()) + ' '
            + QByteArray::number(order.paidAmount(), 'f', 2));
    }
    int unsynced = 0;
    for (const SyncQueueEntity &row : co_await db.syncQueue().select(Query{})) {
        const QJsonObject item = QJsonDocument::fromJson(SyncPush::body(device, {row}))
                                         .object()
                                         .value(QStringLiteral("items"))
                                         .toArray()
                                         .first()
                                         .toObject();
        say("@entry " + QJsonDocument(item).toJson(QJsonDocument::Compact) + ' '
            + row.status().toUtf8());
        if (row.status() != QLatin1String("processed")) {
            ++unsynced;
            say("@unsynced " + row.entityType().toUtf8() + ' ' + row.operation().toUtf8() + ' '
                + row.status().toUtf8() + ' ' + row.errorMessage().value_or(QString()).toUtf8());
        }
    }
    say("@reported " + QByteArray::number(unsynced));
}

// Told on its standard input: "sell <n> <ms>" (sells until it has made n
// orders, one at most every ms, saying "@sold <count>" after each) and
// "report". It says "@handing" as each sync cycle starts.
TEST(LanLabChild, KeepsAShop)
{
    const QString device = qEnvironmentVariable(kShopVariable);
    if (device.isEmpty())
        GTEST_SKIP() << "runs only as a shop terminal of the lab tests";
    AuthService &auth = AuthService::instance();
    ASSERT_NO_FATAL_FAILURE(demorun::signInDemoCashier(auth));
    SyncService &sync = SyncService::instance();
    waitOrThrow(sync.syncNow()); // the menu and tables
    LanSyncServiceInterface &lan = lanSyncProvider();
    waitOrThrow(lan.start(device));

    QByteArray lastState;
    const auto state = [&] {
        const QString master = lan.status().masterDeviceId;
        const QByteArray now = "@state " + QByteArray(roleWord(lan.role())) + ' '
                + (master.isEmpty() ? QByteArray("-") : master.toUtf8()) + " -";
        if (now != lastState)
            say(lastState = now);
    };

    // A sync cycle after another, as fast as they end: online it pushes,
    // offline a slave hands its queue to the master.
    QObject context;
    bool syncing = false;
    int target = 0;
    int paceMs = 0;
    QElapsedTimer sinceSale;
    sinceSale.start();
    bool selling = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &context, [&] {
        state();
        if (!syncing) {
            syncing = true;
            say("@handing");
            QCoro::connect(sync.syncNow(), &context, [&] { syncing = false; });
        }
        if (selling || target == 0 || sinceSale.elapsed() < paceMs)
            return;
        const int count = int(ownOrders().size());
        if (count >= target) {
            say("@sold " + QByteArray::number(count));
            target = 0;
            return;
        }
        selling = true;
        sinceSale.restart();
        QCoro::connect(sell(count), &context, [&, count](bool done) {
            if (done)
                say("@sold " + QByteArray::number(count + 1));
            selling = false;
        });
    });
    tick.start(100);

    QByteArray input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &context, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            commands.setEnabled(false);
            return;
        }
        input.append(buffer, got);
        qsizetype end = -1;
        while ((end = input.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = input.left(end).trimmed().split(' ');
            input.remove(0, end + 1);
            if (words.value(0) == "sell") {
                target = words.value(1).toInt();
                paceMs = words.value(2).toInt();
            }
            else if (words.value(0) == "report")
                QCoro::connect(report(device), &context, [] {});
        }
    });
    say("@started " + lan.localAddress().toUtf8());
    state();
    runUntilOrphaned(300000);
}

} // namespace
