#pragma once

#include "features/module/FeatureModule.h"

namespace velmora::pos {

class AppRouter;
class DisplayInterface;

// The window mode and interface scale screen at "/settings/main-screen/appearance"
// and its row in the settings hub.
class DisplayModule final : public FeatureModule
{
public:
    DisplayModule(DisplayInterface &display, AppRouter &router)
        : m_display(display)
        , m_router(router)
    {
    }
    QString name() const override { return QStringLiteral("display"); }
    void install(FeatureRegistry &registry) override;

private:
    DisplayInterface &m_display;
    AppRouter &m_router;
};

} // namespace velmora::pos
