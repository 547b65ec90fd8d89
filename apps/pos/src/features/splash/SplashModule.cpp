#include "features/splash/SplashModule.h"

#include "core/router/AppRouter.h"
#include "features/module/FeatureRegistry.h"
#include "features/splash/SplashScreen.h"

void SplashModule::install(FeatureRegistry &registry)
{
    registry.addPage(QStringLiteral("splash"), [](const RouteMatch &) -> QWidget * {
        return new SplashScreen(AppRouter::instance());
    });
}
