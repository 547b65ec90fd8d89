#pragma once

#include "core/router/RouterSession.h"
#include "features/module/FeatureModule.h"
#include "ui/router/AppPages.h"

#include <QHash>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace velmora::pos {

// What the installed feature modules registered. Pages are bound to their
// routes (AppPages) while the registry lives; the services modules keep live
// as long and are destroyed with it, the last made first.
//
// A registration that cannot be right stops the assembly with
// std::logic_error naming the module: a route that is not in the route table
// or has no access entry, a route a page or a settings entry was already
// registered for.
class FeatureRegistry
{
public:
    FeatureRegistry();
    ~FeatureRegistry();
    FeatureRegistry(const FeatureRegistry &) = delete;
    FeatureRegistry &operator=(const FeatureRegistry &) = delete;

    // Installs the modules in order and keeps them.
    void install(std::vector<std::unique_ptr<FeatureModule>> modules);

    // For the module being installed.
    void addPage(const QString &routeName, AppPages::Factory factory);
    void addSettingsEntry(SettingsEntry entry);
    // Makes a service that lives as long as the registry.
    template<typename T, typename... Args>
    T &keep(Args &&...args)
    {
        auto service = std::make_shared<T>(std::forward<Args>(args)...);
        T &made = *service;
        m_kept.push_back(std::move(service));
        return made;
    }

    bool hasPage(const QString &routeName) const { return m_pageOwners.contains(routeName); }

    // The settings entries the session may open and whose page a module
    // registered: sections in the order their first entry was registered,
    // entries by rank within a section.
    std::vector<SettingsEntry> settingsEntries(const RouterSession &session) const;

private:
    enum class Registration { page, settingsEntry };
    void checkRoute(const QString &routeName, Registration registration) const;

    QString m_installing; // the module being installed, for messages
    std::vector<std::unique_ptr<FeatureModule>> m_modules;
    QHash<QString, QString> m_pageOwners;  // route name -> module
    QHash<QString, QString> m_entryOwners; // route name -> module
    std::vector<SettingsEntry> m_entries;
    std::vector<std::shared_ptr<void>> m_kept;
};

} // namespace velmora::pos
