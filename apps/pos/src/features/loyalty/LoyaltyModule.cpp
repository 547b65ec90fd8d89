#include "LoyaltyModule.h"

#include "LoyaltyScreen.h"

#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "core/loyalty/LoyaltyConsole.h"
#include "core/loyalty/LoyaltyHolders.h"
#include "core/loyalty/LoyaltyRepository.h"
#include "core/router/AppRouter.h"
#include "features/module/FeatureRegistry.h"
#include "i18n/keys/set.h"

#include <QDesktopServices>

void LoyaltyModule::install(FeatureRegistry &registry)
{
    registry.addPage(QStringLiteral("loyalty_settings"), [](const RouteMatch &) -> QWidget * {
        return new LoyaltyScreen(LoyaltyScreenSources{
                .config = loyaltyConfigProvider(),
                .customers = [](const QString &search) { return loyaltyCustomersProvider(search); },
                .repository = loyaltyRepositoryProvider(),
                .cards = NfcEnrollmentStore::instance(),
                .consoleUrl = loyaltyConsoleUrl(),
                .openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); },
                .back = [] { AppRouter::instance().popOr(QStringLiteral("/settings")); }});
    });
    registry.addSettingsEntry({.routeName = QStringLiteral("loyalty_settings"),
                               .sectionId = QStringLiteral("restaurant"),
                               .rank = 6,
                               .titleKey = QString::fromLatin1(tr::setLoyaltyTitle),
                               .subtitleKey = QString::fromLatin1(tr::setLoyaltySub),
                               .iconName = QStringLiteral("loyalty"),
                               .isNew = true});
}
