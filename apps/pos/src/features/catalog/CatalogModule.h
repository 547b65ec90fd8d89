#pragma once

#include "CatalogEditorServices.h"
#include "LiveCatalogEditors.h"
#include "core/checkout/SellingScreenData.h"
#include "features/module/FeatureModule.h"

namespace velmora::pos {

class AppRouter;

// The catalog editors: the combos list at "/catalog/combos" and the product,
// category, combo and combo category editors the selling screen opens in edit
// mode (editors()).
class CatalogModule final : public FeatureModule
{
public:
    // The editors and the combos list are built over the data `sellingData`
    // hands out, write through and pick pictures with `services`, and open
    // and leave pages through `router`; all of it outlives the module.
    CatalogModule(CatalogEditorServices services, SellingDataSource sellingData, AppRouter &router);
    QString name() const override { return QStringLiteral("catalog"); }
    void install(FeatureRegistry &registry) override;

    // Lives as long as the module.
    CatalogEditors &editors() { return m_editors; }

private:
    CatalogEditorServices m_services;
    SellingDataSource m_sellingData;
    AppRouter &m_router;
    // Declared after the services and data source it is built over.
    LiveCatalogEditors m_editors;
};

} // namespace velmora::pos
