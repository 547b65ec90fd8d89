#include "fixtures/PosTestSupport.h"
#include "fixtures/StandInFrame.h"

#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/database/tables/Categories.h"
#include "theme/AppTheme.h"
#include "features/pos/CatalogColumn.h"
#include "features/pos/LeftSidebar.h"
#include "features/pos/PosScreen.h"
#include "features/pos/PosStyle.h"
#include "features/pos/topbar/TopNavBar.h"
#include "features/pos/catalog/CatalogToolbar.h"
#include "features/pos/catalog/CategoryCardGrid.h"
#include "features/pos/catalog/CategorySelector.h"
#include "features/pos/catalog/ComboCatalogGrid.h"
#include "features/pos/catalog/ProductGrid.h"
#include "uikit/NetworkImage.h"
#include "uikit/ThemeApplication.h"

#include <QAbstractButton>
#include <QDir>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include "TestPaths.h"

using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

using namespace postest;

namespace {

class PosScreenTest : public ::testing::Test
{
protected:
    // English comes first because the tests compare tooltips, toasts and chip texts literally. The
    // selling state is reset here and again in TearDown, so a test opens at the catalog's home
    // whatever ran before it.
    void SetUp() override
    {
        setLanguage(QStringLiteral("en"));
        resetSellingState(*frame.sellingData);
        // Rows are removed before a test, not after it, so the rows of the last test stay until
        // the next one starts. The chip counts waited for below, such as 3 for "All" plus two
        // categories, hold only from an empty table.
        clearTable("categories");
    }
    void TearDown() override { resetSellingState(*frame.sellingData); }

    // Builds the screen over the shared frame with callbacks that write into this fixture. They
    // capture `this`, so the screen must be destroyed before the fixture; the tests keep it in a
    // local variable for that.
    std::unique_ptr<PosScreen> openScreen()
    {
        PosScreenDeps deps;
        deps.go = [this](const QString &location) { replaced << location; };
        deps.push = [this](const QString &location) { pushed << location; };
        deps.afterFirstFrame = [this] { ++firstFrameRuns; };
        auto screen = std::make_unique<PosScreen>(TerminalServices::current().authService(),
                                                  frame.pos(), std::move(deps));
        // The fixed size is what the expected positions and the image size are worked out from.
        screen->resize(1366, 768);
        screen->show();
        // Runs the event loop briefly, so layout and the first-frame callback are done when the
        // caller gets the screen; the layout test reads both without waiting again.
        QTest::qWait(30);
        return screen;
    }

    // Blocks until the row is stored, so a screen or strip opened afterwards can find it. A lower
    // `sortOrder` comes earlier on the strip, and a row with `active` false is left off it.
    static void addCategory(const QString &id, const QString &name, qint64 sortOrder,
                            bool active = true, const QString &color = QStringLiteral("#3C6EF5"))
    {
        waitOrThrow(TerminalServices::current().database().categories().insert(
                CategoriesCompanion::insert(
                        id, QStringLiteral("t1"), name,
                        {.color = color, .sortOrder = sortOrder, .isActive = active})));
    }

    // Holds the selling data that the screens read. It lives as long as the test, which is why a
    // selection survives closing one screen and opening another.
    StandInFrame frame;
    QStringList pushed;
    QStringList replaced;
    // A counter, not a flag, so that a second run after hiding and showing the screen would be
    // noticed.
    int firstFrameRuns = 0;
};

// Keeps the rail's own order, so comparing the result with a list checks the order of the entries
// as well as their presence.
QStringList entryNames(const LeftSidebar &rail)
{
    QStringList names;
    for (SidebarIcon *entry : rail.entries())
        names << entry->objectName();
    return names;
}

// Gives null when the current role has no such entry. Callers either test for that or pass the
// result to `tapOn`, which reports it.
SidebarIcon *entry(const LeftSidebar &rail, const QString &name)
{
    for (SidebarIcon *e : rail.entries())
        if (e->objectName() == name)
            return e;
    return nullptr;
}

// Clicks the middle of the widget. The assertion ends only this helper on null: the test is marked
// as failed but goes on with its next line.
void tapOn(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

// Builds a separate rail for each role and taps every entry it offers. For WAITER that is three
// entries: tapping "nav.openOrders" must record exactly "/orders/open", while "nav.home" and
// "nav.print" must record nothing.
TEST_F(PosScreenTest, TheRailShowsEachRoleItsEntriesAndOpensThemOnTop)
{
    const QStringList everything = {"nav.home",         "nav.launcher", "nav.openOrders",
                                    "nav.orderHistory", "nav.reports",  "nav.print",
                                    "nav.settings"};
    const struct
    {
        const char *role;
        QStringList entries;
    } cases[] = {
            {"OWNER", everything},
            // The settings hub is for owners, administrators and managers.
            {"MANAGER", everything},
            {"admin", everything}, // role words are compared upper-cased
            {"CASHIER", {"nav.home", "nav.openOrders", "nav.orderHistory", "nav.print"}},
            {"WAITER", {"nav.home", "nav.openOrders", "nav.print"}},
            {"KITCHEN", {"nav.home", "nav.openOrders", "nav.orderHistory", "nav.print"}},
    };
    // Entries missing from this map are those that open no location, so the expected list for them
    // is empty.
    const QHash<QString, QString> routes = {
            {"nav.launcher", "/dashboard"},          {"nav.openOrders", "/orders/open"},
            {"nav.orderHistory", "/orders/history"}, {"nav.reports", "/reports"},
            {"nav.settings", "/settings"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        QStringList opened;
        // `opened` is declared before the rail because the callback holds a reference to it and
        // must not outlast it.
        LeftSidebar rail([&](const QString &location) { opened << location; }, frame.display);
        rail.resize(PosStyle::kRailWidth, 768);
        rail.setStaff(staffWithRole(QString::fromLatin1(c.role)));
        rail.show();
        EXPECT_EQ(entryNames(rail), c.entries);
        for (SidebarIcon *e : rail.entries()) {
            // Emptied before each tap, so the comparison covers this one entry and also catches a
            // location opened twice.
            opened.clear();
            tapOn(e);
            EXPECT_EQ(opened,
                      routes.contains(e->objectName()) ? QStringList{routes.value(e->objectName())}
                                                       : QStringList{})
                    << e->objectName().toStdString();
            // Checked after the tap: opening another place does not move the highlight away from
            // home, since that place is laid on top of this screen.
            EXPECT_EQ(e->isActiveEntry(), e->objectName() == QStringLiteral("nav.home"));
            EXPECT_GE(e->height(), AppTheme::kMinTouchSize);
        }
        // Settings sits at the bottom, under the gap.
        if (SidebarIcon *settings = entry(rail, QStringLiteral("nav.settings")))
            EXPECT_GT(settings->y(), rail.height() / 2);
    }
}

// Uses the rail inside a whole screen, because the printer entry answers with a toast instead of a
// location. The same rail object is then given another role and another language, so its entries
// must be updated in place.
TEST_F(PosScreenTest, ThePrinterEntryOnlyExplainsAndTheRailFollowsStaffAndLanguage)
{
    auto screen = openScreen();
    LeftSidebar *rail = screen->sidebar();
    rail->setStaff(staffWithRole(QStringLiteral("CASHIER")));
    tapOn(entry(*rail, QStringLiteral("nav.print")));
    EXPECT_EQ(toastText(), QStringLiteral("Printing — automatic when sent to kitchen"));
    // The toast must be the whole reaction; a pushed location would mean the entry also navigates.
    EXPECT_TRUE(pushed.isEmpty());

    rail->setStaff(staffWithRole(QStringLiteral("OWNER")));
    ASSERT_NE(entry(*rail, QStringLiteral("nav.settings")), nullptr);
    EXPECT_EQ(entry(*rail, QStringLiteral("nav.settings"))->toolTip(), QStringLiteral("Settings"));

    // No `setStaff` call follows, so the tooltips have to change through the language switch
    // alone.
    setLanguage(QStringLiteral("az"));
    EXPECT_EQ(entry(*rail, QStringLiteral("nav.settings"))->toolTip(),
              QStringLiteral("Tənzimləmələr"));
    EXPECT_EQ(entry(*rail, QStringLiteral("nav.home"))->toolTip(), QStringLiteral("Əsas"));
    setLanguage(QStringLiteral("en"));
}

// The three columns must fill the width without a gap: 56 for the rail, 440 for the cart and 870
// for the catalog make 1366.
TEST_F(PosScreenTest, TheFrameLaysOutRailTopBarCartAndCatalog)
{
    auto screen = openScreen();
    EXPECT_EQ(firstFrameRuns, 1);
    EXPECT_EQ(screen->sidebar()->width(), 56);
    EXPECT_EQ(screen->sidebar()->height(), 768);
    EXPECT_EQ(screen->cartPanel()->width(), 440);
    EXPECT_EQ(screen->cartPanel()->x(), 56);
    // The cart may not slide under the top bar, so it starts at or below the bar's height.
    EXPECT_GE(screen->cartPanel()->y(), screen->topBar()->height());
    EXPECT_EQ(screen->catalog()->x(), 56 + 440);
    EXPECT_EQ(screen->catalog()->width(), 1366 - 56 - 440);
    // Shown again (covered, then back): the first-frame work does not repeat.
    screen->hide();
    screen->show();
    // Gives a wrongly repeated callback time to run before the counter is read again.
    QTest::qWait(20);
    EXPECT_EQ(firstFrameRuns, 1);
}

// Fixes the precedence of the choice as a table, without widgets. A combo category beats
// everything else; without one, a category, the favourites switch or a search that isn't blank
// leads to products; with none of these the category cards stay. Spaces alone count as no search,
// so "   " gives categories while " soup " gives products.
TEST_F(PosScreenTest, TheCatalogViewFollowsTheSellingState)
{
    const std::optional<QString> none;
    // The choice depends on whether an id is present, not on which one, so "x" needs no row in the
    // store.
    const std::optional<QString> some = QStringLiteral("x");
    const struct
    {
        const char *name;
        std::optional<QString> combo;
        std::optional<QString> category;
        QString query;
        bool favorites;
        CatalogView view;
    } cases[] = {
            {"nothing chosen", none, none, "", false, CatalogView::categories},
            {"blank search", none, none, "   ", false, CatalogView::categories},
            {"search", none, none, " soup ", false, CatalogView::products},
            {"favourites", none, none, "", true, CatalogView::products},
            {"category", none, some, "", false, CatalogView::products},
            {"combo", some, none, "", false, CatalogView::combos},
            {"combo over search and favourites", some, none, "soup", true, CatalogView::combos},
            {"combo over a category", some, some, "", false, CatalogView::combos},
    };
    for (const auto &c : cases)
        EXPECT_EQ(chooseCatalogView(c.combo, c.category, c.query, c.favorites), c.view) << c.name;
}

// Walks one catalog through its views by changing the selling data, then by clicks on chips and
// signals of the toolbar. Each step starts from the state the previous one left, so the order of
// the blocks matters.
TEST_F(PosScreenTest, TheCatalogColumnSwitchesViewsAndKeepsThemAcrossVisits)
{
    addCategory(QStringLiteral("c-soup"), QStringLiteral("Soups"), 0);
    addCategory(QStringLiteral("c-grill"), QStringLiteral("Grill"), 1);
    auto screen = openScreen();
    CatalogColumn *catalog = screen->catalog();
    // The argument is a typed null pointer that serves only to name the widget class; it is never
    // read. `catalog` is captured by reference, so the lambda follows the variable when it is
    // pointed at the second screen.
    const auto shows = [&]<class W>(W *) {
        return qobject_cast<W *>(catalog->viewWidget()) != nullptr;
    };

    EXPECT_TRUE(shows((CategoryCardGrid *)nullptr));
    EXPECT_FALSE(catalog->categorySelector()->isVisible());

    frame.sellingData->searchQuery().set(QStringLiteral("   "));
    EXPECT_TRUE(shows((CategoryCardGrid *)nullptr)) << "a blank search keeps the home grid";
    frame.sellingData->searchQuery().set(QStringLiteral("so"));
    EXPECT_TRUE(shows((ProductGrid *)nullptr));
    // The search is emptied before a category is chosen; otherwise the product grid would already
    // be showing and the next check would prove nothing.
    frame.sellingData->searchQuery().set(QString());

    frame.sellingData->selectedCategory().set(QStringLiteral("c-grill"));
    EXPECT_TRUE(shows((ProductGrid *)nullptr));
    EXPECT_TRUE(catalog->categorySelector()->isVisible());

    // A chip chooses the category; "All" goes back home.
    ASSERT_TRUE(QTest::qWaitFor([&] { return catalog->categorySelector()->chips().size() == 3; }));
    tapOn(catalog->categorySelector()->findChild<QWidget *>(QStringLiteral("chip-c-soup")));
    // The tap must reach the shared selling data, not just the look of the strip, since that is
    // what decides the view.
    EXPECT_EQ(frame.sellingData->selectedCategory().state(), QStringLiteral("c-soup"));
    tapOn(catalog->categorySelector()->findChild<QWidget *>(QStringLiteral("chip-all")));
    EXPECT_EQ(frame.sellingData->selectedCategory().state(), std::nullopt);
    EXPECT_TRUE(shows((CategoryCardGrid *)nullptr));
    EXPECT_FALSE(catalog->categorySelector()->isVisible());

    // A combo category wins over search and favourites.
    frame.sellingData->searchQuery().set(QStringLiteral("soup"));
    // Search text and favourites would each lead to products on their own, so the combo grid seen
    // below shows that the combo category outranks both together.
    frame.sellingData->favoritesOnly().set(true);
    frame.sellingData->selectedComboCategory().set(QStringLiteral("cc-lunch"));
    EXPECT_TRUE(shows((ComboCatalogGrid *)nullptr));
    EXPECT_FALSE(catalog->categorySelector()->isVisible());

    // Leaving the screen and coming back shows the catalog as it was left.
    screen.reset();
    screen = openScreen();
    catalog = screen->catalog();
    EXPECT_TRUE(shows((ComboCatalogGrid *)nullptr));
    EXPECT_EQ(frame.sellingData->searchQuery().state(), QStringLiteral("soup"));
    EXPECT_TRUE(frame.sellingData->favoritesOnly().state());

    // The toolbar's home clears both selections; its favourites action flips.
    frame.sellingData->selectedCategory().set(QStringLiteral("c-soup"));
    emit catalog->toolbar()->homeRequested();
    EXPECT_EQ(frame.sellingData->selectedCategory().state(), std::nullopt);
    EXPECT_EQ(frame.sellingData->selectedComboCategory().state(), std::nullopt);
    // Favourites were switched on earlier, so one toggle turns them off. Only "soup" is left then,
    // which is enough to keep products on screen instead of the category cards.
    emit catalog->toolbar()->favoritesToggled();
    EXPECT_FALSE(frame.sellingData->favoritesOnly().state());
    EXPECT_TRUE(shows((ProductGrid *)nullptr)) << "the search text is still there";
}

// Categories are inserted out of order on purpose: positions 2, 1 and 0, the last one inactive.
// The strip must show "All", then position 1, then position 2.
TEST_F(PosScreenTest, TheChipStripListsActiveCategoriesInOrderAndMarksTheOpenOne)
{
    addCategory(QStringLiteral("c-b"), QStringLiteral("Drinks"), 2);
    // A long name and a colour that is no hex text: the category must still get its chip and its
    // place in the order.
    addCategory(QStringLiteral("c-a"), QStringLiteral("Starters and small plates to share"), 1,
                true, QStringLiteral("not a colour"));
    addCategory(QStringLiteral("c-off"), QStringLiteral("Retired"), 0, false);
    CategorySelector strip(*frame.sellingData, frame.display, frame.pictureLoader);
    std::vector<std::optional<QString>> chosen;
    QObject::connect(&strip, &CategorySelector::categorySelected,
                     [&](std::optional<QString> id) { chosen.push_back(id); });
    strip.resize(900, PosStyle::kChipStripHeight);
    strip.show();
    // The rows arrive from the store through the event loop. Three chips are "All" and the two
    // active categories.
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip.chips().size() == 3; }));
    QStringList names;
    for (CategoryChip *chip : strip.chips())
        names << chip->objectName();
    EXPECT_EQ(names, QStringList({"chip-all", "chip-c-a", "chip-c-b"}));
    EXPECT_EQ(strip.chips().first()->text(), QStringLiteral("All"));

    strip.setSelectedCategory(QStringLiteral("c-b"));
    for (CategoryChip *chip : strip.chips())
        EXPECT_EQ(chip->isSelected(), chip->objectName() == QStringLiteral("chip-c-b"));
    strip.setSelectedCategory(std::nullopt);
    for (CategoryChip *chip : strip.chips())
        EXPECT_FALSE(chip->isSelected()) << "the All chip is never drawn as selected";

    tapOn(strip.chips()[1]);
    tapOn(strip.chips()[0]);
    // Exactly two, so the `setSelectedCategory` calls above have emitted nothing; only a tap is
    // reported. The tap on "All" arrives as an empty value, not as an id of its own.
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0], QStringLiteral("c-a"));
    EXPECT_EQ(chosen[1], std::nullopt);

    // A new category in the store shows up on the strip by itself.
    addCategory(QStringLiteral("c-c"), QStringLiteral("Desserts"), 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return strip.chips().size() == 4; }));
}

// Leading hash signs are dropped, however many there are. Six digits get FF put in front and
// become opaque, while eight digits bring their own alpha. The same prefix on the five digits
// 12345 gives FF12345, read as 0x0FF12345 with alpha 0F. Of ten digits the lower 32 bits stay, so
// 1234567890 becomes 0x34567890. A sign or a colour word gives no value.
TEST_F(PosScreenTest, ColourTextsReadAsOpaqueOrWithTheirOwnAlpha)
{
    const struct
    {
        const char *text;
        std::optional<QRgb> rgba;
    } cases[] = {
            {"#3C6EF5", 0xFF3C6EF5},   {"3C6EF5", 0xFF3C6EF5},      {"##3c6ef5", 0xFF3C6EF5},
            {"#803C6EF5", 0x803C6EF5}, {"#00000000", 0x00000000},   {"blue", std::nullopt},
            {"#12345", 0x0FF12345},    {"#1234567890", 0x34567890}, {"-3C6EF5", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<QColor> parsed =
                CategorySelector::parseHex(QString::fromLatin1(c.text));
        // Has to stop the test on a mismatch, because the comparison below dereferences both
        // values once `parsed` is set.
        ASSERT_EQ(parsed.has_value(), c.rgba.has_value()) << c.text;
        if (parsed)
            EXPECT_EQ(parsed->rgba(), *c.rgba) << c.text;
    }
}

// Writes four images, two themes times home and open category, and checks the size and one pixel
// of each.
TEST_F(PosScreenTest, RendersTheFrameInTheDefaultAndADarkTheme)
{
    addCategory(QStringLiteral("c-soup"), QStringLiteral("Soups"), 0);
    addCategory(QStringLiteral("c-grill"), QStringLiteral("Grill and kebab"), 1);
    const QString outputDir = testOutputPath(QStringLiteral("screens"));
    ASSERT_TRUE(QDir().mkpath(outputDir));
    for (ThemeVariant variant : {ThemeVariant::orvanta, ThemeVariant::obsidian}) {
        AppTheme::setVariant(variant);
        // The variant is applied to the application before the screen is built, so the widgets are
        // created under the theme that is being rendered.
        applyThemeToApplication(AppTheme::current());
        for (const bool inCategory : {false, true}) {
            frame.sellingData->selectedCategory().set(
                    inCategory ? std::optional(QStringLiteral("c-soup")) : std::nullopt);
            auto screen = openScreen();
            screen->sidebar()->setStaff(staffWithRole(QStringLiteral("OWNER")));
            (void)QTest::qWaitFor([&] {
                // The home view shows no strip, so there is nothing to wait for. With a category
                // open, "All" and two chips must have arrived, or the image would show an unfilled
                // strip.
                return !inCategory || screen->catalog()->categorySelector()->chips().size() == 3;
            });
            QTest::qWait(300); // past the chips' transition
            // A format without alpha, so the pixel read below is compared as a plain opaque
            // colour.
            const QImage shot = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Holds at a device pixel ratio of 1, since a grabbed picture is measured in device
            // pixels.
            EXPECT_EQ(shot.size(), QSize(1366, 768));
            const QString name =
                    QStringLiteral("%1_pos_%2.png")
                            .arg(themeVariantId(variant),
                                 inCategory ? QStringLiteral("category") : QStringLiteral("home"));
            EXPECT_TRUE(shot.save(outputDir + QLatin1Char('/') + name));
            // The rail is painted in the theme's darker primary colour.
            EXPECT_EQ(shot.pixelColor(6, 500), AppTheme::primaryDarker());
        }
    }
    // The variant is shared by the whole program, so the default is put back for the tests that
    // run afterwards.
    AppTheme::setVariant(ThemeVariant::orvanta);
    applyThemeToApplication(AppTheme::current());
}
