/*
 * Opens the catalog's editors, each over the selling data its source hands out at that moment. The
 * add choice leads on to the product or category editor of this same object, while a combo leaves
 * through the route callback. The product and category dialogs are built inside
 * buildOverSellingData; the two combo editors ask the data source directly. No editor is
 * remembered here and no result goes back to the caller.
 */
#include "LiveCatalogEditors.h"

#include "AddChoiceDialog.h"
#include "CategoryEditDialog.h"
#include "ComboCategoryEditDialog.h"
#include "ComboEditScreen.h"
#include "ProductEditDialog.h"

#include <QPointer>

namespace velmora::pos {

LiveCatalogEditors::LiveCatalogEditors(std::function<void(const QString &)> push,
                                       SellingDataSource sellingData,
                                       CatalogEditorServices services)
    : m_push(std::move(push))
    , m_sellingData(std::move(sellingData))
    , m_services(std::move(services))
{
}

void LiveCatalogEditors::addNew(QWidget *context)
{
    // The choice arrives in a callback, and the widget may be destroyed before that. The guard is
    // null then, and the choice is dropped instead of opening an editor over a dead parent.
    QPointer<QWidget> guard(context);
    AddChoiceDialog::show(context, [this, guard](std::optional<AddChoice> choice) {
        if (!choice || !guard)
            return;
        switch (*choice) {
        case AddChoice::product: editProduct(guard, std::nullopt); break;
        case AddChoice::category: editCategory(guard, std::nullopt); break;
        case AddChoice::combo:
            // Without a route callback this choice does nothing.
            if (m_push)
                m_push(QStringLiteral("/catalog/combos"));
            break;
        }
    });
}

void LiveCatalogEditors::editProduct(QWidget *context, std::optional<ProductEntity> product)
{
    // The lambda borrows the parameters by reference and moves the product out, so it has to run
    // at most once and before this method returns. The same holds for the category below.
    buildOverSellingData(m_sellingData, [&](SellingScreenData &data) {
        return ProductEditDialog::show(context,
                                       liveCatalogEditorSources(data, m_services.catalog,
                                                                m_services.pictures,
                                                                m_services.pictureLoader),
                                       std::move(product));
    });
}

void LiveCatalogEditors::editCategory(QWidget *context, std::optional<CategoryEntity> category)
{
    buildOverSellingData(m_sellingData, [&](SellingScreenData &data) {
        return CategoryEditDialog::show(context,
                                        liveCatalogEditorSources(data, m_services.catalog,
                                                                 m_services.pictures,
                                                                 m_services.pictureLoader),
                                        std::move(category));
    });
}

void LiveCatalogEditors::editComboCategory(QWidget *context,
                                           std::optional<ComboCategoryEntity> comboCategory)
{
    const std::shared_ptr<SellingScreenData> data = m_sellingData();
    ComboCategoryEditDialog::show(context, *data, m_services, std::move(comboCategory));
}

void LiveCatalogEditors::editCombo(QWidget *context, ComboEntity combo)
{
    const std::shared_ptr<SellingScreenData> data = m_sellingData();
    ComboEditScreen::show(context, *data, m_services, std::move(combo), std::nullopt);
}

} // namespace velmora::pos
