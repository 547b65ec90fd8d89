#pragma once

#include <QPointer>
#include <QStackedWidget>
#include <QStringList>

namespace velmora::pos {

class AppRouter;

// Shows the router's page stack: one page per stack entry, the top one
// visible. Pages that stay in the stack are kept with their state; pages
// removed from it are deleted. Destroying the view (a restart) drops every
// page; a new view builds the current stack again.
class RouterView : public QStackedWidget
{
    Q_OBJECT
public:
    explicit RouterView(AppRouter &router, QWidget *parent = nullptr);

private:
    void sync();

    AppRouter &m_router;
    QStringList m_shown; // the locations of the pages held, bottom to top
    QList<QPointer<QWidget>> m_pages;
};

} // namespace velmora::pos
