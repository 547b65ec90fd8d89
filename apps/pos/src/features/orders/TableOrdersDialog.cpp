/*
 * Draws the sheet of one occupied table and carries out its actions: reprinting, freeing, moving
 * and going on to payment. Everything on it is drawn by rebuild, which starts from an empty
 * content whenever the occupied tables, the sign-in, the language, the busy flag or an order's
 * lines change. The sheet keeps the table's id and looks the table up at each use, so an action
 * that waits for an answer first copies what it needs. Reads and actions go through
 * TableSheetSources; the answers of the longer ones come back through QCoro::connect.
 */
#include "features/orders/TableOrdersDialog.h"

#include "platform/i18n/LanguageCase.h"
#include "platform/api/ApiClient.h"
#include "core/auth/AuthService.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/orderprinting/ReceiptReprints.h"
#include "orders/Money.h"
#include "core/orders/OpenTablesBoard.h"
#include "orders/OrderVocabulary.h"
#include "core/orders/OrderService.h"
#include "core/checkout/SellingScreenData.h"
#include "core/orders/TablesFeed.h"
#include "core/settings/SettingsService.h"
#include "core/sync/SyncService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "features/orders/OrderDetailDialog.h"
#include "features/orders/OrdersStyle.h"
#include "features/orders/TapPanel.h"
#include "platform/i18n/keys/ops.h"
#include "platform/i18n/keys/tt.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/FlowLayout.h"
#include "uikit/LoadStates.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QCoroCore>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// A null context shows nothing: the window behind the sheet is held in a QPointer and may be gone
// by the time an action answers. Without a colour the snack bar's background is left unset.
void showSheetToast(QWidget *context, const QString &text, std::optional<QColor> colour)
{
    if (context)
        TopToast::showSnack(context, SnackBar{.content = text, .backgroundColor = colour});
}

// The confirmation before a table's bill is closed as cash.
void confirmFreeTable(QWidget *context, const OccupiedTable &table, std::function<void(bool)> done)
{
    // Both texts are made before the dialog opens, so the builder keeps its own copies and does
    // not depend on the reference to the table.
    const QString number = table.table.number();
    const QString unpaid = Money::format(table.unpaidAmount());
    openAppDialogOf<bool>(
            [number, unpaid](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("freeTableConfirm"));
                content->setMinimumWidth(420);
                DialogScaffold scaffold(*content, dialog);
                scaffold.setIcon(AppIcons::named(QStringLiteral("cleaning_services")),
                                 AppTheme::color(Semantic::danger));
                scaffold.setTitle(t(tr::opsFreeTableQuestion));
                // One arg call fills both places, so a percent sign with a digit inside the
                // table's number is not taken for the second placeholder.
                auto *body = new DataLabel(t(tr::opsFreeTableBody).arg(number, unpaid), content);
                body->setWordWrap(true);
                scaffold.body()->addWidget(body);
                scaffold.actions()->addStretch();
                scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("freeTableNo"),
                                          t(tr::ttDecline), QVariant(false));
                scaffold.addClosingAction(ButtonRole::destructive, QStringLiteral("freeTableYes"),
                                          t(tr::opsFreeTableConfirm), QVariant(true));
                return content;
            },
            context,
            [done = std::move(done)](std::optional<bool> yes) { done(yes.value_or(false)); });
}

} // namespace

// Binds the sheet to the running program. The references captured here point at the services and
// the selling data themselves, not at the `services` parameter, so the functions still work after
// this call has returned, for as long as those objects live.
TableSheetSources liveTableSheetSources(SellingScreenData &data,
                                        const OrderScreenServices &services)
{
    return TableSheetSources{
            .occupiedTables = &data.occupiedTables(),
            .tables = &data.tables(),
            .auth = [&auth = services.auth] { return auth.state(); },
            .authChanges = &services.auth,
            .lines = [&database = services.database](
                             QString orderId) { return database.getOrderItems(orderId); },
            .reprintAll =
                    [services](QList<QString> ids) {
                        // The settings are asked for at the press, not when the sheet opens: the
                        // reprint follows the settings of that moment, and a service made at its
                        // first use is not made by merely showing the sheet.
                        return reprintReceipts(services.orders, services.hardware,
                                               services.settings().state(), ids);
                    },
            .freeTable =
                    [&database = services.database, &api = services.api,
                     sync = services.sync](QList<QString> ids) {
                        // `sync` is a function, copied into the lambda and called here, so the
                        // sync service is first asked for when a table is really freed.
                        return freeTableOrders(database, api, sync(), ids);
                    },
            .transfer =
                    [&orders = services.orders](QString orderId, QString tableId) {
                        return orders.transferOrderToTable(orderId, tableId);
                    },
            .openOrder =
                    [&data, services](QWidget *context, const QString &orderId) {
                        OrderDetailDialog::show(context, data, orderId, services);
                    },
            .confirmFree = confirmFreeTable,
            .pickTable =
                    [](QWidget *context, QList<RestaurantTableEntity> tables,
                       std::function<void(std::optional<RestaurantTableEntity>)> done) {
                        showTablePickerDialog(context, tables, t(tr::ttPickTable), t(tr::ttDecline),
                                              std::move(done));
                    },
    };
}

// Sets up the layout, subscribes to what the sheet shows and draws it once. `occupiedTables` must
// be given, while `authChanges` may be null, and then a change of the signed-in user does not
// redraw the sheet.
TableOrdersDialog::TableOrdersDialog(AppDialog &dialog, QString tableId, TableSheetSources sources,
                                     QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_tableId(std::move(tableId))
    , m_sources(std::move(sources))
    , m_content(*this, m_dialog)
{
    setObjectName(QStringLiteral("tableOrdersDialog"));
    // The layout has to exist before the first rebuild, because the redrawn content adds its
    // widget to the host's layout.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    connect(m_sources.occupiedTables, &Observable::changed, this, &TableOrdersDialog::rebuild);
    if (m_sources.authChanges)
        connect(m_sources.authChanges, &AuthService::changed, this, &TableOrdersDialog::rebuild);
    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &TableOrdersDialog::rebuild);
    // This first drawing may already find the table without orders. The close is then left to a
    // zero timer, so the dialog is not closed while its content is still being constructed.
    rebuild();
}

// Searches the current state for this sheet's table and returns a copy, which stays as it is when
// the feed moves on. Nothing comes back both when the state has no data and when the table is not
// among the occupied ones; the callers treat the two alike.
std::optional<OccupiedTable> TableOrdersDialog::table() const
{
    const OccupiedTablesState &state = m_sources.occupiedTables->state();
    if (!state.hasData())
        return std::nullopt;
    for (const OccupiedTable &table : state.value) {
        if (table.table.id() == m_tableId)
            return table;
    }
    return std::nullopt;
}

// The flag takes effect through the redraw, since the buttons' enabled state and the print
// button's text are chosen in rebuild. The button just pressed is replaced by this too, which
// works because the old content is deleted later.
void TableOrdersDialog::setBusy(bool busy)
{
    m_busy = busy;
    rebuild();
}

// The close button, a tapped row, the payment button, a finished action and the empty-table timer
// can all ask for the close, and two of them may come close together. The flag lets the first one
// through, and it also tells the answers of the confirmation and the table picker that the sheet
// is already going.
void TableOrdersDialog::closeOnce()
{
    if (m_closed)
        return;
    m_closed = true;
    m_dialog.closeWith(std::nullopt);
}

// Draws the sheet from nothing in one of two shapes: a short notice when the table has no open
// orders, or the header, the scrolling orders and the buttons. It keeps nothing from the last
// drawing except the order lines already read, so it can be called at any change.
void TableOrdersDialog::rebuild()
{
    QVBoxLayout *column = m_content.renew();

    const std::optional<OccupiedTable> found = table();
    if (!found) {
        // This pins the minimum as well as the maximum size, which the full sheet has to undo if
        // orders appear again.
        setFixedSize(400, 160);
        auto *none = new QLabel(t(tr::opsNoOpenOrderOnTable), m_content.widget());
        none->setObjectName(QStringLiteral("sheetNoOrders"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        // Shown for one frame, then the sheet goes. While this sheet frees or
        // moves the table its own action empties it: the action's answer
        // closes the sheet and says how it went, which a close now would lose.
        if (!m_busy)
            QTimer::singleShot(0, this, &TableOrdersDialog::closeOnce);
        return;
    }
    const OccupiedTable &occupied = *found;
    // Lifts the size the notice may have left. The width and the maximum height are set again just
    // below, but the minimum height of 160 would otherwise stay.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFixedWidth(OrdersStyle::kSheetWidth);
    setMaximumHeight(OrdersStyle::kSheetMaxHeight);

    // The header band in the primary colour.
    const QColor onBand = AppTheme::color(Semantic::onColour);
    auto *band = new RoundedPanel(AppTheme::primary(), QColor(), 0, m_content.widget());
    band->setObjectName(QStringLiteral("sheetHeader"));
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(16, 12, 8, 12);
    auto *icon = new QLabel(band);
    icon->setPixmap(AppIcons::named(QStringLiteral("table_restaurant"))
                            .pixmap(26, onBand, devicePixelRatioF()));
    bandRow->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QString title = t(tr::opsTableLabel) + QLatin1Char(' ') + occupied.table.number();
    // A table without a floor shows its number alone, with no separator left hanging.
    if (!occupied.table.floor().isEmpty())
        title += QStringLiteral(" · ") + occupied.table.floor();
    auto *titleLabel = new DataLabel(title, band);
    titleLabel->setObjectName(QStringLiteral("sheetTitle"));
    setTextStyle(titleLabel, 18, QFont::Bold);
    setTextColor(titleLabel, onBand);
    titles->addWidget(titleLabel);
    auto *subtitle = new DataLabel(QString::number(occupied.orders.size()) + QLatin1Char(' ')
                                           + t(tr::opsOrderCountSuffix) + QStringLiteral(" · ")
                                           + t(tr::opsTotalLabel) + QLatin1Char(' ')
                                           + moneyText(occupied.totalAmount()),
                                   band);
    subtitle->setObjectName(QStringLiteral("sheetSubtitle"));
    setTextStyle(subtitle, 13);
    setTextColor(subtitle, onBand);
    titles->addWidget(subtitle);
    bandRow->addLayout(titles, 1);
    QToolButton *close =
            makeBareIconButton(QStringLiteral("sheetClose"),
                               AppIcons::named(QStringLiteral("close")), onBand, 22, band);
    connect(close, &QToolButton::clicked, this, &TableOrdersDialog::closeOnce);
    bandRow->addWidget(close);
    column->addWidget(band);

    // The scroll area takes the height left over, so with many orders the header and the buttons
    // stay in view while the rows scroll between them.
    auto *scroll = new QScrollArea(m_content.widget());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *rows = new QWidget(scroll);
    auto *rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(16, 12, 16, 12);
    rowsColumn->setSpacing(8);
    for (const OrderEntity &order : occupied.orders)
        rowsColumn->addWidget(orderRow(order, rows));
    // Keeps a few rows together at the top; without it they would spread over the height of the
    // area.
    rowsColumn->addStretch();
    // The rows already have their layout at this point, which QScrollArea needs in order to show
    // them.
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);

    auto *footer = new QVBoxLayout;
    footer->setContentsMargins(16, 8, 16, 16);
    footer->setSpacing(8);
    QPushButton *move = makeButton(ButtonRole::secondary, QStringLiteral("sheetMove"),
                                   t(tr::ttMoveTable), m_content.widget());
    move->setIcon(AppIcons::named(QStringLiteral("swap_horiz")).icon(AppTheme::control()));
    move->setEnabled(!m_busy);
    connect(move, &QPushButton::clicked, this, &TableOrdersDialog::moveTable);
    footer->addWidget(move);
    // A user without this right gets no button at all, not a disabled one, and neither does a
    // sheet given no `auth` source. The right is read at each drawing, so a change of the
    // signed-in user adds or removes the button through rebuild.
    if (m_sources.auth && m_sources.auth().canFreeTable()) {
        QPushButton *free = makeButton(ButtonRole::secondary, QStringLiteral("sheetFree"),
                                       t(tr::opsFreeTable), m_content.widget());
        free->setIcon(AppIcons::named(QStringLiteral("cleaning_services"))
                              .icon(AppTheme::color(Semantic::danger)));
        setTextColor(free, AppTheme::signalText(AppTheme::color(Semantic::danger)));
        free->setEnabled(!m_busy);
        connect(free, &QPushButton::clicked, this, &TableOrdersDialog::freeTable);
        footer->addWidget(free);
    }
    auto *pair = new QHBoxLayout;
    pair->setSpacing(8);
    QPushButton *print = makeButton(
            ButtonRole::secondary, QStringLiteral("sheetPrintAll"),
            m_busy ? t(tr::opsPrintingReceipts) : t(tr::opsPrintAllReceipts), m_content.widget());
    print->setEnabled(!m_busy);
    connect(print, &QPushButton::clicked, this, &TableOrdersDialog::printAll);
    pair->addWidget(print, 1);
    QPushButton *pay = makeButton(ButtonRole::accent, QStringLiteral("sheetTakePayment"),
                                  t(tr::opsTakePayment), m_content.widget());
    // With nothing owed on the table there is no order to go on to.
    pay->setEnabled(occupied.unpaidAmount() > 0);
    connect(pay, &QPushButton::clicked, this, &TableOrdersDialog::payFirstUnpaid);
    pair->addWidget(pay, 1);
    footer->addLayout(pair);
    column->addLayout(footer);
    // Comes last because the dialog is fitted to the finished content; whatever was added after it
    // would not be counted in the height.
    m_content.showFitted();
}

// Builds the panel of one order: status, reference, time, waiter and amounts on top, its lines
// below. It also starts the reading of those lines the first time the order is drawn, so calling
// it is more than layout work.
QWidget *TableOrdersDialog::orderRow(const OrderEntity &order, QWidget *parent)
{
    const QString orderId = order.id();
    // The handler keeps the id and not the order, since the order belongs to a copy that is local
    // to rebuild and is gone when the row is tapped.
    auto *row = new TapPanel(
            [this, orderId] {
                // The window behind the sheet is looked up before the close, because the detail
                // opens over it and not over a sheet that is going away.
                QWidget *context = m_dialog.parentWidget();
                closeOnce();
                if (m_sources.openOrder)
                    m_sources.openOrder(context, orderId);
            },
            parent);
    row->setObjectName(QStringLiteral("sheetOrder-") + orderId);
    row->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    const QColor statusColour = orderStatusColor(order.status());
    QColor statusTint = statusColour;
    statusTint.setAlphaF(0.12);
    auto *badge = new RoundedPanel(statusTint, QColor(), 8, row);
    auto *badgeBox = new QHBoxLayout(badge);
    badgeBox->setContentsMargins(8, 2, 8, 2);
    auto *badgeText = new DataLabel(orderStatusLabel(order.status()), badge);
    setTextStyle(badgeText, 11, QFont::Bold);
    setTextColor(badgeText, AppTheme::signalText(statusColour));
    badgeBox->addWidget(badgeText);
    top->addWidget(badge, 0, Qt::AlignTop);
    auto *ids = new QVBoxLayout;
    ids->setSpacing(0);
    const std::optional<QString> &number = order.orderNumber();
    // An order without a number, or with an empty one, is named by the first eight characters of
    // its id in capitals: an id beginning 3f2a9c1e-77 is shown as # 3F2A9C1E.
    auto *reference = new DataLabel(
            QStringLiteral("# ")
                    + (number && !number->isEmpty() ? *number : upperAscii(orderId.left(8))),
            row);
    reference->setObjectName(QStringLiteral("sheetOrderReference"));
    setTextStyle(reference, 15, QFont::Bold);
    ids->addWidget(reference);
    // The opening time is turned into the terminal's local time before it is written; the date is
    // left out.
    QString when = order.openedAt().toLocalTime().toString(QStringLiteral("HH:mm"));
    const std::optional<QString> &waiter = order.waiterName();
    if (waiter && !waiter->isEmpty())
        when += QStringLiteral(" · 👤 ") + *waiter;
    auto *whenLabel = new DataLabel(when, row);
    setTextStyle(whenLabel, 12);
    setTextColor(whenLabel, AppTheme::textSecondary());
    ids->addWidget(whenLabel);
    top->addLayout(ids, 1);
    auto *amounts = new QVBoxLayout;
    amounts->setSpacing(0);
    auto *total = new DataLabel(moneyText(order.totalAmount()), row);
    total->setObjectName(QStringLiteral("sheetOrderTotal"));
    total->setAlignment(Qt::AlignRight);
    setTextStyle(total, 15, QFont::Bold);
    amounts->addWidget(total);
    // The remainder appears for a partly paid order alone. A total of 50 with 20 paid shows 30
    // left; with 0 or 50 paid there is no such line, as the total already says enough.
    if (order.paidAmount() > 0 && order.paidAmount() < order.totalAmount()) {
        auto *rest = new DataLabel(t(tr::opsRemainderLabel) + QLatin1Char(' ')
                                           + moneyText(order.totalAmount() - order.paidAmount()),
                                   row);
        rest->setObjectName(QStringLiteral("sheetOrderRemainder"));
        rest->setAlignment(Qt::AlignRight);
        setTextStyle(rest, 12, QFont::DemiBold);
        setTextColor(rest, AppTheme::signalText(AppTheme::color(Semantic::warning)));
        amounts->addWidget(rest);
    }
    top->addLayout(amounts);
    auto *chevron = new QLabel(row);
    chevron->setPixmap(AppIcons::named(QStringLiteral("chevron_right"))
                               .pixmap(20, AppTheme::textMuted(), devicePixelRatioF()));
    top->addWidget(chevron);
    column->addLayout(top);

    // The lines, read once for each showing of the sheet.
    if (!m_linesAsked.contains(orderId) && m_sources.lines) {
        // Noted before the read starts, so a redraw that comes while it is running does not start
        // another. An order that joins the table later has an id not yet in the set and gets its
        // own read.
        m_linesAsked.insert(orderId);
        // The sheet is the context of this connection, so an answer that comes after it was
        // deleted is dropped and does not touch its fields.
        QCoro::connect(m_sources.lines(orderId), this,
                       [this, orderId](const QList<OrderItemEntity> &lines) {
                           // Even an empty answer is stored: its presence in the map is what ends
                           // the busy bar at the next drawing.
                           m_lines.insert(orderId, lines);
                           rebuild();
                       });
    }
    // Three cases: no entry yet means the lines are awaited and shows the busy bar, an empty entry
    // adds nothing under the row, and a filled one adds a rule and the lines.
    if (!m_lines.contains(orderId)) {
        column->addWidget(makeBusyBar(QSize(60, 6), row));
    } else if (!m_lines.value(orderId).isEmpty()) {
        column->addWidget(hairline(row));
        for (const OrderItemEntity &line : m_lines.value(orderId)) {
            auto *lineRow = new QHBoxLayout;
            auto *quantity = new DataLabel(quantityBadge(line.quantity()), row);
            quantity->setObjectName(QStringLiteral("sheetLineQuantity"));
            setTextStyle(quantity, 12, QFont::Bold);
            lineRow->addWidget(quantity);
            auto *name = new DataLabel(line.productName(), row);
            name->setObjectName(QStringLiteral("sheetLineName"));
            setTextStyle(name, 13);
            lineRow->addWidget(name, 1);
            auto *amount = new DataLabel(moneyText(line.totalAmount()), row);
            setTextStyle(amount, 13);
            lineRow->addWidget(amount);
            column->addLayout(lineRow);
        }
    }
    return row;
}

// Takes no payment itself: it closes the sheet and opens the detail of the order that
// firstUnpaidOrder picks. The table is looked up anew, since its orders may have changed after the
// button was drawn, and without such an order the sheet stays open.
void TableOrdersDialog::payFirstUnpaid()
{
    const std::optional<OccupiedTable> found = table();
    if (!found)
        return;
    const std::optional<OrderEntity> first = firstUnpaidOrder(*found);
    if (!first)
        return;
    QWidget *context = m_dialog.parentWidget();
    closeOnce();
    if (m_sources.openOrder)
        m_sources.openOrder(context, first->id());
}

// Reprints the receipts of the orders on the table at the moment of the press. The ids are
// collected before the sheet goes busy, so an order that arrives while the printing runs is not
// part of it.
void TableOrdersDialog::printAll()
{
    const std::optional<OccupiedTable> found = table();
    if (m_busy || !found || !m_sources.reprintAll)
        return;
    QList<QString> ids;
    for (const OrderEntity &order : found->orders)
        ids << order.id();
    setBusy(true);
    QCoro::connect(m_sources.reprintAll(ids), this, [this](int printed) {
        // Beyond freeing the buttons, this redraw catches up on a table emptied while the printing
        // ran: the close that rebuild held back during the busy time is started now.
        setBusy(false);
        // The answer is the number of receipts printed. Zero is reported as a failure; a higher
        // number is named in the message as it came, so 2 printed out of 3 asked for reads as 2.
        if (printed == 0) {
            showSheetToast(this, t(tr::opsReceiptPrintFailed), AppTheme::color(Semantic::danger));
            return;
        }
        showSheetToast(this,
                       QStringLiteral("✓ ") + QString::number(printed) + QLatin1Char(' ')
                               + t(tr::opsReceiptsPrintedSuffix),
                       AppTheme::accent());
    });
}

// The first half of freeing: it asks for confirmation and changes nothing yet. startFree does the
// work after a yes.
void TableOrdersDialog::freeTable()
{
    const std::optional<OccupiedTable> found = table();
    if (m_busy || !found || found->orders.isEmpty() || !m_sources.confirmFree)
        return;
    // What gets freed is what the question showed. The copy holds the orders behind the amount in
    // the confirmation, whatever the feed brings while the question is open.
    const OccupiedTable occupied = *found;
    QPointer<TableOrdersDialog> self(this);
    m_sources.confirmFree(this, occupied, [self, occupied](bool yes) {
        // The answer can come late. The pointer is null if the sheet has been deleted, and the
        // closed flag covers a sheet that is closing but still exists.
        if (yes && self && !self->m_closed)
            self->startFree(occupied);
    });
}

// The second half of freeing. Busy is checked again because another action may have started while
// the confirmation was open.
void TableOrdersDialog::startFree(const OccupiedTable &table)
{
    if (m_busy || !m_sources.freeTable)
        return;
    QList<QString> ids;
    for (const OrderEntity &order : table.orders)
        ids << order.id();
    const QString number = table.table.number();
    const int total = int(ids.size());
    // Busy also keeps rebuild from closing the sheet when the freed orders leave the feed, which
    // can happen before the answer arrives.
    setBusy(true);
    // The sheet closes before the result is announced, so the message goes to the window behind
    // it, held by a QPointer in case that goes too.
    QPointer<QWidget> window = m_dialog.parentWidget();
    QCoro::connect(
            m_sources.freeTable(ids), this,
            [this, window, number, total](const FreeTableOutcome &outcome) {
                // Set directly and not through setBusy, which would redraw a sheet that closes on
                // the next line.
                m_busy = false;
                closeOnce();
                const QColor red = AppTheme::color(Semantic::danger);
                // With three orders, no failure gives the success message, two freed and one
                // failed gives the partial one naming 1 of 3, and none freed gives the failure.
                // The sheet has closed in all three cases.
                if (outcome.failed == 0)
                    showSheetToast(window, t(tr::opsFreeTableDone).arg(number),
                                   AppTheme::color(Semantic::synced));
                else if (outcome.freed > 0)
                    showSheetToast(
                            window,
                            t(tr::opsFreeTablePartly).arg(number).arg(outcome.failed).arg(total),
                            red);
                else
                    showSheetToast(window, t(tr::opsFreeTableFailed).arg(number), red);
            });
}

// The first half of moving: it gathers the tables that can take the orders and lets the user pick
// one. startMove does the transfer.
void TableOrdersDialog::moveTable()
{
    const std::optional<OccupiedTable> found = table();
    if (m_busy || !found)
        return;
    QList<RestaurantTableEntity> free;
    if (m_sources.tables && m_sources.tables->state().hasData()) {
        for (const RestaurantTableEntity &candidate : m_sources.tables->state().value) {
            // The table's own id is ruled out as well, because the status comes from another feed
            // than the open orders, and moving a table onto itself would mean nothing.
            if (candidate.status() == QLatin1String("FREE") && candidate.id() != m_tableId)
                free.append(candidate);
        }
    }
    // A table list that has no data yet ends here too, with the same message as a full house. It
    // is a plain notice, so no colour is given.
    if (free.isEmpty()) {
        showSheetToast(this, t(tr::ttNoFreeTables), std::nullopt);
        return;
    }
    if (!m_sources.pickTable)
        return;
    const OccupiedTable occupied = *found;
    QPointer<TableOrdersDialog> self(this);
    // Cancelling the picker gives no table and leaves the sheet as it was.
    m_sources.pickTable(this, free, [self, occupied](std::optional<RestaurantTableEntity> chosen) {
        if (chosen && self && !self->m_closed)
            self->startMove(occupied, *chosen);
    });
}

// The second half of moving: it sends the orders copied when the picker opened to the chosen
// table. transferOrders gets the function that moves a single order together with the whole list
// of ids and gives one result for them.
void TableOrdersDialog::startMove(const OccupiedTable &table, const RestaurantTableEntity &target)
{
    if (m_busy || !m_sources.transfer)
        return;
    QList<QString> ids;
    for (const OrderEntity &order : table.orders)
        ids << order.id();
    // Both numbers are copied for the message, since the two tables are references that need not
    // last until the answer.
    const QString from = table.table.number();
    const QString to = target.number();
    setBusy(true);
    QPointer<QWidget> window = m_dialog.parentWidget();
    QCoro::connect(transferOrders(m_sources.transfer, ids, target.id()), this,
                   [this, window, from, to](const Result<> &moved) {
                       if (moved) {
                           // Busy stays set: the sheet is closing.
                           closeOnce();
                           showSheetToast(window,
                                          t(tr::ttMovedPrefix) + QLatin1Char(' ') + from
                                                  + QStringLiteral(" → ") + to,
                                          AppTheme::accent());
                           return;
                       }
                       // After a failure the sheet stays open: the redraw enables the buttons
                       // again, or starts the close if the table has no orders left. The reason
                       // given by the failure is shown on the sheet itself.
                       setBusy(false);
                       showSheetToast(this,
                                      t(tr::ttMoveFailedPrefix) + QStringLiteral(": ")
                                              + moved.failure().message,
                                      AppTheme::color(Semantic::danger));
                   });
}

void TableOrdersDialog::show(QWidget *context, SellingScreenData &data, const QString &tableId,
                             const OrderScreenServices &services)
{
    // The live sources refer to `data`, so it must last as long as the dialog; that is why both
    // are handed to keepSellingData.
    keepSellingData(*show(context, tableId, liveTableSheetSources(data, services)), data);
}

// Opens the sheet over whatever sources it is given; the other overload calls it with the live
// ones.
AppDialog *TableOrdersDialog::show(QWidget *context, const QString &tableId,
                                   TableSheetSources sources)
{
    return openAppDialog(
            [tableId, given = std::move(sources)](AppDialog &dialog) -> QWidget * {
                return new TableOrdersDialog(dialog, tableId, given);
            },
            context);
}

// Offers the given tables as buttons and calls `done` with the chosen one, or with nothing when
// the user cancels. It does not filter the list: leaving out unsuitable tables is up to the
// caller.
void showTablePickerDialog(QWidget *context, QList<RestaurantTableEntity> tables,
                           const QString &title, const QString &cancelText,
                           std::function<void(std::optional<RestaurantTableEntity>)> done)
{
    openAppDialogOf<RestaurantTableEntity>(
            [tables, title, cancelText](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("tablePickerDialog"));
                content->setFixedWidth(OrdersStyle::kPickerWidth);
                DialogScaffold scaffold(*content, dialog);
                scaffold.setTitle(title);
                auto *scroll = new QScrollArea(content);
                scroll->setFrameShape(QFrame::NoFrame);
                scroll->setWidgetResizable(true);
                // Limits the height with many tables: six rows of buttons 72 high need at least
                // 432, more than 360, so they scroll while the title and the cancel button stay in
                // place.
                scroll->setMaximumHeight(360);
                auto *grid = new QWidget(scroll);
                auto *flow = new FlowLayout(grid, 10);
                flow->setContentsMargins(0, 0, 0, 0);
                AppDialog *owner = &dialog;
                for (const RestaurantTableEntity &table : tables) {
                    auto *button = new QPushButton(grid);
                    button->setObjectName(QStringLiteral("pickTable-") + table.id());
                    button->setFixedSize(OrdersStyle::kPickerButtonWidth,
                                         OrdersStyle::kPickerButtonHeight);
                    auto *box = new QVBoxLayout(button);
                    box->setContentsMargins(4, 4, 4, 4);
                    box->setSpacing(0);
                    auto *number = new DataLabel(table.number(), button);
                    number->setAlignment(Qt::AlignCenter);
                    setTextStyle(number, 20, QFont::Bold);
                    box->addWidget(number);
                    if (!table.floor().isEmpty()) {
                        // The button has a fixed width of 92 and its margins leave 84, so a long
                        // floor name is shortened with an ellipsis to 82 and not cut off at the
                        // edge.
                        auto *floor = new DataLabel(
                                QFontMetrics(button->font())
                                        .elidedText(table.floor(), Qt::ElideRight,
                                                    OrdersStyle::kPickerButtonWidth - 10),
                                button);
                        floor->setAlignment(Qt::AlignCenter);
                        // The number's colour: a muted one is unreadable on the
                        // filled button.
                        setTextStyle(floor, 11);
                        box->addWidget(floor);
                    }
                    // The click comes after this builder has returned, so the handler holds its
                    // own copy of the table and a pointer to the dialog.
                    QObject::connect(button, &QPushButton::clicked, button, [owner, table] {
                        owner->closeWith(QVariant::fromValue(table));
                    });
                    flow->addWidget(button);
                }
                scroll->setWidget(grid);
                scaffold.body()->addWidget(scroll);
                scaffold.actions()->addStretch();
                // Closes with no value, which is how the caller tells a cancel from a choice.
                scaffold.addClosingAction(ButtonRole::text, QStringLiteral("pickTableCancel"),
                                          cancelText, std::nullopt);
                return content;
            },
            context, std::move(done));
}

} // namespace velmora::pos
