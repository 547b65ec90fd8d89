#include "features/splash/SplashModule.h"

#include "core/router/AppRouter.h"
#include "features/module/FeatureRegistry.h"
#include "features/splash/SplashScreen.h"

void SplashModule::install(FeatureRegistry &registry)
{
    SessionInterface &session = m_session;
    registry.addPage(QStringLiteral("splash"), [&session](const RouteMatch &) -> QWidget * {
        return new SplashScreen(AppRouter::instance(), session);
    });
}
