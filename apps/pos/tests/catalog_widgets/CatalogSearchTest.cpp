/*
 * Types into the toolbar's search field and checks where a search shows: the shared search text,
 * the filtered list, the count in the field and the strip under the toolbar. Keys go through the
 * real line edit into the shared value, and the list and strip follow from there. Enter takes a
 * result into the cart, by way of the picker when the product has modifiers. The window must be
 * built before any child lookup, and the edit pointer a test holds dies with that window.
 */
#include "CatalogWidgetsFixture.h"

#include "platform/i18n/TranslationsProvider.h"
#include "features/pos/catalog/CatalogSearchField.h"
#include "features/pos/catalog/ModifierChoiceDialog.h"
#include "platform/i18n/keys/catalog.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

// Typing into the search field, its counts, Enter and Escape, as a cashier
// does it: clicks and keys on the widgets.
namespace {

// Builds the text expected in the strip: for "ayr" and 1 it is the query in quotes, the translated
// prefix, ": 1 " and the translated word for results. The query goes in untrimmed, so blanks count
// in the comparison.
QString stripLine(const QString &query, int count)
{
    return QStringLiteral("\"") + query + QStringLiteral("\" ") + t(tr::catalogSearchPrefix)
            + QStringLiteral(": ") + QString::number(count) + QLatin1Char(' ')
            + t(tr::catalogSearchResults);
}

} // namespace

class CatalogSearchTest : public CatalogWidgetsTest
{
protected:
    // Builds a fresh window and returns null when the click opened no field, so callers assert on
    // the result before typing.
    QLineEdit *openSearch()
    {
        showCatalog();
        QTest::mouseClick(child("toolbarSearch"), Qt::LeftButton);
        QApplication::processEvents();
        auto *field = toolbar->searchField();
        return field ? field->edit() : nullptr;
    }
    QLabel *count() const { return child<QLabel>("catalogSearchCount"); }
    int cartLines() const { return int(cart().state().items.size()); }
};

TEST_F(CatalogSearchTest, TypingCountsInTheFieldAndTheStrip)
{
    QLineEdit *edit = openSearch();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(selling().searchOpen().state());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_FALSE(child("toolbarFilter")->isVisible()); // the field takes the controls' place
    EXPECT_TRUE(child("toolbarViewToggle")->isVisible());
    // An open field with nothing typed is not a search yet, so the strip stays hidden.
    EXPECT_FALSE(strip->isVisible());

    // Of the six listed names only Ayran contains "ayr".
    QTest::keyClicks(edit, QStringLiteral("ayr"));
    EXPECT_EQ(selling().searchQuery().state(), QStringLiteral("ayr"));
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("Ayran")});
    ASSERT_TRUE(count()->isVisible());
    EXPECT_EQ(count()->text(), QStringLiteral("1"));
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->line(), stripLine(QStringLiteral("ayr"), 1));

    // These keys are added to the text already there, so the query becomes "ayrzz" and matches
    // nothing.
    QTest::keyClicks(edit, QStringLiteral("zz"));
    EXPECT_EQ(count()->text(), QStringLiteral("0"));
    // A count of zero is painted in a colour of its own.
    EXPECT_EQ(count()->palette().color(QPalette::WindowText), QColor(0xE9, 0x4D, 0x6A));
    EXPECT_EQ(strip->line(), stripLine(QStringLiteral("ayrzz"), 0));

    // What was typed is shown as written, never read as markup.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("<b>x</b>"));
    auto *line = child<QLabel>("catalogSearchLine");
    QLabel literal;
    literal.setTextFormat(Qt::PlainText);
    literal.setFont(line->font());
    literal.setText(stripLine(QStringLiteral("<b>x</b>"), 0));
    // Read as markup, the tags would not be drawn and the line would be narrower than the same
    // text in a plain label with the same font.
    EXPECT_EQ(line->sizeHint().width(), literal.sizeHint().width());

    // Blanks only: the strip counts the unsearched list, the field counts nothing.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("  "));
    EXPECT_FALSE(count()->isVisible());
    EXPECT_TRUE(strip->isVisible());
    // Two blanks leave the list unfiltered, so the strip reports all six products and quotes the
    // blanks as typed.
    EXPECT_EQ(strip->line(), stripLine(QStringLiteral("  "), kListed));
}

TEST_F(CatalogSearchTest, TheStripCrossEmptiesTheSearchButTheFieldKeepsItsText)
{
    QLineEdit *edit = openSearch();
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("plov"));
    ASSERT_TRUE(strip->isVisible());
    // This cross empties the shared search text only. The field is not written back to, so it
    // keeps "plov" while the whole list is shown again.
    QTest::mouseClick(child("catalogSearchBarClear"), Qt::LeftButton);
    EXPECT_EQ(selling().searchQuery().state(), QString());
    EXPECT_FALSE(strip->isVisible());
    EXPECT_EQ(listedNames().size(), kListed);
    EXPECT_EQ(edit->text(), QStringLiteral("plov"));
    EXPECT_TRUE(selling().searchOpen().state());
}

TEST_F(CatalogSearchTest, EnterAddsTheTopResultAndLeavesTheFieldReady)
{
    QLineEdit *edit = openSearch();
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("ayr"));
    // The key acts on the list as it stands, with no wait after typing, so the filter has to
    // follow each key at once.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(cartLines(), 1);
    EXPECT_EQ(cart().state().items[0].product.id, QStringLiteral("p-ayran"));
    EXPECT_EQ(cart().state().items[0].quantity, 1.0);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(selling().searchQuery().state(), QString());
    EXPECT_TRUE(selling().searchOpen().state());
    EXPECT_TRUE(edit->hasFocus());

    // Again: one more of the same plain line.
    QTest::keyClicks(edit, QStringLiteral("ayran"));
    // Key_Enter is the keypad's key and Key_Return the main one; both must add. The plain line is
    // found again, so its quantity goes from 1 to 2 and no second line appears.
    QTest::keyClick(edit, Qt::Key_Enter);
    ASSERT_EQ(cartLines(), 1);
    EXPECT_EQ(cart().state().items[0].quantity, 2.0);
}

TEST_F(CatalogSearchTest, EnterOnABlankOrEmptyListAddsNothing)
{
    QLineEdit *edit = openSearch();
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_Return); // empty: the unsearched list is not a choice
    QTest::keyClicks(edit, QStringLiteral("   "));
    QTest::keyClick(edit, Qt::Key_Return);
    edit->clear();
    // A search without results adds nothing and, unlike a successful Enter, leaves the text in the
    // field.
    QTest::keyClicks(edit, QStringLiteral("qqqq"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(cartLines(), 0);
    EXPECT_FALSE(openDialog());
    EXPECT_EQ(edit->text(), QStringLiteral("qqqq"));
}

TEST_F(CatalogSearchTest, EnterOnAProductWithModifiersOpensThePickerFirst)
{
    QLineEdit *edit = openSearch();
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("burg"));
    QTest::keyClick(edit, Qt::Key_Return);
    QPointer<AppDialog> dialog = openDialog();
    ASSERT_TRUE(dialog);
    ASSERT_NE(dialog->findChild<ModifierChoiceDialog *>(), nullptr);
    EXPECT_EQ(cartLines(), 0);
    EXPECT_EQ(edit->text(), QStringLiteral("burg")); // kept until the picker closes

    // Closed with its cross: nothing added, the field emptied and ready.
    QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("modifierClose")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitForDialogToClose());
    EXPECT_EQ(cartLines(), 0);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(selling().searchQuery().state(), QString());
    // The focus may come back only after the dialog has gone, so it is polled for up to a second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 1000));

    // Confirmed: one line with the choice.
    QTest::keyClicks(edit, QStringLiteral("burg"));
    QTest::keyClick(edit, Qt::Key_Return);
    dialog = openDialog();
    ASSERT_TRUE(dialog);
    // The sauce group is required and starts empty, so Add stays disabled until one of its chips
    // is tapped.
    for (QWidget *chip : dialog->findChildren<QWidget *>(QStringLiteral("modifierChip")))
        if (chip->property("optionId") == QStringLiteral("ket"))
            QTest::mouseClick(chip, Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("modifierAdd")), Qt::LeftButton);
    ASSERT_TRUE(waitForDialogToClose());
    ASSERT_EQ(cartLines(), 1);
    EXPECT_EQ(cart().state().items[0].product.id, QStringLiteral("p-burger"));
    EXPECT_EQ(edit->text(), QString());
}

TEST_F(CatalogSearchTest, EscapeAndTheCrossCloseTheSearch)
{
    // Both ways out must leave the same state, so each round runs the same checks on a window of
    // its own.
    for (const char *how : {"escape", "cross"}) {
        SCOPED_TRACE(how);
        QLineEdit *edit = openSearch();
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, QStringLiteral("dol"));
        if (QByteArray(how) == "escape")
            QTest::keyClick(edit, Qt::Key_Escape);
        else
            QTest::mouseClick(child("catalogSearchClose"), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(selling().searchOpen().state());
        EXPECT_EQ(selling().searchQuery().state(), QString());
        EXPECT_EQ(toolbar->searchField(), nullptr);
        EXPECT_TRUE(child("toolbarFilter")->isVisible());
        EXPECT_FALSE(strip->isVisible());
        EXPECT_EQ(cartLines(), 0);

        // Opened again, the field starts from the (now empty) search text.
        QTest::mouseClick(child("toolbarSearch"), Qt::LeftButton);
        ASSERT_NE(toolbar->searchField(), nullptr);
        EXPECT_EQ(toolbar->searchField()->edit()->text(), QString());
        // The shared value outlives the window, so it is put back before the next round builds a
        // new toolbar.
        selling().searchOpen().set(false);
        window.reset();
    }
}

TEST_F(CatalogSearchTest, TheSearchMarkFollowsTheSearchText)
{
    // The text is set before the toolbar exists, so the mark and the field must take their first
    // state from the shared value, not from a change signal. "pl" matches only Plov, hence the
    // count of 1 below.
    selling().searchQuery().set(QStringLiteral("pl"));
    showCatalog();
    // The field opens with what is being searched.
    auto *search = child<ToolbarIcon>("toolbarSearch");
    EXPECT_TRUE(search->isActive());
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_NE(toolbar->searchField(), nullptr);
    EXPECT_EQ(toolbar->searchField()->edit()->text(), QStringLiteral("pl"));
    EXPECT_EQ(count()->text(), QStringLiteral("1"));
}
