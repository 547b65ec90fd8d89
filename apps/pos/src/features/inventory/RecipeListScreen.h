#pragma once

#include "RecipeEditorScreen.h"

#include "core/database/WatchedRows.h"
#include "core/database/tables/Products.h"
#include "core/inventory/InventoryLists.h"
#include "uikit/LoadStates.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::uikit {
class DataLabel;
}
namespace velmora::uikit {
class PullToReload;
}

class QListView;

namespace velmora::pos {

class IconRowsModel;

struct RecipeListSources
{
    RecipeEditorSources editor;
    // The restaurant's recipes, as held by the screens watching them.
    std::function<std::shared_ptr<RecipesHolder>()> recipes;
    // The terminal's active menu products by name.
    WatchedRows<ProductEntity> &products;
    std::function<void()> back;
};

// The restaurant's recipes ("/settings/inventory/recipes"), one row per sold
// product that has one, named from the terminal's menu ("Naməlum məhsul" for
// a product the menu no longer has). A row opens its recipe in the editor; a
// new recipe is made for a product picked among those without one. The list is
// read again after the editor saved or deleted, not when it was only left.
class RecipeListScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RecipeListScreen(RecipeListSources sources, QWidget *parent = nullptr);

    // The name a recipe is listed under.
    static QString productName(const Recipe &recipe, const QList<ProductEntity> &products);
    // The products a new recipe may be made for: those of `products` (in their
    // order) without one among `recipes`.
    static QList<ProductEntity> withoutRecipe(const QList<ProductEntity> &products,
                                              const QList<Recipe> &recipes);

    void addRecipe();
    void openEditor(std::optional<Recipe> recipe, const QString &productId,
                    const QString &productName);

private:
    void showState();
    QList<ProductEntity> products() const;

    RecipeListSources m_sources;
    std::shared_ptr<RecipesHolder> m_recipes;
    QList<Recipe> m_shown;
    std::optional<velmora::uikit::LoadStates> m_pages;
    QWidget *m_error = nullptr;
    velmora::uikit::DataLabel *m_errorText = nullptr;
    QWidget *m_empty = nullptr;
    IconRowsModel *m_model = nullptr;
    QListView *m_view = nullptr;
    velmora::uikit::PullToReload *m_pull = nullptr;
};

} // namespace velmora::pos
