/*
 * Registers the reports and expenses pages, giving the registry a factory for each that returns a
 * new screen. The screens receive their services together with small functions for the clock, the
 * member's rights, navigation, printing and picking files. Rights and printer settings are looked
 * up when those functions are called, not fixed when the page is made. The factories outlive
 * install(), so the services they refer to must exist for as long as pages can be opened.
 */
#include "ReportsModule.h"

#include "ExpensesScreen.h"
#include "ReportsScreen.h"

#include "core/auth/AuthService.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/reports/ExpensesService.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "core/reports/ReportsService.h"
#include "core/router/AppRouter.h"
#include "core/settings/SettingsService.h"
#include "features/module/FeatureRegistry.h"
#include "platform/i18n/keys/cat.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

using namespace velmora::platform;
using namespace velmora::uikit;

namespace velmora::pos {

void ReportsModule::install(FeatureRegistry &registry)
{
    // A local copy that ends with install(), so the factories capture the single services they
    // need and not this object.
    const Services services = m_services;
    AuthService &auth = services.auth;
    AppRouter &router = services.router;
    // `hardware`, `settings` and `dispatch` are captured as callables and called inside the
    // factory, so installing the module does not yet ask for what they return.
    registry.addPage(
            QStringLiteral("reports"),
            [&reports = services.reports, hardware = services.hardware,
             settings = services.settings, dispatch = services.dispatch, &auth,
             &router](const RouteMatch &) {
                return static_cast<QWidget *>(new ReportsScreen(ReportsSources{
                        .service = reports,
                        .settings = settings(),
                        .now = [] { return QDateTime::currentDateTime(); },
                        .seesProfit =
                                [&auth] {
                                    // The signed-in test comes first, so a signed-out state
                                    // answers false without asking about profit. The state is read
                                    // on each call and so follows a change of member.
                                    const AuthState &state = auth.state();
                                    return state.isSignedIn() && state.seesProfit();
                                },
                        .back =
                                [&router] {
                                    // When the page was opened with nothing beneath it, there is
                                    // no page to pop and the dashboard takes its place.
                                    if (router.canPop())
                                        router.pop();
                                    else
                                        router.go(QStringLiteral("/dashboard"));
                                },
                        .print =
                                ReportPrintSources{
                                        .thermalTarget =
                                                [&hardware = hardware()] {
                                                    // Read again on each call, so a printer changed
                                                    // while the page is open is used for the next print.
                                                    const HardwareConfig &config = hardware.state();
                                                    // The printer set for reports wins. A target of
                                                    // nothing but spaces is empty after trimming and
                                                    // falls back to the bridge target; if that is not
                                                    // set either, the result is an empty string.
                                                    QString target =
                                                            config.reportsPrinterTarget.trimmed();
                                                    if (target.isEmpty())
                                                        target = config.bridgeTarget().value_or(
                                                                QString());
                                                    return std::pair<QString, int>{
                                                            target, config.paperWidth};
                                                },
                                        .send =
                                                [&dispatch = dispatch()](QString targets,
                                                                         QJsonArray content,
                                                                         int paperWidth) {
                                                    return dispatch.send(std::move(targets),
                                                                         std::move(content),
                                                                         paperWidth);
                                                },
                                        .open =
                                                [](const QString &path) {
                                                    // fromLocalFile() is needed for plain paths: parsed
                                                    // as a URL, a # in a file name would begin a
                                                    // fragment. The result is false when the system
                                                    // could not open the file.
                                                    return QDesktopServices::openUrl(
                                                            QUrl::fromLocalFile(path));
                                                },
                                        .folder =
                                                [] {
                                                    // Qt may return a folder that does not exist yet, or
                                                    // an empty string when it cannot determine one.
                                                    return QStandardPaths::writableLocation(
                                                            QStandardPaths::DocumentsLocation);
                                                }}}));
            });

    ExpensesService &expenses = services.expenses;
    NetworkImageLoader &pictures = services.pictures;
    registry.addPage(
            QStringLiteral("expenses"), [&expenses, &pictures, &auth, &router](const RouteMatch &) {
                auto *screen = new PosExpensesScreen(ExpensesSources{
                        .service = expenses,
                        .pictures = pictures,
                        .now = [] { return QDateTime::currentDateTime(); },
                        .isManager =
                                [&auth] {
                                    const AuthState &state = auth.state();
                                    return state.isSignedIn() && state.isManager();
                                },
                        .newIdempotencyKey =
                                [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
                        .pickImage =
                                [](QWidget *context,
                                   std::function<void(std::optional<QString>)> picked) {
                                    // Becomes null if the asking widget is destroyed. In that case
                                    // `picked` is not called at all, not even with nullopt.
                                    QPointer<QWidget> guard(context);
                                    // Qt reads the patterns from inside the brackets, so the
                                    // translated label can change freely while the bracketed part
                                    // keeps its form.
                                    const QString filter = t(tr::catImagePickerLabel)
                                            + QStringLiteral(" (*.jpg *.jpeg *.png *.webp)");
                                    // Blocks until the user is done. Cancelling returns an empty
                                    // path, which is passed on as nullopt.
                                    const QString path = QFileDialog::getOpenFileName(
                                            context, QString(), QString(), filter);
                                    // The file dialog runs its own loop: the editor may have gone.
                                    if (guard)
                                        picked(path.isEmpty() ? std::nullopt
                                                              : std::optional<QString>(path));
                                },
                        // The launcher's page, in place of this one.
                        .back = [&router] { router.go(QStringLiteral("/dashboard")); }});
                // With the screen as the receiver, Qt removes the connection when the screen is
                // deleted, although `auth` lives on.
                QObject::connect(&auth, &AuthService::changed, screen,
                                 &PosExpensesScreen::followSignedInMember);
                // The cast gives the lambda the return type QWidget * instead of the concrete
                // screen's type.
                return static_cast<QWidget *>(screen);
            });
}

} // namespace velmora::pos
