/*
 * Shows one order in a dialog and runs the actions staff can take on it. What it needs from
 * outside comes through OrderDetailSources, whose live form binds the program's services. reload()
 * reads the stored order, rebuild() draws the whole dialog from that snapshot, and
 * loadServerDeletions() may then add deleted lines known to the server. Actions run as tasks, and
 * most end in reload(), so the dialog shows what was stored and not what was hoped for. The dialog
 * can close while a task or a question is open, so continuations are bound to it or check a
 * QPointer first.
 */
#include "features/orders/OrderDetailDialog.h"
#include "core/checkout/CartSend.h"
#include "core/checkout/SellingScreenData.h"

#include "platform/api/ApiClient.h"
#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "platform/connectivity/ConnectionStatusNotifier.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/orders/WaiterDeleteLockNotifier.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/orderprinting/KitchenSend.h"
#include "core/orderprinting/ReceiptReprints.h"
#include "orders/Money.h"
#include "core/orders/OpenTablesBoard.h"
#include "core/orders/OrderDetailRules.h"
#include "core/orders/OrderService.h"
#include "core/router/AppRouter.h"
#include "core/settings/SettingsService.h"
#include "core/sync/SyncService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "orders/OrderTypeLabel.h"
#include "features/orders/ItemDeletionDialog.h"
#include "features/orders/OrdersStyle.h"
#include "features/orders/VoidOrderDialog.h"
#include "features/payment/PaymentDialog.h"
#include "features/tables/TableSelectorDialog.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/ops.h"
#include "platform/i18n/keys/pos.h"
#include "platform/i18n/keys/rf.h"
#include "platform/i18n/keys/tt.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/FlowLayout.h"
#include "uikit/LoadStates.h"
#include "uikit/TopToast.h"
#include "ui/orders/OrderDeleteGuard.h"
#include "uikit/WidgetStyle.h"

#include <QCoroCore>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

QLabel *sectionHeading(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *heading = new QLabel(text, parent);
    setTextStyle(heading, 14, QFont::Bold);
    setTextColor(heading, colour);
    return heading;
}

// A double as its plain text form: 1.0, 2.5.
QString plainNumber(double value)
{
    // Fifteen significant digits hide the noise of binary fractions, so 0.1 + 0.2 reads 0.3. A
    // whole number gets ".0", making 1 into "1.0", while a text that already has a point or an
    // exponent is left as it is.
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// A quantity as the record holds it: a whole number from the server stays whole.
QString recordQuantity(const QJsonValue &value)
{
    // The number 2 becomes "2", without the ".0" that plainNumber() would add. A quantity stored
    // as text is shown as written, and a missing one gives an empty text.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return value.toVariant().toString();
}

// Accepts an amount stored as a number or as text, so 12.5 and "12.50" both give 12.5. Anything
// that cannot be read counts as 0.
double recordAmount(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double parsed = value.toString().toDouble(&ok);
    return ok ? parsed : 0.0;
}

// Offers the three order types and closes with the chosen type's word, not its translated label,
// because applyType() turns that word back into an OrderType.
void pickSalesType(QWidget *context, QString current,
                   std::function<void(std::optional<QString>)> done)
{
    openAppDialogOf<QString>(
            [current](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("salesTypeSheet"));
                DialogScaffold scaffold(*content, dialog);
                scaffold.setTitle(t(tr::opsTypeSheetTitle));
                const QList<std::tuple<QString, const char *, QString>> choices{
                        {orderTypeWord(OrderType::dineIn), tr::posDineIn,
                         QStringLiteral("restaurant")},
                        {orderTypeWord(OrderType::takeaway), tr::posTakeawayAlt,
                         QStringLiteral("takeout_dining")},
                        {orderTypeWord(OrderType::delivery), tr::posDelivery,
                         QStringLiteral("delivery_dining")}};
                AppDialog *owner = &dialog;
                for (const auto &[word, label, icon] : choices) {
                    QPushButton *choice =
                            makeButton(ButtonRole::quiet, QStringLiteral("salesType-") + word,
                                       t(label), content);
                    choice->setIcon(AppIcons::named(icon).icon(AppTheme::textPrimary2()));
                    // The present type swaps its own icon for a check mark but can still be
                    // pressed; applyType() then finds nothing to change.
                    if (word == current) {
                        choice->setIcon(AppIcons::named(QStringLiteral("check"))
                                                .icon(AppTheme::color(Semantic::synced)));
                        choice->setProperty("current", true);
                    }
                    // `word` is copied into the handler, since the list it comes from is gone once
                    // the sheet is built.
                    QObject::connect(choice, &QPushButton::clicked, choice,
                                     [owner, word = word] { owner->closeWith(word); });
                    scaffold.body()->addWidget(choice);
                }
                return content;
            },
            context, std::move(done), true, AppDialog::Placement::bottomSheet);
}

// Asks for the reason of a refund and shows the amount already paid. The sheet closes with the
// trimmed reason, or with none on cancel, and refund() goes ahead only when there is one.
void askRefundReason(QWidget *context, double paid,
                     std::function<void(std::optional<QString>)> done)
{
    openAppDialogOf<QString>(
            [paid](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("refundDialog"));
                content->setMinimumWidth(420);
                DialogScaffold scaffold(*content, dialog);
                scaffold.setTitle(t(tr::rfTitle));
                auto *body = new DataLabel(
                        Money::format(paid) + QLatin1Char(' ') + t(tr::rfBodySuffix), content);
                body->setWordWrap(true);
                scaffold.body()->addWidget(body);
                auto *label = new QLabel(t(tr::rfReasonLabel), content);
                scaffold.body()->addWidget(label);
                auto *reason = new QLineEdit(content);
                reason->setObjectName(QStringLiteral("refundReason"));
                scaffold.body()->addWidget(reason);
                scaffold.actions()->addStretch();
                scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("refundCancel"),
                                          t(tr::ttDecline), std::nullopt);
                QPushButton *confirm = scaffold.addAction(
                        ButtonRole::destructive, QStringLiteral("refundConfirm"), t(tr::rfButton));
                // Starts disabled because the field is empty. The handler below then follows each
                // change, and a text made up of spaces still counts as empty.
                confirm->setEnabled(false);
                QObject::connect(reason, &QLineEdit::textChanged, confirm,
                                 [confirm](const QString &text) {
                                     confirm->setEnabled(!text.trimmed().isEmpty());
                                 });
                AppDialog *owner = &dialog;
                QObject::connect(confirm, &QPushButton::clicked, confirm, [owner, reason] {
                    // Tests the text once more on the click itself, so a blank reason cannot close
                    // the sheet. "  wrong dish " is passed on as "wrong dish".
                    if (!reason->text().trimmed().isEmpty())
                        owner->closeWith(reason->text().trimmed());
                });
                reason->setFocus();
                return content;
            },
            context, std::move(done));
}

} // namespace

// Turns the program's services into the callbacks the dialog uses. `data` is captured by reference
// and must outlive the sources. Getters such as sync, settings and loyalty are called when an
// action runs, so each action works with the state of that moment.
OrderDetailSources liveOrderDetailSources(SellingScreenData &data,
                                          const OrderScreenServices &services)
{
    // The lambdas below capture this local reference by reference, which binds them to the service
    // itself and not to the local name, so they stay valid after the return.
    OrderService &orders = services.orders;
    // Designated initialisers, so the entries have to keep the order in which OrderDetailSources
    // declares its members.
    return OrderDetailSources{
            .read = [&database = services.database](
                            QString orderId) { return readOrderSnapshot(database, orderId); },
            .serverOrder =
                    [&api = services.api](QString serverId, std::optional<int> timeoutMs) {
                        // The caller picks the time limit: loadServerDeletions() passes none,
                        // while pay() passes one because someone is waiting at the till.
                        return fetchServerOrder(api, serverId, timeoutMs);
                    },
            .auth = [&auth = services.auth] { return auth.state(); },
            .authChanges = &services.auth,
            .online =
                    [connection = services.connection] {
                        return connection().state() == ConnectionStatus::online;
                    },
            .pullOpenOrders = [sync = services.sync] { return sync().pullOpenOrders(); },
            .advance =
                    [&orders](QString orderId, OrderStatus status) {
                        return orders.updateStatus(orderId, status);
                    },
            .changeType =
                    [&orders](QString orderId, OrderType type) {
                        return orders.updateOrderType(orderId, type);
                    },
            .changeToDineInAt =
                    [&orders](QString orderId, QString tableId) {
                        return orders.changeToDineInAtTable(orderId, tableId);
                    },
            .reprintReceipt =
                    [services](QString orderId) {
                        return reprintHistoryReceipt(services.orders, services.hardware,
                                                     services.routing, services.settings().state(),
                                                     orderId);
                    },
            .reprintKot =
                    [kitchen = &data.cartSend().kitchen(), services](QString orderId) {
                        // The kitchen pointer is taken once and leads into `data`, one more reason
                        // why `data` has to stay alive. The settings, by contrast, are read at
                        // each print.
                        return reprintHistoryKot(*kitchen, services.hardware, services.routing,
                                                 services.settings().state(), orderId);
                    },
            // Called once per confirmed refund: one idempotency key per refund action.
            .refund =
                    [&orders](QString orderId, QStringList paymentIds, QString reason) {
                        return orders.refundOrderPayments(
                                orderId, paymentIds, reason,
                                QUuid::createUuid().toString(QUuid::WithoutBraces));
                    },
            .pay =
                    [&data, services](QWidget *context, OrderEntity order,
                                      std::function<void(std::optional<bool>)> done) {
                        // The payment's dependencies are built for the very order passed in, which
                        // may be fresher than the one the dialog was opened with.
                        showPaymentDialog(context, order, std::move(done),
                                          liveStoredOrderPaymentDeps(data, order, services.orders,
                                                                     services.payment,
                                                                     services.loyalty()));
                    },
            .pickTable =
                    [&data,
                     tables = TablePickerServices{.auth = services.auth, .sync = services.sync}](
                            QWidget *context,
                            std::function<void(std::optional<RestaurantTableEntity>)> done) {
                        showTableSelectorDialog(context, data, tables, std::move(done));
                    },
            .pickType = pickSalesType,
            .askRefund = askRefundReason,
            .guard =
                    [&lock = services.deleteLock,
                     &auth = services.auth](QWidget *context, std::function<void(bool)> answer) {
                        // The lock and the signed-in user are read when the question is asked, not
                        // when the dialog opened, so a change in between counts.
                        ensureOrderDeleteAllowed(context, lock.state(), auth.state(),
                                                 std::move(answer));
                    },
            .askDeleteReason =
                    [](QWidget *context, QString productName,
                       std::function<void(std::optional<QString>)> done) {
                        ItemDeletionDialog::show(context, productName, std::move(done));
                    },
            .askVoidReason =
                    [](QWidget *context, std::function<void(std::optional<QString>)> done) {
                        VoidOrderDialog::show(context, std::move(done));
                    },
            .deleteLine =
                    [&cancellations = services.cancellations](OrderCancellations::Request request,
                                                              std::function<void()> chitPrinted) {
                        return cancellations.deleteLine(std::move(request), std::move(chitPrinted));
                    },
            .voidOrder =
                    [&cancellations = services.cancellations](QString orderId, QString reason,
                                                              AuthState auth, bool online) {
                        return cancellations.voidOrder(orderId, reason, auth, online,
                                                       OrdersStyle::kServerCheckMs);
                    },
            .attach =
                    [&data, &router = services.router](const QString &label,
                                                       const OrderEntity &order) {
                        // The order is attached to the cart before the route changes, so the
                        // selling screen opens with it already in place.
                        data.cart().attachToOrder(label, order.id(), order.orderType(),
                                                  order.tableId());
                        router.go(QStringLiteral("/pos"));
                    },
            .now = [] { return QDateTime::currentDateTime(); },
    };
}

// Sets up an empty shell and starts the first read. The sources are kept by value, so the dialog
// does not depend on the caller's copy.
OrderDetailDialog::OrderDetailDialog(AppDialog &dialog, QString orderId, OrderDetailSources sources,
                                     QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_orderId(std::move(orderId))
    , m_sources(std::move(sources))
    , m_content(*this, m_dialog)
{
    setObjectName(QStringLiteral("orderDetailDialog"));
    // buildBody() calls this clock without a check, so there has to be one.
    if (!m_sources.now)
        m_sources.now = [] { return QDateTime::currentDateTime(); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The allowed actions depend on who is signed in, so a change there redraws the buttons. The
    // pointer may be null, and then nothing is watched.
    if (m_sources.authChanges)
        connect(m_sources.authChanges, &AuthService::changed, this, &OrderDetailDialog::rebuild);
    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &OrderDetailDialog::rebuild);
    // With no snapshot yet, this draws the small loading view. The read that follows replaces it.
    rebuild();
    reload();
}

void OrderDetailDialog::show(QWidget *context, SellingScreenData &data, const QString &orderId,
                             const OrderScreenServices &services)
{
    // The live sources refer to `data` without owning it, so it must last as long as the opened
    // dialog.
    keepSellingData(*show(context, orderId, liveOrderDetailSources(data, services)), data);
}

AppDialog *OrderDetailDialog::show(QWidget *context, const QString &orderId,
                                   OrderDetailSources sources)
{
    // The factory keeps its own copy of the sources and the id, so it does not matter when it is
    // called.
    return openAppDialog(
            [orderId, given = std::move(sources)](AppDialog &dialog) -> QWidget * {
                return new OrderDetailDialog(dialog, orderId, given);
            },
            context);
}

// Reads the order from the store again and redraws. A failed read leaves the present view alone,
// an order no longer in the store closes the dialog, and otherwise the snapshot is replaced as a
// whole.
void OrderDetailDialog::reload()
{
    QCoro::connect(m_sources.read(m_orderId), this,
                   [this](const Result<std::optional<OrderSnapshot>> &read) {
                       if (!read)
                           return; // keeps what it shows
                       if (!read.value()) {
                           m_dialog.closeWith(std::nullopt);
                           return;
                       }
                       m_snapshot = read.value();
                       // Starts again from the deletions in the store and drops any merged in
                       // earlier. It has to come before loadServerDeletions(), which adds to this
                       // list.
                       m_deleted = deletedLineRecords(m_snapshot->deletions);
                       rebuild();
                       loadServerDeletions();
                   });
}

// Adds to what is already on screen: the order is drawn from the store first, and without an
// answer from the server the local list simply stays.
void OrderDetailDialog::loadServerDeletions()
{
    if (!m_snapshot || !m_sources.serverOrder)
        return;
    QCoro::connect(m_sources.serverOrder(serverIdOf(m_snapshot->order), std::nullopt), this,
                   [this](const std::optional<QJsonObject> &server) {
                       if (!server)
                           return;
                       const QList<QJsonObject> merged = mergeDeletedLines(m_deleted, *server);
                       // An equal count is taken to mean that the server added nothing, which
                       // saves a redraw.
                       if (merged.size() == m_deleted.size())
                           return;
                       m_deleted = merged;
                       rebuild();
                   });
}

void OrderDetailDialog::toast(const QString &text, const QColor &colour)
{
    TopToast::showSnack(this, SnackBar{.content = text, .backgroundColor = colour});
}

// Takes the order to payment. Online it first asks the server whether the order was paid or
// changed elsewhere; offline it goes by the local record. m_paying is on from the tap until the
// payment closes or the attempt is given up, and it blocks a second tap.
void OrderDetailDialog::pay()
{
    if (!m_snapshot || m_paying)
        return;
    // A copy, because a reload can replace m_snapshot while the server is being asked.
    const OrderEntity order = m_snapshot->order;
    // Tested before the flag is set, so this exit has nothing to undo.
    if (remainderOf(order) <= 0) {
        toast(t(tr::opsOrderFullyPaid), AppTheme::accent());
        return;
    }
    m_paying = true;
    // Redraws so that the pay button is disabled during the check.
    rebuild();
    // When offline, or without a way to ask, payment opens on the local order at once.
    if (!m_sources.online || !m_sources.online() || !m_sources.serverOrder) {
        openPayment(order);
        return;
    }
    // The time limit keeps a slow server from holding up the till. payStepFor() also receives the
    // case of no answer and chooses the step for it.
    QCoro::connect(m_sources.serverOrder(serverIdOf(order), OrdersStyle::kServerCheckMs), this,
                   [this, order](const std::optional<QJsonObject> &server) {
                       switch (payStepFor(order, server)) {
                       case PayStep::openOnLocal: openPayment(order); return;
                       case PayStep::paidElsewhere:
                           toast(t(tr::opsOrderPaidElsewhere), AppTheme::color(Semantic::warning));
                           // The store is brought up to date before the reload, so that the dialog
                           // can show the payment taken elsewhere. The flag goes off first,
                           // because the reload redraws the button from it.
                           QCoro::connect(pullThenReadOrder(m_sources.pullOpenOrders,
                                                            m_sources.read, m_orderId),
                                          this, [this](const std::optional<OrderSnapshot> &) {
                                              m_paying = false;
                                              reload();
                                          });
                           return;
                       case PayStep::pullThenOpen:
                           // The local order is out of date, so it is pulled and read again before
                           // any money is asked for.
                           QCoro::connect(pullThenReadOrder(m_sources.pullOpenOrders,
                                                            m_sources.read, m_orderId),
                                          this, [this](const std::optional<OrderSnapshot> &fresh) {
                                              // Without a fresh copy no payment opens; the attempt
                                              // ends here and the dialog goes back to the stored
                                              // order.
                                              if (!fresh) {
                                                  m_paying = false;
                                                  reload();
                                                  return;
                                              }
                                              m_snapshot = fresh;
                                              // Checked again on the fresh order, since the pull
                                              // may show that nothing is left to pay. With a total
                                              // of 50 and 50 now paid, the attempt ends with a
                                              // notice.
                                              if (remainderOf(fresh->order) <= 0) {
                                                  m_paying = false;
                                                  toast(t(tr::opsOrderPaidElsewhere),
                                                        AppTheme::color(Semantic::warning));
                                                  reload();
                                                  return;
                                              }
                                              openPayment(fresh->order);
                                          });
                           return;
                       }
                   });
}

// Expects m_paying to be on and switches it off on the way out, whether no payment can be opened
// or the payment has closed.
void OrderDetailDialog::openPayment(const OrderEntity &order)
{
    if (!m_sources.pay) {
        m_paying = false;
        rebuild();
        return;
    }
    // The payment's callback is a plain function not bound to this object, so the pointer tells
    // whether the dialog still exists when it runs.
    QPointer<OrderDetailDialog> self(this);
    m_sources.pay(this, order, [self](std::optional<bool> paid) {
        if (!self)
            return;
        self->m_paying = false;
        // A payment closed without a result counts as not paid. Nothing was stored then, so a
        // redraw is enough to bring the button back; a paid order is read again.
        if (paid.value_or(false))
            self->reload();
        else
            self->rebuild();
    });
}

// Moves the order to another status. It reloads after a failure too, so the buttons match the
// stored status whatever happened.
void OrderDetailDialog::advance(OrderStatus status)
{
    if (!m_snapshot || !m_sources.advance)
        return;
    QCoro::connect(m_sources.advance(m_orderId, status), this, [this](const Result<> &done) {
        if (!done)
            toast(done.failure().message, AppTheme::color(Semantic::danger));
        reload();
    });
}

// The chosen type may come back after the dialog has closed, and then it is dropped.
void OrderDetailDialog::changeType()
{
    if (!m_snapshot || !m_sources.pickType)
        return;
    QPointer<OrderDetailDialog> self(this);
    m_sources.pickType(this, m_snapshot->order.orderType(), [self](std::optional<QString> type) {
        if (type && self)
            self->applyType(*type);
    });
}

// Does nothing for the type the order already has or for a word that is no known type. Otherwise
// it stores the change, first asking for a table when one is needed.
void OrderDetailDialog::applyType(const QString &type)
{
    if (!m_snapshot || type == m_snapshot->order.orderType())
        return;
    const std::optional<OrderType> chosen = orderTypeFromWord(type);
    if (!chosen)
        return;
    // Holds a bare `this`. That is sound because both tasks that call it are bound to the dialog,
    // so it does not run after the dialog is gone. A failure shows its message and leaves the view
    // as it was.
    auto finished = [this](bool ok, const QString &message) {
        if (!ok) {
            toast(message, AppTheme::color(Semantic::danger));
            return;
        }
        reload();
        toast(t(tr::opsTypeChanged), AppTheme::color(Semantic::synced));
    };
    // A reference into the snapshot, used just for the test below and before anything asynchronous
    // could replace the snapshot.
    const std::optional<QString> &table = m_snapshot->order.tableId();
    // A dine-in order needs a table. A take-away order without one goes through the table picker,
    // and type and table are then passed in a single call; an order that already has a table takes
    // the plain path below.
    if (*chosen == OrderType::dineIn && (!table || table->isEmpty())) {
        if (!m_sources.pickTable || !m_sources.changeToDineInAt)
            return;
        QPointer<OrderDetailDialog> self(this);
        m_sources.pickTable(this, [self, finished](std::optional<RestaurantTableEntity> picked) {
            // Leaving the picker without a table keeps the old type, as nothing has been stored
            // yet.
            if (!picked || !self)
                return;
            QCoro::connect(self->m_sources.changeToDineInAt(self->m_orderId, picked->id()),
                           self.data(), [finished](const Result<OrderEntity> &done) {
                               finished(bool(done), done ? QString() : done.failure().message);
                           });
        });
        return;
    }
    if (!m_sources.changeType)
        return;
    QCoro::connect(m_sources.changeType(m_orderId, *chosen), this,
                   [finished](const Result<> &done) {
                       finished(bool(done), done ? QString() : done.failure().message);
                   });
}

void OrderDetailDialog::addItems()
{
    if (!m_snapshot || !m_sources.attach)
        return;
    const OrderEntity order = m_snapshot->order;
    // The rule is asked again at the tap, with no payments and an empty sign-in, so the answer
    // rests on the order itself.
    if (!detailActions(order, 0, AuthState()).addItems)
        return;
    // The label and the order are copied before the dialog closes. m_sources is still used
    // afterwards, so closeWith() must not destroy this object before it returns.
    const QString label = attachedOrderLabel(order);
    m_dialog.closeWith(std::nullopt);
    m_sources.attach(label, order);
}

// Needs the order's id but no snapshot, and does not reload afterwards, since the result is told
// by a toast alone.
void OrderDetailDialog::reprintReceipt()
{
    if (!m_sources.reprintReceipt)
        return;
    QCoro::connect(m_sources.reprintReceipt(m_orderId), this, [this](bool printed) {
        if (printed)
            toast(t(tr::opsReceiptPrinted), AppTheme::accent());
        else
            toast(t(tr::opsReceiptPrintFailed), AppTheme::color(Semantic::danger));
    });
}

// Works like reprintReceipt() and shares its failure text; the success message is its own.
void OrderDetailDialog::reprintKot()
{
    if (!m_sources.reprintKot)
        return;
    QCoro::connect(m_sources.reprintKot(m_orderId), this, [this](bool printed) {
        if (printed)
            toast(QStringLiteral("🧑‍🍳 ") + t(tr::opsKotPrinted), AppTheme::accent());
        else
            toast(t(tr::opsReceiptPrintFailed), AppTheme::color(Semantic::danger));
    });
}

// Refunds the order's payments together under one reason. A voided order, or one without payments,
// is turned away before anything is asked.
void OrderDetailDialog::refund()
{
    if (!m_snapshot || !m_sources.askRefund || !m_sources.refund)
        return;
    const OrderSnapshot snapshot = *m_snapshot;
    if (snapshot.order.status() == orderStatusWord(OrderStatus::voided)
        || snapshot.payments.isEmpty())
        return;
    // The ids are collected before the question, so the refund covers the payments known at that
    // point and not one that arrives while the reason is typed.
    QStringList paymentIds;
    for (const PaymentEntity &payment : snapshot.payments)
        paymentIds << payment.id();
    QPointer<OrderDetailDialog> self(this);
    m_sources.askRefund(
            this, snapshot.order.paidAmount(), [self, paymentIds](std::optional<QString> reason) {
                if (!reason || !self)
                    return;
                // Bound to the dialog, so the answer is dropped once it is gone. A failure shows
                // its message without a reload, while a success reads the order again.
                QCoro::connect(self->m_sources.refund(self->m_orderId, paymentIds, *reason),
                               self.data(), [self](const Result<OrderEntity> &done) {
                                   if (!done) {
                                       self->toast(t(tr::rfFailedPrefix) + QStringLiteral(": ")
                                                           + done.failure().message,
                                                   AppTheme::color(Semantic::danger));
                                       return;
                                   }
                                   self->toast(t(tr::rfSuccess),
                                               AppTheme::color(Semantic::reopened));
                                   self->reload();
                               });
            });
}

// Leads through up to three steps: the guard decides whether deleting is allowed, the reason is
// asked, and runDeletion() does the work. Stopping at any of them leaves the line untouched.
void OrderDetailDialog::deleteLine(const QString &lineId)
{
    if (!m_snapshot || m_deleting || !m_sources.deleteLine)
        return;
    // The line is looked up in the present snapshot, as it may have gone since the button was
    // drawn. Its name is copied, because the snapshot can change while the questions are open.
    const auto line = std::find_if(m_snapshot->lines.begin(), m_snapshot->lines.end(),
                                   [&](const OrderItemEntity &row) { return row.id() == lineId; });
    if (line == m_snapshot->lines.end())
        return;
    const QString productName = line->productName();
    QPointer<OrderDetailDialog> self(this);
    auto ask = [self, lineId, productName] {
        if (!self || !self->m_sources.askDeleteReason)
            return;
        self->m_sources.askDeleteReason(self, productName,
                                        [self, lineId](std::optional<QString> reason) {
                                            if (reason && self)
                                                self->runDeletion(lineId, *reason);
                                        });
    };
    // Without a guard the reason is asked straight away.
    if (!m_sources.guard) {
        ask();
        return;
    }
    m_sources.guard(this, [ask](bool allowed) {
        if (allowed)
            ask();
    });
}

void OrderDetailDialog::runDeletion(const QString &lineId, const QString &reason)
{
    // Checked again because time has passed in the two questions since deleteLine() looked at the
    // flag.
    if (m_deleting)
        return;
    m_deleting = true;
    // Draws the delete buttons as disabled while the deletion runs, as they depend on the flag set
    // above.
    rebuild();
    QPointer<OrderDetailDialog> self(this);
    // Handed to the deletion and called at a moment of its choosing, possibly after the dialog has
    // closed, so it checks the pointer first.
    auto chitPrinted = [self] {
        if (self)
            self->toast(t(tr::opsCancelChitSent), AppTheme::accent());
    };
    // The user is read here, after the guard has answered, so the request carries whoever is
    // signed in at that point.
    const OrderCancellations::Request request{m_orderId, lineId, reason,
                                              m_sources.auth ? m_sources.auth() : AuthState()};
    QCoro::connect(m_sources.deleteLine(request, chitPrinted), this,
                   [this](const OrderCancellations::Outcome &outcome) {
                       m_deleting = false;
                       using Kind = OrderCancellations::Outcome::Kind;
                       // A message that comes with a successful deletion is not shown, as this
                       // toast is in the danger colour.
                       if (!outcome.message.isEmpty() && outcome.kind != Kind::deleted)
                           toast(outcome.message, AppTheme::color(Semantic::danger));
                       if (outcome.kind == Kind::busy)
                           return;
                       reload();
                   });
}

// Follows the same path as deleteLine(): the guard, then the reason, then runVoid(). Each step
// checks that the dialog is still there.
void OrderDetailDialog::voidOrder()
{
    if (!m_snapshot || !m_sources.voidOrder)
        return;
    QPointer<OrderDetailDialog> self(this);
    auto ask = [self] {
        if (!self || !self->m_sources.askVoidReason)
            return;
        self->m_sources.askVoidReason(self, [self](std::optional<QString> reason) {
            if (reason && self)
                self->runVoid(*reason);
        });
    };
    if (!m_sources.guard) {
        ask();
        return;
    }
    m_sources.guard(this, [ask](bool allowed) {
        if (allowed)
            ask();
    });
}

void OrderDetailDialog::runVoid(const QString &reason)
{
    // With no way to tell, the connection counts as offline.
    const bool online = m_sources.online && m_sources.online();
    QCoro::connect(m_sources.voidOrder(m_orderId, reason,
                                       m_sources.auth ? m_sources.auth() : AuthState(), online),
                   this, [this](const OrderCancellations::VoidOutcome &outcome) {
                       using Kind = OrderCancellations::VoidOutcome::Kind;
                       // A voided order leaves nothing to do here, so the dialog closes. Other
                       // outcomes show their message, if there is one, and read the order again.
                       if (outcome.kind == Kind::voided) {
                           m_dialog.closeWith(std::nullopt);
                           return;
                       }
                       if (!outcome.message.isEmpty())
                           toast(outcome.message, AppTheme::color(Semantic::danger));
                       reload();
                   });
}

// Draws everything anew from m_snapshot, m_deleted and the two busy flags, so changing one of
// these and calling this is enough to update the view. Without a snapshot it shows just a busy
// bar.
void OrderDetailDialog::rebuild()
{
    QVBoxLayout *column = m_content.renew();
    if (!m_snapshot) {
        setFixedSize(240, 120);
        QProgressBar *spinner = makeBusyBar(QSize(120, 0), m_content.widget());
        spinner->setObjectName(QStringLiteral("detailLoading"));
        column->addWidget(spinner, 0, Qt::AlignCenter);
        m_content.showFitted();
        return;
    }
    // The loading view fixed both the minimum and the maximum size. Both have to be lifted before
    // the real limits are set, or the dialog would stay 120 px high.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFixedWidth(OrdersStyle::kDetailWidth);
    // The width is fixed, while the height follows the content up to this limit; beyond it the
    // body scrolls.
    setMaximumHeight(OrdersStyle::kDetailMaxHeight);
    column->addWidget(buildHeader(m_snapshot->order));
    // Only the body goes into the scroll area, so the title and the buttons stay in view however
    // long the order is.
    auto *scroll = new QScrollArea(m_content.widget());
    scroll->setObjectName(QStringLiteral("detailBody"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(buildBody());
    column->addWidget(scroll, 1);
    column->addWidget(buildFooter());
    m_content.showFitted();
}

// Builds the band at the top in the colour of the order's status, with the title, the details and
// the close button.
QWidget *OrderDetailDialog::buildHeader(const OrderEntity &order)
{
    const QColor band = orderStatusColor(order.status());
    const QColor ink = AppTheme::surface();
    auto *header = new RoundedPanel(band, QColor(), 0, m_content.widget());
    header->setObjectName(QStringLiteral("detailHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(18, 12, 8, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new DataLabel(orderDetailTitle(order), header);
    title->setObjectName(QStringLiteral("detailTitle"));
    setTextStyle(title, 20, QFont::Bold);
    setTextColor(title, ink);
    texts->addWidget(title);
    // Type with channel, status and opening time, joined by dots. The time is turned into local
    // time for display.
    auto *subtitle = new DataLabel(
            labelWithChannel(orderTypeLabel(order.orderType()), order.salesChannelName())
                    + QStringLiteral(" • ") + orderStatusLabel(order.status())
                    + QStringLiteral(" • ")
                    + order.openedAt().toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")),
            header);
    subtitle->setObjectName(QStringLiteral("detailSubtitle"));
    setTextStyle(subtitle, 13);
    setTextColor(subtitle, ink);
    texts->addWidget(subtitle);
    const std::optional<QString> &waiter = order.waiterName();
    if (waiter && !waiter->isEmpty()) {
        auto *waiterLabel = new DataLabel(QStringLiteral("👤 ") + t(tr::opsWaiterPrefix)
                                                  + QLatin1Char(' ') + *waiter,
                                          header);
        setTextStyle(waiterLabel, 12);
        setTextColor(waiterLabel, ink);
        texts->addWidget(waiterLabel);
    }
    row->addLayout(texts, 1);
    // The same rule is asked here, in the body and in the footer, with the number of payments and
    // the current user, so the three parts agree on what is allowed.
    const DetailActions actions = detailActions(order, int(m_snapshot->payments.size()),
                                                m_sources.auth ? m_sources.auth() : AuthState());
    if (actions.typeChange) {
        QToolButton *type =
                makeBareIconButton(QStringLiteral("detailChangeType"),
                                   AppIcons::named(QStringLiteral("swap_horiz")), ink, 22, header);
        type->setToolTip(t(tr::opsChangeTypeTooltip));
        connect(type, &QToolButton::clicked, this, &OrderDetailDialog::changeType);
        row->addWidget(type);
    }
    QToolButton *close =
            makeBareIconButton(QStringLiteral("detailClose"),
                               AppIcons::named(QStringLiteral("close")), ink, 22, header);
    close->setToolTip(t(tr::commonClose));
    connect(close, &QToolButton::clicked, this, [this] { m_dialog.closeWith(std::nullopt); });
    row->addWidget(close);
    return header;
}

// Builds the scrolling part from top to bottom: lines by kitchen batch, deleted lines, sums,
// payments and the void reason. It has no parent until the scroll area takes it over in rebuild(),
// and it needs a snapshot.
QWidget *OrderDetailDialog::buildBody()
{
    const OrderEntity &order = m_snapshot->order;
    const QColor red = AppTheme::color(Semantic::danger);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(8);
    column->addWidget(sectionHeading(t(tr::opsProducts), AppTheme::textPrimary2(), body));

    // Read once, so the waiting times of all lines are measured from the same moment.
    const QDateTime now = m_sources.now();
    // Deleting needs both a way to do it and permission by the rules; the source is tested first.
    const bool canDelete = m_sources.deleteLine
            && detailActions(order, int(m_snapshot->payments.size()),
                             m_sources.auth ? m_sources.auth() : AuthState())
                       .deleteLines;
    for (const KitchenBatch &batch : kitchenBatches(m_snapshot->lines)) {
        // The tone tells sent batches from those not sent yet, and colours both the tinted panel
        // and its label.
        const QColor tone =
                batch.sent ? AppTheme::actionBlue() : AppTheme::color(Semantic::warning);
        QColor tint = tone;
        tint.setAlphaF(0.12);
        auto *headerPanel = new RoundedPanel(tint, QColor(), 8, body);
        headerPanel->setObjectName(QStringLiteral("batchHeader"));
        auto *headerBox = new QHBoxLayout(headerPanel);
        headerBox->setContentsMargins(10, 4, 10, 4);
        auto *label = new DataLabel(kitchenBatchLabel(batch), headerPanel);
        label->setObjectName(QStringLiteral("batchLabel"));
        setTextStyle(label, 12, QFont::Bold);
        setTextColor(label, AppTheme::signalText(tone));
        headerBox->addWidget(label);
        column->addWidget(headerPanel);
        // The quantity is written by plainNumber(), so two pieces read "2.0×".
        for (const OrderItemEntity &line : batch.lines) {
            auto *lineRow = new QHBoxLayout;
            auto *quantity =
                    new DataLabel(plainNumber(line.quantity()) + QStringLiteral("×"), body);
            setTextStyle(quantity, 13, QFont::Bold);
            lineRow->addWidget(quantity, 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(1);
            auto *name = new DataLabel(line.productName(), body);
            name->setObjectName(QStringLiteral("detailLineName"));
            setTextStyle(name, 14);
            texts->addWidget(name);
            const std::optional<QString> &notes = line.notes();
            if (notes && !notes->isEmpty()) {
                auto *note = new DataLabel(QStringLiteral("✎ ") + *notes, body);
                QFont italic = note->font();
                italic.setItalic(true);
                note->setFont(italic);
                setTextColor(note, AppTheme::textSecondary());
                texts->addWidget(note);
            }
            // Some lines have nothing to say here and get no row. A late one is set in bold and in
            // the danger colour, so it stands out from the muted rest.
            if (const std::optional<SentInfo> info = sentInfo(line, order.status(), now)) {
                auto *sent = new DataLabel(info->text, body);
                sent->setObjectName(QStringLiteral("detailSentInfo"));
                setTextStyle(sent, 11, info->late ? QFont::Bold : QFont::Normal);
                setTextColor(sent, info->late ? AppTheme::signalText(red) : AppTheme::textMuted());
                texts->addWidget(sent);
            }
            lineRow->addLayout(texts, 1);
            auto *amount = new DataLabel(moneyText(line.totalAmount()), body);
            setTextStyle(amount, 14);
            lineRow->addWidget(amount, 0, Qt::AlignTop);
            if (canDelete) {
                QToolButton *remove = makeBareIconButton(QStringLiteral("detailDeleteLine"),
                                                         AppIcons::named(QStringLiteral("delete")),
                                                         red, 20, body);
                remove->setEnabled(!m_deleting);
                // The delete buttons share one object name, so this property tells which line each
                // belongs to.
                remove->setProperty("lineId", line.id());
                // The id is copied, because the batches are local to this function and gone before
                // the click.
                connect(remove, &QToolButton::clicked, this,
                        [this, id = line.id()] { deleteLine(id); });
                lineRow->addWidget(remove, 0, Qt::AlignTop);
            }
            column->addLayout(lineRow);
        }
    }

    if (!m_deleted.isEmpty()) {
        column->addWidget(
                sectionHeading(t(tr::opsDeletedProducts), AppTheme::signalText(red), body));
        for (const QJsonObject &record : m_deleted) {
            auto *deletedRow = new QHBoxLayout;
            auto *texts = new QVBoxLayout;
            texts->setSpacing(1);
            // These lines come from JSON records, not from order items, so the quantity keeps its
            // recorded form: 2 reads "2×" here.
            auto *name = new DataLabel(
                    recordQuantity(record.value(QStringLiteral("quantity"))) + QStringLiteral("× ")
                            + record.value(QStringLiteral("productName")).toString(),
                    body);
            name->setObjectName(QStringLiteral("deletedLineName"));
            QFont struck = name->font();
            struck.setStrikeOut(true);
            name->setFont(struck);
            texts->addWidget(name);
            const QJsonValue actor = record.value(QStringLiteral("actorName"));
            // A record without a name for the person shows a dash, so the sentence still reads
            // whole.
            QString who = t(tr::opsDeletedBy)
                                  .arg(actor.isString() ? actor.toString() : QStringLiteral("—"));
            const QString reason = record.value(QStringLiteral("reason")).toString();
            // The reason is added after a dot only when there is one, so no separator is left
            // hanging.
            if (!reason.isEmpty())
                who += QStringLiteral(" · ") + reason;
            auto *whoLabel = new DataLabel(who, body);
            QFont italic = whoLabel->font();
            italic.setItalic(true);
            whoLabel->setFont(italic);
            setTextColor(whoLabel, AppTheme::signalText(red));
            texts->addWidget(whoLabel);
            deletedRow->addLayout(texts, 1);
            auto *amount = new DataLabel(
                    moneyText(recordAmount(record.value(QStringLiteral("totalAmount")))), body);
            amount->setFont(struck);
            deletedRow->addWidget(amount, 0, Qt::AlignTop);
            column->addLayout(deletedRow);
        }
    }

    column->addSpacing(6);
    for (const MoneyRow &money : moneyRows(order)) {
        // A divider carries no label or amount, so it is drawn as a line and the rest of the loop
        // is skipped.
        if (money.kind == MoneyRow::Kind::divider) {
            column->addWidget(hairline(body));
            continue;
        }
        // Stays empty for the kinds not listed below, and such rows keep the default text colour.
        std::optional<QColor> colour;
        if (money.kind == MoneyRow::Kind::discount)
            colour = AppTheme::signalText(red);
        else if (money.kind == MoneyRow::Kind::paid)
            colour = AppTheme::signalText(AppTheme::accent());
        else if (money.kind == MoneyRow::Kind::remainder)
            colour = AppTheme::signalText(AppTheme::color(Semantic::warning));
        const bool total = money.kind == MoneyRow::Kind::total;
        auto *moneyRow = new QHBoxLayout;
        auto *label = new QLabel(money.label, body);
        auto *amount = new DataLabel(money.amount, body);
        // The name holds the number of the kind, so changing the order of MoneyRow::Kind changes
        // these names as well.
        amount->setObjectName(QStringLiteral("money-") + QString::number(int(money.kind)));
        // The cast gives both entries the type QLabel *, which the braced list needs to have a
        // single element type. Label and amount are then styled alike.
        for (QLabel *part : {label, static_cast<QLabel *>(amount)}) {
            setTextStyle(part, total ? 18 : 14, total ? QFont::Bold : QFont::Normal);
            if (colour)
                setTextColor(part, *colour);
        }
        moneyRow->addWidget(label, 1);
        moneyRow->addWidget(amount);
        column->addLayout(moneyRow);
    }

    // The heading is part of this block, so an unpaid order shows no empty section.
    if (!m_snapshot->payments.isEmpty()) {
        column->addSpacing(6);
        column->addWidget(sectionHeading(t(tr::opsPayments), AppTheme::textPrimary2(), body));
        for (const PaymentEntity &payment : m_snapshot->payments) {
            auto *paymentRow = new QHBoxLayout;
            auto *texts = new QVBoxLayout;
            texts->setSpacing(1);
            auto *method = new DataLabel(paymentMethodLabel(payment.method()), body);
            method->setObjectName(QStringLiteral("paymentMethod"));
            texts->addWidget(method);
            const std::optional<QString> &by = payment.paidByName();
            if (by && !by->isEmpty()) {
                auto *who = new DataLabel(QStringLiteral("👤 ") + *by, body);
                setTextColor(who, AppTheme::textSecondary());
                texts->addWidget(who);
            }
            const std::optional<QString> &notes = payment.notes();
            if (notes && !notes->isEmpty()) {
                auto *note = new DataLabel(QStringLiteral("✎ ") + *notes, body);
                QFont italic = note->font();
                italic.setItalic(true);
                note->setFont(italic);
                texts->addWidget(note);
            }
            paymentRow->addLayout(texts, 1);
            paymentRow->addWidget(new DataLabel(moneyText(payment.amount()), body), 0,
                                  Qt::AlignTop);
            column->addLayout(paymentRow);
        }
    }

    const std::optional<QString> &voidReason = order.voidReason();
    if (voidReason) {
        // A light fill with a border in the full colour keeps the text readable while the box
        // still stands out.
        QColor fill = red;
        fill.setAlphaF(0.1);
        auto *box = new RoundedPanel(fill, red, 8, body);
        auto *boxRow = new QHBoxLayout(box);
        boxRow->setContentsMargins(10, 8, 10, 8);
        auto *icon = new QLabel(box);
        icon->setPixmap(
                AppIcons::named(QStringLiteral("block")).pixmap(18, red, devicePixelRatioF()));
        boxRow->addWidget(icon);
        auto *text =
                new DataLabel(t(tr::opsVoidReasonPrefix) + QLatin1Char(' ') + *voidReason, box);
        text->setObjectName(QStringLiteral("detailVoidReason"));
        text->setWordWrap(true);
        setTextColor(text, AppTheme::signalText(red));
        boxRow->addWidget(text, 1);
        column->addWidget(box);
    }
    // Keeps the content at the top when the body is shorter than the room it gets.
    column->addStretch();
    return body;
}

// Builds the pay button and, below it, a row of further actions. What appears follows from the
// rules for this order, its payments and the current user.
QWidget *OrderDetailDialog::buildFooter()
{
    const OrderEntity &order = m_snapshot->order;
    const AuthState auth = m_sources.auth ? m_sources.auth() : AuthState();
    const DetailActions actions = detailActions(order, int(m_snapshot->payments.size()), auth);
    auto *footer = new QWidget(m_content.widget());
    footer->setObjectName(QStringLiteral("detailFooter"));
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(18, 8, 18, 16);
    column->setSpacing(8);
    if (actions.payArea) {
        // Someone without the right to take payment still sees the button and the amount due, but
        // disabled and with this notice above it.
        if (!actions.payAllowed) {
            const QColor amber = AppTheme::color(Semantic::warning);
            QColor fill = amber;
            fill.setAlphaF(0.12);
            auto *notice = new RoundedPanel(fill, amber, 8, footer);
            notice->setObjectName(QStringLiteral("detailNoPaymentRight"));
            auto *noticeRow = new QHBoxLayout(notice);
            noticeRow->setContentsMargins(10, 6, 10, 6);
            auto *lock = new QLabel(notice);
            lock->setPixmap(
                    AppIcons::named(QStringLiteral("lock")).pixmap(16, amber, devicePixelRatioF()));
            noticeRow->addWidget(lock);
            auto *text = new QLabel(t(tr::opsNoPaymentPermission), notice);
            setTextColor(text, AppTheme::signalText(amber));
            noticeRow->addWidget(text, 1);
            column->addWidget(notice);
        }
        // The label shows what is left to pay: a total of 50 with 20 already paid asks for 30.
        QPushButton *pay = makeButton(ButtonRole::accent, QStringLiteral("detailPay"),
                                      t(tr::opsTakePaymentPrefix) + QLatin1Char(' ')
                                              + moneyText(order.totalAmount() - order.paidAmount()),
                                      footer);
        // Also off while a payment is under way, which is why pay() and openPayment() redraw when
        // m_paying changes.
        pay->setEnabled(actions.payAllowed && !m_paying);
        connect(pay, &QPushButton::clicked, this, &OrderDetailDialog::pay);
        column->addWidget(pay);
    }
    auto *buttons = new QWidget(footer);
    // The number of buttons varies with the order, so they wrap onto further lines where a plain
    // row could grow too wide.
    auto *flow = new FlowLayout(buttons, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Used while this function runs, so capturing the two local pointers is enough. Each handler
    // is bound to the dialog; the buttons appear in the order of the calls below.
    auto add = [this, buttons, flow](ButtonRole role, const char *name, const QString &text,
                                     std::function<void()> run) {
        QPushButton *button = makeButton(role, QString::fromLatin1(name), text, buttons);
        connect(button, &QPushButton::clicked, this, std::move(run));
        flow->addWidget(button);
    };
    if (actions.ready)
        add(ButtonRole::secondary, "detailReady", t(tr::opsStatusReady),
            [this] { advance(OrderStatus::ready); });
    if (actions.served)
        add(ButtonRole::secondary, "detailServed", t(tr::opsStatusServed),
            [this] { advance(OrderStatus::served); });
    if (actions.addItems)
        add(ButtonRole::secondary, "detailAddItems", t(tr::opsAddItems), [this] { addItems(); });
    // Both reprints are offered whatever the order's state, unlike the buttons that depend on the
    // rules.
    add(ButtonRole::secondary, "detailReceipt", t(tr::opsReceiptPrint),
        [this] { reprintReceipt(); });
    add(ButtonRole::secondary, "detailKot", t(tr::opsKotPrint), [this] { reprintKot(); });
    if (actions.refund)
        add(ButtonRole::destructive, "detailRefund", t(tr::rfButton), [this] { refund(); });
    // The button needs the rule's consent and a source that can void. Refund is drawn by the rule
    // alone, and refund() checks its sources at the tap.
    if (actions.voidOrder && m_sources.voidOrder)
        add(ButtonRole::destructive, "detailVoid", t(tr::opsVoidOrder), [this] { voidOrder(); });
    column->addWidget(buttons);
    return footer;
}

} // namespace velmora::pos
