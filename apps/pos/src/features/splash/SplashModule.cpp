/*
 * Registers the splash page with a factory that makes a new screen each time it is called.
 */
#include "features/splash/SplashModule.h"

#include "core/router/AppRouter.h"
#include "features/module/FeatureRegistry.h"
#include "features/splash/SplashScreen.h"

namespace velmora::pos {

void SplashModule::install(FeatureRegistry &registry)
{
    // Captured through these references, the factory refers to the services themselves and not to
    // the module.
    SessionInterface &session = m_session;
    DesignScale &scale = m_scale;
    AppRouter &router = m_router;
    registry.addPage(QStringLiteral("splash"),
                     [&session, &scale, &router](const RouteMatch &) -> QWidget * {
                         return new SplashScreen(router, session, scale);
                     });
}

} // namespace velmora::pos
