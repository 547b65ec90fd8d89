/*
 * Takes one catalog window through four states in each of two themes and writes a PNG of every
 * state. A pass sets the theme before the widgets are built, then moves the shared selling values
 * and clicks the toolbar, and drops the window at its end. The save step waits for a dialog's fade
 * before it grabs, and the filter sheet has to be closed before the picker opens, because the
 * dialog lookup returns the first visible one it meets.
 */
#include "CatalogWidgetsFixture.h"

#include "platform/theme/AppFonts.h"
#include "theme/AppTheme.h"
#include "features/pos/catalog/CatalogSearchField.h"
#include "features/pos/catalog/ProductAdd.h"
#include "uikit/ThemeApplication.h"

#include <QDir>
#include <QLineEdit>
#include <QVariantAnimation>
#include "TestPaths.h"

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

// Renders of the catalog's toolbar, search, filter sheet and modifier picker
// at the design size, in the default theme and a dark one, for people to look
// at; the test checks only that each was drawn and written.
class CatalogLookTest : public CatalogWidgetsTest
{
protected:
    void TearDown() override
    {
        // The theme belongs to the whole application, not to the window, so it is put back for
        // tests that run later in the same process.
        AppTheme::setVariant(ThemeVariant::orvanta);
        applyThemeToApplication(AppTheme::current());
        CatalogWidgetsTest::TearDown();
    }

    void save(const QString &variant, const char *what)
    {
        // Past the dialogs' opening transition.
        (void)QTest::qWaitFor(
                [] {
                    // With no dialog open the wait ends at once. With one open it needs an
                    // animation that has stopped; the result is dropped, so after 3 seconds the
                    // grab goes ahead anyway.
                    auto *d = openDialog().data();
                    auto *fade = d ? d->findChild<QVariantAnimation *>() : nullptr;
                    return !d || (fade && fade->state() == QAbstractAnimation::Stopped);
                },
                3000);
        QTest::qWait(30);
        const QImage shot = window->grab().toImage();
        // grab() gives an image in device pixels, so this size holds at a device pixel ratio of 1.
        EXPECT_EQ(shot.size(), QSize(1366, 768));
        EXPECT_TRUE(shot.save(outputDir + QStringLiteral("/%1_%2.png").arg(variant, what))) << what;
    }

    void closeDialog()
    {
        if (QPointer<AppDialog> dialog = openDialog())
            dialog->reject();
        EXPECT_TRUE(waitForDialogToClose());
    }

    const QString outputDir = testOutputPath(QStringLiteral("catalog"));
};

TEST_F(CatalogLookTest, SearchFilterPickerAndEditModeAreRendered)
{
    ASSERT_TRUE(QDir().mkpath(outputDir));
    AppFonts::loadInter();
    for (ThemeVariant variant : {ThemeVariant::orvanta, ThemeVariant::obsidian}) {
        AppTheme::setVariant(variant);
        applyThemeToApplication(AppTheme::current());
        const QString id = themeVariantId(variant);
        SCOPED_TRACE(id.toStdString());
        resetHeldValues();

        showCatalog();
        QTest::mouseClick(child("toolbarSearch"), Qt::LeftButton);
        ASSERT_NE(toolbar->searchField(), nullptr);
        QTest::keyClicks(toolbar->searchField()->edit(), QStringLiteral("bu"));
        save(id, "search_results");

        // The search is closed first because its open field takes the place of the filter button
        // clicked next.
        selling().searchOpen().set(false);
        selling().searchQuery().set(QString());
        QTest::mouseClick(child("toolbarFilter"), Qt::LeftButton);
        save(id, "filter_sheet");
        closeDialog();

        for (const ProductEntity &p : selling().allProducts().state().value)
            if (p.id() == QStringLiteral("p-burger"))
                addProductToCart(window.get(), selling(), p);
        save(id, "modifier_picker");
        closeDialog();

        // The edit controls need both the editor role and the stored edit mode.
        session.setCatalogEditor(true);
        selling().catalogEditMode().set(true);
        save(id, "toolbar_edit_mode");
        session.setCatalogEditor(false);
        window.reset();
    }
}
