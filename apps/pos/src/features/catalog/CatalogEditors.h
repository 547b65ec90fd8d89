#pragma once

#include "core/database/tables/Categories.h"
#include "core/database/tables/ComboCategories.h"
#include "core/database/tables/Combos.h"
#include "core/database/tables/Products.h"

#include <optional>

class QWidget;

namespace velmora::pos {

// The catalog editors the selling screen opens in edit mode: the add-new
// choice, the product, category and combo category dialogs and the combo
// editor. The catalog module owns the real ones (LiveCatalogEditors); the
// selling screen's module hands them to the catalog's toolbar and grids
// through their constructors.
class CatalogEditors
{
public:
    virtual ~CatalogEditors() = default;

    // Asks what to create (product, category, combo) and opens its editor.
    virtual void addNew(QWidget *context) = 0;
    // An empty optional opens the editor for a new record.
    virtual void editProduct(QWidget *context, std::optional<ProductEntity> product) = 0;
    virtual void editCategory(QWidget *context, std::optional<CategoryEntity> category) = 0;
    virtual void editComboCategory(QWidget *context,
                                   std::optional<ComboCategoryEntity> comboCategory) = 0;
    virtual void editCombo(QWidget *context, ComboEntity combo) = 0;
};

// The stand-in: opens nothing and changes nothing.
class NoCatalogEditors final : public CatalogEditors
{
public:
    void addNew(QWidget *) override { }
    void editProduct(QWidget *, std::optional<ProductEntity>) override { }
    void editCategory(QWidget *, std::optional<CategoryEntity>) override { }
    void editComboCategory(QWidget *, std::optional<ComboCategoryEntity>) override { }
    void editCombo(QWidget *, ComboEntity) override { }
};

} // namespace velmora::pos
