#pragma once

#include "core/auth/AuthState.h"
#include "core/database/tables/RestaurantTables.h"
#include "core/orders/OpenOrderActions.h"
#include "core/orders/OrderCancellations.h"
#include "orders/OrderVocabulary.h"
#include "platform/result/Result.h"
#include "features/orders/OrderScreenServices.h"
#include "features/orders/RedrawnContent.h"

#include <QCoroTask>

#include <QDateTime>
#include <QJsonObject>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}

class QPushButton;
class QVBoxLayout;

namespace velmora::pos {

class SellingScreenData;

class AuthService;

// What the order detail reads and does; tests pass their own.
struct OrderDetailSources
{
    std::function<QCoro::Task<velmora::platform::Result<std::optional<OrderSnapshot>>>(
            QString orderId)>
            read;
    // The server's copy of the order, none without an answer.
    std::function<QCoro::Task<std::optional<QJsonObject>>(QString serverId,
                                                          std::optional<int> timeoutMs)>
            serverOrder;
    std::function<AuthState()> auth;
    // The dialog is redrawn on its changes; none: not followed.
    AuthService *authChanges = nullptr;
    std::function<bool()> online;
    std::function<QCoro::Task<>()> pullOpenOrders;
    std::function<QCoro::Task<velmora::platform::Result<>>(QString orderId,
                                                           velmora::orders::OrderStatus status)>
            advance;
    std::function<QCoro::Task<velmora::platform::Result<>>(QString orderId,
                                                           velmora::orders::OrderType type)>
            changeType;
    std::function<QCoro::Task<velmora::platform::Result<OrderEntity>>(QString orderId,
                                                                      QString tableId)>
            changeToDineInAt;
    std::function<QCoro::Task<bool>(QString orderId)> reprintReceipt;
    std::function<QCoro::Task<bool>(QString orderId)> reprintKot;
    std::function<QCoro::Task<velmora::platform::Result<OrderEntity>>(
            QString orderId, QStringList paymentIds, QString reason)>
            refund;
    // The payment dialog over `context` for the order; `done` gets true after a payment.
    std::function<void(QWidget *context, OrderEntity order,
                       std::function<void(std::optional<bool>)> done)>
            pay;
    std::function<void(QWidget *context,
                       std::function<void(std::optional<RestaurantTableEntity>)> done)>
            pickTable;
    // The sales types sheet; `done` gets the chosen type word.
    std::function<void(QWidget *context, QString current,
                       std::function<void(std::optional<QString>)> done)>
            pickType;
    // The refund confirmation; `done` gets the trimmed reason, none when declined.
    std::function<void(QWidget *context, double paid,
                       std::function<void(std::optional<QString>)> done)>
            askRefund;
    // The deletion guard over `context`: `answer(true)` when the member may go on.
    std::function<void(QWidget *context, std::function<void(bool)> answer)> guard;
    // The reason dialogs; `done` gets the reason, none when closed without one.
    std::function<void(QWidget *context, QString productName,
                       std::function<void(std::optional<QString>)> done)>
            askDeleteReason;
    std::function<void(QWidget *context, std::function<void(std::optional<QString>)> done)>
            askVoidReason;
    // `chitPrinted` is called once the line's cancellation chit printed.
    std::function<QCoro::Task<OrderCancellations::Outcome>(OrderCancellations::Request request,
                                                           std::function<void()> chitPrinted)>
            deleteLine;
    std::function<QCoro::Task<OrderCancellations::VoidOutcome>(QString orderId, QString reason,
                                                               AuthState auth, bool online)>
            voidOrder;
    // Takes the order back to the selling screen for more lines.
    std::function<void(const QString &label, const OrderEntity &order)> attach;
    std::function<QDateTime()> now;
};

OrderDetailSources liveOrderDetailSources(SellingScreenData &data,
                                          const OrderScreenServices &services);

// One stored order in full: header with the type change, the lines in kitchen
// batches, deleted lines (here and on the server), the figures, payments and
// what can be done to it. It shows a snapshot and reloads only after its own
// actions. Paying goes through once: the button stays disabled from its press
// until the payment dialog closes, and online the server's copy is asked for
// first, so an order another terminal paid is not paid again. Lines are
// deleted one at a time: the delete buttons wait while a deletion runs.
class OrderDetailDialog : public QWidget
{
    Q_OBJECT
public:
    OrderDetailDialog(velmora::uikit::AppDialog &dialog, QString orderId,
                      OrderDetailSources sources, QWidget *parent = nullptr);

    // Opens the detail of the stored order over the window of `context`, over
    // `services`; its table picker lists the tables of `data`.
    static void show(QWidget *context, SellingScreenData &data, const QString &orderId,
                     const OrderScreenServices &services);
    // The same over the sources given.
    static velmora::uikit::AppDialog *show(QWidget *context, const QString &orderId,
                                           OrderDetailSources sources);

    const std::optional<OrderSnapshot> &snapshot() const { return m_snapshot; }
    const QList<QJsonObject> &deletedLines() const { return m_deleted; }
    bool isPaying() const { return m_paying; }
    bool isDeleting() const { return m_deleting; }

    void reload();
    void pay();
    void advance(velmora::orders::OrderStatus status);
    void changeType();
    void addItems();
    void reprintReceipt();
    void reprintKot();
    void refund();
    // Asks the guard, then the reason, then deletes the stored line `lineId`.
    void deleteLine(const QString &lineId);
    // Asks the guard, then the reason, then voids the order.
    void voidOrder();

private:
    void rebuild();
    void loadServerDeletions();
    void openPayment(const OrderEntity &order);
    void applyType(const QString &type);
    void toast(const QString &text, const QColor &colour);
    void runDeletion(const QString &lineId, const QString &reason);
    void runVoid(const QString &reason);
    QWidget *buildHeader(const OrderEntity &order);
    QWidget *buildBody();
    QWidget *buildFooter();

    velmora::uikit::AppDialog &m_dialog;
    QString m_orderId;
    OrderDetailSources m_sources;
    std::optional<OrderSnapshot> m_snapshot;
    QList<QJsonObject> m_deleted;
    bool m_paying = false;
    bool m_deleting = false;
    RedrawnContent m_content;
};

} // namespace velmora::pos
