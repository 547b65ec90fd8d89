#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::pos {

// A kitchen or bar station: its id (used by the category mapping and by the
// station printers of the hardware configuration) and the name printed at the
// head of its tickets.
struct PrintStation
{
    QString id;
    QString name;

    bool operator==(const PrintStation &) const = default;
};

// Which station prepares which product category, how waiter orders print on
// this terminal, and the fixed printers of reprints from the order screens.
struct PrintRoutingConfig
{
    // A category served from the counter: no kitchen ticket.
    static inline const QString kCashierOnly = QStringLiteral("CASHIER_ONLY");
    // In a category mapping: the main kitchen printer.
    static inline const QString kMainToken = QStringLiteral("MAIN");
    // In the waiter stations: every station.
    static inline const QString kAllStations = QStringLiteral("*");

    QList<PrintStation> stations;
    // Category id -> "CASHIER_ONLY", or station ids joined with "|" ("MAIN":
    // the main kitchen); missing or blank: the main kitchen.
    QMap<QString, QString> categoryStation;
    QString waiterOrderPrint = QStringLiteral("off"); // older form: off, cashier, kitchen, both
    bool waiterCashierCopy = false;
    QStringList waiterStations;
    QString historyReceiptPrinter; // empty: the main printer
    QString historyKotPrinter;     // empty: routing by station

    bool operator==(const PrintRoutingConfig &) const = default;

    // The stations a category goes to, in order, "" standing for the main
    // kitchen; ["CASHIER_ONLY"] for a counter category. Never empty.
    QStringList stationsForCategory(const std::optional<QString> &categoryId) const;
    // Kitchen tickets are routed by station only when this is true.
    bool isConfigured() const;

    // The waiter-order choice: the explicit one when there is one, else the
    // older text's.
    QStringList effectiveWaiterStations() const;
    bool effectiveCashierCopy() const;
    bool waiterAnyEnabled() const;

    // The stored JSON object, members in their stored order.
    QByteArray toJsonText() const;
    // Throws std::invalid_argument for a value of a wrong type.
    static PrintRoutingConfig fromJson(const QJsonObject &json);

private:
    bool hasExplicitWaiterChoice() const;
};

} // namespace velmora::pos
