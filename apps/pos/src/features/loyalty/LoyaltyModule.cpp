/*
 * Registers the loyalty page and the settings row that leads to it. The page is built by a
 * factory, which asks the services for the settings holder and the repository only when it runs;
 * the customer lookup is passed on uncalled.
 */
#include "LoyaltyModule.h"

#include "LoyaltyScreen.h"

#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "core/loyalty/LoyaltyConsole.h"
#include "core/loyalty/LoyaltyHolders.h"
#include "core/loyalty/LoyaltyRepository.h"
#include "core/router/AppRouter.h"
#include "features/module/FeatureRegistry.h"
#include "platform/i18n/keys/set.h"

#include <QDesktopServices>

using namespace velmora::platform;

namespace velmora::pos {

void LoyaltyModule::install(FeatureRegistry &registry)
{
    // The factory below keeps a reference to the member itself, not to this local name, so it
    // stays usable after install returns but needs the module to be alive whenever a page is
    // built.
    const Services &services = m_services;
    registry.addPage(
            QStringLiteral("loyalty_settings"), [&services](const RouteMatch &) -> QWidget * {
                AppRouter &router = services.router;
                return new LoyaltyScreen(LoyaltyScreenSources{
                        .config = services.config(),
                        .customers = services.customers,
                        .repository = services.repository(),
                        .cards = services.cards,
                        .cardReader = services.cardReader,
                        .consoleUrl = loyaltyConsoleUrl(),
                        .openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); },
                        .back = [&router] { router.popOr(QStringLiteral("/settings")); }});
            });
    // The route name must match the one given to addPage above.
    registry.addSettingsEntry({.routeName = QStringLiteral("loyalty_settings"),
                               .sectionId = QStringLiteral("restaurant"),
                               .rank = 6,
                               .titleKey = QString::fromLatin1(tr::setLoyaltyTitle),
                               .subtitleKey = QString::fromLatin1(tr::setLoyaltySub),
                               .iconName = QStringLiteral("loyalty"),
                               .isNew = true});
}

} // namespace velmora::pos
