/*
 * Gathers what the feature modules register and hands it out again as bound pages and a sorted
 * settings list. install() names the running module in m_installing, then lets it call back into
 * addPage, addSettingsEntry and keep; that name ends up in the ownership tables and in every
 * conflict message. Both add methods go through checkRoute before they store anything.
 * settingsEntries() later filters and orders the stored entries for one session.
 */
#include "features/module/FeatureRegistry.h"

#include "core/router/AppRoutes.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace velmora::pos {

FeatureRegistry::FeatureRegistry() = default;

FeatureRegistry::~FeatureRegistry()
{
    // No page of a module outlives the services it was made with.
    for (auto it = m_pageOwners.cbegin(); it != m_pageOwners.cend(); ++it)
        AppPages::setFactory(it.key(), {});
    // Popping from the back destroys the newest service first, so a service may use one kept
    // before it right up to its own end. Leaving this to the vector's destructor would not promise
    // that order. The modules are members and go after this body, so they outlast their services.
    while (!m_kept.empty())
        m_kept.pop_back();
}

void FeatureRegistry::install(std::vector<std::unique_ptr<FeatureModule>> modules)
{
    for (auto &module : modules) {
        m_installing = module->name();
        module->install(*this);
        // A module is owned here only once its install has returned. Earlier modules claim their
        // routes first, so in a clash it is the later one that throws.
        m_modules.push_back(std::move(module));
    }
    m_installing.clear();
}

static bool inRouteTable(const QString &routeName)
{
    const auto &routes = appRoutes();
    return std::any_of(routes.begin(), routes.end(),
                       [&routeName](const RouteDef &route) { return route.name == routeName; });
}

// Shared gate for pages and settings entries; `registration` only chooses the wording of the
// message.
void FeatureRegistry::checkRoute(const QString &routeName, Registration registration) const
{
    if (!inRouteTable(routeName))
        throw std::logic_error(QStringLiteral("module %1: %2 for \"%3\", which is not in the route "
                                              "table")
                                       .arg(m_installing,
                                            registration == Registration::page
                                                    ? QLatin1String("page")
                                                    : QLatin1String("settings entry"),
                                            routeName)
                                       .toStdString());
    // Without an access entry the route is refused to everyone.
    if (!routeAccessOf(routeName))
        throw std::logic_error(QStringLiteral("module %1: %2 for \"%3\", which has no access entry")
                                       .arg(m_installing,
                                            registration == Registration::page
                                                    ? QLatin1String("page")
                                                    : QLatin1String("settings entry"),
                                            routeName)
                                       .toStdString());
}

void FeatureRegistry::addPage(const QString &routeName, AppPages::Factory factory)
{
    checkRoute(routeName, Registration::page);
    const auto owner = m_pageOwners.constFind(routeName);
    if (owner != m_pageOwners.cend())
        throw std::logic_error(QStringLiteral("module %1: page for \"%2\", already registered by "
                                              "module %3")
                                       .arg(m_installing, routeName, *owner)
                                       .toStdString());
    if (!factory)
        throw std::logic_error(QStringLiteral("module %1: empty page factory for \"%2\"")
                                       .arg(m_installing, routeName)
                                       .toStdString());
    // Reached only when every check has passed, so a refused page changes neither the owner table
    // nor AppPages.
    m_pageOwners.insert(routeName, m_installing);
    AppPages::setFactory(routeName, std::move(factory));
}

void FeatureRegistry::addSettingsEntry(SettingsEntry entry)
{
    // The page itself is not required yet: an entry may be registered before its page, or by
    // another module. settingsEntries() tests for the page when it is asked.
    checkRoute(entry.routeName, Registration::settingsEntry);
    const auto owner = m_entryOwners.constFind(entry.routeName);
    if (owner != m_entryOwners.cend())
        throw std::logic_error(QStringLiteral("module %1: settings entry for \"%2\", already "
                                              "registered by module %3")
                                       .arg(m_installing, entry.routeName, *owner)
                                       .toStdString());
    m_entryOwners.insert(entry.routeName, m_installing);
    m_entries.push_back(std::move(entry));
}

std::vector<SettingsEntry> FeatureRegistry::settingsEntries(const RouterSession &session) const
{
    QStringList sections;
    std::vector<SettingsEntry> shown;
    for (const SettingsEntry &entry : m_entries) {
        // The section is noted before the entry is filtered, so a section's place does not depend
        // on what this session may open.
        if (!sections.contains(entry.sectionId))
            sections << entry.sectionId;
        if (hasPage(entry.routeName) && routeAllowed(entry.routeName, session))
            shown.push_back(entry);
    }
    // Registering printing/2, staff/0, printing/1 gives printing/1, printing/2, staff/0. The sort
    // is stable, so entries of equal rank stay in the order they were registered.
    std::stable_sort(shown.begin(), shown.end(),
                     [&sections](const SettingsEntry &a, const SettingsEntry &b) {
                         const qsizetype sa = sections.indexOf(a.sectionId);
                         const qsizetype sb = sections.indexOf(b.sectionId);
                         return sa != sb ? sa < sb : a.rank < b.rank;
                     });
    return shown;
}

} // namespace velmora::pos
