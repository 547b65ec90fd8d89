// Send: a new dine-in order of five lines stored through the order service and
// its kitchen ticket printed, timed from the press until a loopback printer
// has every byte of the ticket (its sender's end of the stream), with the
// store on disk and the sync service online to a fresh demo back end each
// round. The bare baseline sends the same ticket bytes over a plain socket to
// the same printer.
#include "../BenchPair.h"
#include "../BenchStart.h"

#include "DemoBackendProcess.h"

#include "platform/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/cart/CartState.h"
#include "platform/connectivity/NetworkMonitor.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "core/orderprinting/KitchenSend.h"
#include "core/orderprinting/OrderReceipts.h"
#include "core/orders/OrderService.h"
#include "orders/RestaurantSettings.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/SyncService.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <memory>
#include <optional>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;

namespace {

constexpr int kRounds = 5;
constexpr int kSendsPerRound = 8;

class AlwaysOnline : public NetworkMonitor
{
public:
    QCoro::Task<QStringList> activeKinds() override { co_return QStringList{"ethernet"}; }
};

// A port-9100 printer on 127.0.0.1: takes every byte, and when the sender
// ends its stream notes the moment and closes its side, as a printer does.
class LoopbackPrinter : public QObject
{
public:
    LoopbackPrinter()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto bytes = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket,
                        [socket, bytes] { *bytes += socket->readAll(); });
                connect(socket, &QTcpSocket::readChannelFinished, this, [this, socket, bytes] {
                    *bytes += socket->readAll();
                    m_lastTicket = *bytes;
                    m_finishedAt = m_clock.nsecsElapsed();
                    socket->close();
                    socket->deleteLater();
                });
            }
        });
        m_clock.start();
    }

    quint16 port() const { return m_server.serverPort(); }
    qint64 now() const { return m_clock.nsecsElapsed(); }
    // The moment the latest ticket was complete, on now()'s clock.
    std::optional<qint64> finishedAt() const { return m_finishedAt; }
    void forget() { m_finishedAt.reset(); }
    QByteArray lastTicket() const { return m_lastTicket; }

private:
    QTcpServer m_server;
    QElapsedTimer m_clock;
    std::optional<qint64> m_finishedAt;
    QByteArray m_lastTicket;
};

void waitUntil(const std::function<bool()> &done, int limitMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

CartState fiveLineCart(int n)
{
    CartState cart;
    const QStringList products{"prd_plov", "prd_tea", "prd_shepherd", "prd_baklava", "prd_ayran"};
    for (const QString &id : products) {
        CartItem line;
        line.product = CartProduct{.id = id,
                                   .tenantId = "tnt_demo_0001",
                                   .categoryId = QStringLiteral("cat_hot"),
                                   .name = id,
                                   .price = 4.5};
        cart.items << line;
    }
    cart.tableId = QStringLiteral("tbl_salon_%1").arg(1 + n % 10);
    return cart;
}

// The terminal of one round: its own store on disk, signed in to a fresh
// demo back end.
struct Terminal
{
    explicit Terminal(DemoBackendProcess &demo)
        : api(demo.baseUrl(), TerminalServices::current().secureStorage())
        , events(api, TerminalServices::current().secureStorage())
        , staff(api, TerminalServices::current().secureStorage())
        , db(dir.filePath(QStringLiteral("velmora.sqlite")))
        , sync(db, api, TerminalServices::current().secureStorage(), network, events, staff,
               diagnostics)
        , receipts(db, sync, tones, TerminalServices::current().printPeers())
        , orders(db, sync, api, receipts)
        , kitchen(db, orders,
                  KitchenSend::Peers{.events = TerminalServices::current().eventReporter(),
                                     .directPrinter = TerminalServices::current().thermalPrinter(),
                                     .dispatch = TerminalServices::current().printDispatch()})
    {
        QCoro::waitFor(db.customSelect(QStringLiteral("SELECT 1")));
    }

    QTemporaryDir dir;
    ApiClient api;
    AlwaysOnline network;
    EventReporter events;
    StaffCredentialsCache staff;
    DiagnosticsLog diagnostics{TerminalServices::current().secureStorage()};
    AppDatabase db;
    SyncService sync;
    QuietTones tones;
    OrderReceipts receipts;
    OrderService orders;
    KitchenSend kitchen;
};

double sendThroughOrderService(LoopbackPrinter &printer, int round)
{
    const std::unique_ptr<DemoBackendProcess> started = BenchStart::startedDemo();
    DemoBackendProcess &demo = *started;
    BenchStart::signInTerminal(demo);
    Terminal terminal(demo);
    HardwareConfig config;
    config.printerMode = PrinterMode::usb;
    config.kitchenPrinterTarget = QStringLiteral("network:127.0.0.1:%1").arg(printer.port());
    std::vector<double> each;
    for (int n = 0; n < kSendsPerRound; ++n) {
        const CartState cart = fiveLineCart(round * kSendsPerRound + n);
        printer.forget();
        const qint64 pressed = printer.now();
        const Result<OrderEntity> created = BenchPair::waitForValue(
                terminal.orders.createOrder(cart, "u", "tnt_demo_0001", "u", "U", 0));
        if (!created)
            qFatal("the order was not stored");
        const Result<bool> sent = BenchPair::waitForValue(terminal.kitchen.sendToKitchen(
                config, QCoro::waitFor(terminal.db.getOrderItems(created.value().id())),
                created.value(), PrintRoutingConfig{}, RestaurantSettings{}, true));
        if (!sent || !sent.value() || !printer.finishedAt())
            qFatal("the ticket did not print");
        each.push_back(double(*printer.finishedAt() - pressed) / 1e6);
        // The detached push of the new entries ends before the next press.
        waitUntil([&] { return !terminal.sync.isBusy(); });
    }
    return BenchPair::median(each);
}

double sendOverABareSocket(LoopbackPrinter &printer, const QByteArray &ticket)
{
    std::vector<double> each;
    for (int n = 0; n < kSendsPerRound; ++n) {
        printer.forget();
        const qint64 pressed = printer.now();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, printer.port());
        socket.write(ticket);
        socket.disconnectFromHost();
        waitUntil([&] { return printer.finishedAt().has_value(); });
        if (!printer.finishedAt())
            qFatal("the bare ticket did not arrive");
        each.push_back(double(*printer.finishedAt() - pressed) / 1e6);
    }
    return BenchPair::median(each);
}

} // namespace

int main(int argc, char **argv)
{
    // The print journal and the problem log live in the documents folder; the
    // print audit's post goes nowhere.
    BenchStart::Process<QGuiApplication> process(
            argc, argv, {.ownHome = true, .serverUrl = "http://127.0.0.1:9/api/v1"});

    LoopbackPrinter printer;
    // One send first, for the bytes the bare baseline sends.
    sendThroughOrderService(printer, 99);
    const QByteArray ticket = printer.lastTicket();
    int round = 0;
    const BenchPair::Samples samples = BenchPair::alternate(
            kRounds, [&] { return sendThroughOrderService(printer, round++); },
            [&] { return sendOverABareSocket(printer, ticket); });
    BenchPair::reportMedians(QStringLiteral("Send -> ticket acknowledged (disk)"),
                             QStringLiteral("ms"), samples,
                             QStringLiteral("order of 5 lines, store on disk, online"));
    return 0;
}
