#include "features/pos/CatalogColumn.h"

#include "core/orders/SellingScreenData.h"
#include "features/pos/catalog/CatalogToolbar.h"
#include "features/pos/catalog/CategoryCardGrid.h"
#include "features/pos/catalog/CategorySelector.h"
#include "features/pos/catalog/ComboCatalogGrid.h"
#include "features/pos/catalog/ProductGrid.h"
#include "features/pos/catalog/SearchBar.h"

#include <QVBoxLayout>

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

QWidget *makeView(CatalogView view, CatalogEditors &editors, QWidget *parent)
{
    switch (view) {
    case CatalogView::combos: return new ComboCatalogGrid(editors, parent);
    case CatalogView::products: return new ProductGrid(editors, parent);
    case CatalogView::categories: break;
    }
    return new CategoryCardGrid(editors, parent);
}

} // namespace

CatalogColumn::CatalogColumn(SessionInterface &session, const DisplayInterface &display,
                             CatalogEditors &editors, QWidget *parent)
    : QWidget(parent)
    , m_editors(editors)
{
    setObjectName(QStringLiteral("CatalogColumn"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_toolbar = new CatalogToolbar(session, editors, this);
    m_searchBar = new SearchBar(this);
    m_selector = new CategorySelector(display, this);
    m_layout->addWidget(m_toolbar);
    m_layout->addWidget(m_searchBar);
    m_layout->addWidget(m_selector);

    connect(m_toolbar, &CatalogToolbar::homeRequested, this, [] {
        selectedCategoryProvider().set(std::nullopt);
        selectedComboCategoryProvider().set(std::nullopt);
    });
    connect(m_toolbar, &CatalogToolbar::favoritesToggled, this,
            [] { favoritesOnlyProvider().set(!favoritesOnlyProvider().state()); });
    connect(m_selector, &CategorySelector::categorySelected, this,
            [](std::optional<QString> id) { selectedCategoryProvider().set(std::move(id)); });

    for (Observable *watched : std::initializer_list<Observable *>{
                 &selectedCategoryProvider(), &selectedComboCategoryProvider(),
                 &favoritesOnlyProvider(), &searchQueryProvider()})
        connect(watched, &Observable::changed, this, &CatalogColumn::refresh);
    refresh();
}

void CatalogColumn::refresh()
{
    const std::optional<QString> category = selectedCategoryProvider().state();
    const std::optional<QString> combo = selectedComboCategoryProvider().state();
    const bool favoritesOnly = favoritesOnlyProvider().state();

    m_toolbar->setFavoritesOnly(favoritesOnly);
    m_toolbar->setInCategory(category.has_value() || combo.has_value());
    m_selector->setSelectedCategory(category);
    m_selector->setVisible(category.has_value());

    const CatalogView view =
            chooseCatalogView(combo, category, searchQueryProvider().state(), favoritesOnly);
    // The grids follow the shared state themselves; only a change of kind
    // replaces the view, so scrolling survives a new search letter.
    if (m_viewWidget && view == m_view)
        return;
    m_view = view;
    QWidget *next = makeView(view, m_editors, this);
    if (m_viewWidget) {
        // The layout hands back the old view's item; it is ours to delete.
        delete m_layout->replaceWidget(m_viewWidget, next);
        m_viewWidget->deleteLater();
        m_viewWidget->hide();
    } else {
        m_layout->addWidget(next, 1);
    }
    m_viewWidget = next;
    next->show();
}
