#pragma once

#include "core/checkout/SellingScreenData.h"
#include "features/module/FeatureModule.h"

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

class AppRouter;
class AuthService;

// The product modifiers screen at "/settings/modifiers" and its row in the
// settings hub.
class ModifiersModule final : public FeatureModule
{
public:
    // The screen's category and product choices come from `sellingData`; it
    // writes through `api` while `auth` names a manager; `router` takes it back.
    ModifiersModule(SellingDataSource sellingData, velmora::platform::ApiClient &api,
                    AuthService &auth, AppRouter &router)
        : m_sellingData(std::move(sellingData))
        , m_api(api)
        , m_auth(auth)
        , m_router(router)
    {
    }
    QString name() const override { return QStringLiteral("modifiers"); }
    void install(FeatureRegistry &registry) override;

private:
    SellingDataSource m_sellingData;
    velmora::platform::ApiClient &m_api;
    AuthService &m_auth;
    AppRouter &m_router;
};

} // namespace velmora::pos
