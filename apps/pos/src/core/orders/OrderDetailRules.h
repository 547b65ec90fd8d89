#pragma once

#include "core/auth/AuthState.h"
#include "core/database/tables/OrderItemDeletions.h"
#include "core/database/tables/OrderItems.h"
#include "core/database/tables/Orders.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::pos {

// The rules of the order detail that need no widget: the kitchen batches, the
// time line under a line, the money rows, the labels and which buttons an
// order in its status offers the signed-in member. The detail shows a
// snapshot; each of these is computed from it at the redraw.

// The lines that went to the kitchen in one minute.
struct KitchenBatch
{
    int number = 0;               // from 1, in ascending time
    QDateTime minute;             // local time, seconds dropped
    bool sent = false;            // the batch's first line has a sent time
    QList<OrderItemEntity> lines; // in creation order
};

// The lines (oldest created first) grouped by the minute of their sent time,
// or of their creation time when they were not sent.
QList<KitchenBatch> kitchenBatches(const QList<OrderItemEntity> &lines);
// "1-ci sifariş  ·  12:05 göndərilib  ·  2 məhsul", or without the time for a
// batch not sent.
QString kitchenBatchLabel(const KitchenBatch &batch);

// The time line under a line: when it went to the kitchen and, while the order
// is open, how long it waits.
struct SentInfo
{
    QString text;
    bool late = false; // waiting 30 minutes or more: drawn in red and bolder
};
// None for a line neither sent nor marked "SENT".
std::optional<SentInfo> sentInfo(const OrderItemEntity &line, const QString &orderStatus,
                                 const QDateTime &now);

// One row of the detail's figures.
struct MoneyRow
{
    enum class Kind {
        subtotal,
        discount,
        vat,
        serviceCharge,
        divider,
        total,
        paid,
        remainder,
        deliveryFee
    };
    Kind kind = Kind::subtotal;
    QString label;
    QString amount; // "12.50 ₼", "-1.00 ₼"; empty for the divider
};
QList<MoneyRow> moneyRows(const OrderEntity &order);

// "💵 Cash", "🏪 AzSmart", ...; a code outside the table is shown as it is.
QString paymentMethodLabel(const QString &method);

// The title: "Order" and the number, or eight characters of the id.
QString orderDetailTitle(const OrderEntity &order);
// The cart's label of an order taken back to the selling screen: "#12 · Dine-in".
QString attachedOrderLabel(const OrderEntity &order);
// What remains to pay (never below zero).
double remainderOf(const OrderEntity &order);

// What the detail offers for an order, by its status and the member's role.
struct DetailActions
{
    bool typeChange = false;
    bool payArea = false;    // the pay button and, without the right, the notice
    bool payAllowed = false; // the member may take payment
    bool ready = false;
    bool served = false;
    bool addItems = false;
    bool receipt = true;
    bool kitchenTicket = true;
    bool refund = false;
    bool voidOrder = false;
    bool deleteLines = false; // each line's delete button
};
DetailActions detailActions(const OrderEntity &order, int paymentCount, const AuthState &auth);

// The deleted lines shown: the local records (keyed by the deleted line's id),
// then each server record whose "itemId" none of them has, in the server's order.
QList<QJsonObject> deletedLineRecords(const QList<OrderItemDeletion> &local);
QList<QJsonObject> mergeDeletedLines(const QList<QJsonObject> &held,
                                     const QJsonObject &serverOrder);

// What the pay button does once the server's copy of the order was asked for.
enum class PayStep {
    openOnLocal,   // no answer, or the server knows no more than this terminal
    paidElsewhere, // the server has it paid or void: no dialog
    pullThenOpen,  // the server has more paid: pull, then open on the new remainder
};
// `server` is the order object of GET /orders/{id} ("data" taken), none when
// there was no answer.
PayStep payStepFor(const OrderEntity &local, const std::optional<QJsonObject> &server);

} // namespace velmora::pos
