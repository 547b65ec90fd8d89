/*
 * Builds the inventory page from a shared list holder and turns taps into dialogs and reloads.
 * Data flows one way: the holder signals a change, the model takes the new items, and showState
 * picks which page is visible and fills its texts. The widgets under m_content are disposable and
 * are rebuilt on a theme change, while the search, the open category and the model live in the
 * screen itself. A tap on a row either opens a category or an action sheet, whose options lead to
 * further dialogs. Those report back through callbacks that reload the holder, so the model is
 * never patched locally.
 */
#include "InventoryListScreen.h"

#include "InventoryStyle.h"
#include "InventoryWidgets.h"
#include "AddToStockDialog.h"
#include "StockMovementDialog.h"
#include "StockProductCreateDialog.h"
#include "StockRowDelegate.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/inventory/StockListModel.h"
#include "theme/AppIcons.h"
#include "platform/i18n/keys/ops.h"
#include "platform/i18n/keys/stock.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/LoadStates.h"
#include "uikit/NetworkImage.h"
#include "uikit/PageFrame.h"
#include "uikit/PullToReload.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QPointer>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

using namespace InventoryWidgets;

namespace {

// One row of a sheet: the icon on a square of its colour, the title in the
// colour, a grey subtitle, a chevron.
QPushButton *sheetOption(const QString &objectName, const QString &icon, const QColor &colour,
                         const QString &title, const QString &subtitle, QWidget *parent)
{
    // The option is one button with labels laid out inside it, so the whole row acts as a single
    // click target.
    QPushButton *option = rowButton(objectName, 72, parent);
    auto *line = new QHBoxLayout(option);
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(12);
    auto *glyph = new QLabel(option);
    // The pixmap is requested with the button's device pixel ratio, so that the glyph can match
    // the density of the screen it is drawn on.
    glyph->setPixmap(AppIcons::named(icon).pixmap(26, colour, option->devicePixelRatioF()));
    line->addWidget(glyph);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(caption(title, 15, AppTheme::signalText(colour), option, true));
    texts->addWidget(caption(subtitle, 12, AppTheme::textSecondary(), option));
    // The stretch gives the texts the spare width and pushes the chevron to the right edge.
    line->addLayout(texts, 1);
    auto *chevron = new QLabel(option);
    chevron->setPixmap(AppIcons::named(QStringLiteral("chevron_right"))
                               .pixmap(20, AppTheme::textSecondary(), option->devicePixelRatioF()));
    line->addWidget(chevron);
    // A label lying over the button would otherwise be the widget under the pointer. This has to
    // run after all the labels are added, because findChildren sees only those that exist at this
    // moment; one added later would not be covered.
    for (QWidget *child : option->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return option;
}

// A bottom sheet of options under a heading; each option closes it first.
void openOptionSheet(
        QWidget *context, const QString &heading,
        std::function<void(QWidget *page, DialogScaffold &scaffold, AppDialog &dialog)> fill)
{
    // The sheet itself yields no answer: what happens next is decided in the click handlers that
    // fill connects. Both heading and fill are copied into the builder, so it does not depend on
    // the caller's arguments staying alive.
    openAppDialog(
            [heading, fill](AppDialog &dialog) -> QWidget * {
                auto *page = new QWidget;
                page->setObjectName(QStringLiteral("stockSheet"));
                page->setMinimumWidth(560);
                // The scaffold is a local of the builder and is gone once the page is returned.
                // fill may use it only while it runs; handlers that fire later must capture the
                // dialog instead.
                DialogScaffold scaffold(*page, dialog,
                                        {.titleSize = 17, .titleWeight = QFont::Bold});
                scaffold.setTitle(heading);
                fill(page, scaffold, dialog);
                return page;
            },
            context, {}, true, AppDialog::Placement::bottomSheet);
}

} // namespace

// The order matters here: the holder is fetched and connected, the model is filled, and only then
// build() runs, since its last step, showState, reads both the holder and the model. The model is
// a child of the screen rather than of m_content, which is what lets it outlive a rebuild.
InventoryListScreen::InventoryListScreen(InventorySources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
    , m_model(new StockListModel(this))
{
    setObjectName(QStringLiteral("inventoryListScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The screen shares ownership of the holder and keeps it alive as long as it shows it. The
    // connection below has the screen as its context, so it ends with the screen even if the
    // holder lives on elsewhere.
    m_list = m_sources.stockList();
    connect(m_list.get(), &InventoryListHolderBase::changed, this, [this] {
        // The pull indicator is ended on each change signal, before the result is looked at, so a
        // failed reload ends it as well as a successful one.
        m_pull->finished();
        // A state without a value leaves the model's earlier items in place. The model has to be
        // updated before showState, which decides between the empty page and the list from the
        // model's items and not from the holder's value.
        if (m_list->state().hasValue)
            m_model->setItems(m_list->state().value);
        showState();
    });
    // The holder may already have a value when the screen is created. No change signal announces
    // that value to this new connection, so it is taken over by hand.
    if (m_list->state().hasValue)
        m_model->setItems(m_list->state().value);
    build();
    // The look follows a change of theme; the search and the open category stay.
    connect(&AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] {
        // Deleting at once, not later, takes the old page out of the layout before the new one is
        // added. Until build() has run, the widget pointers and m_pages refer to destroyed
        // widgets, so nothing that touches them may come between these two lines.
        delete m_content;
        build();
    });
}

InventoryListScreen::~InventoryListScreen() = default;

// Creates all the widgets below m_content and points the members at them. It runs once from the
// constructor and again after each theme change, so whatever must survive has to be kept outside
// these widgets and put back at the end, as the search text is.
void InventoryListScreen::build()
{
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());
    auto *body = new QWidget(m_content);
    // emplace replaces the LoadStates of an earlier build, whose body was deleted together with
    // the old m_content. The pages are registered anew on the new body.
    m_pages.emplace(body);

    m_pages->setPage(LoadStates::State::loading,
                     makeLoadingPage(QStringLiteral("inventoryLoading"), body, QSize(200, 0)));

    m_errorPage = new QWidget(body);
    m_errorPage->setObjectName(QStringLiteral("inventoryError"));
    auto *errorColumn = new QVBoxLayout(m_errorPage);
    errorColumn->addStretch();
    auto *errorIcon = new QLabel(m_errorPage);
    errorIcon->setPixmap(AppIcons::named(QStringLiteral("error_outline"))
                                 .pixmap(48, InventoryStyle::outColour(), devicePixelRatioF()));
    errorColumn->addWidget(errorIcon, 0, Qt::AlignHCenter);
    // Created empty; showState writes the holder's error into it just before this page is shown.
    m_errorText = caption(QString(), 14, AppTheme::textPrimary2(), m_errorPage);
    m_errorText->setObjectName(QStringLiteral("inventoryErrorText"));
    m_errorText->setAlignment(Qt::AlignHCenter);
    errorColumn->addWidget(m_errorText);
    QPushButton *retry = makeButton(ButtonRole::primary, QStringLiteral("inventoryRetry"),
                                    t(tr::opsRetry), m_errorPage);
    retry->setIcon(AppIcons::named(QStringLiteral("refresh")).icon(AppTheme::onControl()));
    // The retry only asks the holder to reload. The page changes when the holder signals, through
    // the handler connected in the constructor.
    connect(retry, &QPushButton::clicked, this, [this] { m_list->reload(); });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch();
    m_pages->setPage(LoadStates::State::failed, m_errorPage);

    m_emptyPage = new QWidget(body);
    m_emptyPage->setObjectName(QStringLiteral("inventoryEmpty"));
    auto *emptyColumn = new QVBoxLayout(m_emptyPage);
    emptyColumn->addStretch();
    auto *emptyIcon = new QLabel(m_emptyPage);
    emptyIcon->setPixmap(AppIcons::named(QStringLiteral("inventory_2"))
                                 .pixmap(72, AppTheme::textMuted(), devicePixelRatioF()));
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    DataLabel *emptyTitle =
            caption(t(tr::opsInventoryEmptyTitle), 18, AppTheme::textPrimary2(), m_emptyPage, true);
    emptyTitle->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(emptyTitle);
    DataLabel *emptyBody =
            caption(t(tr::opsInventoryEmptyBody), 13, AppTheme::textSecondary(), m_emptyPage);
    emptyBody->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(emptyBody);
    QPushButton *emptyAdd = makeButton(ButtonRole::primary, QStringLiteral("inventoryEmptyAdd"),
                                       t(tr::opsAddProductToInventory), m_emptyPage);
    emptyAdd->setIcon(AppIcons::named(QStringLiteral("add_box")).icon(AppTheme::onControl()));
    connect(emptyAdd, &QPushButton::clicked, this, &InventoryListScreen::openAddMenu);
    emptyColumn->addWidget(emptyAdd, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    m_pages->setPage(LoadStates::State::empty, m_emptyPage);

    // buildListPage also sets the search field, the view, the pull helper and the label for no
    // matches, so nothing above this line may use them.
    m_pages->setPage(LoadStates::State::content, buildListPage());
    column->addWidget(body, 1);
    // Putting back a non-empty search emits textChanged, which enters setSearch and from there
    // showState. Therefore the title and the four pages must exist by now.
    m_searchField->setText(m_search);
    // Still needed after the line above: with an empty search the new field's text does not
    // change, no signal is sent, and no page would have been chosen yet.
    showState();
}

QWidget *InventoryListScreen::buildTopBar()
{
    const PageTopBar top = makePageTopBar(
            QStringLiteral("inventory"), title(), [this] { goBack(); }, m_content);
    QWidget *bar = top.bar;
    QHBoxLayout *line = top.line;
    m_title = top.title;
    // This helper captures the local bar and line by reference, so it is usable only inside this
    // function. The action it is given is moved into the connection and must not refer to locals
    // in that way.
    const auto tool = [&](const QString &name, const QString &icon, const QString &text,
                          ButtonRole role, std::function<void()> act) {
        QPushButton *button = makeButton(role, name, text, bar);
        button->setIcon(AppIcons::named(icon).icon(
                role == ButtonRole::primary ? AppTheme::onControl() : AppTheme::textPrimary2()));
        connect(button, &QPushButton::clicked, this, std::move(act));
        line->addWidget(button);
    };
    // Returns a handler that owns a copy of its path. Whether navigation is available is tested at
    // the click, so without an open function the button does nothing.
    const auto open = [this](const QString &path) {
        return [this, path] {
            if (m_sources.open)
                m_sources.open(path);
        };
    };
    tool(QStringLiteral("inventoryRecipes"), QStringLiteral("calculate"), t(tr::stockRecipes),
         ButtonRole::secondary, open(QStringLiteral("/settings/inventory/recipes")));
    tool(QStringLiteral("inventoryCategories"), QStringLiteral("category"), t(tr::stockCategories),
         ButtonRole::secondary, open(QStringLiteral("/settings/inventory/categories")));
    tool(QStringLiteral("inventoryHistory"), QStringLiteral("history"), t(tr::stockHistory),
         ButtonRole::secondary, open(QStringLiteral("/settings/inventory/history")));
    tool(QStringLiteral("inventoryNewProduct"), QStringLiteral("add"), t(tr::stockNewProduct),
         ButtonRole::primary, [this] { openAddMenu(); });
    QToolButton *refresh = makeBareIconButton(QStringLiteral("inventoryRefresh"),
                                              AppIcons::named(QStringLiteral("refresh")),
                                              AppTheme::textPrimary2(), 24, bar);
    refresh->setToolTip(t(tr::opsRefresh));
    connect(refresh, &QToolButton::clicked, this, [this] { m_list->reload(); });
    line->addWidget(refresh);
    return bar;
}

QWidget *InventoryListScreen::buildListPage()
{
    m_listPage = new QWidget(m_content);
    m_listPage->setObjectName(QStringLiteral("inventoryListPage"));
    auto *column = new QVBoxLayout(m_listPage);
    column->setContentsMargins(InventoryStyle::kPagePadding, 8, InventoryStyle::kPagePadding, 8);
    column->setSpacing(10);

    // The chips start without texts; showSummary writes the counts and decides which of them are
    // visible.
    m_summary = new QWidget(m_listPage);
    auto *chips = new QHBoxLayout(m_summary);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(12);
    m_totalChip = makeChip(QStringLiteral("inventoryTotalChip"), QString(), m_summary);
    m_totalChip->setIcon(
            AppIcons::named(QStringLiteral("inventory_2")).icon(InventoryStyle::onOutlined()));
    chips->addWidget(m_totalChip);
    m_lowChip = makeChip(QStringLiteral("inventoryLowChip"), QString(), m_summary);
    m_lowChip->setIcon(
            AppIcons::named(QStringLiteral("warning")).icon(InventoryStyle::lowColour()));
    setTextColor(m_lowChip, InventoryStyle::lowColour());
    connect(m_lowChip, &QPushButton::clicked, this, [this] {
        if (m_sources.open)
            m_sources.open(QStringLiteral("/settings/inventory/low-stock"));
    });
    chips->addWidget(m_lowChip, 1);
    m_outChip = makeChip(QStringLiteral("inventoryOutChip"), QString(), m_summary);
    m_outChip->setIcon(AppIcons::named(QStringLiteral("error")).icon(InventoryStyle::outColour()));
    setTextColor(m_outChip, InventoryStyle::outColour());
    chips->addWidget(m_outChip, 1);
    column->addWidget(m_summary);

    m_searchField = new QLineEdit(m_listPage);
    m_searchField->setObjectName(QStringLiteral("inventorySearch"));
    m_searchField->setPlaceholderText(t(tr::opsSearchProductOrSku));
    m_searchField->addAction(
            AppIcons::named(QStringLiteral("search")).icon(AppTheme::textSecondary()),
            QLineEdit::LeadingPosition);
    m_searchField->setMinimumHeight(AppTheme::kMinTouchSize);
    m_searchField->setMaxLength(InventoryStyle::kNameMax);
    // Typing and restoring the text after a rebuild both arrive in setSearch through this one
    // connection.
    connect(m_searchField, &QLineEdit::textChanged, this, &InventoryListScreen::setSearch);
    column->addWidget(m_searchField);

    m_view = new QListView(m_listPage);
    m_view->setObjectName(QStringLiteral("inventoryList"));
    m_view->setModel(m_model);
    // The view may measure one row and use its size for the others, which keeps long lists cheap
    // to lay out. It requires category rows and item rows to have the same height; a delegate
    // giving them different heights would break the layout.
    m_view->setUniformItemSizes(true);
    m_view->setMouseTracking(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are neither selected nor edited. A tap matters only through the clicked signal below,
    // which passes the row number to openRow.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_delegate = new StockRowDelegate(*m_model, &m_sources.pictures, m_view);
    // Pictures arrive after the rows have been painted, so the visible area is repainted when one
    // is ready. The viewport is the receiver, so the connection disappears with the old view at a
    // theme change although the loader stays. qOverload<> selects the update() that takes no
    // arguments.
    connect(&m_sources.pictures, &NetworkImageLoader::ready, m_view->viewport(),
            qOverload<>(&QWidget::update));
    m_view->setItemDelegate(m_delegate);
    connect(m_view, &QListView::clicked, this,
            [this](const QModelIndex &index) { openRow(index.row()); });
    column->addWidget(m_view, 1);
    m_pull = new PullToReload(m_view);
    connect(m_pull, &PullToReload::reloadRequested, this, [this] { m_list->reload(); });
    // Takes the same stretch as the view and stands in its place: showState makes exactly one of
    // the two visible.
    m_noneFound = caption(t(tr::opsNoProductFound), 14, AppTheme::textSecondary(), m_listPage);
    m_noneFound->setObjectName(QStringLiteral("inventoryNoneFound"));
    m_noneFound->setAlignment(Qt::AlignCenter);
    column->addWidget(m_noneFound, 1);
    return m_listPage;
}

// m_openTitle doubles as the mark that a category is open: set, it is the heading; unset, the
// general title is used.
QString InventoryListScreen::title() const
{
    return m_openTitle.value_or(t(tr::opsInventoryTitle));
}

// Chooses the one page to show; the order of the tests is the rule. Loading counts only while
// there is no value, so reloading a filled list does not blank it. An error comes next and wins
// even over an existing value. Then come the empty page and, last, the list.
void InventoryListScreen::showState()
{
    const Loadable<QList<StockItem>> &state = m_list->state();
    // Done before the early returns, so the heading also follows the open category when an error
    // or the loading page is showing.
    m_title->setText(title());
    if (!state.hasValue && state.isLoading()) {
        m_pages->show(LoadStates::State::loading);
        return;
    }
    if (state.hasError()) {
        m_errorText->setText(t(tr::opsInventoryLoadFailedPrefix) + QLatin1Char(' ') + state.error);
        m_pages->show(LoadStates::State::failed);
        return;
    }
    // This asks for all items, not for the rows left by the search. With 40 items and a search
    // that matches none, items() is not empty, so the code goes on to the list page and its label
    // for no matches.
    if (m_model->items().isEmpty()) {
        m_pages->show(LoadStates::State::empty);
        return;
    }
    showSummary();
    // Having no rows counts as nothing found only if a search or an open category has narrowed the
    // list. The second case can arise when a reload leaves the open category without items.
    const bool none = m_model->rowCount() == 0 && (m_model->searching() || m_openTitle);
    m_view->setVisible(!none);
    m_noneFound->setVisible(none);
    m_pages->show(LoadStates::State::content);
}

void InventoryListScreen::showSummary()
{
    const StockCounts &counts = m_model->counts();
    // The chips are hidden as a group during a search or inside a category, where the list below
    // shows only a part of the stock.
    m_summary->setVisible(!StockGrouping::isSearch(m_search) && !m_openTitle);
    m_totalChip->setText(t(tr::opsSummaryTotal) + QStringLiteral("  ")
                         + QString::number(counts.total));
    m_lowChip->setText(t(tr::opsSummaryLow) + QStringLiteral("  ") + QString::number(counts.low));
    // A count of zero hides its chip. With 40 in total, 3 low and 0 out, the total and low chips
    // are shown and the out chip is not.
    m_lowChip->setVisible(counts.low > 0);
    m_outChip->setText(t(tr::opsSummaryOut) + QStringLiteral("  ") + QString::number(counts.out));
    m_outChip->setVisible(counts.out > 0);
}

// Called both by the field and from outside. A call from outside, say with "milk", writes the
// field, which emits textChanged and enters this method again; there the texts are equal, the
// field is left alone and the recursion ends.
void InventoryListScreen::setSearch(const QString &text)
{
    // Stored first because showSummary reads m_search and a rebuild restores the field from it.
    m_search = text;
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    m_model->setSearch(text);
    showState();
}

void InventoryListScreen::openRow(int row)
{
    // The method is public, so the number need not come from a click. The bounds are the rows now
    // shown, which a search or an open category can make fewer than the items.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // A row's index is a position in one of two lists, items() or groups(), depending on its kind.
    // It is not the row number: in a filtered list, row 0 may well refer to item 17.
    const StockListModel::Row shown = m_model->row(row);
    if (shown.kind == StockListModel::Row::Kind::item) {
        openItemActions(m_model->items().at(shown.index));
        return;
    }
    // This is a reference into the model, so the category and title are taken from it before
    // setOpenGroup changes what the model shows.
    const StockGroup &group = m_model->groups().at(shown.index);
    m_openCategory = group.category;
    // A group without a category has no name of its own and gets the translated word instead, so
    // m_openTitle is set for such a group too and goBack can recognise it as open.
    m_openTitle = group.category.value_or(t(tr::stockUncategorised));
    m_model->setOpenGroup(shown.index);
    showState();
}

// Goes back one level at a time: the first call closes an open category and stays on the screen,
// and the next one leaves through m_sources.back. The search text is left as it is.
void InventoryListScreen::goBack()
{
    if (m_openTitle) {
        m_openTitle.reset();
        m_openCategory.reset();
        m_model->setOpenGroup(std::nullopt);
        showState();
        return;
    }
    if (m_sources.back)
        m_sources.back();
}

void InventoryListScreen::openItemActions(const StockItem &item)
{
    // The item is captured by value, here and in the click handlers, because openRow passes a
    // reference into the model's list and a reload can replace that list while the sheet is open.
    openOptionSheet(
            this, item.name,
            [this, item](QWidget *page, DialogScaffold &scaffold, AppDialog &dialog) {
                QPushButton *movement =
                        sheetOption(QStringLiteral("stockActionMovement"),
                                    QStringLiteral("add_circle"), AppTheme::control(),
                                    t(tr::opsStockAdjustTitle), t(tr::opsStockAdjustSub), page);
                connect(movement, &QPushButton::clicked, this, [this, item, &dialog] {
                    // The sheet is closed before the next dialog opens, so the two do not stack.
                    // The dialog is not touched after this call.
                    dialog.closeWith(std::nullopt);
                    openMovementDialog(item);
                });
                scaffold.body()->addWidget(movement);
                QPushButton *edit =
                        sheetOption(QStringLiteral("stockActionEdit"), QStringLiteral("edit"),
                                    InventoryStyle::tealColour(), t(tr::stockEditProductTitle),
                                    t(tr::stockEditProductSub), page);
                connect(edit, &QPushButton::clicked, this, [this, item, &dialog] {
                    dialog.closeWith(std::nullopt);
                    openProductEdit(item);
                });
                scaffold.body()->addWidget(edit);
                QPushButton *remove =
                        sheetOption(QStringLiteral("stockActionDelete"), QStringLiteral("delete"),
                                    InventoryStyle::outColour(), t(tr::stockDeleteProductTitle),
                                    t(tr::stockDeleteProductSub), page);
                connect(remove, &QPushButton::clicked, this, [this, item, &dialog] {
                    dialog.closeWith(std::nullopt);
                    confirmDeleteProduct(item);
                });
                scaffold.body()->addWidget(remove);
            });
}

void InventoryListScreen::openProductEdit(const StockItem &item)
{
    if (!m_sources.editProduct)
        return;
    // The callback is a plain function with no Qt context to cancel it, so it holds the screen
    // through a QPointer and does nothing if the screen has gone before the editor answers.
    m_sources.editProduct(
            this, item.id,
            [self = QPointer<InventoryListScreen>(this)](InventorySources::Edited edited) {
                if (!self)
                    return;
                // Only a real change reloads. A product that is not local gets just a message, and
                // other answers are passed over in silence.
                if (edited == InventorySources::Edited::notLocal) {
                    TopToast::showSnack(self, SnackBar{.content = t(tr::stockProductNotLocal)});
                } else if (edited == InventorySources::Edited::changed) {
                    self->m_list->reload();
                    if (self->m_sources.invalidateLowStock)
                        self->m_sources.invalidateLowStock();
                }
            });
}

void InventoryListScreen::confirmDeleteProduct(const StockItem &item)
{
    const QString text = t(tr::stockDeleteProductText).arg(item.name);
    openAppDialogOf<bool>(
            [text](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("stockProductDeleteConfirm"));
                content->setMinimumWidth(460);
                DialogScaffold scaffold(*content, dialog);
                scaffold.setTitle(t(tr::stockDeleteProductQuestion));
                auto *body = new DataLabel(text, content);
                body->setObjectName(QStringLiteral("stockProductDeleteText"));
                body->setWordWrap(true);
                scaffold.body()->addWidget(body);
                scaffold.actions()->addStretch();
                scaffold.addClosingAction(ButtonRole::secondary,
                                          QStringLiteral("stockProductDeleteNo"),
                                          t(tr::stockCancel), QVariant(false));
                QPushButton *yes = scaffold.addClosingAction(
                        ButtonRole::destructive, QStringLiteral("stockProductDeleteYes"),
                        t(tr::stockYesDelete), QVariant(true));
                yes->setIcon(AppIcons::named(QStringLiteral("delete")).icon(AppTheme::onControl()));
                return content;
            },
            this,
            [this, item](std::optional<bool> yes) {
                // Dismissing the dialog without a button gives no value, which is treated as a no.
                // Nothing is deleted unless the answer is an explicit true.
                if (!yes.value_or(false) || !m_sources.deleteProduct)
                    return;
                // The deletion runs asynchronously. With the screen as context, the continuation
                // is dropped if the screen is destroyed first. The item is captured by value
                // because its name is still needed for the message afterwards.
                QCoro::connect(
                        m_sources.deleteProduct(item.id), this, [this, item](Result<> removed) {
                            // On failure the list is neither reloaded nor changed, since the item
                            // is still shown as it was; the user sees the message from the
                            // failure.
                            if (!removed) {
                                TopToast::showSnack(
                                        this,
                                        SnackBar{.content =
                                                         t(tr::stockDeleteFailed)
                                                                 .arg(removed.failure().message)});
                                return;
                            }
                            TopToast::showSnack(
                                    this,
                                    SnackBar{.content = t(tr::stockProductDeleted).arg(item.name)});
                            m_list->reload();
                            if (m_sources.invalidateLowStock)
                                m_sources.invalidateLowStock();
                        });
            });
}

void InventoryListScreen::openMovementDialog(const StockItem &item)
{
    // The callback carries no result, so the screen cannot tell what the dialog did and refreshes
    // whenever it is called.
    StockMovementDialog::show(this, m_sources, item, [this] { afterMovement(); });
}

// A movement changes quantities, which three places depend on: this list, the low-stock data and
// the warnings. The last two are optional functions and are skipped when not set.
void InventoryListScreen::afterMovement()
{
    m_list->reload();
    if (m_sources.invalidateLowStock)
        m_sources.invalidateLowStock();
    if (m_sources.refreshWarnings)
        m_sources.refreshWarnings();
}

void InventoryListScreen::openAddMenu()
{
    openOptionSheet(this, t(tr::opsAddMenuTitle),
                    [this](QWidget *page, DialogScaffold &scaffold, AppDialog &dialog) {
                        QPushButton *track = sheetOption(
                                QStringLiteral("stockAddTrack"), QStringLiteral("inventory_2"),
                                AppTheme::control(), t(tr::opsSetProductStockTitle),
                                t(tr::opsSetProductStockSub), page);
                        connect(track, &QPushButton::clicked, this, [this, &dialog] {
                            dialog.closeWith(std::nullopt);
                            // The dialog reports whether a product was added; a cancelled one
                            // causes no reload. Creating a product below follows the same rule.
                            AddToStockDialog::show(this, m_sources, [this](bool added) {
                                if (added)
                                    m_list->reload();
                            });
                        });
                        scaffold.body()->addWidget(track);
                        QPushButton *create = sheetOption(
                                QStringLiteral("stockAddCreate"), QStringLiteral("add_box"),
                                InventoryStyle::tealColour(), t(tr::opsNewStockProductTitle),
                                t(tr::opsNewStockProductSub), page);
                        connect(create, &QPushButton::clicked, this, [this, &dialog] {
                            dialog.closeWith(std::nullopt);
                            StockProductCreateDialog::show(this, m_sources, [this](bool created) {
                                if (created)
                                    m_list->reload();
                            });
                        });
                        scaffold.body()->addWidget(create);
                    });
}

void InventoryListScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_warningsRefreshed)
        return;
    // Set before the timer is started, so hiding and showing the screen again does not queue a
    // second refresh.
    m_warningsRefreshed = true;
    // After the first frame.
    QTimer::singleShot(0, this, [this] {
        if (m_sources.refreshWarnings)
            m_sources.refreshWarnings();
    });
}

} // namespace velmora::pos
