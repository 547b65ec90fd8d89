/*
 * Drives the row of cart controls, and the dialogs they open, in a shown window over a real
 * TerminalServices and cart. The fixture builds services, selling data and strip in that order and
 * takes them down in reverse, once detached tasks have ended. A test presses a control by object
 * name, waits for the dialog to become visible, works in it, waits until it is destroyed and then
 * reads the cart's state. The customer picker is replaced by a fake, and the manager role is a
 * flag the strip asks for through a callback.
 */
#include "features/pos/cart/CartActionStrip.h"
#include "fixtures/OwnerServices.h"
#include "features/pos/cart/CartDiscountDialog.h"
#include "features/pos/cart/GuestCount.h"
#include "features/pos/cart/OrderNoteDialog.h"

#include "core/app/TerminalServices.h"
#include "platform/async/Detached.h"
#include "core/cart/CartNotifier.h"
#include "core/database/AppDatabase.h"
#include "core/featureflags/FeatureFlagsService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/storage/InMemorySecureStore.h"
#include "platform/storage/PreferenceKeys.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/theme/AppFonts.h"
#include "theme/AppTheme.h"
#include "features/dashboard/LauncherServices.h"
#include "features/tables/TableSelectorDialog.h"
#include "platform/i18n/keys/cart.h"
#include "platform/i18n/keys/item.h"
#include "platform/i18n/keys/nav.h"
#include "platform/i18n/keys/pos.h"
#include "uikit/AppDialog.h"
#include "uikit/TopToast.h"
#include "uikit/ThemeApplication.h"

#include "TaskWait.h"
#include "TempHome.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "fixtures/TestSellingData.h"

#include <gtest/gtest.h>
#include "TestPaths.h"
#include "fixtures/PosTestSupport.h"

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

const QString kTenant = QStringLiteral("tnt_demo_0001");

// Id and name are read as UTF-8, since names such as Lülə kabab hold letters that Latin-1 decoding
// would garble.
CartProduct product(const char *id, const char *name, double price)
{
    return CartProduct{.id = QString::fromUtf8(id),
                       .tenantId = kTenant,
                       .name = QString::fromUtf8(name),
                       .price = price};
}

// No tier is given here, yet the test that picks this customer expects Silver on the cart, so the
// tier is worked out from the rest of the data.
CustomerEntity customer()
{
    return CustomerEntity(CustomerEntity::Data{.id = QStringLiteral("c-7"),
                                               .tenantId = kTenant,
                                               .fullName = QStringLiteral("Aysel Məmmədova"),
                                               .loyaltyPoints = 120.0});
}

// The customer picker, answering what the test says.
class FakeCustomerPicker : public CustomerPickerInterface
{
public:
    // Nothing is awaited, so the coroutine runs to its end in one go and gives back the answer
    // that is set at the time of the call.
    QCoro::Task<std::optional<CustomerEntity>> show(QWidget *page) override
    {
        ++shown;
        shownOver = page;
        co_return answer;
    }

    // Empty stands for a picker closed without a choice.
    std::optional<CustomerEntity> answer;
    // Tells a test that the picker was asked again when the cart has no change to show for it.
    int shown = 0;
    QWidget *shownOver = nullptr;
};

using postest::toastText;

// The strip at the top of a 440-wide cart column of a 1366 x 768 window, over
// a fresh home with one table and the picker a fake.
class CartStripTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        AppFonts::loadInter();
        applyThemeToApplication(AppTheme::current());
        TerminalServices::Options options;
        options.secureStore = std::make_unique<InMemorySecureStore>();
        // Has to exist before the lines below and setLoyalty(), which reach the services through
        // TerminalServices::current().
        m_services = std::make_unique<TerminalServices>(std::move(options));
        m_selling = makeTestSellingData();
        // The insert is waited for, so the table is in the database before a test can open the
        // table dialog. Its id t1 comes back in the object name table-t1 that the table test
        // clicks.
        waitOrThrow(TerminalServices::current().database().restaurantTables().insert(
                RestaurantTablesCompanion::insert(QStringLiteral("t1"), kTenant,
                                                  QStringLiteral("5"),
                                                  {.floor = QStringLiteral("Salon"),
                                                   .capacity = 4,
                                                   .status = QStringLiteral("FREE")})));

        window.resize(1366, 768);
        // The window has no layout of its own, so the column keeps the size given here and the
        // strip is laid out at 440.
        auto *column = new QWidget(&window);
        column->setGeometry(0, 0, 440, 768);
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        // The role lambda reads m_manager at each call, so a test can change the role after the
        // strip has been built.
        strip = new CartActionStrip(
                *m_selling, picker, m_services->featureFlags(), [this] { return m_manager; },
                tablePickerServicesOf(*m_services), column);
        layout->addWidget(strip);
        layout->addStretch();
        window.show();
    }
    void TearDown() override
    {
        // Detached work may still use the services, so it has to end before they go. A time-out is
        // recorded with EXPECT, and the clean-up below still runs.
        EXPECT_TRUE(QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 10000));
        // The strip was built on the selling data and the services, so it goes first. Left to the
        // window it would outlive both, because the window is destroyed later, with the fixture.
        // Deleting a child takes it out of its parent, so the window does not delete it again.
        delete strip;
        m_selling.reset();
        m_services.reset();
        TempHomeTest::TearDown();
    }

    CartNotifier &cart() const { return m_selling->cart(); }

    // Two lines worth 20.00 before discounts, each with a discount of its own.
    void fillCart() const
    {
        // 2 × 6.00 + 2 × 4.00 = 20.00. The two discounts differ so that an untouched cart reads
        // {10, 5}, which one percent applied to both lines cannot produce.
        cart().clear();
        cart().addProduct(product("p-kebab", "Lülə kabab", 6.0), {.quantity = 2});
        cart().addProduct(product("p-ayran", "Ayran", 4.0), {.quantity = 2});
        cart().applyDiscountToItem(0, 10);
        cart().applyDiscountToItem(1, 5);
        // Fixes that the subtotal leaves line discounts out; with them it would be 10.80 + 7.60 =
        // 18.40, and the manat cases below would come to other percents.
        ASSERT_DOUBLE_EQ(cart().state().subtotal(), 20.0);
    }
    QList<double> discounts() const
    {
        QList<double> out;
        for (const CartItem &line : cart().state().items)
            out << line.discountPercent;
        return out;
    }

    static void setLoyalty(bool on)
    {
        // The stored preference is followed by a reload of the flags, which is waited for; the
        // check after it makes sure that the service has taken up the new value.
        ASSERT_TRUE(
                PreferenceStore::write(PreferenceKeys::kFeatureFlags,
                                       on ? QStringLiteral(R"({"loyalty":{"enabled":true}})")
                                          : QStringLiteral(R"({"loyalty":{"enabled":false}})")));
        QCoro::waitFor(TerminalServices::current().featureFlags().loadCache());
        ASSERT_EQ(TerminalServices::current().featureFlags().state().loyalty.enabled, on);
    }

    template<typename T = QAbstractButton>
    T *control(const char *name) const
    {
        // findChild() also returns hidden widgets, which the tests need when they ask whether a
        // control is visible.
        T *found = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    void tap(const char *name)
    {
        auto *button = control<QAbstractButton>(name);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // Lets queued work from the click run. A dialog may still take longer, so tests that
        // expect one go through opened().
        QApplication::processEvents();
    }

    // The open dialog's content of type T, once it is there.
    template<typename T>
    T *opened() const
    {
        // The result of the wait is dropped, because the pointer tells enough: it is null if no
        // such widget turned up, and callers assert on that.
        T *found = nullptr;
        (void)QTest::qWaitFor(
                [&] {
                    found = window.findChild<T *>();
                    return found && found->isVisible();
                },
                2000);
        return found;
    }
    // Starts at the content itself and climbs through its parents; null when there is no AppDialog
    // above it.
    static AppDialog *dialogOf(QWidget *content)
    {
        for (QWidget *w = content; w; w = w->parentWidget())
            if (auto *dialog = qobject_cast<AppDialog *>(w))
                return dialog;
        return nullptr;
    }
    // Waits for the dialog to be gone; its answer was handled before.
    template<typename T>
    static bool closed(const QPointer<T> &content)
    {
        // The QPointer turns null on destruction, so hiding the dialog is not enough to end this
        // wait.
        return QTest::qWaitFor([&] { return !content; }, 3000);
    }
    // A closed dialog still counts here until it has been destroyed.
    bool anyDialogOpen() const { return window.findChild<AppDialog *>() != nullptr; }

    template<typename T>
    static T *in(QWidget *parent, const char *name)
    {
        T *found = parent->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    static void typeAmount(QWidget *dialog, const QString &text)
    {
        // Adds to what is in the field and does not clear it. Tests count on an empty field, on a
        // mode switch emptying it, or on the adding itself.
        QTest::keyClicks(in<QLineEdit>(dialog, "discountAmount"), text);
    }
    static void press(QWidget *dialog, const char *name)
    {
        // Unlike tap(), this does not process events afterwards; tests that expect the dialog to
        // stay open do so themselves before they look.
        QTest::mouseClick(in<QAbstractButton>(dialog, name), Qt::LeftButton);
    }
    // One label carries both the preview and the error, so each replaces the other.
    static QString underField(QWidget *dialog)
    {
        return in<QLabel>(dialog, "discountUnderField")->text();
    }

    std::unique_ptr<TerminalServices> m_services;
    std::shared_ptr<SellingScreenData> m_selling;
    QWidget window;
    CartActionStrip *strip = nullptr;
    FakeCustomerPicker picker;
    // What the strip's role check answers: whether a manager is signed in.
    bool m_manager = false;
};

TEST_F(CartStripTest, TheAmountIsAppliedToEveryLineOrAnsweredInTheDialog)
{
    // The translated text lacks the amount; the dialog is expected to add the subtotal behind it,
    // here that of fillCart().
    const QString tooBig = t(tr::cartDiscountErrorTooBig) + QStringLiteral(" (20.00 ₼)");
    struct Case
    {
        CartDiscountInput::Mode mode;
        QString typed;
        QString preview;
        // Every line's discount afterwards, or the error the dialog shows.
        std::optional<double> applied;
        QString error;
    };
    using CartDiscountInput::Mode;
    const QList<Case> cases{
            {Mode::percent, QStringLiteral("12,5"), QStringLiteral("≈ 2.50 ₼"), 12.5, {}},
            {Mode::percent, QStringLiteral("100"), QStringLiteral("≈ 20.00 ₼"), 100.0, {}},
            {Mode::percent, QStringLiteral("0"), QStringLiteral("—"), 0.0, {}},
            {Mode::percent, QStringLiteral("100.01"), QStringLiteral("≈ 20.00 ₼"), std::nullopt,
             t(tr::cartDiscountErrorPercentRange)},
            {Mode::percent, QStringLiteral("-1"), QStringLiteral("—"), std::nullopt,
             t(tr::cartDiscountErrorNumber)},
            {Mode::percent, QStringLiteral("on"), QStringLiteral("—"), std::nullopt,
             t(tr::cartDiscountErrorNumber)},
            {Mode::manat, QStringLiteral("5"), QStringLiteral("≈ 25.0%"), 25.0, {}},
            {Mode::manat, QStringLiteral("20"), QStringLiteral("≈ 100.0%"), 100.0, {}},
            {Mode::manat, QStringLiteral("20.01"), QStringLiteral("≈ 100.1%"), std::nullopt,
             tooBig},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        fillCart();
        // Opened directly with a role check that answers yes, so amounts above 20 percent are not
        // stopped for want of a manager and the input rules are tested alone.
        showCartDiscountDialog(&window, cart(), [] { return true; });
        QPointer<CartDiscountDialog> dialog = opened<CartDiscountDialog>();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->mode(), Mode::percent);
        if (c.mode == Mode::manat)
            press(dialog, "discountModeManat");
        typeAmount(dialog, c.typed);
        EXPECT_EQ(underField(dialog), c.preview);
        press(dialog, "discountApply");
        if (c.applied) {
            ASSERT_TRUE(closed(dialog));
            // The new percent replaces the lines' own discounts instead of adding to them: 5 manat
            // of 20.00 gives {25, 25}.
            EXPECT_EQ(discounts(), (QList<double>{*c.applied, *c.applied}));
        } else {
            // Queued events run first, so that the assertion sees the dialog after it has dealt
            // with the press.
            QApplication::processEvents();
            ASSERT_TRUE(dialog);
            EXPECT_EQ(underField(dialog), c.error);
            EXPECT_EQ(discounts(), (QList<double>{10, 5}));
            // The dialog must be gone before the next round, or opened() could find this one
            // instead of the new one.
            press(dialog, "discountCancel");
            ASSERT_TRUE(closed(dialog));
        }
    }
}

TEST_F(CartStripTest, AFreeCartTakesAPercentButNoAmount)
{
    cart().clear();
    // Three at 0.00 keep the cart from being empty while its subtotal is zero.
    cart().addProduct(product("p-water", "Su", 0.0), {.quantity = 3});
    showCartDiscountDialog(&window, cart(), [] { return true; });
    QPointer<CartDiscountDialog> dialog = opened<CartDiscountDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(in<QLabel>(dialog, "discountBillTotal")->text(),
              t(tr::cartBillTotal) + QStringLiteral(": 0.00 ₼"));
    // An amount is a share of the subtotal, and zero has no shares, so there is no preview and
    // Apply answers with an error. A percent needs no such division and goes through below.
    press(dialog, "discountModeManat");
    typeAmount(dialog, QStringLiteral("5"));
    EXPECT_EQ(underField(dialog), QStringLiteral("—"));
    press(dialog, "discountApply");
    EXPECT_EQ(underField(dialog), t(tr::cartDiscountErrorZeroSubtotal));

    // Switching back also empties the field; with the 5 still in it the typing would make 550,
    // which is out of range.
    press(dialog, "discountModePercent");
    typeAmount(dialog, QStringLiteral("50"));
    press(dialog, "discountApply");
    ASSERT_TRUE(closed(dialog));
    EXPECT_EQ(discounts(), QList<double>{50.0});
}

TEST_F(CartStripTest, SwitchingTheModeOrTypingClearsWhatWasThereAndOutsideClosesWithoutChange)
{
    fillCart();
    tap("stripDiscount");
    QPointer<CartDiscountDialog> dialog = opened<CartDiscountDialog>();
    ASSERT_TRUE(dialog);
    auto *amount = in<QLineEdit>(dialog, "discountAmount");
    // The keyboard is in the amount from the start.
    EXPECT_EQ(window.focusWidget(), amount);
    EXPECT_EQ(amount->placeholderText(), QStringLiteral("0-100"));
    EXPECT_EQ(in<QLabel>(dialog, "discountSuffix")->text(), QStringLiteral("%"));
    EXPECT_EQ(underField(dialog), QStringLiteral("—"));

    typeAmount(dialog, QStringLiteral("x"));
    press(dialog, "discountApply");
    EXPECT_EQ(underField(dialog), t(tr::cartDiscountErrorNumber));
    // Editing takes the error away: after x is removed and 10 typed, the label shows the preview
    // again, 10 percent of 20.00.
    QTest::keyClick(amount, Qt::Key_Backspace);
    typeAmount(dialog, QStringLiteral("10"));
    EXPECT_EQ(underField(dialog), QStringLiteral("≈ 2.00 ₼"));

    press(dialog, "discountModeManat");
    EXPECT_EQ(dialog->mode(), CartDiscountInput::Mode::manat);
    EXPECT_TRUE(amount->text().isEmpty());
    EXPECT_EQ(amount->placeholderText(), QStringLiteral("0.00"));
    EXPECT_EQ(in<QLabel>(dialog, "discountSuffix")->text(), QStringLiteral("₼"));
    typeAmount(dialog, QStringLiteral("abc"));
    press(dialog, "discountApply");
    EXPECT_EQ(underField(dialog), t(tr::cartDiscountErrorNumber));
    // The mode already chosen clears too, the error with it.
    press(dialog, "discountModeManat");
    EXPECT_TRUE(amount->text().isEmpty());
    EXPECT_EQ(underField(dialog), QStringLiteral("—"));

    // Left in the field on purpose of the check below: 3 of 20.00 is 15 percent, so closing must
    // not turn the lines into {15, 15}.
    typeAmount(dialog, QStringLiteral("3"));
    AppDialog *frame = dialogOf(dialog);
    ASSERT_TRUE(frame);
    // A point near the frame's corner lies outside the card, so this is the tap beside the dialog.
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(closed(dialog));
    EXPECT_EQ(discounts(), (QList<double>{10, 5}));
}

TEST_F(CartStripTest, AboveTwentyPercentInEitherModeTakesAManager)
{
    using CartDiscountInput::Mode;
    struct Case
    {
        bool manager;
        Mode mode;
        const char *typed;
        std::optional<double> applied;
    };
    // In manat the limit is met through the share: 4 of 20.00 is exactly 20 percent and passes for
    // a cashier, 4.01 is 20.05 and does not. A manager's 10 of 20.00 gives 50.
    for (const Case &c :
         {Case{false, Mode::percent, "20", 20.0}, Case{false, Mode::percent, "25", std::nullopt},
          Case{false, Mode::manat, "4", 20.0}, Case{false, Mode::manat, "4.01", std::nullopt},
          Case{true, Mode::percent, "35", 35.0}, Case{true, Mode::manat, "10", 50.0}}) {
        SCOPED_TRACE(std::string(c.manager ? "manager " : "cashier ") + c.typed);
        fillCart();
        // Both refused rows expect the same toast. Putting up another text first makes sure that
        // the one read below comes from this round.
        TopToast::showSnack(&window, SnackBar{QStringLiteral("before")});
        // Through the strip, which hands its role check to the dialog.
        m_manager = c.manager;
        tap("stripDiscount");
        QPointer<CartDiscountDialog> dialog = opened<CartDiscountDialog>();
        ASSERT_TRUE(dialog);
        if (c.mode == Mode::manat)
            press(dialog, "discountModeManat");
        typeAmount(dialog, QString::fromLatin1(c.typed));
        press(dialog, "discountApply");
        if (c.applied) {
            ASSERT_TRUE(closed(dialog));
            EXPECT_EQ(discounts(), (QList<double>{*c.applied, *c.applied}));
        } else {
            QApplication::processEvents();
            ASSERT_TRUE(dialog);
            // A missing role is answered with a toast, unlike the input errors, which appear under
            // the field. The dialog stays open and the cart as it was.
            EXPECT_EQ(toastText(), t(tr::itemDiscountManagerNeeded));
            EXPECT_EQ(discounts(), (QList<double>{10, 5}));
            press(dialog, "discountCancel");
            ASSERT_TRUE(closed(dialog));
        }
    }
}

TEST_F(CartStripTest, TheDiscountControlRefusesAnEmptyCartAndRedeemedPoints)
{
    cart().clear();
    tap("stripDiscount");
    EXPECT_EQ(toastText(), t(tr::posCartEmpty));
    // Gives a dialog opened by mistake the chance to appear before the check that there is none.
    QApplication::processEvents();
    EXPECT_FALSE(anyDialogOpen());

    fillCart();
    cart().setCustomer(CartCustomer{QStringLiteral("c-7"), QStringLiteral("Aysel"), 50.0});
    cart().redeemPoints(5.0, 1.0);
    // Without points really redeemed the tap would open the dialog, and the refusal would not be
    // tested.
    ASSERT_GT(cart().state().redeemedPoints, 0.0);
    // Read after redeeming, so the comparison at the end concerns the tap alone, whatever
    // redeeming did to the lines.
    const QList<double> redeemed = discounts();
    tap("stripDiscount");
    EXPECT_EQ(toastText(), t(tr::cartPointsDiscountActive));
    QApplication::processEvents();
    EXPECT_FALSE(anyDialogOpen());
    EXPECT_EQ(discounts(), redeemed);
}

TEST_F(CartStripTest, TheNoteIsSavedAsTypedRemovedWhenEmptiedAndCancelKeepsIt)
{
    cart().clear();
    auto *note = control<CartActionIcon>("stripNote");
    // The highlight shows whether the order has a note; the same widget is asked again after each
    // change.
    EXPECT_FALSE(note->highlighted());

    tap("stripNote");
    QPointer<OrderNoteDialog> dialog = opened<OrderNoteDialog>();
    ASSERT_TRUE(dialog);
    auto *text = in<QPlainTextEdit>(dialog, "orderNoteText");
    EXPECT_EQ(window.focusWidget(), text);
    EXPECT_TRUE(text->toPlainText().isEmpty());
    EXPECT_EQ(text->placeholderText(), t(tr::cartNoteToKitchen));
    // The blanks at both ends are there to be kept: this note is stored exactly as typed.
    text->insertPlainText(QStringLiteral("  doğum günü "));
    press(dialog, "orderNoteSave");
    ASSERT_TRUE(closed(dialog));
    EXPECT_EQ(cart().state().notes, QStringLiteral("  doğum günü "));
    EXPECT_TRUE(note->highlighted());

    // Cancel and a tap outside keep the note.
    for (const bool outside : {false, true}) {
        tap("stripNote");
        dialog = opened<OrderNoteDialog>();
        ASSERT_TRUE(dialog);
        text = in<QPlainTextEdit>(dialog, "orderNoteText");
        EXPECT_EQ(text->toPlainText(), QStringLiteral("  doğum günü "));
        // A different text, so that a save by mistake would show in the cart.
        text->setPlainText(QStringLiteral("başqa"));
        if (outside)
            QTest::mouseClick(dialogOf(dialog), Qt::LeftButton, {}, QPoint(5, 5));
        else
            press(dialog, "orderNoteCancel");
        ASSERT_TRUE(closed(dialog));
        EXPECT_EQ(cart().state().notes, QStringLiteral("  doğum günü "));
    }

    tap("stripNote");
    dialog = opened<OrderNoteDialog>();
    ASSERT_TRUE(dialog);
    // Saving an empty text removes the note: the cart holds nullopt afterwards, and the highlight
    // goes with it.
    in<QPlainTextEdit>(dialog, "orderNoteText")->clear();
    press(dialog, "orderNoteSave");
    ASSERT_TRUE(closed(dialog));
    EXPECT_EQ(cart().state().notes, std::nullopt);
    EXPECT_FALSE(note->highlighted());
}

TEST_F(CartStripTest, ThePrintControlOnlySaysThatTicketsPrintOnSend)
{
    fillCart();
    // A copy of the whole state, so that a change to any compared part of the cart would be
    // noticed.
    const CartState before = cart().state();
    tap("stripPrint");
    EXPECT_EQ(toastText(), t(tr::navPrintAutoHint));
    QApplication::processEvents();
    EXPECT_FALSE(anyDialogOpen());
    EXPECT_EQ(cart().state(), before);
}

TEST_F(CartStripTest, TheCustomerControlFollowsTheLoyaltySwitchAndTheCart)
{
    struct Case
    {
        bool loyalty;
        bool withCustomer;
        bool labelled;
    };
    // The labelled button shows in one case, loyalty on and no customer yet; in the other three
    // the icon takes its place, so one of the two is visible each time. A customer already on the
    // cart keeps the highlight and the name as tool tip even with loyalty off.
    for (const Case &c : {Case{true, false, true}, Case{true, true, false},
                          Case{false, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(std::string(c.loyalty ? "loyalty on" : "loyalty off")
                     + (c.withCustomer ? ", customer" : ", none"));
        cart().clear();
        if (c.withCustomer)
            cart().setCustomer(
                    CartCustomer{QStringLiteral("c-7"), QStringLiteral("Aysel Məmmədova"), 120.0});
        // Cart and flag both change while the strip is on screen, so it has to follow either
        // without being built anew.
        setLoyalty(c.loyalty);
        auto *icon = control<CartActionIcon>("stripCustomer");
        EXPECT_EQ(control("stripAddCustomer")->isVisible(), c.labelled);
        EXPECT_EQ(icon->isVisible(), !c.labelled);
        EXPECT_EQ(icon->highlighted(), c.withCustomer);
        EXPECT_EQ(icon->toolTip(),
                  c.withCustomer ? QStringLiteral("Aysel Məmmədova") : t(tr::posCustomer));
    }
}

TEST_F(CartStripTest, AChosenCustomerIsSetOnTheCartAndClosingThePickerKeepsIt)
{
    cart().clear();
    // With loyalty off the labelled button tapped below would be hidden.
    setLoyalty(true);
    picker.answer = customer();
    tap("stripAddCustomer");
    ASSERT_TRUE(QTest::qWaitFor([this] { return cart().state().customerId.has_value(); }, 2000));
    EXPECT_EQ(picker.shownOver, strip);
    EXPECT_EQ(cart().state().customerId, QStringLiteral("c-7"));
    EXPECT_EQ(cart().state().customerName, QStringLiteral("Aysel Məmmədova"));
    EXPECT_EQ(cart().state().customerLoyaltyPoints, 120.0);
    EXPECT_EQ(cart().state().customerTier, QStringLiteral("Silver"));
    EXPECT_FALSE(control("stripAddCustomer")->isVisible());
    EXPECT_TRUE(control<CartActionIcon>("stripCustomer")->highlighted());

    // From here on the fake answers as if closed without a choice. The icon is tapped this time,
    // because the labelled button has given way to it.
    picker.answer.reset();
    tap("stripCustomer");
    // The cart is expected to stay the same, so the second call of the picker is the one sign to
    // wait for.
    ASSERT_TRUE(QTest::qWaitFor([this] { return picker.shown == 2; }, 2000));
    QApplication::processEvents();
    EXPECT_EQ(cart().state().customerId, QStringLiteral("c-7"));
}

TEST_F(CartStripTest, AChosenTableIsSetWithoutAskingTheGuestsAndClosingChangesNothing)
{
    cart().clear();
    auto *table = control<CartActionIcon>("stripTable");
    EXPECT_FALSE(table->highlighted());
    EXPECT_EQ(table->toolTip(), t(tr::posSelectTable));
    // The dialog can be visible before its tables are, so this also waits for the widget of table
    // t1, which the second round clicks.
    const auto openPicker = [this]() -> TableSelectorDialog * {
        tap("stripTable");
        TableSelectorDialog *picker = opened<TableSelectorDialog>();
        EXPECT_TRUE(picker);
        if (picker)
            EXPECT_TRUE(QTest::qWaitFor(
                    [picker] { return picker->findChild<QWidget *>(QStringLiteral("table-t1")); },
                    5000));
        return picker;
    };

    // Hides the fixture's fake customer picker of the same name for the rest of this test.
    QPointer<TableSelectorDialog> picker = openPicker();
    ASSERT_TRUE(picker);
    QTest::mouseClick(picker->findChild<QAbstractButton *>(QStringLiteral("tableClose")),
                      Qt::LeftButton);
    ASSERT_TRUE(closed(picker));
    EXPECT_FALSE(cart().state().tableId);

    picker = openPicker();
    ASSERT_TRUE(picker);
    QTest::mouseClick(picker->findChild<QWidget *>(QStringLiteral("table-t1")), Qt::LeftButton);
    ASSERT_TRUE(closed(picker));
    EXPECT_EQ(cart().state().tableId, QStringLiteral("t1"));
    // The table is set while the guest count stays empty; the checks below confirm that no picker
    // for it has opened either.
    EXPECT_FALSE(cart().state().guestCount);
    EXPECT_TRUE(table->highlighted());
    QApplication::processEvents();
    EXPECT_FALSE(window.findChild<GuestCountPicker *>());
    EXPECT_FALSE(anyDialogOpen());
}

// What people look at: the strip with everything set, the discount dialog in
// both modes with a preview and with an error, the note dialog.
TEST_F(CartStripTest, Renders)
{
    const QString out = testOutputPath(QStringLiteral("cart_strip"));
    QDir().mkpath(out);
    // Waits until the card has no graphics effect left before a picture is taken. Content outside
    // an AppDialog gives false instead of a crash.
    const auto settled = [](QWidget *content) {
        AppDialog *frame = dialogOf(content);
        return frame
                && QTest::qWaitFor([frame] { return !frame->card()->graphicsEffect(); }, 10000);
    };

    setLoyalty(true);
    fillCart();
    cart().setTable(QStringLiteral("t1"));
    cart().setCustomer(CartCustomer{QStringLiteral("c-7"), QStringLiteral("Aysel Məmmədova"), 120});
    cart().setOrderNotes(QStringLiteral("Doğum günü — şam gətirin"));
    QApplication::processEvents();
    for (const char *name : {"stripTable", "stripCustomer", "stripNote"})
        EXPECT_TRUE(control<CartActionIcon>(name)->highlighted()) << name;
    // The discount icon stays plain although both lines carry a discount from fillCart().
    EXPECT_FALSE(control<CartActionIcon>("stripDiscount")->highlighted());
    EXPECT_TRUE(window.grab().save(out + QStringLiteral("/strip.png")));

    showCartDiscountDialog(&window, cart(), [] { return true; });
    QPointer<CartDiscountDialog> dialog = opened<CartDiscountDialog>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(settled(dialog));
    typeAmount(dialog, QStringLiteral("12,5"));
    EXPECT_TRUE(window.grab().save(out + QStringLiteral("/discount_percent_preview.png")));
    press(dialog, "discountModeManat");
    typeAmount(dialog, QStringLiteral("5"));
    EXPECT_TRUE(window.grab().save(out + QStringLiteral("/discount_manat_preview.png")));
    // Added to the 5 already there, this makes 50 manat of 20.00, more than the total, so Apply
    // leaves the dialog open with an error to picture.
    QTest::keyClicks(in<QLineEdit>(dialog, "discountAmount"), QStringLiteral("0"));
    press(dialog, "discountApply");
    EXPECT_FALSE(underField(dialog).isEmpty());
    EXPECT_TRUE(window.grab().save(out + QStringLiteral("/discount_manat_error.png")));
    press(dialog, "discountCancel");
    ASSERT_TRUE(closed(dialog));

    tap("stripNote");
    QPointer<OrderNoteDialog> note = opened<OrderNoteDialog>();
    ASSERT_TRUE(note);
    ASSERT_TRUE(settled(note));
    EXPECT_TRUE(window.grab().save(out + QStringLiteral("/order_note.png")));
    press(note, "orderNoteCancel");
    ASSERT_TRUE(closed(note));
}

} // namespace
