#include "StaffModule.h"

#include "AppDownloadDialog.h"
#include "StaffListScreen.h"

#include "core/auth/AuthService.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "core/router/AppRouter.h"
#include "core/staff/StaffListNotifier.h"
#include "core/staff/StaffRepository.h"
#include "features/module/FeatureRegistry.h"
#include "i18n/keys/set.h"

void StaffModule::install(FeatureRegistry &registry)
{
    registry.addPage(QStringLiteral("staff_settings"), [](const RouteMatch &) -> QWidget * {
        return new StaffListScreen(StaffListSources{
                .staff = staffListProvider(),
                .edit = StaffEditSources{.repository = StaffRepository::instance(),
                                         .cards = NfcEnrollmentStore::instance(),
                                         .writerRole =
                                                 [] {
                                                     const AuthState &state =
                                                             AuthService::instance().state();
                                                     return state.isSignedIn()
                                                             ? state.normalizedRole()
                                                             : QString();
                                                 }},
                .openApps = [](QWidget *context) { AppDownloadDialog::show(context); },
                // Back to the hub it was opened from; opened directly, to the hub.
                .back = [] { AppRouter::instance().popOr(QStringLiteral("/settings")); }});
    });
    registry.addSettingsEntry({.routeName = QStringLiteral("staff_settings"),
                               .sectionId = QStringLiteral("restaurant"),
                               .rank = 3,
                               .titleKey = QString::fromLatin1(tr::setStaffTitle),
                               .subtitleKey = QString::fromLatin1(tr::setStaffSub),
                               .iconName = QStringLiteral("badge"),
                               .isNew = true});
}
