#pragma once

#include "core/database/tables/Categories.h"
#include "core/database/tables/ComboCategories.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

namespace velmora::uikit {
class NetworkImageLoader;
}

namespace velmora::pos {

class AppDatabase;
class AuthService;
class CatalogEditors;
class CategoryGridView;
class CategoryOrderSaver;
class SellingScreenData;
class ComboCategoriesFeed;

// The catalog's home: one card per product category and per combo category.
// A tap opens a category (or, in edit mode, its editor); in edit mode a
// product-category card held for a moment can be dropped on another one to
// put it in that place.
class CategoryCardGrid : public QWidget
{
    Q_OBJECT
public:
    // What the grid works with; all of it outlives the grid.
    struct Services
    {
        // Stores a new order of the categories.
        CategoryOrderSaver &orderSaver;
        // Who is signed in: the grid is redrawn when that changes.
        AuthService &auth;
        // The local store the combo categories are read from.
        AppDatabase &database;
        // The cards' pictures.
        velmora::uikit::NetworkImageLoader &pictures;
        // Whether the signed-in staff member may edit the catalog; none:
        // `auth` says.
        std::function<bool()> isCatalogEditor = {};
    };

    // A tap in edit mode opens the category's editor from `editors`; a new
    // order is stored through the services' order saver.
    CategoryCardGrid(SellingScreenData &data, CatalogEditors &editors, Services services,
                     QWidget *parent = nullptr);
    ~CategoryCardGrid() override;

    CategoryGridView *view() const { return m_view; }

    // Edit mode is in effect only for catalog editors.
    bool editModeInEffect() const;

private:
    void refresh();
    void openProductCategory(int index);
    void openComboCategory(int index);
    void reorder(int from, int to);
    void saveNewOrder(QList<CategoryEntity> ordered);

    SellingScreenData &m_data;
    CatalogEditors &m_editors;
    Services m_services;
    CategoryGridView *m_view = nullptr;
    std::unique_ptr<ComboCategoriesFeed> m_combos;
    QList<CategoryEntity> m_categories;
    QList<ComboCategoryEntity> m_comboCategories;
};

} // namespace velmora::pos
