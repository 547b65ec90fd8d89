#pragma once

#include "features/printcenter/PrintCenterDeps.h"

#include <QList>
#include <QWidget>

namespace velmora::uikit {
class DataLabel;
}

class QStackedWidget;
class QTabBar;

namespace velmora::pos {

// Everything about printing on this terminal in seven tabs: the printer and
// devices, the station routing, the receipt design, the automatic printing,
// the printer services, the server's print log and the day report. Each tab
// is built the first time it is shown; the services tab's label carries the
// number of failed prints of the journal while there are any.
class PrintCenterScreen : public QWidget
{
    Q_OBJECT
public:
    PrintCenterScreen(PrintCenterDeps deps, int tab, QWidget *parent = nullptr);

    int currentTab() const;
    void showTab(int index);
    // The tab's content, once it has been shown.
    QWidget *tabContent(int index) const;

private:
    QWidget *titleBar();
    QWidget *makeTab(int index);
    void showFailedCount(int count);

    PrintCenterDeps m_deps;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    QList<QWidget *> m_built;
    velmora::uikit::DataLabel *m_badge = nullptr;
};

} // namespace velmora::pos
