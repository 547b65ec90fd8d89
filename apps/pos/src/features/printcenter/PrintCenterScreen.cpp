/*
 * Shows the print centre as a title bar, a tab bar and a stack of pages that are filled on demand.
 * The stack starts with an empty placeholder for every tab, and showTab replaces the placeholder
 * with real content on the first visit. The tab bar, the stack and m_built share one index, so
 * their orders must stay the same. Separately, the journal's failed count drives a badge on one of
 * the tabs.
 */
#include "features/printcenter/PrintCenterScreen.h"

#include "features/printcenter/BehaviorTab.h"
#include "features/printcenter/PrintCenterTexts.h"
#include "features/printcenter/PrintCenterWork.h"
#include "features/printcenter/PrintEventsTab.h"
#include "features/printcenter/PrinterServicesTab.h"
#include "features/printcenter/ReportsTab.h"

#include "printing/PrintJournal.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/pc.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/PageFrame.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::printing;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

PrintCenterScreen::PrintCenterScreen(PrintCenterDeps deps, int tab, QWidget *parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("printCenterScreen"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(titleBar());

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("printCenterTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    for (const char *key :
         {tr::pcTabPrinter, tr::pcTabRouting, tr::pcTabReceipt, tr::pcTabBehavior})
        m_tabs->addTab(t(key));
    // The order of the addTab calls fixes the indexes that makeTab switches on: these three become
    // 4, 5 and 6 after the four translated ones.
    m_tabs->addTab(PrintCenterTexts::kTabServices);
    m_tabs->addTab(PrintCenterTexts::kTabEvents);
    m_tabs->addTab(PrintCenterTexts::kTabReports);
    root->addWidget(m_tabs);
    root->addWidget(hairline(this));

    m_badge = new DataLabel(QString(), m_tabs);
    m_badge->setObjectName(QStringLiteral("printCenterBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setMinimumWidth(20);
    // A label does not paint its palette's Window colour by itself; without this the badge would
    // show its number with no fill.
    m_badge->setAutoFillBackground(true);
    QPalette badgePalette = m_badge->palette();
    badgePalette.setColor(QPalette::Window, AppTheme::destructiveFill());
    badgePalette.setColor(QPalette::WindowText, AppTheme::color(Semantic::onColour));
    m_badge->setPalette(badgePalette);
    setTextStyle(m_badge, 11, QFont::Bold);
    // Index 4 is the services tab, as in makeTab, and has to move with it if the tabs are
    // reordered.
    m_tabs->setTabButton(4, QTabBar::RightSide, m_badge);

    // The pages do not swipe: only the tab bar changes them.
    m_pages = new QStackedWidget(this);
    for (int i = 0; i < PrintCenterWork::kTabCount; ++i) {
        m_built.append(nullptr);
        m_pages->addWidget(new QWidget(m_pages));
    }
    root->addWidget(m_pages, 1);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { showTab(index); });
    connect(&m_deps.journal, &PrintJournal::failedCountChanged, this,
            [this](int count) { showFailedCount(count); });
    // The signal reports later changes, so failures already in the journal have to be read once
    // here.
    showFailedCount(m_deps.journal.failedCount());
    // An out-of-range tab is pulled to the nearest end, so -1 opens tab 0.
    const int first = std::clamp(tab, 0, PrintCenterWork::kTabCount - 1);
    m_tabs->setCurrentIndex(first);
    // Needed for tab 0: it is already current once tabs have been added, so setCurrentIndex(0)
    // emits no signal and nothing would be built. For another tab the signal has already done the
    // work, and this call finds the content in place.
    showTab(first);
}

QWidget *PrintCenterScreen::titleBar()
{
    // The tabs follow right under the bar.
    const PageTopBar top =
            makePageTopBar(QStringLiteral("printCenter"), t(tr::pcTitle),
                           [this] {
                               // go may be left unset, and calling an empty std::function throws.
                               if (m_deps.go)
                                   m_deps.go(QStringLiteral("/settings"));
                           },
                           this, {.margins = QMargins(12, 10, 16, 6), .subtitle = true});
    top.subtitle->setText(t(tr::pcSubtitle));
    return top.bar;
}

int PrintCenterScreen::currentTab() const
{
    return m_tabs->currentIndex();
}

// May enter itself once: if the bar stands on another tab, setCurrentIndex emits currentChanged,
// and the nested call builds and shows the page. The outer call then finds m_built filled and
// builds nothing twice. The range check also drops the -1 that a tab bar reports when it has no
// current tab.
void PrintCenterScreen::showTab(int index)
{
    if (index < 0 || index >= PrintCenterWork::kTabCount)
        return;
    if (m_tabs->currentIndex() != index)
        m_tabs->setCurrentIndex(index); // comes back here through currentChanged
    if (!m_built.at(index)) {
        QWidget *content = makeTab(index);
        QWidget *placeholder = m_pages->widget(index);
        // Inserting at 2, for example, pushes the placeholder to 3 and later pages up by one;
        // removing the placeholder brings them back, so the page indexes still match the tabs. The
        // stack also becomes the parent of the content. removeWidget does not delete, hence the
        // deleteLater.
        m_pages->insertWidget(index, content);
        m_pages->removeWidget(placeholder);
        placeholder->deleteLater();
        m_built[index] = content;
    }
    m_pages->setCurrentIndex(index);
}

QWidget *PrintCenterScreen::tabContent(int index) const
{
    return index >= 0 && index < m_built.size() ? m_built.at(index) : nullptr;
}

// Returns a widget without a parent, which showTab gives to the stack. A callback that is not set
// yields a blank page instead of a throwing call. The default case is tab 6, as showTab lets no
// larger index through.
QWidget *PrintCenterScreen::makeTab(int index)
{
    switch (index) {
    case 0: return m_deps.printerTab ? m_deps.printerTab() : new QWidget;
    case 1: return m_deps.routingTab ? m_deps.routingTab() : new QWidget;
    case 2: return m_deps.receiptTab ? m_deps.receiptTab() : new QWidget;
    case 3: return new BehaviorTab(m_deps);
    case 4: return new PrinterServicesTab(m_deps);
    case 5: return new PrintEventsTab(m_deps);
    default: return new ReportsTab(m_deps);
    }
}

// A count of 3 shows "3"; zero or less clears the text and hides the badge.
void PrintCenterScreen::showFailedCount(int count)
{
    m_badge->setText(count > 0 ? QString::number(count) : QString());
    m_badge->setVisible(count > 0);
}

} // namespace velmora::pos
