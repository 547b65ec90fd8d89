/*
 * Lays out the unlocked service mode as a top bar over three tabs: printer, problem log and
 * system. The constructor does all the work and hands each tab the services it needs; the panel
 * itself only arranges them.
 */
#include "features/servicemode/ServicePanel.h"

#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "features/servicemode/ServiceErrorLogTab.h"
#include "features/servicemode/ServicePrinterTab.h"
#include "features/servicemode/ServiceSystemTab.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/svcm.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/PageFrame.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::uikit;

namespace velmora::pos {

// The deps are not stored, so whatever a tab needs later must be handed to it here.
ServicePanel::ServicePanel(ServicePanelDeps deps, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("svcPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The tabs follow right under the bar.
    const PageTopBar top = makePageTopBar(QStringLiteral("svcPanel"), t(tr::svcmTitle), deps.back,
                                          this, {.margins = QMargins(12, 10, 16, 0)});
    top.back->setToolTip(t(tr::commonBack));
    column->addWidget(top.bar);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("svcTabs"));
    m_tabs->setDocumentMode(true);
    // All three tabs are built right away, not when first shown, so opening the panel bears the
    // cost of each.
    m_printer = new ServicePrinterTab(ServicePrinterTabDeps{.hardware = deps.hardware,
                                                            .routing = deps.routing,
                                                            .lan = deps.lan,
                                                            .dispatch = deps.dispatch},
                                      m_tabs);
    // Follows the log from here on, even while another tab is in front.
    m_errors = new ServiceErrorLogTab(deps.log, m_tabs);
    m_system = new ServiceSystemTab(ServiceSystemTabDeps{.hardware = deps.hardware,
                                                         .routing = deps.routing,
                                                         .lan = deps.lan,
                                                         .version = deps.version},
                                    m_tabs);
    // The order of these calls is the order on screen. The first page added becomes the current
    // one, so the panel opens on the printer tab.
    m_tabs->addTab(m_printer, t(tr::svcmTabPrinter));
    m_tabs->addTab(m_errors, t(tr::svcmTabErrors));
    m_tabs->addTab(m_system, t(tr::svcmTabSystem));
    // The stretch gives the tabs all the height left under the bar.
    column->addWidget(m_tabs, 1);
}

} // namespace velmora::pos
