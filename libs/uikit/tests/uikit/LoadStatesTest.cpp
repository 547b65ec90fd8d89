/*
 * Checks how a stack of pages follows the state it is told to show, and how the busy bar is sized.
 * Pages are registered per state and then picked by state; a state without a page borrows the
 * loading page but is still reported as the shown one, so the tests compare the state and the
 * visible widget separately.
 */
#include "uikit/LoadStates.h"

#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velmora::uikit;

using State = LoadStates::State;

TEST(LoadStatesTest, EachStateShowsItsPageAndAMissingOneShowsTheLoadingPage)
{
    QWidget holder;
    LoadStates states(&holder);
    QWidget *loading = makeLoadingPage(QStringLiteral("sampleLoading"), &holder);
    auto *failed = new QLabel(QStringLiteral("Yüklənmədi"), &holder);
    auto *content = new QLabel(QStringLiteral("Siyahı"), &holder);
    states.setPage(State::loading, loading);
    states.setPage(State::failed, failed);
    states.setPage(State::content, content);

    // The order matters: the empty state comes right after the failed one, so its fallback must
    // really switch to the loading page and not just leave the previous page up.
    const struct
    {
        State state;
        QWidget *expected;
    } cases[] = {{State::content, content},
                 {State::failed, failed},
                 {State::empty, loading}, // no empty page of its own
                 {State::loading, loading}};
    for (const auto &c : cases) {
        states.show(c.state);
        EXPECT_EQ(states.stack()->currentWidget(), c.expected) << static_cast<int>(c.state);
        EXPECT_EQ(states.shown(), c.state);
    }
    EXPECT_EQ(loading->objectName(), QStringLiteral("sampleLoading"));
}

TEST(LoadStatesTest, APageGivenForTheShownStateShowsAtOnce)
{
    QWidget holder;
    LoadStates states(&holder);
    states.setPage(State::loading, makeLoadingPage(QString(), &holder));
    states.show(State::empty);
    auto *empty = new QLabel(QStringLiteral("Heç nə yoxdur"), &holder);
    // The empty state is already shown with the loading page standing in, so registering its page
    // must swap the widget without another show().
    states.setPage(State::empty, empty);
    EXPECT_EQ(states.stack()->currentWidget(), empty);
    EXPECT_EQ(states.stack()->count(), 2);
    states.setPage(State::empty, empty); // again: not added twice
    EXPECT_EQ(states.stack()->count(), 2);
}

TEST(LoadStatesTest, TheBusyBarKeepsTheSizeItIsGivenAndHasNoText)
{
    QWidget parent;
    // A zero side is left free: the first bar is fixed at 160 wide, the second at 4 high with a
    // minimum width of 0.
    QProgressBar *wide = makeBusyBar(QSize(160, 0), &parent);
    QProgressBar *thin = makeBusyBar(QSize(0, 4), &parent);
    // A range of 0 to 0 is how QProgressBar is told to show endless movement instead of progress.
    EXPECT_EQ(wide->minimum(), 0);
    EXPECT_EQ(wide->maximum(), 0);
    EXPECT_FALSE(wide->isTextVisible());
    EXPECT_EQ(wide->minimumWidth(), 160);
    EXPECT_EQ(wide->maximumWidth(), 160);
    EXPECT_EQ(thin->minimumHeight(), 4);
    EXPECT_EQ(thin->maximumHeight(), 4);
    EXPECT_EQ(thin->minimumWidth(), 0);
}
