#pragma once

#include "../orders/OrderServiceFixture.h"

#include "FakeRawPrinter.h"

#include "core/async/Detached.h"
#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "core/hardware/printer/PrintBridgeClient.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "core/hardware/printer/PrintJournal.h"
#include "core/hardware/printer/PrintLabels.h"
#include "core/settings/RestaurantSettings.h"
#include "core/support/DiagnosticsLog.h"

#include <chrono>

// The order service of OrderServiceFixture with products in four categories,
// station printers that are FakeRawPrinter listeners, order errors reported to
// the fake back end, and network prints that fail at once instead of pausing.
class KitchenSendFixture : public OrderServiceFixture
{
protected:
    void SetUp() override
    {
        OrderServiceFixture::SetUp();
        PrintDispatch::NetworkSettings settings;
        settings.connectTimeout = std::chrono::milliseconds(2000);
        settings.sleep = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        PrintDispatch::setNetworkSettings(settings);
        PrintJournal::instance().clear();
        m_diagnosticsBefore = DiagnosticsLog::instance().entries().size();
        prepare();
    }
    void TearDown() override
    {
        settle([] { return detachedTasksRunning() == 0; });
        PrintDispatch::resetNetworkSettings();
        PrintBridgeClient::instance().setBaseUrl(PrintBridgeClient::defaultBaseUrl());
        OrderServiceFixture::TearDown();
    }

    // A fresh store and service (tables of cases): the products again, order
    // errors to the fake back end.
    void fresh()
    {
        reset();
        prepare();
    }

    void prepare()
    {
        backend.onJson("POST", "/api/v1/alerts/pos-event", 200, QJsonObject{});
        orders->setPrintPeers({.events = events.get()});
        waitOrThrow(db->transaction([this](Session &s) {
            for (const char *category : {"cat_salad", "cat_drinks", "cat_cake"})
                db->categories().insert(s,
                                        CategoriesCompanion::insert(category, kTenant,
                                                                    QString::fromLatin1(category)));
            const QList<QPair<QString, QString>> products{{"hot", "cat_hot"},
                                                          {"salad", "cat_salad"},
                                                          {"drink", "cat_drinks"},
                                                          {"cake", "cat_cake"},
                                                          {"plain", "cat_plain"}};
            for (const auto &[id, category] : products)
                db->products().insert(s,
                                      ProductsCompanion::insert(id, kTenant, "P " + id, 2.0,
                                                                {.categoryId = category}));
        }));
    }

    // Grill and bar stations: hot food to the grill, drinks to the bar,
    // salads to both, cakes from the counter, the rest to the main kitchen.
    static PrintRoutingConfig routing()
    {
        PrintRoutingConfig config;
        config.stations = {{"grill", "Grill"}, {"bar", "Bar"}};
        config.categoryStation = {{"cat_hot", "grill"},
                                  {"cat_drinks", "bar"},
                                  {"cat_salad", "grill|bar"},
                                  {"cat_cake", PrintRoutingConfig::kCashierOnly}};
        return config;
    }

    static QString networkTarget(const FakeRawPrinter &printer)
    {
        return QStringLiteral("network:127.0.0.1:%1").arg(printer.port());
    }

    // Usb mode (never the direct network printer) with the stations' printers.
    HardwareConfig stationPrinters(const FakeRawPrinter &grill, const FakeRawPrinter &bar,
                                   const FakeRawPrinter &kitchen) const
    {
        HardwareConfig config;
        config.printerMode = PrinterMode::usb;
        config.kitchenPrinterTarget = networkTarget(kitchen);
        config.stationPrinters = {{"grill", networkTarget(grill)}, {"bar", networkTarget(bar)}};
        return config;
    }

    static RestaurantSettings settings(bool autoPrint = true)
    {
        RestaurantSettings s;
        s.autoPrintKot = autoPrint;
        return s;
    }

    // A stored order with one line per product (product ids as the lines'
    // names say: "Name <id>"), at table tbl_1.
    OrderEntity orderOf(const QStringList &productIds)
    {
        QList<CartItem> items;
        for (const QString &id : productIds)
            items << line(id, 2.0);
        return create(cart(items, QStringLiteral("tbl_1")));
    }

    Result<bool> send(const HardwareConfig &config, const OrderEntity &placed,
                      const PrintRoutingConfig &routing, bool autoPrint = true)
    {
        return waitOrThrow(orders->sendToKitchen(config, lines(placed.id()), placed, routing,
                                                 settings(autoPrint), true));
    }

    // The products whose line is "SENT".
    QStringList sentProducts(const QString &orderId)
    {
        QStringList out;
        for (const OrderItemEntity &row : lines(orderId))
            if (row.status() == QLatin1String("SENT"))
                out << row.productId();
        return out;
    }

    // Each ticket a printer got, as the products on it ("hot,salad"), in the
    // order they came.
    static QStringList ticketsOn(const FakeRawPrinter &printer, const QStringList &known)
    {
        QStringList out;
        for (const QByteArray &bytes : printer.connections()) {
            QStringList on;
            for (const QString &id : known)
                if (bytes.contains(("Name " + id).toUtf8()))
                    on << id;
            out << on.join(',');
        }
        return out;
    }

    // The labels of the journalled prints, oldest first.
    static QStringList printedLabels()
    {
        QStringList out;
        for (const PrintJob &job : PrintJournal::instance().jobs())
            out.prepend(job.label + (job.ok ? "" : " (failed)"));
        return out;
    }

    // The diagnostics entries added during the test, newest first.
    QList<DiagEntry> newDiagnostics() const
    {
        const QList<DiagEntry> &all = DiagnosticsLog::instance().entries();
        return all.mid(0, all.size() - m_diagnosticsBefore);
    }

    QStringList alertMessages() const
    {
        QStringList out;
        for (const RecordedRequest &request : backend.requestsTo("/api/v1/alerts/pos-event"))
            out << request.json().value("type").toString() + ": "
                            + request.json().value("message").toString();
        return out;
    }

    // printed_batches rows: key -> confirmed.
    QMap<QString, bool> ledgerRows()
    {
        QMap<QString, bool> out;
        for (const SqlRow &row : waitOrThrow(db->customSelect(
                     QStringLiteral("SELECT key, printed_at FROM printed_batches"))))
            out.insert(row.value("key").toString(), row.value("printed_at").toLongLong() != 0);
        return out;
    }

private:
    qsizetype m_diagnosticsBefore = 0;
};
