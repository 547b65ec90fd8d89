// A restaurant's terminals in the lab with their internet: the demo back end
// in a namespace of its own, which each terminal reaches only through a
// forwarder on its own loopback (stopping one cuts that terminal's internet,
// not its local network). Two slaves sell without internet while the master
// is killed and started again, a slave is killed in the midst of its
// hand-overs and a slave's bridge port is taken off and put back; once all
// are online again the server must hold each sale once, as sold. And a sale
// made through the selling screen of a slave without internet, and a waiter's
// order posted to the master twice, as a restaurant sees them.
#include "LabTerminals.h"

#include "DemoBackendProcess.h"
#include "LabForwarder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace lab;

// Where each terminal finds the server, on its own loopback.
constexpr int kInternetPort = 18080;
constexpr int kSalesEach = 16;

// An order as a terminal or the server has it.
struct ShopOrder
{
    QString status;
    int lines = 0;
    double paid = 0;
};

class LabShopTest : public LabNetworkTest
{
protected:
    void SetUp() override
    {
        LabNetworkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(sockets.isValid());
        // The server alone in its namespace; its way out is a socket file.
        const LanTestNetwork::Host *serverHost = network.addSecludedHost();
        ASSERT_NE(serverHost, nullptr) << network.failure().toStdString();
        demo = std::make_unique<DemoBackendProcess>(
                QList<QPair<QString, QString>>{},
                [this, serverHost](QProcess &process, const QString &program,
                                   const QStringList &arguments) {
                    network.start(process, *serverHost, program, arguments);
                });
        ASSERT_TRUE(demo->isRunning()) << demo->output().toStdString();
        serverWay = sockets.filePath(QStringLiteral("server.sock"));
        gateway = startForwarder(serverHost, QStringLiteral("unix:") + serverWay,
                                 QStringLiteral("tcp:%1").arg(demo->port()));
        // This test's own way in, to check the server from outside.
        ASSERT_TRUE(here.listen(QStringLiteral("tcp:0"), QStringLiteral("unix:") + serverWay))
                << here.failure().toStdString();
        demo->reachThrough(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(here.port()));
        token = demo->signIn();
        ASSERT_FALSE(token.isEmpty()) << demo->output().toStdString();
    }

    std::unique_ptr<LabTerminal> startForwarder(const LanTestNetwork::Host *host,
                                                const QString &from, const QString &to)
    {
        auto forwarder = std::make_unique<LabTerminal>(
                network, host, QStringLiteral("forwarder"),
                QList<QPair<QString, QString>>{{kForwardVariable, from + QLatin1Char(' ') + to}});
        EXPECT_TRUE(waitFor([&] { return forwarder->started(); }))
                << forwarder->output().toStdString();
        return forwarder;
    }

    // A terminal on a host of its own with its way to the server.
    struct Shop
    {
        const LanTestNetwork::Host *host = nullptr;
        std::unique_ptr<LabTerminal> internet;
        std::unique_ptr<LabTerminal> terminal;
    };

    Shop startShop(const QString &device)
    {
        Shop shop;
        shop.host = network.addHost();
        EXPECT_NE(shop.host, nullptr) << network.failure().toStdString();
        if (!shop.host)
            return shop;
        connectShop(shop);
        shop.terminal = std::make_unique<LabTerminal>(
                network, shop.host, device,
                QList<QPair<QString, QString>>{
                        {kShopVariable, device},
                        {QStringLiteral("VELMORA_SERVER_URL"),
                         QStringLiteral("http://127.0.0.1:%1/api/v1").arg(kInternetPort)}});
        EXPECT_TRUE(waitForStart(*shop.terminal));
        return shop;
    }

    void connectShop(Shop &shop)
    {
        shop.internet = startForwarder(shop.host, QStringLiteral("tcp:%1").arg(kInternetPort),
                                       QStringLiteral("unix:") + serverWay);
    }

    static bool waitForStart(LabTerminal &terminal)
    {
        // Signing in and the first pull come before its start is said.
        return waitFor([&] { return terminal.started(); }, kProgramAgreeMs);
    }

    // Its report: its own orders and the entries it queued itself (not those
    // it took as master), as a push sends them; false when it did not report.
    static bool report(LabTerminal &terminal, std::map<QString, ShopOrder> &orders,
                       QList<QJsonObject> &entries, int &unsynced)
    {
        const qsizetype from = terminal.output().size();
        terminal.tell("report");
        if (!waitFor([&] { return terminal.output().mid(from).contains("@reported "); }))
            return false;
        for (const QByteArray &line : terminal.output().mid(from).split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.value(0) == "@order" && words.size() == 5)
                orders[QString::fromUtf8(words.at(1))] = {QString::fromUtf8(words.at(2)),
                                                          words.at(3).toInt(),
                                                          words.at(4).toDouble()};
            else if (words.value(0) == "@entry" && words.size() == 4 && words.at(3) == "own")
                entries.append(QJsonDocument::fromJson(words.at(1)).object());
            else if (words.value(0) == "@reported")
                unsynced = words.value(1).toInt();
        }
        return true;
    }

    QTemporaryDir sockets;
    std::unique_ptr<DemoBackendProcess> demo;
    QString serverWay;
    std::unique_ptr<LabTerminal> gateway;
    LabForwarder here;
    QString token;
};

// What the terminals said, but for their reports and hand-over marks.
std::string shopsSaid(const std::vector<const LabTerminal *> &terminals)
{
    std::string all;
    for (const LabTerminal *terminal : terminals) {
        all += "--- " + terminal->device().toStdString() + "\n";
        std::string own;
        for (const QByteArray &line : terminal->output().split('\n'))
            if (!line.startsWith("@entry") && !line.startsWith("@order")
                && !line.startsWith("@handing") && !line.startsWith("@reported"))
                own += line.toStdString() + "\n";
        // The end of it: the last report's unsent entries come last.
        all += own.size() > 6000 ? own.substr(own.size() - 6000) : own;
    }
    return all;
}

// An item as a terminal queued it: without what the server notes of its
// arrival (the sender and its restaurant).
QString itemText(QJsonObject item)
{
    item.remove(QStringLiteral("deviceId"));
    item.remove(QStringLiteral("tenantId"));
    return QString::fromUtf8(QJsonDocument(item).toJson(QJsonDocument::Compact));
}

TEST_F(LabShopTest, SalesMadeOfflineReachTheServerOnceThroughMastersThatComeAndGo)
{
    Shop master = startShop(QStringLiteral("pos-7000000000001"));
    Shop north = startShop(QStringLiteral("pos-7000000000002"));
    Shop south = startShop(QStringLiteral("pos-7000000000003"));
    ASSERT_TRUE(master.terminal && north.terminal && south.terminal);
    const QString first = master.terminal->device();
    ASSERT_TRUE(waitFor(
            [&] {
                return master.terminal->agrees(QStringLiteral("master"), first)
                        && north.terminal->agrees(QStringLiteral("slave"), first)
                        && south.terminal->agrees(QStringLiteral("slave"), first);
            },
            kProgramAgreeMs))
            << shopsSaid({master.terminal.get(), north.terminal.get(), south.terminal.get()});

    // The slaves lose their internet and sell, one sale every quarter second.
    // The master dies before the first sale: those sales wait over a second
    // for a master, which must queue them with the time they were made, not
    // the time it took them.
    north.internet->kill();
    south.internet->kill();
    master.terminal->kill();
    const QByteArray sell = "sell " + QByteArray::number(kSalesEach) + " 250";
    north.terminal->tell(sell);
    south.terminal->tell(sell);
    QRandomGenerator *random = QRandomGenerator::global();
    const auto soldBy = [](const LabTerminal &terminal) {
        return terminal.lastSaid(QStringLiteral("@sold")).toInt();
    };
    // kill -9 of the master at a random moment, and its start again.
    const auto killMaster = [&] {
        QTest::qWait(int(random->bounded(200, 1200)));
        master.terminal->kill();
        QTest::qWait(int(random->bounded(0, 800)));
        master.terminal->restart();
        return waitForStart(*master.terminal);
    };

    ASSERT_TRUE(waitFor([&] {
        return soldBy(*north.terminal) >= 2 && soldBy(*south.terminal) >= 2;
    })) << shopsSaid({north.terminal.get(), south.terminal.get()});
    QTest::qWait(1100);
    master.terminal->restart();
    ASSERT_TRUE(waitForStart(*master.terminal)) << master.terminal->output().toStdString();
    // A slave dies within a moment of starting a sync cycle, as its answer
    // from the master may be on its way or being written.
    ASSERT_TRUE(waitFor([&] { return soldBy(*south.terminal) >= kSalesEach / 4; }, kProgramAgreeMs))
            << south.terminal->output().toStdString();
    {
        const qsizetype from = south.terminal->output().size();
        ASSERT_TRUE(
                waitFor([&] { return south.terminal->output().mid(from).contains("@handing"); }));
        QTest::qWait(int(random->bounded(0, 60)));
        south.terminal->kill();
    }
    // The other slave's bridge port comes off for a while and goes back.
    ASSERT_TRUE(network.detach(*north.host));
    QTest::qWait(int(random->bounded(300, 1500)));
    ASSERT_TRUE(network.attach(*north.host));
    // The master dies again, and again while the slave still sells.
    do {
        ASSERT_TRUE(killMaster()) << master.terminal->output().toStdString();
    } while (soldBy(*north.terminal) < kSalesEach);

    // Everyone online: the killed slave starts again and sells the rest.
    connectShop(north);
    connectShop(south);
    south.terminal->restart();
    ASSERT_TRUE(waitForStart(*south.terminal)) << south.terminal->output().toStdString();
    south.terminal->tell(sell);
    ASSERT_TRUE(waitFor([&] { return soldBy(*south.terminal) >= kSalesEach; }, kProgramAgreeMs))
            << south.terminal->output().toStdString();

    // Until every terminal has sent everything.
    std::map<QString, ShopOrder> sold;
    QList<QJsonObject> entries;
    const auto settled = [&] {
        sold.clear();
        entries.clear();
        int left = 0;
        for (Shop *shop : {&master, &north, &south}) {
            std::map<QString, ShopOrder> own;
            int unsynced = 0;
            if (!report(*shop->terminal, own, entries, unsynced))
                return false;
            left += unsynced;
            if (shop != &master)
                sold.insert(own.begin(), own.end());
        }
        return left == 0;
    };
    ASSERT_TRUE(waitFor(settled, kProgramAgreeMs))
            << shopsSaid({master.terminal.get(), north.terminal.get(), south.terminal.get()});
    ASSERT_GE(sold.size(), size_t(2 * kSalesEach));

    // Each sale on the server as sold: its status, lines and payment.
    for (const auto &[id, order] : sold) {
        SCOPED_TRACE(id.toStdString());
        const DemoBackendProcess::Reply reply =
                demo->request("GET", QStringLiteral("/orders/") + id, {}, token);
        ASSERT_EQ(reply.status, 200);
        const QJsonObject held = reply.body.toObject().value(QStringLiteral("data")).toObject();
        EXPECT_EQ(held.value(QStringLiteral("status")).toString(), order.status);
        EXPECT_EQ(held.value(QStringLiteral("items")).toArray().size(), order.lines);
        EXPECT_EQ(held.value(QStringLiteral("payments")).toArray().size(), order.paid > 0 ? 1 : 0);
        EXPECT_NEAR(held.value(QStringLiteral("paidAmount")).toDouble(), order.paid, 0.005);
    }
    // Every arrival is an entry as the terminal that sold queued it, whoever
    // passed it on; a repeat is identical.
    QSet<QString> queued;
    for (const QJsonObject &entry : entries)
        queued.insert(itemText(entry));
    QHash<QString, QString> firstOf;
    for (const QJsonValue &value : demo->received()) {
        const QJsonObject item = value.toObject();
        const QString text = itemText(item);
        EXPECT_TRUE(queued.contains(text)) << text.toStdString();
        const QString name = item.value(QStringLiteral("entityType")).toString() + QLatin1Char('/')
                + item.value(QStringLiteral("clientId")).toString() + QLatin1Char('/')
                + item.value(QStringLiteral("operation")).toString();
        if (firstOf.contains(name))
            EXPECT_EQ(text.toStdString(), firstOf.value(name).toStdString());
        else
            firstOf.insert(name, text);
    }
}

} // namespace

namespace {

// The last answer of a terminal to `command` that begins with `word`.
QString ask(LabTerminal &terminal, const QByteArray &command, const QString &word,
            int ms = kAgreeMs)
{
    const qsizetype from = terminal.output().size();
    terminal.tell(command);
    QString answer;
    (void)QTest::qWaitFor(
            [&] {
                for (const QByteArray &line : terminal.output().mid(from).split('\n'))
                    if (line.startsWith(word.toUtf8() + ' '))
                        answer = QString::fromUtf8(line.mid(word.size() + 1));
                return !answer.isEmpty();
            },
            ms);
    return answer;
}

TEST_F(LabShopTest, ACounterSaleWithoutInternetIsPaidOnceAndAWaitersOrderPrintsOnce)
{
    Shop master = startShop(QStringLiteral("pos-8000000000001"));
    Shop counter = startShop(QStringLiteral("pos-8000000000002"));
    ASSERT_TRUE(master.terminal && counter.terminal);
    const QString first = master.terminal->device();
    ASSERT_TRUE(waitFor(
            [&] {
                return master.terminal->agrees(QStringLiteral("master"), first)
                        && counter.terminal->agrees(QStringLiteral("slave"), first);
            },
            kProgramAgreeMs))
            << shopsSaid({master.terminal.get(), counter.terminal.get()});

    // Sold at the counter without internet through the selling screen, paid in cash.
    counter.internet->kill();
    const QString orderId =
            ask(*counter.terminal, "counter", QStringLiteral("@counter"), kProgramAgreeMs);
    ASSERT_FALSE(orderId.isEmpty() || orderId == QLatin1String("failed"))
            << shopsSaid({counter.terminal.get()});

    // The master has it paid, its lines named, its table free again.
    const QString shown = QStringLiteral("PAID Omlet|Qayğanaq FREE");
    EXPECT_TRUE(waitFor([&] {
        return ask(*master.terminal, "show " + orderId.toUtf8(), QStringLiteral("@shown")) == shown;
    })) << shopsSaid({master.terminal.get(), counter.terminal.get()});

    // Online again: the server holds it paid once.
    connectShop(counter);
    QJsonObject held;
    EXPECT_TRUE(waitFor([&] {
        const DemoBackendProcess::Reply reply =
                demo->request("GET", QStringLiteral("/orders/") + orderId, {}, token);
        held = reply.body.toObject().value(QStringLiteral("data")).toObject();
        return reply.status == 200
                && held.value(QStringLiteral("status")).toString() == QLatin1String("PAID");
    })) << QJsonDocument(held).toJson().toStdString();
    EXPECT_EQ(held.value(QStringLiteral("items")).toArray().size(), 2);
    const QJsonArray payments = held.value(QStringLiteral("payments")).toArray();
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments.first().toObject().value(QStringLiteral("method")).toString(),
              QStringLiteral("CASH"));
    QSet<QString> created;
    for (const QJsonValue &value : demo->received()) {
        const QJsonObject item = value.toObject();
        if (item.value(QStringLiteral("entityType")).toString() == QLatin1String("order")
            && item.value(QStringLiteral("clientId")).toString() == orderId)
            created.insert(itemText(item));
    }
    EXPECT_EQ(created.size(), 1) << "every arrival of the order is the same entry";

    // A waiter's order posted twice: one ticket on the master's kitchen
    // printer, one row in its notification panel.
    EXPECT_EQ(ask(*counter.terminal, "waiter", QStringLiteral("@waiter")),
              QStringLiteral("200 200"));
    QString printed;
    QString panel;
    EXPECT_TRUE(waitFor([&] {
        printed = ask(*master.terminal, "printed", QStringLiteral("@printed"));
        panel = master.terminal->lastSaid(QStringLiteral("@panel"));
        return printed == QLatin1String("1") && panel.startsWith(QLatin1String("1|"));
    })) << printed.toStdString()
        << " / " << panel.toStdString();
    // Over a while more, still one of each.
    QTest::qWait(1000);
    EXPECT_EQ(ask(*master.terminal, "printed", QStringLiteral("@printed")), QStringLiteral("1"));
    EXPECT_TRUE(master.terminal->lastSaid(QStringLiteral("@panel")).startsWith(QLatin1String("1|")))
            << master.terminal->lastSaid(QStringLiteral("@panel")).toStdString();
}

} // namespace
