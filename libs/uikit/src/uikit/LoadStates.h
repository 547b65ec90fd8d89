#pragma once

#include <QSize>
#include <QString>

class QProgressBar;
class QStackedLayout;
class QWidget;

namespace velmora::uikit {

// The busy mark of the whole program: an indeterminate bar without a text.
// `size`'s width and height fix the bar's (a value of 0 leaves that side to
// the layout), so each place keeps the size it is drawn at.
QProgressBar *makeBusyBar(QSize size, QWidget *parent);

// A page that shows only the busy mark, in its middle: what a screen shows
// while its first load runs. Named `name` when given.
QWidget *makeLoadingPage(const QString &name, QWidget *parent, QSize barSize = QSize(200, 0));

// The states of a part of a screen that loads what it shows: loading, empty,
// failed and the content, one at a time, in one stacked layout. The screen
// makes the pages it has (the loading page usually with makeLoadingPage, the
// failure usually a FriendlyErrorView) and says which state holds; a state
// without a page shows the loading page. A screen holds it as a member when
// the holder exists as the screen is made, else as a std::optional emplaced
// once the holder is.
class LoadStates
{
public:
    enum class State { loading, empty, failed, content };

    // Lays the stack on `holder`, which has no layout yet.
    explicit LoadStates(QWidget *holder);

    void setPage(State state, QWidget *page);
    QWidget *page(State state) const;
    void show(State state);
    State shown() const { return m_shown; }
    QStackedLayout *stack() const { return m_stack; }

private:
    QStackedLayout *m_stack;
    QWidget *m_pages[4] = {};
    State m_shown = State::loading;
};

} // namespace velmora::uikit
