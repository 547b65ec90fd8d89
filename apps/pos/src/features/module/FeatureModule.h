#pragma once

#include <QString>

#include <functional>

namespace velmora::pos {

class FeatureRegistry;

// One entry of the settings hub: a page, shown in a section of the hub.
struct SettingsEntry
{
    QString routeName;   // the route it opens ("receipt_settings")
    QString sectionId;   // the hub's section it sits in ("printing")
    int rank = 0;        // its place within the section, lowest first
    QString titleKey;    // text-table key of its title
    QString subtitleKey; // text-table key of the line under the title (none: empty)
    QString iconName;    // glyph name of the icon font (AppIcons::named)
    bool isNew = false;  // marked with the hub's "new" badge
    bool locked = false; // guarded by a password of its own (a padlock before the chevron)
    // A count the entry shows (e.g. items waiting); none: no badge.
    std::function<int()> badge;
};

// A feature of the terminal as the program assembles it. Its one entry point,
// `install`, registers everything the feature brings: the pages it puts on
// route names of the route table (core/router/AppRoutes.cpp, which keeps the
// paths and the access rules), its settings-hub entries and the services its
// screens need for as long as the program runs. The program's module list
// (features/app/FeatureModules.cpp) is the one place a feature is added.
class FeatureModule
{
public:
    virtual ~FeatureModule() = default;

    // A short name that conflicts are reported with ("auth", "pos").
    virtual QString name() const = 0;
    virtual void install(FeatureRegistry &registry) = 0;
};

} // namespace velmora::pos
