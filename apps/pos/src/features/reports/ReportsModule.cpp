#include "ReportsModule.h"

#include "ReportsScreen.h"

#include "core/auth/AuthService.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "core/reports/ReportsService.h"
#include "core/router/AppRouter.h"
#include "core/settings/SettingsService.h"
#include "features/module/FeatureRegistry.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>

void ReportsModule::install(FeatureRegistry &registry)
{
    registry.addPage(QStringLiteral("reports"), [](const RouteMatch &) {
        return static_cast<QWidget *>(new ReportsScreen(ReportsSources{
                .service = ReportsService::instance(),
                .settings = settingsProvider(),
                .now = [] { return QDateTime::currentDateTime(); },
                .seesProfit =
                        [] {
                            const AuthState &state = AuthService::instance().state();
                            return state.isSignedIn() && state.seesProfit();
                        },
                .back =
                        [] {
                            AppRouter &router = AppRouter::instance();
                            if (router.canPop())
                                router.pop();
                            else
                                router.go(QStringLiteral("/dashboard"));
                        },
                .print =
                        ReportPrintSources{
                                .thermalTarget =
                                        [] {
                                            const HardwareConfig &config =
                                                    HardwareConfigService::instance().state();
                                            QString target = config.reportsPrinterTarget.trimmed();
                                            if (target.isEmpty())
                                                target = config.bridgeTarget().value_or(QString());
                                            return std::pair<QString, int>{target,
                                                                           config.paperWidth};
                                        },
                                .send =
                                        [](QString targets, QJsonArray content, int paperWidth) {
                                            return PrintDispatch::send(std::move(targets),
                                                                       std::move(content),
                                                                       paperWidth);
                                        },
                                .open =
                                        [](const QString &path) {
                                            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
                                        },
                                .folder =
                                        [] {
                                            return QStandardPaths::writableLocation(
                                                    QStandardPaths::DocumentsLocation);
                                        }}}));
    });
}
