/*
 * Shows the combos of the selected combo category as a wrapping grid of square cards and turns a
 * tap into an edit or a cart line. followCategory() switches the watched list when the selection
 * changes. refresh() then picks one page of the stack: none, loading, error, empty or the cards.
 * Changes of products, edit mode, sign-in and language run through the same refresh(), so the
 * visible page follows from current state and not from the order of events. layoutCells() sizes
 * the cards on refresh and on resize, and activate() handles the tap.
 */
#include "ComboCatalogGrid.h"

#include "features/catalog/CatalogEditors.h"
#include "features/catalog/CatalogGridRules.h"
#include "CatalogListView.h"
#include "CellTaps.h"
#include "ComboCardDelegate.h"
#include "features/catalog/ComboListModel.h"

#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/catalog/CatalogFeeds.h"
#include "core/catalog/ComboItem.h"
#include "core/catalog/CombosFeed.h"
#include "core/database/AppDatabase.h"
#include "platform/i18n/keys/catalog.h"
#include "platform/i18n/keys/combo.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/NetworkImage.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"
#include "uikit/WidgetHelpers.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"

#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

using namespace CatalogGridRules;

namespace {

// The values are matched by position, so their order here must follow that of CartProduct;
// cartComboOf() relies on the same order.
CartProduct cartProductOf(const ProductEntity &p)
{
    return CartProduct{p.id(),          p.tenantId(), p.categoryId(), p.name(),
                       p.description(), p.imageUrl(), p.price(),      p.vatRate()};
}

// Builds the cart's form of a combo: the combo itself written as a product, plus one component per
// entry parsed from its items JSON. The last value of the product, where cartProductOf() passes
// the VAT rate, is 0.0 here. Components carry just a product id and a quantity; names and prices
// have to come from the product list that activate() hands over beside it.
CartCombo cartComboOf(const ComboEntity &combo)
{
    CartCombo cart;
    cart.item = CartProduct{combo.id(),          combo.tenantId(), combo.categoryId(), combo.name(),
                            combo.description(), combo.imageUrl(), combo.price(),      0.0};
    for (const ComboItem &item : parseComboItems(combo.itemsJson()))
        cart.components << CartComboComponent{item.productId, item.quantity};
    return cart;
}

// The active products; none while they load or when they failed.
QList<ProductEntity> activeProducts(SellingScreenData &data)
{
    const auto &state = data.allProducts().state();
    return state.hasData() ? state.value : QList<ProductEntity>();
}

} // namespace

// Builds the five pages once; later changes only switch between them. The view's model and
// delegate must exist before followCategory() runs at the end, because refresh() uses both.
ComboCatalogGrid::ComboCatalogGrid(SellingScreenData &data, CatalogEditors &editors,
                                   AuthService &auth, NetworkImageLoader &pictures, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_editors(editors)
    , m_auth(auth)
    , m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_none = new QWidget(this);

    m_loading = makeLoadingPage(QString(), this, QSize(160, 0));

    m_error = new DataLabel(this);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    setTextColor(m_error, AppTheme::color(Semantic::danger));

    auto *emptyBox = new QWidget;
    auto *emptyLayout = new QVBoxLayout(emptyBox);
    emptyLayout->setSpacing(10);
    auto *tile = new RoundedPanel(AppTheme::color(Semantic::combo, 26), QColor(), 18, emptyBox);
    tile->setFixedSize(72, 72);
    auto *tileLayout = new QVBoxLayout(tile);
    auto *tileIcon = new QLabel(tile);
    AppIcon dinner = AppIcons::named(QStringLiteral("dinner_dining"));
    dinner.form = AppIcon::Form::outlined;
    tileIcon->setPixmap(dinner.pixmap(36, AppTheme::color(Semantic::combo), devicePixelRatioF()));
    tileIcon->setAlignment(Qt::AlignCenter);
    tileLayout->addWidget(tileIcon);
    auto *title = new QLabel(t(tr::comboNoCombosTitle), emptyBox);
    title->setObjectName(QStringLiteral("noCombosTitle"));
    title->setAlignment(Qt::AlignCenter);
    setTextStyle(title, 17, QFont::DemiBold);
    setTextColor(title, AppTheme::textPrimary2());
    auto *hint = new QLabel(t(tr::comboNoCombosHint), emptyBox);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setMaximumWidth(420);
    setTextColor(hint, AppTheme::textSecondary());
    emptyLayout->addWidget(tile, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(title, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(hint, 0, Qt::AlignHCenter);
    m_empty = centred(emptyBox, this);

    m_view = makeCatalogListView(this);
    m_view->setViewMode(QListView::IconMode);
    m_view->setFlow(QListView::LeftToRight);
    m_view->setWrapping(true);
    // The callback captures `this` and reads m_delegate when a press arrives, which is why it can
    // be set up before the delegate is created further down.
    auto *taps = new CellTaps(m_view,
                              [this](const QModelIndex &index) { m_delegate->setPressed(index); });
    connect(taps, &CellTaps::tapped, this,
            [this](const QModelIndex &index, const QPoint &) { activate(index); });
    m_model = new ComboListModel(this);
    m_fades = new NetworkImageFades(pictures, m_view->viewport());
    m_delegate = new ComboCardDelegate(pictures, *m_fades, this);
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);

    // QStackedLayout makes the first widget added its current one. m_none has to come first: with
    // no category selected, followCategory() returns early at the end of construction and leaves
    // that page showing.
    m_stack->addWidget(m_none);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_error);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_view);

    // A new selection needs another watched list, so it goes to followCategory(); the sources
    // below leave the list as it is and need just a refresh().
    connect(&m_data.selectedComboCategory(), &Observable::changed, this,
            [this] { followCategory(); });
    const auto redraw = [this] { refresh(); };
    connect(&m_data.allProducts(), &Observable::changed, this, redraw);
    connect(&m_data.catalogEditMode(), &Observable::changed, this, redraw);
    connect(&m_auth, &AuthService::changed, this, redraw);
    // The two labels of the empty page are written nowhere else after construction, so they are
    // renewed by hand here. refresh() rebuilds the error text with its translated prefix and
    // repaints the cards.
    connect(&translationsProvider(), &TranslationsProvider::changed, this, [this, title, hint] {
        title->setText(t(tr::comboNoCombosTitle));
        hint->setText(t(tr::comboNoCombosHint));
        refresh();
    });
    followCategory();
}

ComboCatalogGrid::~ComboCatalogGrid() = default;

// Points the grid at the watched list of the selected category, or at none. It returns early when
// the selection is unchanged and its list is already held, so a repeated signal does not reconnect
// anything.
void ComboCatalogGrid::followCategory()
{
    const std::optional<QString> selected = m_data.selectedComboCategory().state();
    if (selected == m_categoryId && (m_combos || !selected))
        return;
    m_categoryId = selected;
    // The old list is shared and lives on after the switch. Without this disconnect its changes
    // would go on refreshing the grid, one more connection for each category visited.
    disconnect(m_combosChanged);
    m_combos = nullptr;
    if (selected) {
        // The program's watched list of the category, shared with every reader.
        m_combos = &m_data.combosByCategory(*selected);
        m_combosChanged = connect(m_combos, &Observable::changed, this, [this] { refresh(); });
    }
    refresh();
}

bool ComboCatalogGrid::editModeInEffect() const
{
    return CatalogGridRules::editModeInEffect(m_data.catalogEditMode().state(), m_auth.state());
}

int ComboCatalogGrid::columnCount() const
{
    return columnsForWidth(width());
}

QString ComboCatalogGrid::errorText() const
{
    return m_stack->currentWidget() == m_error ? m_error->text() : QString();
}

// Brings the delegate, the model and the visible page in line with the current state. The checks
// run in a fixed order: no category, loading, error, empty, cards. Loading and error return before
// the model is touched, so it keeps its former rows behind those pages.
void ComboCatalogGrid::refresh()
{
    m_delegate->setEditMode(editModeInEffect());
    if (!m_combos) {
        m_stack->setCurrentWidget(m_none);
        return;
    }
    const auto &state = m_combos->state();
    if (state.isLoading()) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    if (state.hasError()) {
        m_error->setText(t(tr::commonErrorPrefix) + QStringLiteral(": ") + state.error);
        m_stack->setCurrentWidget(m_error);
        return;
    }
    // Product names by id, for the model to name the parts of a combo. The hash is empty while the
    // products load; the change signal of allProducts() brings another refresh() once they arrive.
    QHash<QString, QString> names;
    for (const ProductEntity &product : activeProducts(m_data))
        names.insert(product.id(), product.name());
    // The model is set before the check for an empty list, so an emptied category also clears its
    // old rows.
    m_model->setCombos(state.value, names);
    if (state.value.isEmpty()) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    layoutCells();
    m_stack->setCurrentWidget(m_view);
    m_view->viewport()->update();
}

// Divides the free width into square cells. The scroll bar's width is taken off whether or not it
// shows, so the cells keep their size when it appears. With 786 px left and 4 columns, 786 / 4
// gives 196, and 4 × 196 = 784 still fits in one row. The two max() calls keep the side at 1 px or
// more while the grid has hardly any width.
void ComboCatalogGrid::layoutCells()
{
    // The grid's own width: the view has its size only while it is shown.
    const int available =
            std::max(1, contentsRect().width() - m_view->verticalScrollBar()->sizeHint().width());
    const int side = std::max(1, available / columnCount());
    // The delegate's size hint and the view's grid size must be the same, or the cards would not
    // fill their cells.
    m_delegate->setCellSize(QSize(side, side));
    m_view->setGridSize(QSize(side, side));
    m_view->doItemsLayout();
}

void ComboCatalogGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCells();
}

// Edit mode is checked before the active flag, so an inactive combo can still be opened for
// editing; outside edit mode it brings a notice and leaves the cart alone.
void ComboCatalogGrid::activate(const QModelIndex &index)
{
    // A copy, so the combo stays whole should the editor or the cart cause a refresh that replaces
    // the model's rows.
    const ComboEntity combo = m_model->row(index.row()).combo;
    if (editModeInEffect()) {
        m_editors.editCombo(this, combo);
        return;
    }
    if (!combo.isActive()) {
        showInactiveNotice(this, combo.name());
        return;
    }
    // Products still loading: the line then describes the combo by its own text.
    QList<CartProduct> products;
    for (const ProductEntity &product : activeProducts(m_data))
        products << cartProductOf(product);
    m_data.cart().addCombo(cartComboOf(combo), products);
    showAddedToCart(this, combo.name());
}

void ComboCatalogGrid::showAddedToCart(QWidget *context, const QString &comboName)
{
    TopToast::showSnack(context,
                        SnackBar{t(tr::comboAddedToCartPrefix) + QStringLiteral(" \"") + comboName
                                         + QStringLiteral("\" ") + t(tr::comboAddedToCartSuffix),
                                 AppTheme::color(Semantic::combo)});
}

void ComboCatalogGrid::showInactiveNotice(QWidget *context, const QString &comboName)
{
    TopToast::showSnack(context,
                        SnackBar{QLatin1Char('"') + comboName + QStringLiteral("\" — ")
                                         + t(tr::catalogNotActive),
                                 AppTheme::textSecondary()});
}

} // namespace velmora::pos
