/*
 * Registers two settings pages with the feature registry, each with a matching row in the settings
 * hub. Page builders are stored as lambdas and make a fresh screen on each call, handing it the
 * services it needs and a shared way back. Nothing is built or fetched during install itself.
 */
#include "features/salesetup/SaleSetupModule.h"

#include "features/salesetup/PaymentMethodsSettingsScreen.h"
#include "features/salesetup/SalesChannelsScreen.h"

#include "core/payments/PaymentMethods.h"
#include "core/payments/SalesChannelService.h"
#include "core/payments/SalesChannelsReload.h"
#include "core/router/AppRouter.h"
#include "features/module/FeatureRegistry.h"
#include "platform/i18n/keys/set.h"

using namespace velmora::platform;

namespace velmora::pos {

void SaleSetupModule::install(FeatureRegistry &registry)
{
    // The lambdas below capture this copy and not `this`, so they don't depend on the module
    // object. Its reference members still point at the same shared services.
    const Services services = m_services;
    // Back to the hub it was opened from; opened directly, to the hub.
    const auto backToHub = [&router = services.router] {
        router.popOr(QStringLiteral("/settings"));
    };
    registry.addPage(
            QStringLiteral("sales_channels_settings"), [services, backToHub](const RouteMatch &) {
                // `active()` sits inside the refresh lambda, so opening this screen doesn't create
                // the chips' notifier; only a change that went through does.
                return static_cast<QWidget *>(new SalesChannelsScreen(SalesChannelsSources{
                        .service = services.channels,
                        .refreshChips =
                                [active = services.active] { reloadSalesChannels(active()); },
                        .back = backToHub}));
            });
    // The route name has to be the same string as the page's name above, as it ties the row to the
    // page.
    registry.addSettingsEntry({.routeName = QStringLiteral("sales_channels_settings"),
                               .sectionId = QStringLiteral("restaurant"),
                               .rank = 5,
                               .titleKey = QString::fromLatin1(tr::setHubSalesChannelsTitle),
                               .subtitleKey = QString::fromLatin1(tr::setHubSalesChannelsSub),
                               .iconName = QStringLiteral("delivery_dining"),
                               .isNew = true});

    registry.addPage(QStringLiteral("payment_methods_settings"),
                     [services, backToHub](const RouteMatch &) {
                         // Here the service is fetched while the page is built, so opening the
                         // page may be its first use and start the read.
                         return static_cast<QWidget *>(
                                 new PaymentMethodsSettingsScreen(PaymentMethodsSources{
                                         .service = services.paymentMethods(), .back = backToHub}));
                     });
    registry.addSettingsEntry({.routeName = QStringLiteral("payment_methods_settings"),
                               .sectionId = QStringLiteral("hardwareReceipt"),
                               .rank = 9,
                               .titleKey = QString::fromLatin1(tr::setPaymentMethodsTitle),
                               .subtitleKey = QString::fromLatin1(tr::setPaymentMethodsSub),
                               .iconName = QStringLiteral("payments"),
                               .isNew = true});
}

} // namespace velmora::pos
