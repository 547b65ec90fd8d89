#pragma once

#include "core/database/tables/Categories.h"
#include "core/database/tables/ComboCategories.h"
#include "core/database/tables/Combos.h"
#include "core/database/tables/Products.h"

#include <optional>

class QWidget;

// The catalog editors the selling screen opens in edit mode: the add-new
// choice, the product, category and combo category dialogs and the combo
// editor. Catalog management installs the real ones; until then the
// stand-in opens nothing and changes nothing.
class CatalogEditors
{
public:
    virtual ~CatalogEditors() = default;

    static CatalogEditors &instance();
    // Installs `editors` (owned by the caller); nullptr restores the stand-in.
    static void install(CatalogEditors *editors);

    // Asks what to create (product, category, combo) and opens its editor.
    virtual void addNew(QWidget *context) = 0;
    // An empty optional opens the editor for a new record.
    virtual void editProduct(QWidget *context, std::optional<ProductEntity> product) = 0;
    virtual void editCategory(QWidget *context, std::optional<CategoryEntity> category) = 0;
    virtual void editComboCategory(QWidget *context,
                                   std::optional<ComboCategoryEntity> comboCategory) = 0;
    virtual void editCombo(QWidget *context, ComboEntity combo) = 0;
};
