#pragma once

#include "CatalogEditorServices.h"
#include "CatalogEditors.h"
#include "core/checkout/SellingScreenData.h"

#include <QString>

#include <functional>

namespace velmora::pos {

// The catalog editors the selling screen opens: the add choice, the product,
// category and combo category dialogs and the combo editor; a new combo is
// made on the combos list ("/catalog/combos").
class LiveCatalogEditors final : public CatalogEditors
{
public:
    // `push` opens a route over the current screen; each editor is built over
    // the data `sellingData` hands out when it opens and writes through and
    // picks pictures with `services`, which outlive it.
    LiveCatalogEditors(std::function<void(const QString &)> push, SellingDataSource sellingData,
                       CatalogEditorServices services);

    void addNew(QWidget *context) override;
    void editProduct(QWidget *context, std::optional<ProductEntity> product) override;
    void editCategory(QWidget *context, std::optional<CategoryEntity> category) override;
    void editComboCategory(QWidget *context,
                           std::optional<ComboCategoryEntity> comboCategory) override;
    void editCombo(QWidget *context, ComboEntity combo) override;

private:
    std::function<void(const QString &)> m_push;
    SellingDataSource m_sellingData;
    CatalogEditorServices m_services;
};

} // namespace velmora::pos
