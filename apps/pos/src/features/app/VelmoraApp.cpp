#include "VelmoraApp.h"

#include "core/app/DesignScale.h"
#include "ui/app/RestartScope.h"
#include "ui/app/ScreenSizeAdapter.h"
#include "ui/app/WindowDisplay.h"
#include "core/startup/StartupSteps.h"
#include "platform/i18n/QtTranslations.h"
#include "core/app/FrameServices.h"
#include "core/router/AppRouter.h"
#include "ui/router/RouterView.h"
#include "theme/AppTheme.h"
#include "uikit/ThemeApplication.h"
#include "uikit/WidgetStyle.h"
#include "core/settings/SettingsService.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#include <QVBoxLayout>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

VelmoraApp::VelmoraApp(AppRouter &router, DesignScale &scale, SettingsService &settings,
                       const FrameServices &services, QWidget *parent)
    : QWidget(parent)
    , m_router(router)
    , m_scale(scale)
    , m_display(services.display)
{
    setObjectName(QStringLiteral("VelmoraApp"));
    setWindowTitle(titleText());

    SessionInterface &session = services.session;
    m_router.setSessionSource([&session] { return session.current(); });

    applyLocale(settings.state().locale);
    connect(&settings, &SettingsService::changed, this, [this](const RestaurantSettings &state) {
        if (state.locale != m_localeName)
            applyLocale(state.locale);
    });

    // Light or dark toolkit theme composed from the current palette; applied
    // again on every restart, which is how a variant change reaches it. Its
    // style sheet sizes text at the text scale, so the scale is set first, and
    // it is put on before the pages are built: putting it on brings back the
    // fonts widgets had before, which would undo the pages' text scale.
    applyInterfaceTextScale(textScaleFactor(systemTextScalePercent(), m_display.uiFontScale()));
    m_scope = new RestartScope(
            [this]() -> QWidget * {
                applyThemeToApplication(AppTheme::current());
                m_adapter = new ScreenSizeAdapter(m_scale, new RouterView(m_router));
                applyTextScale();
                return m_adapter;
            },
            this);
    connect(&m_display, &DisplayInterface::uiFontScaleChanged, this, &VelmoraApp::applyTextScale);
    // A new window mode applies at once; new icon sizes rebuild the pages
    // (the router keeps its stack, so the same page comes back).
    connect(&m_display, &DisplayInterface::displayModeChanged, this,
            [this](DisplayMode mode) { applyDisplayMode(window(), mode, kTerminalWindowMinimum); });
    connect(&m_display, &DisplayInterface::uiIconScaleChanged, m_scope, &RestartScope::restart);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scope);
}

void VelmoraApp::applyLocale(const QString &code)
{
    m_localeName = supportedLocales().contains(code) ? code : QStringLiteral("az");
    const QLocale locale(m_localeName);
    QLocale::setDefault(locale);
    setLocale(locale);

    if (m_qtTranslator) {
        QCoreApplication::removeTranslator(m_qtTranslator);
        delete m_qtTranslator;
        m_qtTranslator = nullptr;
    }
    auto *translator = new QTranslator(this);
    if (loadQtTranslations(*translator, m_localeName)) {
        QCoreApplication::installTranslator(translator);
        m_qtTranslator = translator;
    } else {
        delete translator;
    }
}

void VelmoraApp::applyTextScale()
{
    const double factor = textScaleFactor(systemTextScalePercent(), m_display.uiFontScale());
    applyTextScaleToWindow(this, factor);
    // After the style sheet, which would put the adapter's former font back.
    if (m_adapter)
        m_adapter->setTextScale(factor);
}

} // namespace velmora::pos
