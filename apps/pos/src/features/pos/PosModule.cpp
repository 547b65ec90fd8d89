#include "features/pos/PosModule.h"

#include "core/auth/AuthService.h"
#include "core/router/AppRouter.h"
#include "features/customers/CustomerSearchModal.h"
#include "features/module/FeatureRegistry.h"
#include "features/pos/PosScreen.h"
#include "features/pos/catalog/CombosListScreen.h"

PosModule::PosModule(SessionInterface &session, const DisplayInterface &display)
    : m_catalogEditors([](const QString &location) { AppRouter::instance().push(location); })
    , m_session(session)
    , m_display(display)
{
}

void PosModule::install(FeatureRegistry &registry)
{
    const PosScreenServices services{.session = m_session,
                                     .display = m_display,
                                     .customerPicker = m_customerPicker,
                                     .catalogEditors = m_catalogEditors};
    registry.addPage(QStringLiteral("pos"), [services](const RouteMatch &) -> QWidget * {
        PosScreenDeps deps;
        deps.go = [](const QString &location) { AppRouter::instance().go(location); };
        deps.push = [](const QString &location) { AppRouter::instance().push(location); };
        return new PosScreen(AuthService::instance(), services, std::move(deps));
    });
    registry.addPage(QStringLiteral("combos"), [](const RouteMatch &) -> QWidget * {
        return new CombosListScreen(liveCombosListSources());
    });
}
