/*
 * Registers the audit log with the feature registry twice: as a page factory and as an entry in
 * the settings list. Both use the route name "audit_log" and have to keep the same one.
 */
#include "features/audit/AuditModule.h"

#include "features/audit/AuditScreen.h"

#include "core/audit/AuditService.h"
#include "core/router/AppRouter.h"
#include "features/module/FeatureRegistry.h"
#include "platform/i18n/keys/set.h"

#include <QStandardPaths>

using namespace velmora::platform;

namespace velmora::pos {

void AuditModule::install(FeatureRegistry &registry)
{
    // Local references let the factory capture the service and the router without `this`. Both
    // must live as long as the factory, and the screens it makes, can use them.
    AuditService &service = m_service;
    AppRouter &router = m_router;
    registry.addPage(QStringLiteral("audit_log"), [&service, &router](const RouteMatch &) {
        // Each call makes a new screen without a parent. Clock and folder are passed as functions,
        // so they are evaluated when called, not at registration.
        return static_cast<QWidget *>(new AuditScreen(
                AuditScreenDeps{.service = service,
                                .now = [] { return QDateTime::currentDateTime(); },
                                .folder =
                                        [] {
                                            return QStandardPaths::writableLocation(
                                                    QStandardPaths::DocumentsLocation);
                                        },
                                // Back to the hub it was opened from; opened directly, to the hub.
                                .back = [&router] { router.popOr(QStringLiteral("/settings")); }}));
    });
    // Title and subtitle go in as translation keys, not translated texts, so registering does not
    // fix their language.
    registry.addSettingsEntry({.routeName = QStringLiteral("audit_log"),
                               .sectionId = QStringLiteral("hardwareReceipt"),
                               .rank = 7,
                               .titleKey = QString::fromLatin1(tr::setAuditTitle),
                               .subtitleKey = QString::fromLatin1(tr::setAuditSub),
                               .iconName = QStringLiteral("manage_search"),
                               .isNew = true});
}

} // namespace velmora::pos
