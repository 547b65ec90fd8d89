/*
 * Checks the guest count from both ends: the picker's limits on its own, and the chip that opens
 * the picker and writes the answer to the cart. The fixture uses a cart of its own, so no terminal
 * services are set up here. Each round taps the chip, works the picker, leaves it by a named
 * button and then reads the cart.
 */
#include "features/pos/cart/GuestCount.h"

#include "core/cart/CartNotifier.h"
#include "uikit/AppDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// Waits up to two seconds for a picker to become visible and returns null if none does.
GuestCountPicker *openPicker()
{
    GuestCountPicker *found = nullptr;
    (void)QTest::qWaitFor(
            [&found] {
                for (QWidget *w : QApplication::allWidgets())
                    if (auto *p = qobject_cast<GuestCountPicker *>(w); p && p->isVisible())
                        found = p;
                return found != nullptr;
            },
            2000);
    return found;
}

// A missing widget records a failure and gives null; the test itself goes on.
template<typename T>
T *in(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}

class GuestCountTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cart.clear();
        window.resize(800, 600);
        chip = new GuestChip(cart, &window);
        window.show();
    }
    void TearDown() override { cart.clear(); }
    std::optional<int> guests() const { return cart.state().guestCount; }
    // Taps the chip, then a button of the picker that opens; waits until it closed.
    void chooseWith(const std::function<void(GuestCountPicker *)> &steps, const char *button)
    {
        QTest::mouseClick(chip, Qt::LeftButton);
        // Guarded because closing may delete the picker; gone and hidden both count as closed.
        QPointer<GuestCountPicker> picker = openPicker();
        ASSERT_TRUE(picker);
        steps(picker);
        QTest::mouseClick(in<QPushButton>(picker, button), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picker || !picker->isVisible(); }, 2000));
        QApplication::processEvents();
    }

    // Declared before the window, so the chip, a child of the window, is destroyed while its cart
    // still exists.
    CartNotifier cart;
    QWidget window;
    GuestChip *chip = nullptr;
};

TEST(GuestCountPickerTest, StartsWithinTwentyAndTheStepperStopsAtTheEnds)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    // Start values outside 0 to 20 are pulled to the nearer end: 25 becomes 20 with plus off, -3
    // becomes 0 with minus off.
    for (const auto &[initial, shown] : {std::pair{25, 20}, std::pair{-3, 0}}) {
        AppDialog dialog(&window, true);
        auto *picker = new GuestCountPicker(dialog, initial);
        dialog.setContent(picker);
        EXPECT_EQ(picker->count(), shown);
        EXPECT_EQ(in<QToolButton>(picker, "guestPlus")->isEnabled(), shown < 20);
        EXPECT_EQ(in<QToolButton>(picker, "guestMinus")->isEnabled(), shown > 0);
    }
}

TEST_F(GuestCountTest, TheChipWritesTheCountClearRemovesItAndCancelKeepsIt)
{
    chooseWith(
            [](GuestCountPicker *picker) {
                // The chip sets 8 and the stepper goes on from there to 9.
                QTest::mouseClick(in<QPushButton>(picker, "guestChip8"), Qt::LeftButton);
                QTest::mouseClick(in<QToolButton>(picker, "guestPlus"), Qt::LeftButton);
                EXPECT_EQ(in<QLabel>(picker, "guestValue")->text(), QStringLiteral("9"));
            },
            "guestSave");
    EXPECT_EQ(guests(), std::optional<int>(9));

    // Reopened, the picker starts from the count in the cart.
    chooseWith([](GuestCountPicker *picker) { EXPECT_EQ(picker->count(), 9); }, "guestCancel");
    EXPECT_EQ(guests(), std::optional<int>(9));

    chooseWith([](GuestCountPicker *) {}, "guestClear");
    // Clearing leaves no count at all, which is not the same as zero guests.
    EXPECT_EQ(guests(), std::nullopt);
}

} // namespace
