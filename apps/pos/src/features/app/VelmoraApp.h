#pragma once

#include "core/router/RouterSession.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QTranslator;

namespace velmora::pos {

class AppRouter;
class DesignScale;
class DisplayInterface;
class SessionInterface;
class SettingsService;
struct FrameServices;
class RestartScope;
class ScreenSizeAdapter;

// The root of the terminal's interface: binds the shell to the theme, the
// restaurant's language and the interface scale, and shows the router's pages
// inside the restart scope (the splash first).
class VelmoraApp : public QWidget
{
    Q_OBJECT
public:
    // The router's session is `services.session`; the text scale, the window
    // mode and the icon sizes follow `services.display`. The services outlive
    // the root. The language follows `settings`, which outlives the root.
    VelmoraApp(AppRouter &router, DesignScale &scale, SettingsService &settings,
               const FrameServices &services, QWidget *parent = nullptr);

    static QString titleText() { return QStringLiteral("Velmora Terminal"); }
    static QStringList supportedLocales() { return {"az", "en", "ru", "tr"}; }

    RestartScope *restartScope() const { return m_scope; }
    QString localeName() const { return m_localeName; }

private:
    void applyLocale(const QString &code);
    void applyTextScale();

    AppRouter &m_router;
    DesignScale &m_scale;
    DisplayInterface &m_display;
    RestartScope *m_scope = nullptr;
    ScreenSizeAdapter *m_adapter = nullptr;
    QString m_localeName;
    QTranslator *m_qtTranslator = nullptr; // Qt's own texts in that language
};

} // namespace velmora::pos
