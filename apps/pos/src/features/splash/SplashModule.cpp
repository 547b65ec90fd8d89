#include "features/splash/SplashModule.h"

#include "core/router/AppRouter.h"
#include "features/module/FeatureRegistry.h"
#include "features/splash/SplashScreen.h"

void SplashModule::install(FeatureRegistry &registry)
{
    SessionInterface &session = m_session;
    DesignScale &scale = m_scale;
    registry.addPage(QStringLiteral("splash"), [&session, &scale](const RouteMatch &) -> QWidget * {
        return new SplashScreen(AppRouter::instance(), session, scale);
    });
}
