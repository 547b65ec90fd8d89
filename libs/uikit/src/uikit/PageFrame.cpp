/*
 * Builds the frame that pages share and hands back pointers to its parts, so that a page can fill
 * them in. buildPageFrame() stacks a top bar in its usual look, a scroll area and, when asked, a
 * bottom row; makePageTopBar() also serves alone for bars that look different. The returned
 * structs own nothing: the widgets belong to the parent passed in and the layouts to their
 * widgets.
 */
#include "uikit/PageFrame.h"

#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/WidgetStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPalette>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::theme;

namespace velmora::uikit {

PageTopBar makePageTopBar(const QString &name, const QString &title, std::function<void()> back,
                          QWidget *parent, const PageTopBarLook &look)
{
    PageTopBar top;
    top.bar = new QWidget(parent);
    top.bar->setObjectName(name + QStringLiteral("TopBar"));
    if (look.ground.isValid()) {
        // A plain child widget does not paint its palette's window colour unless told to fill
        // itself.
        top.bar->setAutoFillBackground(true);
        QPalette ground = top.bar->palette();
        ground.setColor(QPalette::Window, look.ground);
        top.bar->setPalette(ground);
    }
    top.line = new QHBoxLayout(top.bar);
    top.line->setContentsMargins(look.margins);
    top.line->setSpacing(8);
    top.back = makeBareIconButton(QString(), AppIcons::named(QStringLiteral("arrow_back")),
                                  look.ink.isValid() ? look.ink : AppTheme::textPrimary2(),
                                  look.arrowPx, top.bar);
    top.back->setObjectName(name + QStringLiteral("Back"));
    if (look.buttonPx > 0)
        top.back->setFixedSize(look.buttonPx, look.buttonPx);
    // The bar is the connection's context, so the callback goes with it. An empty std::function
    // would throw when called, hence the test.
    QObject::connect(top.back, &QToolButton::clicked, top.bar, [back = std::move(back)] {
        if (back)
            back();
    });
    top.line->addWidget(top.back);
    top.title = new DataLabel(title, top.bar);
    top.title->setObjectName(name + QStringLiteral("Title"));
    setTextStyle(top.title, look.titlePx, QFont::Bold);
    if (look.ink.isValid())
        setTextColor(top.title, look.ink);
    if (!look.subtitle) {
        // The stretch lets the title take the spare width, so buttons the page adds to `line`
        // later end up at the far end.
        top.line->addWidget(top.title, 1);
        return top;
    }
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(top.title);
    top.subtitle = new DataLabel(top.bar);
    top.subtitle->setObjectName(name + QStringLiteral("Subtitle"));
    setTextStyle(top.subtitle, 12);
    setTextColor(top.subtitle, AppTheme::textSecondary());
    titles->addWidget(top.subtitle);
    // The stretch moves from the title to the column of both lines, with the same effect on what
    // follows.
    top.line->addLayout(titles, 1);
    return top;
}

PageFrame buildPageFrame(QWidget *page, const QString &name, const QString &title,
                         std::function<void()> back, PageLayout layout)
{
    PageFrame frame;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    frame.top = makePageTopBar(name, title, std::move(back), page);
    outer->addWidget(frame.top.bar);

    frame.scroll = new QScrollArea(page);
    frame.scroll->setObjectName(name + QStringLiteral("Body"));
    frame.scroll->setWidgetResizable(true);
    frame.scroll->setFrameShape(QFrame::NoFrame);
    frame.content = new QWidget(frame.scroll);
    frame.column = new QVBoxLayout(frame.content);
    frame.column->setContentsMargins(16, 12, 16, 16);
    frame.column->setSpacing(layout.spacing);
    // The page fills the column afterwards: a resizable scroll area follows
    // its widget as it grows.
    frame.scroll->setWidget(frame.content);
    // Only the scroll area stretches, so the top bar and the bottom row keep their own heights and
    // stay in view.
    outer->addWidget(frame.scroll, 1);

    if (layout.bottomBar) {
        // Made without a parent; addLayout() gives it to `outer`. When no bottom bar is asked for,
        // frame.bottom stays null.
        frame.bottom = new QHBoxLayout;
        frame.bottom->setContentsMargins(16, 8, 16, 16);
        frame.bottom->setSpacing(12);
        outer->addLayout(frame.bottom);
    }
    return frame;
}

} // namespace velmora::uikit
