/*
 * Stacks the toolbar, the search strip, the category strip and one exchangeable view, and keeps
 * them in step with the shared selling-screen state. Control runs in a loop: the handlers here
 * only write to SellingScreenData, its observables announce the change, and refresh() reads the
 * state back and updates the widgets. A category opened from elsewhere therefore has the same
 * effect as one chosen in the strip. refresh() needs the toolbar and the strip to exist, so the
 * constructor calls it last.
 */
#include "features/pos/CatalogColumn.h"

#include "core/checkout/SellingScreenData.h"
#include "features/pos/catalog/CatalogToolbar.h"
#include "features/pos/catalog/CategoryCardGrid.h"
#include "features/pos/catalog/CategorySelector.h"
#include "features/pos/catalog/ComboCatalogGrid.h"
#include "features/pos/catalog/ProductGrid.h"
#include "features/pos/catalog/SearchBar.h"

#include <QVBoxLayout>

using namespace velmora::platform;

namespace velmora::pos {

// Only the presence of a category counts, not its text. An open combo category with the search
// "tea" gives combos, while a search of two blanks with nothing else set is trimmed to empty and
// gives the home grid.
CatalogView chooseCatalogView(const std::optional<QString> &comboCategory,
                              const std::optional<QString> &category, const QString &searchQuery,
                              bool favoritesOnly)
{
    if (comboCategory)
        return CatalogView::combos;
    if (category || !searchQuery.trimmed().isEmpty() || favoritesOnly)
        return CatalogView::products;
    return CatalogView::categories;
}

namespace {

QWidget *makeView(CatalogView view, SellingScreenData &data, CatalogEditors &editors,
                  const CatalogServices &services, QWidget *parent)
{
    switch (view) {
    case CatalogView::combos:
        return new ComboCatalogGrid(data, editors, services.auth, services.pictures, parent);
    case CatalogView::products:
        return new ProductGrid(data, editors, services.auth, services.pictures, parent);
    // The home grid is built after the switch, so the function returns a widget on every path.
    case CatalogView::categories: break;
    }
    return new CategoryCardGrid(data, editors,
                                CategoryCardGrid::Services{.orderSaver = services.categoryOrder,
                                                           .auth = services.auth,
                                                           .database = services.database,
                                                           .pictures = services.pictures},
                                parent);
}

} // namespace

CatalogColumn::CatalogColumn(SellingScreenData &data, SessionInterface &session,
                             const DisplayInterface &display, CatalogEditors &editors,
                             CatalogServices services, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_editors(editors)
    , m_services(services)
{
    setObjectName(QStringLiteral("CatalogColumn"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_toolbar = new CatalogToolbar(m_data, session, editors, this);
    m_searchBar = new SearchBar(m_data, this);
    m_selector = new CategorySelector(m_data, display, m_services.pictures, this);
    m_layout->addWidget(m_toolbar);
    m_layout->addWidget(m_searchBar);
    m_layout->addWidget(m_selector);

    // Both selections have to go: a combo category left behind would still win in
    // chooseCatalogView().
    connect(m_toolbar, &CatalogToolbar::homeRequested, this, [this] {
        m_data.selectedCategory().set(std::nullopt);
        m_data.selectedComboCategory().set(std::nullopt);
    });
    connect(m_toolbar, &CatalogToolbar::favoritesToggled, this,
            [this] { m_data.favoritesOnly().set(!m_data.favoritesOnly().state()); });
    connect(m_selector, &CategorySelector::categorySelected, this,
            [this](std::optional<QString> id) { m_data.selectedCategory().set(std::move(id)); });

    // These four are exactly the inputs of chooseCatalogView(); a further input to that choice
    // must be watched here too, or the view would lag behind it.
    for (Observable *watched : std::initializer_list<Observable *>{
                 &m_data.selectedCategory(), &m_data.selectedComboCategory(),
                 &m_data.favoritesOnly(), &m_data.searchQuery()})
        connect(watched, &Observable::changed, this, &CatalogColumn::refresh);
    // The signals report later changes only, so the starting view comes from this call.
    refresh();
}

void CatalogColumn::refresh()
{
    const std::optional<QString> category = m_data.selectedCategory().state();
    const std::optional<QString> combo = m_data.selectedComboCategory().state();
    const bool favoritesOnly = m_data.favoritesOnly().state();

    m_toolbar->setFavoritesOnly(favoritesOnly);
    // The toolbar counts either kind of category as open, while the chip strip below is for
    // product categories alone.
    m_toolbar->setInCategory(category.has_value() || combo.has_value());
    m_selector->setSelectedCategory(category);
    m_selector->setVisible(category.has_value());

    // m_view starts as categories, so the null test on m_viewWidget is what gets a first home grid
    // built.
    const CatalogView view =
            chooseCatalogView(combo, category, m_data.searchQuery().state(), favoritesOnly);
    // The grids follow the shared state themselves; only a change of kind
    // replaces the view, so scrolling survives a new search letter.
    if (m_viewWidget && view == m_view)
        return;
    m_view = view;
    QWidget *next = makeView(view, m_data, m_editors, m_services, this);
    if (m_viewWidget) {
        // The layout hands back the old view's item; it is ours to delete.
        delete m_layout->replaceWidget(m_viewWidget, next);
        // The old view works on the same state and may itself have set off this refresh, so it is
        // deleted later from the event loop and only hidden now.
        m_viewWidget->deleteLater();
        m_viewWidget->hide();
    } else {
        // Stretch 1 gives the view the height the three strips leave; later views take over this
        // same place in the layout.
        m_layout->addWidget(next, 1);
    }
    m_viewWidget = next;
    next->show();
}

} // namespace velmora::pos
