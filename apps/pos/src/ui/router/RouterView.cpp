#include "RouterView.h"

#include "AppPages.h"
#include "core/router/AppRouter.h"

namespace velmora::pos {

RouterView::RouterView(AppRouter &router, QWidget *parent)
    : QStackedWidget(parent)
    , m_router(router)
{
    connect(&m_router, &AppRouter::stackChanged, this, &RouterView::sync);
    sync();
}

void RouterView::sync()
{
    const QStringList wanted = m_router.stack();
    // A push keeps every page below the new one, a pop every page below the
    // removed one; a `go` replaces the whole stack, so its pages are built anew.
    qsizetype keep = 0;
    if (!m_shown.isEmpty() && wanted.size() == m_shown.size() + 1
        && wanted.mid(0, m_shown.size()) == m_shown)
        keep = m_shown.size();
    else if (wanted.size() + 1 == m_shown.size() && m_shown.mid(0, wanted.size()) == wanted)
        keep = wanted.size();

    while (m_pages.size() > keep) {
        QPointer<QWidget> page = m_pages.takeLast();
        m_shown.removeLast();
        if (page) {
            removeWidget(page);
            page->deleteLater();
        }
    }
    for (qsizetype i = keep; i < wanted.size(); ++i) {
        QWidget *page = AppPages::build(wanted[i], &m_router);
        addWidget(page);
        m_pages.append(page);
        m_shown.append(wanted[i]);
    }
    if (!m_pages.isEmpty() && m_pages.last())
        setCurrentWidget(m_pages.last());
}

} // namespace velmora::pos
