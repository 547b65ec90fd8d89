/*
 * Connects the staff screen to the program: it registers a page factory under a route name and a
 * settings entry under the same name. The factory runs when the page is asked for and gathers the
 * services and callbacks the screen needs.
 */
#include "StaffModule.h"

#include "AppDownloadDialog.h"
#include "StaffListScreen.h"

#include "core/auth/AuthService.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "core/router/AppRouter.h"
#include "core/staff/StaffListNotifier.h"
#include "core/staff/StaffRepository.h"
#include "features/module/FeatureRegistry.h"
#include "platform/i18n/keys/set.h"

using namespace velmora::platform;

namespace velmora::pos {

void StaffModule::install(FeatureRegistry &registry)
{
    // The factory is kept by the registry and runs after install has returned. It refers to the
    // module's own member, not to a local copy, so the module must outlive the registered page.
    const Services &services = m_services;
    registry.addPage(
            QStringLiteral("staff_settings"), [&services](const RouteMatch &) -> QWidget * {
                AuthService &auth = services.auth;
                AppRouter &router = services.router;
                return new StaffListScreen(StaffListSources{
                        .staff = services.staff(),
                        .edit = StaffEditSources{.repository = services.repository,
                                                 .cards = services.cards,
                                                 .cardReader = services.cardReader,
                                                 .writerRole =
                                                         [&auth] {
                                                             // The role is read at each call, so it follows a
                                                             // sign-in or sign-out while the screen is open;
                                                             // signed out gives an empty role.
                                                             const AuthState &state = auth.state();
                                                             return state.isSignedIn()
                                                                     ? state.normalizedRole()
                                                                     : QString();
                                                         }},
                        .openApps = [](QWidget *context) { AppDownloadDialog::show(context); },
                        // Back to the hub it was opened from; opened directly, to the hub.
                        .back = [&router] { router.popOr(QStringLiteral("/settings")); }});
            });
    registry.addSettingsEntry({.routeName = QStringLiteral("staff_settings"),
                               .sectionId = QStringLiteral("restaurant"),
                               .rank = 3,
                               .titleKey = QString::fromLatin1(tr::setStaffTitle),
                               .subtitleKey = QString::fromLatin1(tr::setStaffSub),
                               .iconName = QStringLiteral("badge"),
                               .isNew = true});
}

} // namespace velmora::pos
