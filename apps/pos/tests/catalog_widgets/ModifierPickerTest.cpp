/*
 * Opens the picker through the same function the catalog uses and checks what reaches the cart. A
 * product without modifiers goes straight in; one with modifiers opens a dialog whose chips,
 * quantity and note make up the new line. The callback passed along is counted, since it runs
 * after adding and after cancelling alike. The helpers read the dialog member, so open() must
 * succeed before any of them is used.
 */
#include "CatalogWidgetsFixture.h"
#include "core/app/TerminalServices.h"

#include "features/pos/catalog/ModifierChoiceDialog.h"
#include "features/pos/catalog/ProductAdd.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace velmora::pos;
using namespace velmora::uikit;

// The modifier picker opened the way the catalog opens it (addProductToCart)
// and driven by taps on its chips and buttons.
class ModifierPickerTest : public CatalogWidgetsTest
{
protected:
    // Returns a copy from the unfiltered feed. A missing id throws, because the tests cannot go on
    // without the product.
    ProductEntity product(const QString &id)
    {
        for (const ProductEntity &p : selling().allProducts().state().value)
            if (p.id() == id)
                return p;
        throw std::runtime_error("no such product in the test menu");
    }

    // Starts over with a new window and a zero count, so each call can expect exactly one run of
    // the callback. Returns null when no dialog opened, as for a product without modifiers.
    ModifierChoiceDialog *open(const QString &productId)
    {
        showCatalog();
        doneCalls = 0;
        addProductToCart(window.get(), selling(), product(productId), [this] { ++doneCalls; });
        dialog = openDialog();
        return dialog ? dialog->findChild<ModifierChoiceDialog *>() : nullptr;
    }
    // All chips share one object name and differ in their optionId property. Null when the option
    // is not offered.
    QWidget *chip(const char *optionId) const
    {
        for (QWidget *w : dialog->findChildren<QWidget *>(QStringLiteral("modifierChip")))
            if (w->property("optionId") == QString::fromLatin1(optionId))
                return w;
        return nullptr;
    }
    // Asks the picker's own choice, not the look of the chip, so it holds what would be added to
    // the cart.
    bool chosen(const char *groupId, const char *optionId) const
    {
        return dialog->findChild<ModifierChoiceDialog *>()->choice().isChosen(
                QString::fromLatin1(groupId), QString::fromLatin1(optionId));
    }
    void tap(const char *name) const
    {
        QTest::mouseClick(dialog->findChild<QWidget *>(QString::fromLatin1(name)), Qt::LeftButton);
    }
    QPushButton *addButton() const
    {
        return dialog->findChild<QPushButton *>(QStringLiteral("modifierAdd"));
    }
    QString text(const char *name) const
    {
        return dialog->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }
    const QList<CartItem> &lines() const { return cart().state().items; }

    // Turns null by itself once the dialog is deleted, so the helpers above must not be used after
    // it has closed.
    QPointer<AppDialog> dialog;
    int doneCalls = 0;
};

TEST_F(ModifierPickerTest, AProductWithoutModifiersIsAddedAtOnce)
{
    showCatalog();
    int done = 0;
    // Without modifiers the callback runs before the call returns, so both runs are counted with
    // no wait. The second call raises the quantity of the first line to 2.
    addProductToCart(window.get(), selling(), product(QStringLiteral("p-ayran")), [&] { ++done; });
    addProductToCart(window.get(), selling(), product(QStringLiteral("p-ayran")), [&] { ++done; });
    EXPECT_FALSE(openDialog());
    EXPECT_EQ(done, 2);
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(lines()[0].quantity, 2.0);
    EXPECT_TRUE(lines()[0].modifiers.isEmpty());
}

TEST_F(ModifierPickerTest, RequiredGroupsGateTheAddButton)
{
    ASSERT_NE(open(QStringLiteral("p-burger")), nullptr);
    // Required single-select: its first option at once. Required multi-select
    // without defaults: nothing. The optional group's default.
    EXPECT_TRUE(chosen("size", "std"));
    EXPECT_FALSE(chosen("sauce", "ket"));
    EXPECT_FALSE(chosen("sauce", "may"));
    EXPECT_TRUE(chosen("extra", "ice"));
    // The size group is already satisfied by its first option; the empty sauce group alone holds
    // the button back.
    EXPECT_FALSE(addButton()->isEnabled());

    QTest::mouseClick(chip("may"), Qt::LeftButton);
    EXPECT_TRUE(addButton()->isEnabled());
    QTest::mouseClick(chip("may"), Qt::LeftButton); // the last sauce taken off again
    EXPECT_FALSE(addButton()->isEnabled());
    // Sauce allows several options, so the second tap adds to the first and does not replace it.
    QTest::mouseClick(chip("ket"), Qt::LeftButton);
    QTest::mouseClick(chip("may"), Qt::LeftButton);
    EXPECT_TRUE(addButton()->isEnabled());

    // A single-select group switches but never empties.
    QTest::mouseClick(chip("big"), Qt::LeftButton);
    QTest::mouseClick(chip("big"), Qt::LeftButton);
    EXPECT_TRUE(chosen("size", "big"));
    EXPECT_FALSE(chosen("size", "std"));
    // 7.50 + 2.00 (size) + 0.50 (mayonnaise)
    EXPECT_EQ(text("modifierUnitLine"), QStringLiteral("1.0 × 10.00 ₼"));
    EXPECT_EQ(text("modifierTotal"), QStringLiteral("10.00 ₼"));
}

TEST_F(ModifierPickerTest, QuantityStaysWithinOneAndNinetyNine)
{
    ASSERT_NE(open(QStringLiteral("p-burger")), nullptr);
    tap("quantityMinus");
    EXPECT_EQ(text("quantityValue"), QStringLiteral("1"));
    // 98 taps lead from 1 to 99; the other 22 must have no effect.
    for (int i = 0; i < 120; ++i)
        tap("quantityPlus");
    EXPECT_EQ(text("quantityValue"), QStringLiteral("99"));
    EXPECT_EQ(text("modifierUnitLine"), QStringLiteral("99.0 × 7.50 ₼"));
    // 99 less 96 leaves 3. Had the surplus taps been counted beyond 99, the result would be
    // higher.
    for (int i = 0; i < 96; ++i)
        tap("quantityMinus");
    // Three at 7.50 each: the footer of the standard size, nothing extra.
    EXPECT_EQ(text("quantityValue"), QStringLiteral("3"));
    EXPECT_EQ(text("modifierUnitLine"), QStringLiteral("3.0 × 7.50 ₼"));
    EXPECT_EQ(text("modifierTotal"), QStringLiteral("22.50 ₼"));
}

TEST_F(ModifierPickerTest, ConfirmingAddsOneLineWithTheChoiceNoteAndQuantity)
{
    ASSERT_NE(open(QStringLiteral("p-burger")), nullptr);
    // The sauces are tapped against their menu order, which matters for the order checked below.
    QTest::mouseClick(chip("may"), Qt::LeftButton);
    QTest::mouseClick(chip("ket"), Qt::LeftButton);
    tap("quantityPlus");
    tap("quantityPlus");
    auto *note = dialog->findChild<QPlainTextEdit *>(QStringLiteral("modifierNote"));
    // The blanks at both ends are expected to be cut off, leaving "az duzlu".
    QTest::keyClicks(note, QStringLiteral("  az duzlu "));
    // A second tap while the dialog closes must not add a second line.
    QTest::mouseClick(addButton(), Qt::LeftButton);
    QTest::mouseClick(addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForDialogToClose());

    ASSERT_EQ(lines().size(), 1);
    const CartItem &line = lines()[0];
    EXPECT_EQ(line.product.id, QStringLiteral("p-burger"));
    EXPECT_EQ(line.quantity, 3.0);
    EXPECT_EQ(line.notes, std::optional<QString>(QStringLiteral("az duzlu")));
    // Groups come in menu order: size, sauce, extra. Within sauce the order is that of the taps,
    // so Mayonez stands before Ketçup although the menu lists Ketçup first.
    EXPECT_EQ(line.modifiers,
              (QList<ModifierSelection>{{"std", "Standart", 0.0},
                                        {"may", "Mayonez", 0.5},
                                        {"ket", "Ketçup", 0.0},
                                        {"ice", "Buz", 0.0}}));
    // Two taps on Add, but the callback has run once.
    EXPECT_EQ(doneCalls, 1);
}

TEST_F(ModifierPickerTest, NoChoiceAndABlankNoteMergeWithThePlainLine)
{
    // Puts one plain tea in the cart first. The picker then adds two, and the line must end at 3.
    cart().addProduct(cartProductFrom(product(QStringLiteral("p-tea"))));
    ASSERT_NE(open(QStringLiteral("p-tea")), nullptr);
    EXPECT_TRUE(addButton()->isEnabled()); // optional groups never block
    tap("quantityPlus");
    QTest::keyClicks(dialog->findChild<QPlainTextEdit *>(QStringLiteral("modifierNote")),
                     QStringLiteral("   "));
    QTest::mouseClick(addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForDialogToClose());
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(lines()[0].quantity, 3.0);
    // A note of blanks is stored as no note. Kept as text, it would make the line differ from the
    // plain one and stop them from merging.
    EXPECT_EQ(lines()[0].notes, std::nullopt);
}

TEST_F(ModifierPickerTest, TheCrossAndATapOutsideAddNothing)
{
    for (const char *how : {"cross", "outside"}) {
        SCOPED_TRACE(how);
        ASSERT_NE(open(QStringLiteral("p-burger")), nullptr);
        // With the sauce chosen the line could be added, so an empty cart afterwards comes from
        // the way of closing and not from a disabled button.
        QTest::mouseClick(chip("ket"), Qt::LeftButton);
        ASSERT_TRUE(addButton()->isEnabled());
        if (QByteArray(how) == "cross")
            tap("modifierClose");
        else
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(waitForDialogToClose());
        EXPECT_TRUE(lines().isEmpty());
        // Cancelling runs the callback too. The search field relies on this to empty itself and
        // take the focus back.
        EXPECT_EQ(doneCalls, 1);
        window.reset();
    }
}

TEST_F(ModifierPickerTest, AnUnreadableMenuStillLetsTheProductBeAdded)
{
    const ProductsTable &products = TerminalServices::current().database().products();
    ProductsCompanion change;
    // Valid JSON but not a usable group: it has no options, and "required" is a string. Taken as a
    // required group without options, it would block the Add button for good.
    change.modifiersJson = QStringLiteral(R"([{"groupId":"a","required":"yes"}])");
    waitOrThrow(products.update(change,
                                products.col(QStringLiteral("id")).eq(QStringLiteral("p-plov"))));
    // The feed follows the update with a delay. Opened too early, Plov would still have no
    // modifiers and would be added without a dialog.
    ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                for (const ProductEntity &p : selling().allProducts().state().value)
                    if (p.id() == QStringLiteral("p-plov"))
                        return p.modifiersJson().has_value();
                return false;
            },
            3000));
    ASSERT_NE(open(QStringLiteral("p-plov")), nullptr);
    // No chips are offered, yet the picker opens and Add works, so the product can still be sold.
    EXPECT_TRUE(dialog->findChildren<QWidget *>(QStringLiteral("modifierChip")).isEmpty());
    QTest::mouseClick(addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForDialogToClose());
    ASSERT_EQ(lines().size(), 1);
    EXPECT_TRUE(lines()[0].modifiers.isEmpty());
}

TEST_F(ModifierPickerTest, CatalogNamesAreShownAsWrittenNotAsMarkup)
{
    const ProductsTable &products = TerminalServices::current().database().products();
    ProductsCompanion change;
    change.name = QStringLiteral("<b>Plov</b> <img src=\"x\">");
    // The group gives no price and no "required" flag, so the picker also has to cope with a group
    // that leaves them out.
    change.modifiersJson = QStringLiteral(
            R"([{"groupId":"g","groupName":"<i>Sous</i>","options":[{"id":"o","name":"A"}]}])");
    waitOrThrow(products.update(change,
                                products.col(QStringLiteral("id")).eq(QStringLiteral("p-plov"))));
    // Plov starts without modifiers, so their presence shows that the update has arrived. The name
    // was written in the same update and is there as well.
    ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                for (const ProductEntity &p : selling().allProducts().state().value)
                    if (p.id() == QStringLiteral("p-plov"))
                        return p.modifiersJson().has_value();
                return false;
            },
            3000));
    ASSERT_NE(open(QStringLiteral("p-plov")), nullptr);
    for (const QString &written :
         {QStringLiteral("<b>Plov</b> <img src=\"x\">"), QStringLiteral("<i>Sous</i>")}) {
        SCOPED_TRACE(written.toStdString());
        const QLabel *shown = nullptr;
        // Matching text only finds the label: QLabel::text() returns the source string whether or
        // not it is drawn as markup. The width check below is what tells the two apart.
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            if (label->text() == written)
                shown = label;
        ASSERT_NE(shown, nullptr);
        // Drawn as markup, the tags would vanish and the text would shrink.
        QLabel literal;
        literal.setTextFormat(Qt::PlainText);
        // Wrapping and font both affect the size hint, so they are copied from the label; the text
        // format is then the only thing that can make the widths differ.
        literal.setWordWrap(shown->wordWrap());
        literal.setFont(shown->font());
        literal.setText(written);
        EXPECT_EQ(shown->sizeHint().width(), literal.sizeHint().width());
    }
}
