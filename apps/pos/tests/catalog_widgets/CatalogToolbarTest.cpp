/*
 * Checks how the toolbar's icons map to signals, shared values and calls on the catalog editors.
 * Home and favourites only emit, and their look changes when the toolbar's setters are called. The
 * view toggle and the edit mode button write the shared selling values directly, and the icons
 * follow those values. Edit controls also depend on the session's role, which the tests switch
 * while the toolbar is alive.
 */
#include "CatalogWidgetsFixture.h"

#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/catalog.h"

#include <QLabel>
#include <QSignalSpy>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

// The toolbar's own controls: home and favourites hand their taps to the
// frame, the view toggle and edit mode change the shared values, and edit
// mode exists only for catalog editors.
class CatalogToolbarTest : public CatalogWidgetsTest
{
protected:
    // Finds an icon in the current window, so showCatalog() must have run; the result is null when
    // no icon has that name.
    ToolbarIcon *icon(const char *name) const { return child<ToolbarIcon>(name); }
};

TEST_F(CatalogToolbarTest, HomeAndFavouritesAreTheFramesActions)
{
    showCatalog();
    QSignalSpy home(toolbar, &CatalogToolbar::homeRequested);
    QSignalSpy favorites(toolbar, &CatalogToolbar::favoritesToggled);
    EXPECT_TRUE(icon("toolbarHome")->isActive());
    EXPECT_EQ(icon("toolbarHome")->toolTip(), t(tr::catalogHomePage));
    // The click does not change the category state; the owner reports it through this setter, and
    // the icon's mark and tooltip follow.
    toolbar->setInCategory(true);
    EXPECT_FALSE(icon("toolbarHome")->isActive());
    EXPECT_EQ(icon("toolbarHome")->toolTip(), t(tr::catalogBackToCategories));
    QTest::mouseClick(icon("toolbarHome"), Qt::LeftButton);
    EXPECT_EQ(home.count(), 1);

    EXPECT_FALSE(icon("toolbarFavorites")->isActive());
    QTest::mouseClick(icon("toolbarFavorites"), Qt::LeftButton);
    EXPECT_EQ(favorites.count(), 1);
    EXPECT_FALSE(selling().favoritesOnly().state()); // the frame decides
    // The mark answers to this call, not to the tap above, which only sent the signal.
    toolbar->setFavoritesOnly(true);
    EXPECT_TRUE(icon("toolbarFavorites")->isActive());
}

TEST_F(CatalogToolbarTest, TheViewToggleFlipsTheStoredViewModeAlsoWhileSearching)
{
    showCatalog();
    // The tooltip names the view a tap would switch to, not the one shown: in the grid it offers
    // the list, and in the list it offers the cards.
    EXPECT_EQ(icon("toolbarViewToggle")->toolTip(), t(tr::catalogListView));
    QTest::mouseClick(icon("toolbarViewToggle"), Qt::LeftButton);
    EXPECT_EQ(selling().catalogViewMode().state(), CatalogViewMode::list);
    EXPECT_EQ(icon("toolbarViewToggle")->toolTip(), t(tr::catalogCardView));

    QTest::mouseClick(icon("toolbarSearch"), Qt::LeftButton);
    ASSERT_NE(toolbar->searchField(), nullptr);
    ASSERT_TRUE(icon("toolbarViewToggle")->isVisible());
    QTest::mouseClick(icon("toolbarViewToggle"), Qt::LeftButton);
    EXPECT_EQ(selling().catalogViewMode().state(), CatalogViewMode::grid);

    // A toolbar built later (the selling screen opened again) shows the value kept.
    selling().catalogViewMode().set(CatalogViewMode::list);
    // Replaces the window, so the new toolbar has to read its first state from the stored value.
    showCatalog();
    EXPECT_EQ(icon("toolbarViewToggle")->toolTip(), t(tr::catalogCardView));
}

TEST_F(CatalogToolbarTest, EditModeControlsOnlyForCatalogEditors)
{
    // Someone else left edit mode on: a waiter works in normal mode.
    selling().catalogEditMode().set(true);
    session.setCatalogEditor(false);
    showCatalog();
    for (const char *name : {"toolbarEditMode", "toolbarEditHint", "toolbarAddNew"})
        EXPECT_FALSE(icon(name)->isVisible()) << name;
    EXPECT_FALSE(child("toolbarEditBadge")->isVisible());
    // Edit mode takes effect only when the stored flag and the editor role are both there; here
    // the flag is on and the role is missing.
    EXPECT_FALSE(toolbar->editModeInEffect());

    // The role change reaches the living toolbar through the session's signal. The flag was on all
    // along, so edit mode takes effect without a tap.
    session.setCatalogEditor(true);
    EXPECT_TRUE(toolbar->editModeInEffect());
    EXPECT_TRUE(icon("toolbarEditMode")->isVisible());
    EXPECT_TRUE(icon("toolbarAddNew")->isVisible());
    EXPECT_EQ(icon("toolbarEditMode")->toolTip(), t(tr::catalogEditModeOff));

    // Switching off hides the button for new entries but keeps the toggle itself, as it is the way
    // back into edit mode.
    QTest::mouseClick(icon("toolbarEditMode"), Qt::LeftButton);
    EXPECT_FALSE(selling().catalogEditMode().state());
    EXPECT_TRUE(icon("toolbarEditMode")->isVisible());
    EXPECT_FALSE(icon("toolbarAddNew")->isVisible());
    EXPECT_EQ(icon("toolbarEditMode")->toolTip(), t(tr::catalogEditModeOn));

    QTest::mouseClick(icon("toolbarEditMode"), Qt::LeftButton);
    ASSERT_TRUE(selling().catalogEditMode().state());
    EXPECT_TRUE(child("toolbarEditBadge")->isVisible());
    QTest::mouseClick(icon("toolbarAddNew"), Qt::LeftButton);
    EXPECT_EQ(editors.addNewCalls, 1);
    // The hint appears as a toast, which is looked up apart from the test window.
    QTest::mouseClick(icon("toolbarEditHint"), Qt::LeftButton);
    ASSERT_NE(TopToast::current(), nullptr);
    // The toast may hold several labels, so one with the hint's exact text is enough.
    bool hintShown = false;
    for (QLabel *label : TopToast::current()->findChildren<QLabel *>())
        hintShown = hintShown || label->text() == t(tr::catalogEditHint);
    EXPECT_TRUE(hintShown);
}
