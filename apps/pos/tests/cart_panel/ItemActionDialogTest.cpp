/*
 * Drives the dialog for one cart line through its child widgets: the amounts it shows, the
 * discount limits for a cashier and a manager, the note, Cancel and delete. open() puts a line
 * into a real CartNotifier and shows the dialog as a bottom sheet, giving it a callback that
 * answers the role and another that records the close. A test then types or clicks in widgets
 * found by object name, waits for the recorded close and reads the cart back. Cart, window and
 * close flag are shared by the sheets a test opens one after another.
 */
#include "features/pos/cart/ItemActionDialog.h"

#include "core/cart/CartNotifier.h"
#include "theme/AppTheme.h"
#include "uikit/AppDialog.h"
#include "uikit/TopToast.h"
#include "uikit/ThemeApplication.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include "TestPaths.h"

using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// Two at 4.50 make the 9.00 that the first test expects as text; a discount set here does not
// lower that figure. Left out, the notes are nullopt, which is a different value from an empty
// string.
CartItem soup(double discount = 0, std::optional<QString> notes = std::nullopt)
{
    CartItem line;
    line.product.id = QStringLiteral("p-soup");
    line.product.name = QStringLiteral("Mərci şorbası");
    line.product.price = 4.5;
    line.quantity = 2;
    line.discountPercent = discount;
    line.notes = std::move(notes);
    return line;
}

// The sheet of the cart's first line over a window, as a cashier or a manager.
class ItemActionDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { applyThemeToApplication(AppTheme::current()); }

    // Can be called again within a test: the cart is emptied first, so the line lands at index 0,
    // the index the dialog is given.
    void open(bool manager, const CartItem &line)
    {
        cart.clear();
        cart.restoreItemAt(0, line);
        window.resize(1366, 768);
        window.show();
        // The builder is what fills in sheet, so the assertion below also checks that it has run
        // by the time openAppDialog() returns. Role and line are captured by value, because both
        // are parameters that end with this call.
        openAppDialog(
                [&, manager, line](AppDialog &dialog) -> QWidget * {
                    sheet = new ItemActionDialog(dialog, cart, 0, line,
                                                 [manager] { return manager; });
                    return sheet;
                },
                &window, [this](const std::optional<QVariant> &) { closed = true; }, true,
                AppDialog::Placement::bottomSheet);
        ASSERT_TRUE(sheet);
    }
    void TearDown() override { cart.clear(); }

    template<typename T>
    T *part(const char *name)
    {
        // A child that is missing or of another type gives null, so the name goes into the failure
        // message.
        T *found = sheet->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    void type(const QString &text)
    {
        QLineEdit *field = part<QLineEdit>("discountField");
        // Selecting everything makes the first key replace the old text instead of adding to it.
        // An empty text has no key to send, so the selection is deleted with Backspace.
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }
    // at(0) needs a line to be there, which is why the delete case looks at isEmpty() instead.
    CartItem stored() const { return cart.state().items.at(0); }
    bool waitClosed()
    {
        return QTest::qWaitFor([this] { return closed; }, 2000);
    }

    CartNotifier cart;
    QWidget window;
    // Becomes null by itself when the sheet is destroyed, so no stale address is left between two
    // open() calls.
    QPointer<ItemActionDialog> sheet;
    bool closed = false;
};

TEST_F(ItemActionDialogTest, ShowsTheLineWithItsPriceBeforeTheDiscount)
{
    open(false, soup(10));
    EXPECT_EQ(part<QLabel>("itemName")->text(), QStringLiteral("Mərci şorbası"));
    EXPECT_EQ(part<QLabel>("itemAmounts")->text(), QStringLiteral("2.0 × 4.50 ₼ = 9.00 ₼"));
    EXPECT_EQ(part<QLineEdit>("discountField")->text(), QStringLiteral("10"));
    // The preset equal to the line's discount is the one not outlined: with 10 on the line, 10 is
    // filled and 5 stays outlined.
    EXPECT_FALSE(part<QPushButton>("discountPreset10")->property("outlined").toBool());
    EXPECT_TRUE(part<QPushButton>("discountPreset5")->property("outlined").toBool());
    // On the window's bottom edge, at most 600 wide.
    AppDialog *dialog = qobject_cast<AppDialog *>(sheet->parentWidget()->parentWidget());
    ASSERT_TRUE(dialog);
    // The geometry is read once the card has no graphics effect left.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->card()->graphicsEffect(); }, 10000));
    EXPECT_EQ(dialog->card()->geometry().bottom(), window.rect().bottom());
    EXPECT_LE(dialog->card()->width(), 600);
    const QString out = testOutputPath(QStringLiteral("cart"));
    QDir().mkpath(out);
    window.grab().save(out + QStringLiteral("/item_action_sheet.png"));
}

TEST_F(ItemActionDialogTest, ACashierGetsTwentyPercentAtMostAndTheFieldShowsWhatStays)
{
    open(false, soup());
    // Twenty itself is still allowed to a cashier; the refusals below start above it.
    QTest::mouseClick(part<QPushButton>("discountPreset20"), Qt::LeftButton);
    EXPECT_EQ(sheet->discount(), 20);
    // 25 arriving in one piece is refused: the toast, and 20 stays and shows.
    QLineEdit *field = part<QLineEdit>("discountField");
    QApplication::clipboard()->setText(QStringLiteral("25"));
    // With the 20 selected the paste offers 25; without the selection it would offer 2025.
    field->selectAll();
    field->paste();
    EXPECT_EQ(sheet->discount(), 20);
    ASSERT_TRUE(TopToast::current());
    EXPECT_EQ(field->text(), QStringLiteral("20"));
    // Typed key by key, 21 passes through 2, which is allowed; the 1 is refused.
    type(QStringLiteral("21"));
    // The discount follows each accepted key, so what remains is the 2 typed on the way and not
    // the 20 from before.
    EXPECT_EQ(sheet->discount(), 2);
    EXPECT_EQ(field->text(), QStringLiteral("2"));

    QTest::mouseClick(part<QPushButton>("itemSave"), Qt::LeftButton);
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(stored().discountPercent, 2);
}

TEST_F(ItemActionDialogTest, AManagerGoesHigherAndSaveKeepsTheDiscountWithinAHundred)
{
    // What the field shows and what is saved are checked apart, since 150 stays in the field but
    // is stored as 100. An emptied field and a lone minus both turn into 0. The line starts at 5,
    // so a stored 0 proves that the typing had an effect.
    struct Case
    {
        QString typed;
        QString shown;
        double saved;
    };
    for (const Case &c : {Case{QStringLiteral("35"), QStringLiteral("35"), 35},
                          Case{QStringLiteral("150"), QStringLiteral("150"), 100},
                          Case{QString(), QStringLiteral("0"), 0},
                          Case{QStringLiteral("-"), QStringLiteral("0"), 0}}) {
        // Still true from the round before; left so, waitClosed() would return at once and the
        // cart be read too early.
        closed = false;
        open(true, soup(5));
        type(c.typed);
        EXPECT_EQ(part<QLineEdit>("discountField")->text(), c.shown) << c.typed.toStdString();
        QTest::mouseClick(part<QPushButton>("itemSave"), Qt::LeftButton);
        ASSERT_TRUE(waitClosed());
        EXPECT_EQ(stored().discountPercent, c.saved) << c.typed.toStdString();
    }
}

TEST_F(ItemActionDialogTest, ALineAboveTwentyKeepsItsDiscountWhenACashierSavesANote)
{
    // The limit applies to changing the discount: 30 is above what a cashier may give, but the
    // field is not touched here, so Save keeps it.
    open(false, soup(30, QStringLiteral("acı olsun")));
    EXPECT_EQ(part<QPlainTextEdit>("itemNote")->toPlainText(), QStringLiteral("acı olsun"));
    // Blanks at both ends are cut off on saving, while the one between the words stays.
    part<QPlainTextEdit>("itemNote")->setPlainText(QStringLiteral("  az duzlu  "));
    QTest::mouseClick(part<QPushButton>("itemSave"), Qt::LeftButton);
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(stored().discountPercent, 30);
    EXPECT_EQ(stored().notes, std::optional<QString>(QStringLiteral("az duzlu")));
    EXPECT_EQ(stored().quantity, 2);
}

TEST_F(ItemActionDialogTest, ABlankNoteIsRemovedCancelChangesNothingAndDeleteRemovesTheLine)
{
    open(false, soup(0, QStringLiteral("acı olsun")));
    // Nothing is left of this after trimming, and the note is then stored as nullopt, not as an
    // empty string.
    part<QPlainTextEdit>("itemNote")->setPlainText(QStringLiteral("   "));
    QTest::mouseClick(part<QPushButton>("itemSave"), Qt::LeftButton);
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(stored().notes, std::nullopt);

    closed = false;
    open(false, soup(0, QStringLiteral("acı olsun")));
    // The preset changes the dialog's own value; the cart must not see the 15, which comparing the
    // whole line below confirms.
    QTest::mouseClick(part<QPushButton>("discountPreset15"), Qt::LeftButton);
    QTest::mouseClick(part<QPushButton>("itemCancel"), Qt::LeftButton);
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(stored(), soup(0, QStringLiteral("acı olsun")));

    closed = false;
    open(false, soup());
    QTest::mouseClick(part<QToolButton>("itemDelete"), Qt::LeftButton);
    ASSERT_TRUE(waitClosed());
    EXPECT_TRUE(cart.state().items.isEmpty());
}

} // namespace
