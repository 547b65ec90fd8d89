/*
 * Makes busy bars and loading pages, and switches a holder widget between pages by state. Pages
 * sit in a stacked layout with one slot per state. show() remembers the state asked for, so a page
 * set for it later comes up at once.
 */
#include "uikit/LoadStates.h"

#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace velmora::uikit {

QProgressBar *makeBusyBar(QSize size, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // An empty range of 0 to 0 makes Qt show a moving busy indicator instead of progress.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    if (size.width() > 0)
        bar->setFixedWidth(size.width());
    if (size.height() > 0)
        bar->setFixedHeight(size.height());
    return bar;
}

QWidget *makeLoadingPage(const QString &name, QWidget *parent, QSize barSize)
{
    auto *page = new QWidget(parent);
    if (!name.isEmpty())
        page->setObjectName(name);
    (new QVBoxLayout(page))->addWidget(makeBusyBar(barSize, page), 0, Qt::AlignCenter);
    return page;
}

LoadStates::LoadStates(QWidget *holder)
    : m_stack(new QStackedLayout(holder))
{
}

void LoadStates::setPage(State state, QWidget *page)
{
    QWidget *&slot = m_pages[static_cast<int>(state)];
    if (slot == page)
        return;
    // One page may serve several states, so it joins the stack only once.
    if (page && m_stack->indexOf(page) < 0)
        m_stack->addWidget(page);
    slot = page;
    if (state == m_shown)
        show(state);
}

QWidget *LoadStates::page(State state) const
{
    return m_pages[static_cast<int>(state)];
}

void LoadStates::show(State state)
{
    m_shown = state;
    QWidget *page = m_pages[static_cast<int>(state)];
    // A state without a page falls back to the loading page; if that is missing too, the current
    // page stays.
    if (!page)
        page = m_pages[static_cast<int>(State::loading)];
    if (page)
        m_stack->setCurrentWidget(page);
}

} // namespace velmora::uikit
