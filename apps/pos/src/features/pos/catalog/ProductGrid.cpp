/*
 * Shows the filtered catalog as one of four pages: loading, failed, empty or content. Every
 * observed change, from products and favourites to sign-in and language, runs the same refresh(),
 * which hands favourites and edit mode to the model and delegate, picks the page and, for content,
 * brings view mode and cell size into line. The delegate draws from what the grid last gave it, so
 * its mode and cell size are set before the view lays its items out again. Taps come back through
 * activate(), which chooses between star, editor and cart.
 */
#include "ProductGrid.h"

#include "features/catalog/CatalogEditors.h"
#include "features/catalog/CatalogGridRules.h"
#include "CatalogListView.h"
#include "CellTaps.h"
#include "ProductAdd.h"
#include "ProductCardDelegate.h"
#include "ProductListModel.h"

#include "core/auth/AuthService.h"
#include "core/catalog/FavoritesNotifier.h"
#include "core/catalog/FilteredProducts.h"
#include "platform/i18n/keys/catalog.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/NetworkImage.h"
#include "uikit/WidgetStyle.h"
#include "ui/widgets/FriendlyErrorView.h"
#include "uikit/WidgetHelpers.h"
#include "uikit/LoadStates.h"

#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <stdexcept>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

using LoadState = LoadStates::State;

constexpr int kEmptyIconSize = 72;

} // namespace

ProductGrid::ProductGrid(SellingScreenData &data, CatalogEditors &editors, AuthService &auth,
                         NetworkImageLoader &pictures, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_editors(editors)
    , m_auth(auth)
    , m_states(this)
{
    m_states.stack()->setContentsMargins(0, 0, 0, 0);
    QWidget *loading = makeLoadingPage(QString(), this, QSize(160, 0));

    m_errorHolder = new QWidget(this);
    new QVBoxLayout(m_errorHolder);

    auto *emptyBox = new QWidget;
    auto *emptyLayout = new QVBoxLayout(emptyBox);
    m_emptyIcon = new QLabel;
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    m_emptyText = new QLabel;
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    setTextStyle(m_emptyText, 16, QFont::Medium);
    setTextColor(m_emptyText, AppTheme::textSecondary());
    emptyLayout->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    QWidget *empty = centred(emptyBox, this);

    m_view = makeCatalogListView(this);
    m_view->verticalScrollBar()->setSingleStep(24);
    m_view->setMouseTracking(false);
    m_view->setAttribute(Qt::WA_TranslucentBackground);
    // The lambda reads m_delegate only when a press arrives, so it can be handed over before the
    // delegate is made further down.
    auto *taps = new CellTaps(m_view,
                              [this](const QModelIndex &index) { m_delegate->setPressed(index); });
    connect(taps, &CellTaps::tapped, this, &ProductGrid::activate);

    m_model = new ProductListModel(this);
    m_fades = new NetworkImageFades(pictures, m_view->viewport());
    m_delegate = new ProductCardDelegate(pictures, *m_fades, this);
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);

    m_states.setPage(LoadState::loading, loading);
    m_states.setPage(LoadState::failed, m_errorHolder);
    m_states.setPage(LoadState::empty, empty);
    m_states.setPage(LoadState::content, m_view);

    // One handler serves all the sources, since refresh() reads the whole state afresh and does
    // not care which of them changed. The direct call at the end covers the state already there,
    // for which no signal comes.
    const auto redraw = [this] { refresh(); };
    connect(&m_data.filteredProducts(), &Observable::changed, this, redraw);
    connect(&m_data.favorites(), &Observable::changed, this, redraw);
    connect(&m_data.catalogViewMode(), &Observable::changed, this, redraw);
    connect(&m_data.catalogEditMode(), &Observable::changed, this, redraw);
    connect(&m_data.searchQuery(), &Observable::changed, this, redraw);
    connect(&m_data.favoritesOnly(), &Observable::changed, this, redraw);
    connect(&m_auth, &AuthService::changed, this, redraw);
    connect(&translationsProvider(), &TranslationsProvider::changed, this, redraw);
    refresh();
}

bool ProductGrid::editModeInEffect() const
{
    // The switch alone does not decide: the rule also weighs the sign-in state, so it is asked
    // again at each refresh and each tap.
    return CatalogGridRules::editModeInEffect(m_data.catalogEditMode().state(), m_auth.state());
}

int ProductGrid::columnCount() const
{
    if (m_data.catalogViewMode().state() == CatalogViewMode::list)
        return 1;
    return CatalogGridRules::columnsForWidth(width());
}

void ProductGrid::refresh()
{
    const FilteredProductsState &state = m_data.filteredProducts().state();
    QSet<QString> favorites;
    for (const QString &id : m_data.favorites().state())
        favorites.insert(id);
    // Set ahead of the early returns below, so that star and edit state are current whichever page
    // is shown.
    m_model->setFavorites(favorites);
    m_delegate->setEditMode(editModeInEffect());

    if (state.isLoading()) {
        m_states.show(LoadState::loading);
        return;
    }
    if (state.hasError()) {
        // Refreshes come for many reasons, so the error view is rebuilt only when the error text
        // differs or none has been made yet.
        if (m_shownError != state.error || m_errorHolder->layout()->count() == 0) {
            QLayoutItem *old = m_errorHolder->layout()->takeAt(0);
            if (old) {
                // A layout item does not own its widget, so both are deleted.
                delete old->widget();
                delete old;
            }
            m_errorHolder->layout()->addWidget(
                    new FriendlyErrorView(std::runtime_error(state.error.toStdString())));
            m_shownError = state.error;
        }
        m_states.show(LoadState::failed);
        return;
    }
    // Forgetting the error here means that the same text, coming back after a good load, gets a
    // new view.
    m_shownError.clear();
    m_model->setProducts(state.value);
    if (state.value.isEmpty()) {
        // A search of blanks only counts as no search. The text puts the search before the
        // favourites filter, while the icon follows the filter alone: with both on, the star
        // stands above the "no search results" text.
        const bool searching = !m_data.searchQuery().state().trimmed().isEmpty();
        const bool favoritesOnly = m_data.favoritesOnly().state();
        m_emptyText->setText(searching               ? t(tr::catalogNoSearchResults)
                                     : favoritesOnly ? t(tr::catalogNoFavorites)
                                                     : t(tr::catalogNoProductsInCategory));
        const QString icon =
                favoritesOnly ? QStringLiteral("star_border") : QStringLiteral("restaurant_menu");
        m_emptyIcon->setProperty("iconName", icon);
        m_emptyIcon->setPixmap(AppIcons::named(icon).pixmap(kEmptyIconSize, AppTheme::textMuted(),
                                                            devicePixelRatioF()));
        m_states.show(LoadState::empty);
        return;
    }
    refreshLook();
    m_states.show(LoadState::content);
    // Edit mode lives in the delegate and raises no dataChanged, so the cards are repainted
    // explicitly.
    m_view->viewport()->update();
}

void ProductGrid::refreshLook()
{
    const bool list = m_data.catalogViewMode().state() == CatalogViewMode::list;
    const auto mode = list ? ProductCardDelegate::Mode::row : ProductCardDelegate::Mode::card;
    // A mismatch on either side, delegate or view, sets both, so the two cannot stay apart.
    if (m_delegate->mode() != mode
        || m_view->viewMode() != (list ? QListView::ListMode : QListView::IconMode)) {
        m_delegate->setMode(mode);
        m_view->setViewMode(list ? QListView::ListMode : QListView::IconMode);
        // Set after setViewMode(), which adjusts properties of its own to the new mode. Static
        // movement and no dragging keep the cards in place in icon mode.
        m_view->setFlow(list ? QListView::TopToBottom : QListView::LeftToRight);
        m_view->setWrapping(!list);
        m_view->setMovement(QListView::Static);
        m_view->setDragEnabled(false);
    }
    layoutCells();
}

void ProductGrid::layoutCells()
{
    const bool list = m_data.catalogViewMode().state() == CatalogViewMode::list;
    // The grid's own width (the view has its size only while it is shown),
    // less the room of the scroll bar, kept whether it shows or not so that
    // its coming and going never changes the cell size.
    const int available =
            std::max(1, contentsRect().width() - m_view->verticalScrollBar()->sizeHint().width());
    if (list) {
        // An empty grid size turns the fixed grid off, so rows take their size from the delegate:
        // 72 px of row plus 8 px of gap make cells 80 px high.
        m_view->setGridSize(QSize());
        m_view->setSpacing(0);
        m_delegate->setCellSize(
                QSize(available, ProductCardDelegate::kRowHeight + ProductCardDelegate::kRowGap));
    } else {
        // Rounded down so that the columns fit: 810 px over 4 columns give cards of 202 px and
        // leave 2 px over. One pixel more per card would push the last one onto the next line.
        const int side = std::max(1, available / columnCount());
        m_view->setSpacing(0);
        m_delegate->setCellSize(QSize(side, side));
        m_view->setGridSize(QSize(side, side));
    }
    // The view is not told when the delegate's cell size changes, so the layout is redone by hand.
    m_view->doItemsLayout();
}

void ProductGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCells();
}

void ProductGrid::activate(const QModelIndex &index, const QPoint &position)
{
    // A copy, because what follows may change the catalog and lead back into refresh(), which
    // replaces the model's list.
    const ProductEntity product = m_model->product(index.row());
    // Rows have no star area. On cards the star is tested before edit mode, so it toggles the
    // favourite in edit mode too.
    if (m_delegate->mode() == ProductCardDelegate::Mode::card
        && ProductCardDelegate::favoriteHitRect(m_view->visualRect(index)).contains(position)) {
        m_data.favorites().toggle(product.id());
        return;
    }
    if (editModeInEffect())
        m_editors.editProduct(this, product);
    else
        addProductToCart(this, m_data, product);
}

} // namespace velmora::pos
