#pragma once

#include "features/customers/CustomerSearchModal.h"
#include "core/orders/SellingScreenData.h"
#include "features/module/FeatureModule.h"

class DisplayInterface;
class SessionInterface;

// The selling screen at "/pos", with the customer picker the launcher and the
// cart share until the customer screens exist.
class PosModule final : public FeatureModule
{
public:
    // The selling screen's catalog follows `session`, its icons `display`; it
    // and the catalog editors are built over the data `sellingData` hands out.
    PosModule(SessionInterface &session, const DisplayInterface &display,
              SellingDataSource sellingData)
        : m_session(session)
        , m_display(display)
        , m_sellingData(std::move(sellingData))
    {
    }
    QString name() const override { return QStringLiteral("pos"); }
    void install(FeatureRegistry &registry) override;

    // Lives as long as the module.
    CustomerPickerInterface &customerPicker() { return m_customerPicker; }

private:
    CustomerSearchModal m_customerPicker;
    SessionInterface &m_session;
    const DisplayInterface &m_display;
    SellingDataSource m_sellingData;
};
