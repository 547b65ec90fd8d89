#pragma once

#include "core/auth/AuthState.h"
#include "core/database/tables/RestaurantTables.h"
#include "core/orders/OccupiedTable.h"
#include "core/orders/OpenOrderActions.h"
#include "platform/result/Result.h"
#include "features/orders/OrderScreenServices.h"
#include "features/orders/RedrawnContent.h"

#include <QCoroTask>

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora::pos {

class SellingScreenData;

class AuthService;
class TablesFeed;

// What the table sheet reads and does; tests pass their own.
struct TableSheetSources
{
    OccupiedTablesFeed *occupiedTables = nullptr;
    TablesFeed *tables = nullptr;
    std::function<AuthState()> auth;
    // The sheet is redrawn on its changes; none: not followed.
    AuthService *authChanges = nullptr;
    // The lines of one order, read afresh at each showing.
    std::function<QCoro::Task<QList<OrderItemEntity>>(QString orderId)> lines;
    // The receipts of these orders; gives how many printed.
    std::function<QCoro::Task<int>(QList<QString> orderIds)> reprintAll;
    std::function<QCoro::Task<FreeTableOutcome>(QList<QString> orderIds)> freeTable;
    std::function<QCoro::Task<velmora::platform::Result<OrderEntity>>(QString orderId,
                                                                      QString tableId)>
            transfer;
    std::function<void(QWidget *context, const QString &orderId)> openOrder;
    // Asks to free the table (the confirmation); `done` gets the answer.
    std::function<void(QWidget *context, const OccupiedTable &table,
                       std::function<void(bool)> done)>
            confirmFree;
    // Asks for the new table among the free ones; `done` gets the choice.
    std::function<void(QWidget *context, QList<RestaurantTableEntity> tables,
                       std::function<void(std::optional<RestaurantTableEntity>)> done)>
            pickTable;
};

TableSheetSources liveTableSheetSources(SellingScreenData &data,
                                        const OrderScreenServices &services);

// The orders of one table with their lines, and what is done to the whole
// table: take payment (in the detail of its first unpaid order), print every
// receipt, free it on the server (for staff allowed to) and move every order
// to a free table. It follows the local lists and closes itself once the
// table has no open order left; it closes at most once, so a late close never
// reaches the board beneath.
class TableOrdersDialog : public QWidget
{
    Q_OBJECT
public:
    TableOrdersDialog(velmora::uikit::AppDialog &dialog, QString tableId, TableSheetSources sources,
                      QWidget *parent = nullptr);

    // Opens the sheet for the table of `data` over the window of `context`, over
    // `services`.
    static void show(QWidget *context, SellingScreenData &data, const QString &tableId,
                     const OrderScreenServices &services);
    // The same over the sources given.
    static velmora::uikit::AppDialog *show(QWidget *context, const QString &tableId,
                                           TableSheetSources sources);

    bool isBusy() const { return m_busy; }
    bool isClosed() const { return m_closed; }
    std::optional<OccupiedTable> table() const;

    void payFirstUnpaid();
    void printAll();
    void freeTable();
    void moveTable();
    // Closes the sheet unless it closed before.
    void closeOnce();

private:
    void rebuild();
    void setBusy(bool busy);
    QWidget *orderRow(const OrderEntity &order, QWidget *parent);
    void startFree(const OccupiedTable &table);
    void startMove(const OccupiedTable &table, const RestaurantTableEntity &target);

    velmora::uikit::AppDialog &m_dialog;
    QString m_tableId;
    TableSheetSources m_sources;
    bool m_busy = false;
    bool m_closed = false;
    // The lines read for each order while the sheet shows it.
    QHash<QString, QList<OrderItemEntity>> m_lines;
    QSet<QString> m_linesAsked;

    RedrawnContent m_content;
};

// A small dialog of table buttons, 420 wide: a tap closes it with that table,
// the cancel button or a tap outside with none.
void showTablePickerDialog(QWidget *context, QList<RestaurantTableEntity> tables,
                           const QString &title, const QString &cancelText,
                           std::function<void(std::optional<RestaurantTableEntity>)> done);

} // namespace velmora::pos
