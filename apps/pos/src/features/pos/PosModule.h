#pragma once

#include "features/customers/CustomerSearchModal.h"
#include "core/checkout/SellingScreenData.h"
#include "core/realtime/NotificationHolders.h"
#include "features/module/FeatureModule.h"
#include "features/pos/catalog/LiveCatalogEditors.h"

class DisplayInterface;
class PicturePicker;
class SessionInterface;

// The selling screen at "/pos", with the customer picker the launcher and the
// cart share until the customer screens exist, and the catalog editors its
// edit mode opens.
class PosModule final : public FeatureModule
{
public:
    // The selling screen's catalog follows `session`, its icons `display`; it
    // and the catalog editors are built over the data `sellingData` hands out;
    // its top bar shows `notifications`; the editors pick pictures with
    // `pictures`, which outlives the module.
    PosModule(SessionInterface &session, const DisplayInterface &display,
              SellingDataSource sellingData, NotificationHolders notifications,
              PicturePicker &pictures);
    QString name() const override { return QStringLiteral("pos"); }
    void install(FeatureRegistry &registry) override;

    // Lives as long as the module.
    CustomerPickerInterface &customerPicker() { return m_customerPicker; }

private:
    CustomerSearchModal m_customerPicker;
    SessionInterface &m_session;
    const DisplayInterface &m_display;
    SellingDataSource m_sellingData;
    NotificationHolders m_notifications;
    PicturePicker &m_pictures;
    // Declared after the data source and picker it is built over.
    LiveCatalogEditors m_catalogEditors;
};
