#pragma once

#include "features/customers/CustomerSearchModal.h"
#include "features/module/FeatureModule.h"
#include "features/pos/catalog/LiveCatalogEditors.h"

class DisplayInterface;
class SessionInterface;

// The selling screen at "/pos", with the customer picker the launcher and the
// cart share until the customer screens exist, and the catalog editors its
// edit mode opens.
class PosModule final : public FeatureModule
{
public:
    // The selling screen's catalog follows `session`, its icons `display`.
    PosModule(SessionInterface &session, const DisplayInterface &display);
    QString name() const override { return QStringLiteral("pos"); }
    void install(FeatureRegistry &registry) override;

    // Lives as long as the module.
    CustomerPickerInterface &customerPicker() { return m_customerPicker; }

private:
    CustomerSearchModal m_customerPicker;
    LiveCatalogEditors m_catalogEditors;
    SessionInterface &m_session;
    const DisplayInterface &m_display;
};
