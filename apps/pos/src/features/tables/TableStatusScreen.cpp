/*
 * Shows the tables that a feed reads from the database and sends a hand-picked status for one of
 * them to a service. The feed's change signal and the start and end of a request all lead to
 * showState, which picks the loading, empty or list page and builds the rows anew. A pick in a
 * row's menu runs through changeStatus, which asks, and then send, which makes the call. The ids
 * in m_inFlight tie these together: send adds and removes them, and tableRow reads them to choose
 * between menu and busy bar.
 */
#include "features/tables/TableStatusScreen.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/orders/TableStatusOverride.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/tstat.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/DialogScaffold.h"
#include "uikit/PageFrame.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

using LoadState = LoadStates::State;

constexpr int kTilePx = 48;
constexpr int kErrorTextLimit = 80;

} // namespace

// Builds the pages first and the feed last, because showState uses m_states, m_emptyText,
// m_rowsLayout and m_feed without checking them. The closing call shows the state the feed already
// has instead of waiting for its first signal.
TableStatusScreen::TableStatusScreen(TableStatusSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("tableStatusScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());

    auto *body = new QWidget(this);
    m_states.emplace(body);
    m_states->setPage(LoadState::loading,
                      makeLoadingPage(QStringLiteral("tableStatusLoading"), body));

    auto *emptyPage = new QWidget(body);
    emptyPage->setObjectName(QStringLiteral("tableStatusEmpty"));
    auto *emptyLayout = new QVBoxLayout(emptyPage);
    m_emptyText = new DataLabel(t(tr::tstatEmpty), emptyPage);
    m_emptyText->setObjectName(QStringLiteral("tableStatusEmptyText"));
    setTextColor(m_emptyText, AppTheme::textSecondary());
    setTextStyle(m_emptyText, 16);
    emptyLayout->addWidget(m_emptyText, 0, Qt::AlignCenter);
    m_states->setPage(LoadState::empty, emptyPage);
    m_states->setPage(LoadState::content, buildListPage());
    column->addWidget(body, 1);

    m_feed = new AllTablesFeed(m_sources.db, this);
    connect(m_feed, &Observable::changed, this, &TableStatusScreen::showState);
    showState();
}

// Matches the words exactly, case included: FREE gives the translated label, while free or a word
// not listed here comes back as it is. statusColor lists the same words, so a new status needs a
// branch in both.
QString TableStatusScreen::statusLabel(const QString &status)
{
    if (status == QLatin1String("FREE"))
        return t(tr::tstatFree);
    if (status == QLatin1String("OCCUPIED"))
        return t(tr::tstatOccupied);
    if (status == QLatin1String("RESERVED"))
        return t(tr::tstatReserved);
    if (status == QLatin1String("CLEANING"))
        return t(tr::tstatCleaning);
    return status;
}

// A word without a branch gets the unknown colour, so a row can be drawn for whatever status the
// store holds.
QColor TableStatusScreen::statusColor(const QString &status)
{
    if (status == QLatin1String("FREE"))
        return AppTheme::accent();
    if (status == QLatin1String("OCCUPIED"))
        return AppTheme::color(Semantic::danger);
    if (status == QLatin1String("RESERVED"))
        return AppTheme::color(Semantic::warning);
    if (status == QLatin1String("CLEANING"))
        return AppTheme::primary();
    return AppTheme::color(Semantic::unknown);
}

QWidget *TableStatusScreen::buildTopBar()
{
    return makePageTopBar(
                   QStringLiteral("tableStatus"), t(tr::tstatTitle),
                   [this] {
                       // An empty std::function throws when called, so a screen made without a way
                       // back ignores the button.
                       if (m_sources.back)
                           m_sources.back();
                   },
                   this)
            .bar;
}

QWidget *TableStatusScreen::buildListPage()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("tableStatusList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);

    const QColor amber = AppTheme::color(Semantic::warning);
    auto *notice =
            new RoundedPanel(AppTheme::mix(AppTheme::surface(), amber, 0.1), amber, 10, page);
    notice->setObjectName(QStringLiteral("tableStatusNotice"));
    auto *noticeLine = new QHBoxLayout(notice);
    noticeLine->setContentsMargins(14, 10, 14, 10);
    noticeLine->setSpacing(10);
    auto *icon = new QLabel(notice);
    icon->setPixmap(AppIcons::named(QStringLiteral("info_outline"))
                            .pixmap(22, AppTheme::signalText(amber), devicePixelRatioF()));
    noticeLine->addWidget(icon, 0, Qt::AlignTop);
    auto *noticeText = new DataLabel(
            t(tr::tstatNotice) + QStringLiteral("\n\n") + t(tr::tstatNoticeOwnerTold), notice);
    noticeText->setObjectName(QStringLiteral("tableStatusNoticeText"));
    noticeText->setWordWrap(true);
    setTextColor(noticeText, AppTheme::textPrimary2());
    setTextStyle(noticeText, 13, QFont::DemiBold);
    noticeLine->addWidget(noticeText, 1);
    column->addWidget(notice);

    // The rows get a widget and layout of their own, so showState can empty that layout completely
    // without removing the notice above or the stretch below.
    m_rows = new QWidget(page);
    m_rows->setObjectName(QStringLiteral("tableStatusRows"));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    column->addWidget(m_rows);
    column->addStretch();
    scroll->setWidget(page);
    return scroll;
}

// Builds one row from the table as it is now. Rows are never updated in place, so a changed status
// or a started request shows only after showState has built them again.
QWidget *TableStatusScreen::tableRow(const RestaurantTableEntity &table, QWidget *parent)
{
    const QColor colour = statusColor(table.status());
    auto *row = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12, parent);
    row->setObjectName(QStringLiteral("tableStatusRow_") + table.id());
    row->setMinimumHeight(AppTheme::kMinTouchSize + 20);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 8, 8);
    line->setSpacing(14);

    auto *tile =
            new RoundedPanel(AppTheme::mix(AppTheme::surface(), colour, 0.1), QColor(), 8, row);
    // A 48 px square with 2 px margins leaves 44 px each way for the number.
    tile->setFixedSize(kTilePx, kTilePx);
    auto *tileLine = new QHBoxLayout(tile);
    tileLine->setContentsMargins(2, 2, 2, 2);
    auto *number = new DataLabel(table.number(), tile);
    number->setObjectName(QStringLiteral("tableStatusNumber"));
    number->setAlignment(Qt::AlignCenter);
    setTextStyle(number, 19, QFont::ExtraBold);
    setTextColor(number, AppTheme::signalText(colour));
    tileLine->addWidget(number);
    line->addWidget(tile);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new DataLabel(t(tr::tstatTableTitle).arg(table.number()), row);
    setTextStyle(title, 15, QFont::Bold);
    setTextColor(title, AppTheme::textPrimary2());
    texts->addWidget(title);
    auto *current = new DataLabel(t(tr::tstatCurrent).arg(statusLabel(table.status())), row);
    current->setObjectName(QStringLiteral("tableStatusCurrent"));
    setTextStyle(current, 13);
    setTextColor(current, AppTheme::textSecondary());
    texts->addWidget(current);
    line->addLayout(texts, 1);

    // While a change is out the row ends in a busy bar and is returned here, before a menu is
    // made, so no second status can be picked from it.
    if (m_inFlight.contains(table.id())) {
        QProgressBar *busy = makeBusyBar(QSize(AppTheme::kMinTouchSize, 6), row);
        busy->setObjectName(QStringLiteral("tableStatusBusy"));
        line->addWidget(busy);
        return row;
    }
    QToolButton *edit = makeBareIconButton(QStringLiteral("tableStatusMenu"),
                                           AppIcons::named(QStringLiteral("edit")),
                                           AppTheme::textSecondary(), 22, row);
    edit->setToolTip(t(tr::tstatChangeTooltip));
    edit->setPopupMode(QToolButton::InstantPopup);
    // The button does not take ownership in setMenu, so the menu is made its child and goes away
    // with the row.
    auto *menu = new QMenu(edit);
    for (const QString &word : TableStatusOverride::statusWords()) {
        QAction *action = menu->addAction(statusLabel(word));
        action->setObjectName(QStringLiteral("tableStatusPick_") + word);
        // Captures the table by value, because the reference points into the feed's list and the
        // action fires later. The word stays untranslated, as the service is given it in that
        // form.
        connect(action, &QAction::triggered, this,
                [this, table, word] { changeStatus(table, word); });
    }
    edit->setMenu(menu);
    line->addWidget(edit);
    return row;
}

// Returns without a dialog when the pick equals the status the row was drawn with, such as
// OCCUPIED on an OCCUPIED table, or when a change for that table is still out. Otherwise nothing
// is sent until the dialog is confirmed.
void TableStatusScreen::changeStatus(const RestaurantTableEntity &table, const QString &status)
{
    if (status == table.status() || m_inFlight.contains(table.id()))
        return;
    // The three-argument arg fills the places in one pass, so a table number that itself contains
    // %2 is shown as it is and not replaced.
    const QString text =
            t(tr::tstatConfirmText)
                    .arg(table.number(), statusLabel(table.status()), statusLabel(status));
    openAppDialogOf<bool>(
            [text](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("tableStatusConfirm"));
                content->setMinimumWidth(420);
                DialogScaffold scaffold(*content, dialog);
                scaffold.setTitle(t(tr::tstatConfirmTitle));
                auto *body = new DataLabel(text, content);
                body->setWordWrap(true);
                scaffold.body()->addWidget(body);
                scaffold.actions()->addStretch();
                scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("tableStatusNo"),
                                          t(tr::tstatCancel), QVariant(false));
                scaffold.addClosingAction(ButtonRole::primary, QStringLiteral("tableStatusYes"),
                                          t(tr::tstatConfirm), QVariant(true));
                return content;
            },
            this,
            [this, table, status](std::optional<bool> yes) {
                // A missing answer counts as Cancel, since value_or turns the empty optional into
                // false.
                if (yes.value_or(false))
                    send(table, status);
            });
}

// Starts the request and keeps the table marked as busy until it ends, with success or failure.
// The set is checked again because the dialog was open in between and another change for the table
// may have started.
void TableStatusScreen::send(const RestaurantTableEntity &table, const QString &status)
{
    if (m_inFlight.contains(table.id()))
        return;
    // The id has to be in the set before showState runs, or the row would be drawn with its menu
    // still on it.
    m_inFlight.insert(table.id());
    showState();
    // Copies, because the reference may be gone by the time the reply comes; the id is for the
    // set, the number for the message.
    const QString id = table.id();
    const QString number = table.number();
    // With the screen as context, QCoro drops the callback if the screen is destroyed first, so
    // the lambda does not touch a deleted object.
    QCoro::connect(
            m_sources.service.change(id, status), this,
            [this, id, number, status](Result<> result) {
                // Released on both outcomes and before the showState below, which then gives the
                // row its menu back. The new status is not written here: the row shows whatever
                // the feed holds.
                m_inFlight.remove(id);
                if (result) {
                    TopToast::showSnack(
                            this,
                            SnackBar{.content = t(tr::tstatDone).arg(number, statusLabel(status)),
                                     .backgroundColor = AppTheme::accent()});
                } else {
                    TopToast::showSnack(
                            this,
                            SnackBar{.content = t(tr::tstatErrorPrefix)
                                             + result.failure().message.left(kErrorTextLimit),
                                     .backgroundColor = AppTheme::color(Semantic::danger)});
                }
                showState();
            });
}

// Checks loading first, then an empty list, and only then draws rows. The error text belongs to
// the empty page, so tables still held after a failed read stay listed.
void TableStatusScreen::showState()
{
    const auto &state = m_feed->state();
    if (state.isLoading()) {
        m_states->show(LoadState::loading);
        return;
    }
    const QList<RestaurantTableEntity> &tables = state.value;
    if (tables.isEmpty()) {
        // A store that could not be read says so instead of "no tables".
        m_emptyText->setText(state.hasError() && !state.hasValue
                                     ? t(tr::tstatErrorPrefix) + state.error
                                     : t(tr::tstatEmpty));
        m_states->show(LoadState::empty);
        return;
    }
    // takeAt hands over the layout item, and deleting that does not delete its widget, so both are
    // deleted. Without this loop a second set of rows would be added below the first.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const RestaurantTableEntity &table : tables)
        m_rowsLayout->addWidget(tableRow(table, m_rows));
    m_states->show(LoadState::content);
}

} // namespace velmora::pos
