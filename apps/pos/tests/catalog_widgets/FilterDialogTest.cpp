/*
 * Opens the filter sheet from the toolbar, moves its slider and switches, and compares three
 * things: the shared product filter, the names listed and the mark on the filter icon. The sheet
 * edits a copy, so the shared filter moves only when Apply or Reset is pressed. Every press that
 * leaves the sheet waits until the dialog is gone, because the next lookup would otherwise find
 * the old one. Sheet and slider pointers must be fetched again after each opening.
 */
#include "CatalogWidgetsFixture.h"

#include "platform/i18n/TranslationsProvider.h"
#include "features/pos/catalog/FilterDialog.h"
#include "platform/i18n/keys/catalog.h"
#include "uikit/RangeSlider.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

// The filter sheet opened from the toolbar: its copy of the filter, Apply,
// Reset, the cross and the filter mark, and what the catalog then lists.
class FilterDialogTest : public CatalogWidgetsTest
{
protected:
    // Returns the sheet inside the dialog frame, or null when no dialog is visible. A window must
    // be shown first.
    FilterDialog *openSheet()
    {
        QTest::mouseClick(child("toolbarFilter"), Qt::LeftButton);
        QPointer<AppDialog> dialog = openDialog();
        return dialog ? dialog->findChild<FilterDialog *>() : nullptr;
    }
    template<class T = QWidget>
    static T *in(FilterDialog *sheet, const char *name)
    {
        return sheet->findChild<T *>(QString::fromLatin1(name));
    }
    // Drags as a hand would: press on the handle, one move halfway, release at the pixel of the
    // wanted value. The height stays that of the handle, so only the value changes.
    static void dragUpperTo(RangeSlider *slider, int value)
    {
        const QPoint from = slider->handleCenter(RangeSlider::Handle::upper);
        const QPoint to(slider->positionOf(value), from.y());
        QTest::mousePress(slider, Qt::LeftButton, {}, from);
        QTest::mouseMove(slider, (from + to) / 2);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
    }
    // Has no move between press and release, so the release position alone must set the value.
    static void dragLowerTo(RangeSlider *slider, int value)
    {
        const QPoint from = slider->handleCenter(RangeSlider::Handle::lower);
        QTest::mousePress(slider, Qt::LeftButton, {}, from);
        QTest::mouseRelease(slider, Qt::LeftButton, {},
                            QPoint(slider->positionOf(value), from.y()));
    }
    bool filterMarked() const { return child<ToolbarIcon>("toolbarFilter")->isActive(); }
    // For the buttons that end the sheet. A failed assertion returns from this helper only; the
    // test that called it goes on.
    static void press(FilterDialog *sheet, const char *button)
    {
        QTest::mouseClick(in(sheet, button), Qt::LeftButton);
        ASSERT_TRUE(waitForDialogToClose());
    }
};

TEST_F(FilterDialogTest, TheStartingFilterListsEveryActiveProductAtAnyPrice)
{
    showCatalog();
    // Çay comes last, since Ç sorts after the plain Latin letters in this list.
    EXPECT_EQ(listedNames(), (QStringList{"Ayran", "Burger", "Dolma", "Plov", "Steyk", "Çay"}));
    EXPECT_FALSE(filterMarked());
    selling().searchQuery().set(QStringLiteral("s"));
    EXPECT_TRUE(listedNames().contains(QStringLiteral("Steyk")));
    EXPECT_FALSE(listedNames().contains(QStringLiteral("Köhnə şorba"))); // inactive: never

    FilterDialog *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    auto *slider = in<RangeSlider>(sheet, "filterPriceSlider");
    // The ends of the slider stand for no limit: the top reads "200+", and Steyk at 250 is listed
    // although it lies beyond the scale.
    EXPECT_EQ(slider->lower(), 0);
    EXPECT_EQ(slider->upper(), 200);
    EXPECT_EQ(in<QLabel>(sheet, "filterRangeLine")->text(),
              t(tr::catalogPriceRange) + QStringLiteral(" (0 ₼ — 200+ ₼)"));
}

TEST_F(FilterDialogTest, ApplyNarrowsTheListAndMarksTheFilter)
{
    showCatalog();
    FilterDialog *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    auto *slider = in<RangeSlider>(sheet, "filterPriceSlider");
    dragUpperTo(slider, 100);
    dragLowerTo(slider, 5);
    EXPECT_EQ(slider->lower(), 5);
    EXPECT_EQ(slider->upper(), 100);
    EXPECT_EQ(in<QLabel>(sheet, "filterRangeLine")->text(),
              t(tr::catalogPriceRange) + QStringLiteral(" (5 ₼ — 100 ₼)"));
    EXPECT_FALSE(selling().productFilter().state().isSet()); // only the sheet's copy moved
    press(sheet, "filterApply");

    // With 5 to 100, Burger at 7.50 and Dolma at 6 remain. Ayran at 2 and Çay at 1.50 fall below;
    // Plov at 120 and Steyk at 250 lie above.
    EXPECT_EQ(selling().productFilter().state().minPrice, 5.0);
    EXPECT_EQ(selling().productFilter().state().maxPrice, std::optional<double>(100.0));
    EXPECT_EQ(listedNames(), (QStringList{"Burger", "Dolma"}));
    EXPECT_TRUE(filterMarked());

    // Reopened, the sheet starts from the filter; the top end lifts the bound again.
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    slider = in<RangeSlider>(sheet, "filterPriceSlider");
    EXPECT_EQ(slider->upper(), 100);
    dragUpperTo(slider, 200);
    dragLowerTo(slider, 0);
    press(sheet, "filterApply");
    // The top end is stored as no maximum, not as 200; a limit of 200 would still hide Steyk at
    // 250.
    EXPECT_EQ(selling().productFilter().state().maxPrice, std::nullopt);
    EXPECT_TRUE(listedNames().contains(QStringLiteral("Plov")));
    EXPECT_TRUE(listedNames().contains(QStringLiteral("Steyk")));
    // With both handles back at their ends nothing is narrowed, so the mark goes out.
    EXPECT_FALSE(filterMarked());
}

TEST_F(FilterDialogTest, ResetPutsBackTheStartingFilterAndTheCrossChangesNothing)
{
    // From 10 to 130 only Plov at 120 fits. It does not track stock, so the stock switch does not
    // remove it.
    selling().productFilter().setRange(10, 130.0);
    selling().productFilter().setInStockOnly(true);
    showCatalog();
    EXPECT_TRUE(filterMarked());
    EXPECT_EQ(listedNames(), (QStringList{"Plov"}));

    FilterDialog *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The copy now says 50 and any stock. The cross must drop both changes, so the filter still
    // holds 130 and in stock only.
    dragUpperTo(in<RangeSlider>(sheet, "filterPriceSlider"), 50);
    in<QAbstractButton>(sheet, "filterInStock")->click();
    press(sheet, "filterClose");
    EXPECT_EQ(selling().productFilter().state().maxPrice, std::optional<double>(130.0));
    EXPECT_TRUE(selling().productFilter().state().inStockOnly);

    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    press(sheet, "filterReset");
    // Compares the whole filter with a default one, so a field that Reset forgot would show up
    // here.
    EXPECT_EQ(selling().productFilter().state(), ProductFilter{});
    EXPECT_EQ(listedNames().size(), kListed);
    EXPECT_FALSE(filterMarked());
}

TEST_F(FilterDialogTest, TheSwitchesFilterStockAndMarkActiveOnly)
{
    showCatalog();
    FilterDialog *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(in<QAbstractButton>(sheet, "filterInStock")->isChecked());
    EXPECT_TRUE(in<QAbstractButton>(sheet, "filterActive")->isChecked());
    in<QAbstractButton>(sheet, "filterInStock")->click();
    press(sheet, "filterApply");
    // A tracked product with none in stock goes; untracked ones stay.
    EXPECT_EQ(listedNames(), (QStringList{"Ayran", "Burger", "Plov", "Steyk", "Çay"}));
    EXPECT_TRUE(filterMarked());

    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The reopened sheet starts with this switch on, from the filter applied above, so the click
    // turns it off. That leaves the active switch as the only difference.
    in<QAbstractButton>(sheet, "filterInStock")->click();
    in<QAbstractButton>(sheet, "filterActive")->click();
    press(sheet, "filterApply");
    EXPECT_FALSE(selling().productFilter().state().activeOnly);
    // The mark compares settings, not results: it is lit although all six products are listed.
    EXPECT_TRUE(filterMarked());
    EXPECT_EQ(listedNames().size(), kListed); // inactive products are still not for sale
}
