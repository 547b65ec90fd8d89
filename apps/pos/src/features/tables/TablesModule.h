#pragma once

#include "features/module/FeatureModule.h"

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

class AppDatabase;
class AppRouter;

// The table status screen at "/settings/table-status" and its row in the
// settings hub.
class TablesModule final : public FeatureModule
{
public:
    // What the screen uses; all of it outlives the module's pages.
    struct Services
    {
        velmora::platform::ApiClient &api;
        AppDatabase &database;
        AppRouter &router;
    };
    explicit TablesModule(Services services)
        : m_services(services)
    {
    }
    QString name() const override { return QStringLiteral("tables"); }
    void install(FeatureRegistry &registry) override;

private:
    Services m_services;
};

} // namespace velmora::pos
