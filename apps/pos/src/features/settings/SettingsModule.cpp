/*
 * Connects the settings hub and the sign-in background screen to the rest of the app. install
 * registers a factory for each of the two pages and the hub row that leads to the second one; the
 * screens themselves are made when a factory is called. The hub gets its data and actions as
 * callbacks, among them settingsHubRows, which turns the entries features have registered into
 * rows for the current session. Factories and rows hold references to the services, the registry
 * and the router, so these must outlive them.
 */
#include "features/settings/SettingsModule.h"

#include "platform/i18n/LanguageCase.h"
#include "platform/api/ApiClient.h"
#include "core/auth/AuthService.h"
#include "core/auth/AuthSession.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/orders/WaiterDeleteLockNotifier.h"
#include "core/realtime/AutoAcceptNotifier.h"
#include "core/router/AppRouter.h"
#include "core/settings/EndOfDayHour.h"
#include "core/settings/LoginBackgroundService.h"
#include "core/settings/SettingsService.h"
#include "core/database/AppDatabase.h"
#include "core/sync/LocalDataWipe.h"
#include "core/sync/SyncService.h"
#include "features/module/FeatureRegistry.h"
#include "features/settings/EodCleanupDialog.h"
#include "features/settings/GeneralSettingsScreen.h"
#include "platform/i18n/keys/set.h"
#include "features/settings/MainScreenSettingsScreen.h"

#include <QFileDialog>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

// An id that is not matched here lands in the restaurant group without any warning, so a new
// section needs a line here as well as a value in the enum.
SettingsSection sectionOf(const QString &id)
{
    if (id == QLatin1String("system"))
        return SettingsSection::system;
    if (id == QLatin1String("hardwareReceipt"))
        return SettingsSection::hardwareReceipt;
    return SettingsSection::restaurant;
}

// Takes the first route with this name. A name missing from appRoutes() gives an empty path, so
// the routeName of a settings entry has to match a route exactly.
QString pathOf(const QString &routeName)
{
    for (const RouteDef &route : appRoutes()) {
        if (route.name == routeName)
            return route.path;
    }
    return {};
}

} // namespace

// Builds the rows anew on each call, with titles already translated, so the hub has to ask again
// after a change of language or member. The registry picks the entries that fit the session. The
// rows keep references to endOfDay and router, which must live as long as the rows do.
std::vector<SettingsHubRow> settingsHubRows(const FeatureRegistry &registry,
                                            const RouterSession &session, EndOfDayHour &endOfDay,
                                            AppRouter &router)
{
    std::vector<SettingsHubRow> rows;
    for (const SettingsEntry &entry : registry.settingsEntries(session)) {
        const QString path = pathOf(entry.routeName);
        // The path is copied into the tap action, while the router is held by reference. A missing
        // subtitle key gives an empty subtitle instead of a lookup.
        rows.push_back({.id = entry.routeName,
                        .section = sectionOf(entry.sectionId),
                        .rank = entry.rank,
                        .title = t(entry.titleKey.toLatin1().constData()),
                        .subtitle = entry.subtitleKey.isEmpty()
                                ? QString()
                                : t(entry.subtitleKey.toLatin1().constData()),
                        .icon = entry.iconName,
                        .isNew = entry.isNew,
                        .locked = entry.locked,
                        .open = [path, &router](QWidget *) { router.push(path); }});
    }
    // The closing hour is the restaurant's, as the administrators' switches are.
    if (!session.administrator)
        return rows;
    // This row opens a dialog and has no route, so it is added by hand instead of through a
    // settings entry. Its rank of 9 places it among the other restaurant rows.
    rows.push_back({.id = QStringLiteral("eod"),
                    .section = SettingsSection::restaurant,
                    .rank = 9,
                    .title = t(tr::setEodTitle),
                    .subtitle = t(tr::setEodSub),
                    .icon = QStringLiteral("bedtime"),
                    .isNew = true,
                    .open = [&endOfDay](QWidget *hub) { EodCleanupDialog::show(hub, endOfDay); }});
    return rows;
}

namespace {

// Empties the local store, then syncs at once so the open orders (and, when
// due, the catalog) come back from the server.
QCoro::Task<Result<>> wipeAndSyncAgain(SyncService &sync, AppDatabase &database)
{
    // A failed wipe is handed back as it is and no sync follows, so the hub can show its text.
    // Both references are used across the waits and must stay valid until the task ends.
    Result<> wiped = co_await wipeLocalData(sync, database);
    if (!wiped)
        co_return wiped;
    // The outcome of the sync is not passed on. Success from here means that the local store was
    // emptied, not that the data is back.
    co_await sync.syncNow();
    co_return Result<>{};
}

// The platform's picker for one picture file; the extensions in either case.
QString pickBackgroundPicture(QWidget *parent)
{
    // Lists the lower-case and the upper-case pattern, such as *.jpg and *.JPG, for pickers that
    // tell case apart. The eight patterns go in brackets after the label, which is where Qt reads
    // a name filter from.
    QStringList patterns;
    for (const char *extension : {"jpg", "jpeg", "png", "webp"}) {
        const QString lower = QStringLiteral("*.") + QLatin1String(extension);
        patterns << lower << upperAscii(lower);
    }
    // Returns an empty string when the dialog is cancelled, which pickCustomImage takes as no
    // choice.
    return QFileDialog::getOpenFileName(parent, t(tr::setBgPickImage), QString(),
                                        t(tr::setBgImagePickerLabel) + QStringLiteral(" (")
                                                + patterns.join(QLatin1Char(' '))
                                                + QLatin1Char(')'));
}

} // namespace

// The kept objects come before the pages that capture references to them. The factories copy what
// they need from m_services and do not use the module itself.
void SettingsModule::install(FeatureRegistry &registry)
{
    EndOfDayHour &endOfDay = registry.keep<EndOfDayHour>(m_services.api);
    registry.addPage(
            QStringLiteral("settings"),
            [&registry, &endOfDay, services = m_services](const RouteMatch &) -> QWidget * {
                // The callbacks below run after this factory has returned, so they copy these two
                // pointers.
                AuthService *auth = &services.auth;
                AppRouter *router = &services.router;
                return new GeneralSettingsScreen(GeneralSettingsSources{
                        .auth = *auth,
                        .deleteLock = services.deleteLock(),
                        .autoAccept = services.autoAccept(),
                        .settings = services.settings(),
                        .rows =
                                [&registry, &endOfDay, auth, router] {
                                    // The session is worked out on each call, so rows built after
                                    // a change of member follow the new role.
                                    return settingsHubRows(
                                            registry, AuthSession::toRouterSession(auth->state()),
                                            endOfDay, *router);
                                },
                        .go = [router](const QString &location) { router->go(location); },
                        .wipeLocalData =
                                [sync = services.sync, &database = services.database] {
                                    // sync() is asked for only when a wipe starts. This lambda is
                                    // not a coroutine itself: it passes the references on to one,
                                    // so the running task does not depend on the lambda's
                                    // captures.
                                    return wipeAndSyncAgain(sync(), database);
                                }});
            });

    // Unlike the hub's use of it, the settings service is needed here during install, because the
    // background service takes it when it is created.
    LoginBackgroundService &backgrounds = registry.keep<LoginBackgroundService>(
            m_services.settings(), LoginBackgroundService::defaultFolder());
    registry.addPage(QStringLiteral("main_screen_settings"),
                     [&backgrounds, settings = m_services.settings,
                      &router = m_services.router](const RouteMatch &) {
                         return static_cast<QWidget *>(new MainScreenSettingsScreen(
                                 MainScreenSettingsSources{.settings = settings(),
                                                           .backgrounds = backgrounds,
                                                           .pickFile = pickBackgroundPicture,
                                                           .back = [router = &router] {
                                                               router->popOr(
                                                                       QStringLiteral("/settings"));
                                                           }}));
                     });
    // The route name is the one the page was registered under, and the section id must be spelled
    // as in sectionOf. Title and subtitle are stored as keys and translated in settingsHubRows, so
    // they follow the language in use when the rows are built.
    registry.addSettingsEntry({.routeName = QStringLiteral("main_screen_settings"),
                               .sectionId = QStringLiteral("hardwareReceipt"),
                               .rank = 4,
                               .titleKey = QString::fromLatin1(tr::setMainScreenTitle),
                               .subtitleKey = QString::fromLatin1(tr::setMainScreenSub),
                               .iconName = QStringLiteral("wallpaper"),
                               .isNew = true});
}

} // namespace velmora::pos
