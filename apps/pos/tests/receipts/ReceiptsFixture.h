#pragma once

#include "../orders/OrderServiceFixture.h"
#include "OrderServicePrintPeer.h"

#include "FakeRawPrinter.h"

#include "core/async/Detached.h"
#include "core/hardware/drawer/CashDrawerService.h"
#include "core/hardware/printer/PrintBridgeClient.h"
#include "core/hardware/printer/ThermalPrinterService.h"
#include "core/integrations/ekassa/EkassaService.h"
#include "core/support/DiagnosticsLog.h"

#include <QElapsedTimer>

// The order service's print-outs over a fresh store: the fiscal records and
// alerts on the fake back end, a fake print bridge, and the direct network
// printer and drawer service of the test's own. Printers are FakeRawPrinter
// listeners that each case makes.
class ReceiptsFixture : public OrderServiceFixture
{
protected:
    static inline const QString kOrderPath = QStringLiteral("/api/v1/integrations/ekassa/order/");
    static inline const QString kAlertPath = QStringLiteral("/api/v1/alerts/pos-event");

    void SetUp() override
    {
        OrderServiceFixture::SetUp();
        bridgeClient = std::make_unique<PrintBridgeClient>(bridgeBackend.baseUrl());
        bridgeBackend.onJson("POST", QStringLiteral("/print"), 200, QJsonObject{{"ok", true}});
        bridgeBackend.onJson("POST", QStringLiteral("/cash-drawer/open"), 200,
                             QJsonObject{{"ok", true}});
        ekassa = std::make_unique<EkassaService>(*api);
        orders->setPrintPeers({.ekassa = ekassa.get(),
                               .events = events.get(),
                               .directPrinter = &directPrinter,
                               .bridge = bridgeClient.get(),
                               .drawer = &drawerService});
        waitOrThrow(DiagnosticsLog::instance().clear());
    }
    void TearDown() override
    {
        settle([] { return detachedTasksRunning() == 0; }); // alert reports and audits end first
        ekassa.reset();
        OrderServiceFixture::TearDown();
    }

    static QString networkTarget(const FakeRawPrinter &printer)
    {
        return QStringLiteral("network:127.0.0.1:%1").arg(printer.port());
    }
    // A terminal whose main printer is `mainTarget`, printed by the terminal itself.
    static HardwareConfig usbMode(const QString &mainTarget)
    {
        HardwareConfig config;
        config.printerMode = PrinterMode::usb;
        config.printerTarget = mainTarget;
        return config;
    }

    // A stored order at table 1 with one line, its status set to `status`
    // and, when paid, a cash payment of its total.
    OrderEntity storedSale(OrderStatus status = OrderStatus::paid)
    {
        addProduct(QStringLiteral("tea"), 2.5);
        const OrderEntity made =
                create(cart({line(QStringLiteral("tea"), 2.5, 2)}, QStringLiteral("tbl_1")));
        EXPECT_TRUE(waitOrThrow(orders->updateStatus(made.id(), status)));
        if (status == OrderStatus::paid)
            waitOrThrow(db->payments().insert(PaymentsCompanion::insert(
                    QStringLiteral("pay_") + made.id(), made.id(), QStringLiteral("CASH"), 5.0)));
        return order(made.id());
    }
    QList<PaymentEntity> paymentsOf(const QString &orderId)
    {
        return waitOrThrow(
                db->payments().select(Query{.where = db->payments().col("order_id").eq(orderId)}));
    }

    // The receipt of a stored order, as the payment path prints it.
    bool printReceipt(const std::optional<HardwareConfig> &hardware, const OrderEntity &sale,
                      bool skipFiscalWait, ReceiptOptions options = ReceiptOptions())
    {
        return waitOrThrow(OrderServicePrintPeer::printReceipt(
                *orders, hardware, lines(sale.id()), sale, paymentsOf(sale.id()), settings,
                skipFiscalWait, QStringLiteral("1"), options));
    }

    // The problem log's error entries of this test (newest first).
    static QList<DiagEntry> problems()
    {
        QList<DiagEntry> errors;
        for (const DiagEntry &entry : DiagnosticsLog::instance().entries())
            if (entry.level == QLatin1String("error"))
                errors << entry;
        return errors;
    }

    // The alerts sent to the server, once their detached reports ended.
    QList<QJsonObject> alerts()
    {
        settle([] { return detachedTasksRunning() == 0; });
        QList<QJsonObject> sent;
        for (const RecordedRequest &request : backend.requestsTo(kAlertPath))
            sent << request.json();
        return sent;
    }

    // Spins until the printer has `count` finished connections.
    static bool printed(const FakeRawPrinter &printer, int count = 1)
    {
        return settle([&] { return printer.finishedCount() >= count; }, 15000)
                && printer.finishedCount() == count;
    }

    RestaurantSettings settings;
    FakeBackend bridgeBackend;
    std::unique_ptr<PrintBridgeClient> bridgeClient;
    ThermalPrinterService directPrinter;
    CashDrawerService drawerService;
    std::unique_ptr<EkassaService> ekassa;
};
