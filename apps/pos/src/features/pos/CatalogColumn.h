#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace velmora::uikit {
class NetworkImageLoader;
}

class QVBoxLayout;

namespace velmora::pos {

class AppDatabase;
class AuthService;
class CatalogEditors;
class CatalogToolbar;
class CategoryOrderSaver;
class DisplayInterface;
class SessionInterface;
class CategorySelector;
class SellingScreenData;
class SearchBar;

// Which catalog view the column shows.
enum class CatalogView { categories, products, combos };

// The choice of view: an open combo category wins; then an open product
// category, a search text with something besides blanks, or favourites only
// show the product list; anything else is the category home grid.
CatalogView chooseCatalogView(const std::optional<QString> &comboCategory,
                              const std::optional<QString> &category, const QString &searchQuery,
                              bool favoritesOnly);

// The program's services the catalog's views work with; they outlive the column.
struct CatalogServices
{
    // Who is signed in: edit mode is for catalog editors.
    AuthService &auth;
    // The local store the home grid reads the combo categories from.
    AppDatabase &database;
    // The pictures of the cards and the category chips.
    velmora::uikit::NetworkImageLoader &pictures;
    // Stores the home grid's new order of the categories.
    CategoryOrderSaver &categoryOrder;
};

// The catalog side of the selling screen, top to bottom: the toolbar, the
// search results strip, the chip strip while a product category is open, and
// the view chosen from the shared selling-screen state. It keeps no state of
// its own: leaving the screen and coming back shows the catalog as it was.
class CatalogColumn : public QWidget
{
    Q_OBJECT
public:
    // The toolbar's edit switch follows `session`; the chips' icons `display`;
    // edit mode opens `editors`; the views work with `services`.
    CatalogColumn(SellingScreenData &data, SessionInterface &session,
                  const DisplayInterface &display, CatalogEditors &editors,
                  CatalogServices services, QWidget *parent = nullptr);

    CatalogView view() const { return m_view; }
    QWidget *viewWidget() const { return m_viewWidget; }
    CatalogToolbar *toolbar() const { return m_toolbar; }
    SearchBar *searchBar() const { return m_searchBar; }
    CategorySelector *categorySelector() const { return m_selector; }

private:
    void refresh();

    SellingScreenData &m_data;
    CatalogEditors &m_editors;
    CatalogServices m_services;
    QVBoxLayout *m_layout = nullptr;
    CatalogToolbar *m_toolbar = nullptr;
    SearchBar *m_searchBar = nullptr;
    CategorySelector *m_selector = nullptr;
    QWidget *m_viewWidget = nullptr;
    CatalogView m_view = CatalogView::categories;
};

} // namespace velmora::pos
