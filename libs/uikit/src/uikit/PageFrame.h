#pragma once

#include <QColor>
#include <QMargins>
#include <QString>

#include <functional>

class QHBoxLayout;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace velmora::uikit {

class DataLabel;

// The top bar of a page that leads back to where it was opened: the back
// arrow, the title, and after the title whatever the page adds to `line` (its
// own buttons). Its parts are named "<name>TopBar", "<name>Back", "<name>Title"
// and, when it has one, "<name>Subtitle".
struct PageTopBar
{
    static constexpr int kTitlePx = 20;

    QWidget *bar = nullptr;
    QHBoxLayout *line = nullptr;
    QToolButton *back = nullptr;
    DataLabel *title = nullptr;
    DataLabel *subtitle = nullptr; // only with PageTopBarLook::subtitle
};

// Where a bar looks other than the usual one; the defaults are the usual bar.
struct PageTopBarLook
{
    // A bar right above a tab strip keeps less room under it; one inside a
    // padded page or a dialog's card sits on that padding.
    QMargins margins{12, 10, 16, 10};
    int titlePx = PageTopBar::kTitlePx;
    // The arrow's side, and the side of the square that takes the press
    // (0: the theme's smallest touch size).
    int arrowPx = 24;
    int buttonPx = 0;
    // The arrow's and the title's colour where the page's own ground is not
    // the theme's, as the kitchen display's board (invalid: the theme's text
    // colour, which the title takes from its page).
    QColor ink;
    // The bar's own ground (invalid: the page's shows through).
    QColor ground;
    // A smaller line under the title; the page sets its text.
    bool subtitle = false;
};

// `back` runs on a press of the arrow (nothing when empty).
PageTopBar makePageTopBar(const QString &name, const QString &title, std::function<void()> back,
                          QWidget *parent, const PageTopBarLook &look = {});

// How a page's scrolled column is laid out.
struct PageLayout
{
    int spacing = 10;
    // A row under the scrolled part that stays in view (a save button, a count).
    bool bottomBar = false;
};

// The whole frame of a page: the top bar, a column that scrolls under it
// (the scroll area named "<name>Body"), and the bottom bar when asked. The
// page adds its content to `column` and, when it has one, to `bottom`.
struct PageFrame
{
    PageTopBar top;
    QScrollArea *scroll = nullptr;
    QWidget *content = nullptr; // the scrolled widget, parent of what `column` holds
    QVBoxLayout *column = nullptr;
    QHBoxLayout *bottom = nullptr; // only with PageLayout::bottomBar
};

// Lays the frame on `page`, which has no layout yet.
PageFrame buildPageFrame(QWidget *page, const QString &name, const QString &title,
                         std::function<void()> back, PageLayout layout = {});

} // namespace velmora::uikit
