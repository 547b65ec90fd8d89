/*
 * Drives the selling screen's cart panel through real widgets and mouse events, and checks both
 * what it displays and what it does to the cart. The fixture shows a panel over a test cart; a
 * test changes that cart or the settings, then reads texts, visibility and enabled state back by
 * object name. The settings belong to the shared terminal services, so set-up and tear-down both
 * put language and service charge back. The panel's button actions are replaced by a recorder that
 * keeps their finish callbacks, which lets a test decide when an action ends. A derived fixture
 * adds tables to the database for the guide's first step.
 */
#include "features/pos/cart/CartFigures.h"
#include "fixtures/OwnerServices.h"
#include "features/pos/cart/CartLineRow.h"
#include "features/pos/cart/CartPanelStyle.h"
#include "features/pos/cart/CartPanel.h"
#include "features/pos/cart/CartTotals.h"
#include "uikit/ClampedText.h"
#include "features/pos/cart/EmptyCartGuide.h"
#include "features/pos/cart/GuestCount.h"
#include "features/pos/cart/ItemActionDialog.h"

#include "core/app/TerminalServices.h"
#include "platform/async/Detached.h"
#include "core/cart/CartNotifier.h"
#include "core/database/AppDatabase.h"
#include "core/database/tables/RestaurantTables.h"
#include "core/settings/SettingsService.h"
#include "platform/theme/AppFonts.h"
#include "theme/AppTheme.h"
#include "features/dashboard/LauncherServices.h"
#include "features/tables/TableSelectorDialog.h"
#include "uikit/AnimatedAmount.h"
#include "uikit/PressScale.h"
#include "uikit/TopToast.h"
#include "uikit/ThemeApplication.h"

#include "TaskWait.h"

#include <QApplication>
#include <QHash>
#include <QPaintEvent>
#include <QRegion>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "fixtures/TestSellingData.h"
#include "fixtures/PosTestSupport.h"

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// Discount is a percentage of the line, not an amount: price 25 with discount 10 shows 2.50 off.
// Texts are read as UTF-8 because the names carry Azerbaijani letters.
CartItem line(const char *id, const char *name, double price, double quantity = 1,
              double discount = 0)
{
    CartItem item;
    item.product.id = QString::fromUtf8(id);
    item.product.name = QString::fromUtf8(name);
    item.product.price = price;
    item.quantity = quantity;
    item.discountPercent = discount;
    return item;
}

// Changes the given fields and leaves the others as they are; std::nullopt means "keep".
void updateSettings(std::optional<QString> locale, std::optional<double> servicePercent)
{
    SettingsService &settings = TerminalServices::current().settings();
    RestaurantSettings next = settings.state();
    if (locale)
        next = next.copyWith({.locale = *locale});
    if (servicePercent)
        next = next.copyWith({.serviceChargePercent = *servicePercent});
    // Blocks until the update has completed, running an event loop meanwhile. Tests check the
    // panel on the very next line and rely on this.
    QCoro::waitFor(settings.update(next));
}

using postest::toastText;

// Polls for up to three seconds, since a dialog may appear some time after the click that asks for
// it. Returns null when none shows up, so callers assert the result before using it.
template<typename T>
T *visibleWidget()
{
    T *found = nullptr;
    (void)QTest::qWaitFor(
            [&found] {
                // The loop has no early exit: with several visible widgets of the type, the last
                // one met wins.
                for (QWidget *w : QApplication::allWidgets())
                    if (auto *candidate = qobject_cast<T *>(w); candidate && candidate->isVisible())
                        found = candidate;
                return found != nullptr;
            },
            3000);
    return found;
}

// Looks once and does not wait, unlike visibleWidget(). A dialog that is still to be opened by a
// pending event goes unnoticed, so events have to be processed before calling this.
template<typename T>
bool noneVisible()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *candidate = qobject_cast<T *>(w); candidate && candidate->isVisible())
            return false;
    return true;
}

// What the buttons were asked to do; `finished` is called by the test.
struct RecordedActions
{
    // The three lists grow together: the same index in each belongs to the same press.
    QStringList calls;
    QList<QWidget *> contexts;
    QList<std::function<void()>> finishers;

    // The returned callbacks hold `this`, so the recorder must stay alive and at its address for
    // as long as a button can be pressed.
    CartPanelActions actions()
    {
        // A function that makes functions: the outer call fixes the name, the inner one is the
        // action the panel runs. The name is captured by copy because `record` is gone by the time
        // a button is pressed.
        const auto record = [this](const QString &name) {
            return [this, name](QWidget *panel, std::function<void()> finished) {
                calls << name;
                contexts << panel;
                // Kept instead of called, so the action counts as still running until the test
                // invokes the callback.
                finishers << std::move(finished);
            };
        };
        // The values are matched by position, so this order has to follow the fields of
        // CartPanelActions.
        return {record(QStringLiteral("send")), record(QStringLiteral("pay")),
                record(QStringLiteral("printBill"))};
    }
};

// The panel alone in a window of the cart column's size, in English, without
// service charge, over an empty cart.
class CartPanelTest : public ::testing::Test
{
protected:
    // Font, theme, settings and the empty cart come before the panel is built, so that its first
    // state is the one the tests start from.
    void SetUp() override
    {
        AppFonts::loadInter();
        applyThemeToApplication(AppTheme::current());
        updateSettings(QStringLiteral("en"), 0.0);
        cart().clear();
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        TerminalServices &owner = TerminalServices::current();
        // The layout hands the panel to the window as its child, so the window deletes it and the
        // fixture does not.
        panel = new CartPanel(
                recorded.actions(), *selling, picker, owner.settings(), owner.featureFlags(),
                [&owner] { return owner.authService().state().isManager(); },
                tablePickerServicesOf(owner));
        layout->addWidget(panel);
        window.resize(440, 768);
        // A child of a hidden window reports isVisible() as false, so the visibility checks need
        // the window shown.
        window.show();
        QApplication::processEvents();
    }
    // Runs before the fixture's members are destroyed. Waiting for the detached tasks here, for at
    // most ten seconds, keeps them from running on while the window and the cart go away. The
    // settings are put back because they outlive the fixture.
    void TearDown() override
    {
        cart().clear();
        updateSettings(QStringLiteral("en"), 0.0);
        EXPECT_TRUE(QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 10000));
    }

    // Matches object name and type together: a widget with the right name but another type is not
    // found. A miss records a failure and returns null without ending the test.
    template<typename T = QWidget>
    T *part(const char *name) const
    {
        T *found = panel->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // The text of a totals line as the line reports it, or an empty string when the line is
    // missing.
    QString lineValue(const char *name) const
    {
        auto *totals = part<TotalsLine>(name);
        return totals ? totals->valueText() : QString();
    }
    // Asked from the panel at each call, so an index refers to the rows as they stand after the
    // last change of the cart.
    QList<CartLineRow *> rows() const { return panel->lines()->rows(); }
    static QString rowText(CartLineRow *row, const char *name)
    {
        if (auto *text = row->findChild<ClampedText *>(QString::fromLatin1(name)))
            return text->text();
        if (auto *label = row->findChild<QLabel *>(QString::fromLatin1(name)))
            return label->text();
        return QStringLiteral("<none>");
    }
    // Sends the click straight to the widget, even if something else covers it on screen, then
    // lets pending events run so that the outcome can be checked at once. A failed assertion
    // leaves this helper but not the calling test.
    static void click(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        QApplication::processEvents();
    }
    // The index counts the rows as they are now: after a line is removed, the next one answers to
    // its number.
    void clickInRow(int index, const char *name)
    {
        ASSERT_LT(index, rows().size());
        click(rows().at(index)->findChild<QWidget *>(QString::fromLatin1(name)));
    }

    CartNotifier &cart() const { return selling->cart(); }
    // Replaces the whole cart. Lines are inserted at index 0, 1, 2 and so on, which keeps their
    // order, and as complete items, so that discount, modifiers, notes and odd quantities arrive
    // as given; addProduct() takes just a product.
    void fillCart(const QList<CartItem> &items) const
    {
        cart().clear();
        for (int i = 0; i < items.size(); ++i)
            cart().restoreItemAt(i, items[i]);
    }
    QList<CartItem> cartLines() const { return cart().state().items; }

    // The picker and the selling data are declared before the window. Members are destroyed in
    // reverse order, so the window takes the panel down while both still exist.
    NoCustomerPicker picker;
    std::shared_ptr<SellingScreenData> selling = makeTestSellingData();
    QWidget window;
    RecordedActions recorded;
    // Owned by the window. A test that deletes the panel itself resets this pointer.
    CartPanel *panel = nullptr;
};

TEST(CartFiguresTest, QuantitiesAndPercentagesAreWrittenAsTheCartShowsThem)
{
    // Whole quantities have no decimals, others have two. 0.1 + 0.2 is slightly more than 0.3 in
    // binary and still has to read "0.30".
    const std::pair<double, const char *> quantities[] = {
            {2, "2"},  {3, "3"}, {2.5, "2.50"}, {0.5, "0.50"}, {1.25, "1.25"}, {0.1 + 0.2, "0.30"},
            {10, "10"}};
    for (const auto &[quantity, text] : quantities)
        EXPECT_EQ(CartFigures::quantityText(quantity), QString::fromUtf8(text)) << quantity;

    // At most one decimal, and none when it would be zero: 12.04 rounds to 12.0 and reads "12".
    // 7.25 is exact in binary and so a true tie; it goes up to 7.3, where rounding half to even
    // would give 7.2.
    const std::pair<double, const char *> percents[] = {
            {10, "10"}, {12.5, "12.5"}, {7.25, "7.3"}, {12.04, "12"}, {0.5, "0.5"}};
    for (const auto &[percent, text] : percents)
        EXPECT_EQ(CartFigures::percentText(percent), QString::fromUtf8(text)) << percent;
}

TEST_F(CartPanelTest, AnEmptyCartShowsTheGuideZeroTotalsAndNoWayToSendOrPay)
{
    EXPECT_TRUE(part("cartListHeader")->isVisible());
    EXPECT_EQ(part<QLabel>("cartColName")->text(), QStringLiteral("Name"));
    // The title widths are fixed numbers because the values of the rows have to line up beneath
    // them; the stepper of a row is checked for the same 120.
    EXPECT_EQ(part<QLabel>("cartColQty")->width(), 120);
    EXPECT_EQ(part<QLabel>("cartColPrice")->width(), 50);
    EXPECT_EQ(part<QLabel>("cartColTotal")->width(), 58);
    EXPECT_TRUE(panel->guide()->isVisible());
    EXPECT_EQ(part<QLabel>("cartEmptyTitle")->text(), QStringLiteral("New order"));
    QStringList steps;
    for (const char *name : {"cartStep1", "cartStep2", "cartStep3"})
        steps << part<EmptyCartStep>(name)->label();
    EXPECT_EQ(steps, (QStringList{"Select table", "Add a product", "Send or pay"}));

    EXPECT_EQ(lineValue("cartDiscountLine"), QStringLiteral("0.00 (0%)"));
    // Set-up put the service charge at zero, which hides the line instead of showing a zero
    // amount.
    EXPECT_FALSE(part("cartServiceLine")->isVisible());
    EXPECT_EQ(lineValue("cartBillLine"), QStringLiteral("0.00 ₼"));
    EXPECT_FALSE(part("cartSend")->isEnabled());
    EXPECT_FALSE(part("cartPay")->isEnabled());
    // Printing a bill needs a table, and the cleared cart has none.
    EXPECT_FALSE(part("cartPrintBill")->isVisible());
    EXPECT_FALSE(part("cartAttachedBanner")->isVisible());
    // The press effect has to go off together with the buttons, or a disabled button would still
    // react to a finger.
    for (PressScale *press : panel->findChildren<PressScale *>())
        EXPECT_FALSE(press->pressEnabled());

    // The icon breathes only while the guide is shown.
    AnimatedBrandIcon *icon = panel->guide()->icon();
    EXPECT_TRUE(icon->isAnimating());
    fillCart({line("p1", "Plov", 8)});
    EXPECT_FALSE(panel->guide()->isVisible());
    EXPECT_FALSE(icon->isAnimating());
    // Stopping must leave no child objects behind on the icon, so a helper object parented to it
    // may not outlive the animation.
    EXPECT_TRUE(icon->findChildren<QObject *>().isEmpty());
    cart().clear();
    EXPECT_TRUE(icon->isAnimating());

    // The language is followed without reopening.
    updateSettings(QStringLiteral("az"), std::nullopt);
    // Read from the same panel right after the settings update returned: the texts change in
    // place.
    EXPECT_EQ(part<QLabel>("cartColName")->text(), QStringLiteral("Ad"));
    EXPECT_EQ(part<QLabel>("cartEmptyTitle")->text(), QStringLiteral("Yeni sifariş"));
    EXPECT_EQ(part<TotalsLine>("cartDiscountLine")->label(), QStringLiteral("Endirim"));
}

// Records where the widgets of a window paint, in the window's coordinates.
class PaintRecorder : public QObject
{
public:
    // Watches the window and the descendants it has at this moment; findChildren() searches all
    // levels but leaves out the window itself. Widgets created later are not recorded, so the
    // window must be complete first.
    explicit PaintRecorder(QWidget &window)
        : m_window(window)
    {
        window.installEventFilter(this);
        for (QWidget *child : window.findChildren<QWidget *>())
            child->installEventFilter(this);
    }
    // A paint event's region is in the coordinates of the widget that paints. Moving it by the
    // widget's origin in the window makes the regions of different widgets comparable, so they can
    // be united.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *widget = static_cast<QWidget *>(watched);
            const QRegion region = static_cast<QPaintEvent *>(event)->region();
            painted += region.translated(widget->mapTo(&m_window, QPoint(0, 0)));
            ++paints[widget];
        }
        // Returning true would swallow the event and the widget would not paint.
        return false;
    }
    QRegion painted;
    // Counts paint events per widget. A widget that never painted has no entry, and value() then
    // gives 0.
    QHash<QWidget *, int> paints;

private:
    // Held by reference, so the window has to outlive the recorder.
    QWidget &m_window;
};

// The selling screen waits on an empty cart for hours: the icon's breath is a
// few frames a second, each redrawing the icon's own square and nothing else,
// from a glyph drawn once.
TEST_F(CartPanelTest, TheEmptyCartIconRedrawsOnlyItsSquareAFewTimesASecond)
{
    AnimatedBrandIcon *icon = panel->guide()->icon();
    ASSERT_TRUE(icon->isAnimating());
    // Integer division gives 66 ms, so at most about 15 frames a second.
    EXPECT_GE(icon->frameInterval(), 1000 / 15);
    QTest::qWait(300); // the window's first pictures
    const int glyphs = icon->glyphsDrawn();
    // One glyph after some 300 ms of animation: the frames so far shared it.
    EXPECT_EQ(glyphs, 1);

    PaintRecorder recorder(window);
    QTest::qWait(1000);
    const QRect square(icon->mapTo(&window, QPoint(0, 0)), icon->size());
    // At 66 ms a frame, one second holds 15 whole intervals, so 16 paints is the most that a
    // window of this length can catch. The lower bound just asks that the icon moves at all.
    EXPECT_GE(recorder.paints.value(icon), 2) << "the icon still breathes";
    EXPECT_LE(recorder.paints.value(icon), 16);
    // The bounding rectangle of all recorded paints: a single stray repaint elsewhere stretches it
    // past the square and fails the check.
    EXPECT_TRUE(square.contains(recorder.painted.boundingRect()))
            << "painted beyond the icon: " << recorder.painted.boundingRect().x() << ","
            << recorder.painted.boundingRect().y() << " " << recorder.painted.boundingRect().width()
            << "x" << recorder.painted.boundingRect().height();
    // Qt redraws the parent beneath a child that is not opaque. A count of zero therefore means
    // that the icon fills its own background, and the pixel comparison below checks that this
    // background matches.
    EXPECT_EQ(recorder.paints.value(panel), 0) << "the panel beneath the icon was redrawn";
    // The ground it paints is the panel's: its corners, beyond the halo, match
    // the panel beside it.
    const QImage picture = window.grab().toImage();
    const QPoint corner = icon->mapTo(&window, QPoint(0, 0));
    // The icon's top left pixel against the panel's pixel just left of it.
    EXPECT_EQ(picture.pixel(corner), picture.pixel(corner - QPoint(1, 0)));
    // The icon's last column is width - 1, so x = width is the first pixel of the panel to its
    // right, in the same bottom row.
    EXPECT_EQ(picture.pixel(corner + QPoint(icon->width() - 1, icon->height() - 1)),
              picture.pixel(corner + QPoint(icon->width(), icon->height() - 1)));
    EXPECT_EQ(icon->glyphsDrawn(), glyphs) << "the glyph is drawn again at each frame";
    // Each step of the two beats is drawn once; a frame seen again is copied.
    const int pictures = icon->picturesDrawn();
    EXPECT_GE(pictures, 2);
    // The two durations together, divided by the frame interval, give the number of different
    // frames in a full cycle. A count above that would mean that frames are drawn again in later
    // cycles.
    EXPECT_LE(pictures,
              (CartPanelStyle::kPulseMs + CartPanelStyle::kHaloMs) / icon->frameInterval());
    // repaint() paints at once, without returning to the event loop. No timer can advance the
    // animation in between, so both calls show the current frame.
    icon->repaint();
    icon->repaint();
    EXPECT_EQ(icon->picturesDrawn(), pictures) << "a frame seen again was drawn anew";

    // A minimised window, like a hidden guide, stops it.
    window.hide();
    // Hiding the window hides its children too, and the icon has to react to that alone: the cart
    // and the guide have not changed.
    EXPECT_FALSE(icon->isAnimating());
    window.show();
    EXPECT_TRUE(icon->isAnimating());
}

TEST_F(CartPanelTest, TotalsFollowTheLinesAndTheServiceChargeOnTheSubtotal)
{
    // 3.00 and a modifier of 0.50 make 3.50; the 10% discount applies to the modifier as well, so
    // 0.35 comes off.
    CartItem withModifier = line("p2", "Kabab", 3, 1, 10);
    withModifier.modifiers = {{QStringLiteral("m1"), QStringLiteral("Sous"), 0.5}};
    struct Case
    {
        const char *name;
        QList<CartItem> lines;
        // The service charge as a percentage, set anew for each case.
        double service;
        // The amount taken off, then its share of the subtotal as a whole percentage.
        QString discount;
        QString serviceLine; // empty: hidden
        double bill;
    };
    // "all free" has a subtotal of zero, so its discount share cannot be computed by division and
    // reads 0%, although the line carries 50%. "service before discounts": 10% of the full 10.00
    // is 1.00, not 10% of the discounted 5.00, so the bill is 5.00 + 1.00 = 6.00. "no service":
    // 0.35 of 12.50 is 2.8%, shown as 3%, and 12.50 - 0.35 = 12.15.
    const Case cases[] = {
            {"all free", {line("f1", "Su", 0, 2, 50)}, 0, "0.00 (0%)", "", 0},
            {"ten percent", {line("p1", "Plov", 25, 1, 10)}, 0, "2.50 (10%)", "", 22.5},
            {"service before discounts",
             {line("p1", "Plov", 10, 1, 50)},
             10,
             "5.00 (50%)",
             "1.00 ₼ (10%)",
             6.0},
            {"half percent service",
             {line("p1", "Plov", 12)},
             12.5,
             "0.00 (0%)",
             "1.50 ₼ (12.5%)",
             13.5},
            // 9.00 + 3.50 less 0.35: the bill is the sum of the line totals.
            {"no service", {line("p3", "Dolma", 4.5, 2), withModifier}, 0, "0.35 (3%)", "", 12.15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The service charge outlasts fillCart(), so each case sets its own, zero included.
        updateSettings(std::nullopt, c.service);
        fillCart(c.lines);
        EXPECT_EQ(lineValue("cartDiscountLine"), c.discount);
        EXPECT_EQ(part("cartServiceLine")->isVisible(), !c.serviceLine.isEmpty());
        if (!c.serviceLine.isEmpty())
            EXPECT_EQ(lineValue("cartServiceLine"), c.serviceLine);
        // The line's text and the amount on the pay button are checked without any wait: both
        // report the final value at once, even while the picture still moves.
        EXPECT_EQ(lineValue("cartBillLine"), AnimatedAmount::format(c.bill, 2) + " ₼");
        EXPECT_NEAR(part<AnimatedAmount>("cartPayAmount")->value(), c.bill, 1e-9);
    }
    // The bill glides to its value.
    auto *bill = part<AnimatedAmount>("totalsAmount");
    // The displayed text does take time, hence the polling. 12.15 is the bill of the last case in
    // the table, so a case added after it changes the number expected here.
    EXPECT_TRUE(QTest::qWaitFor([bill] { return bill->text() == "12.15 ₼"; }, 2000));
}

TEST_F(CartPanelTest, ADeliveryFeeHasItsOwnLineAndIsBilledOnce)
{
    updateSettings(std::nullopt, 10);
    fillCart({line("p1", "Plov", 12)});
    EXPECT_FALSE(part("cartDeliveryLine")->isVisible());
    // 12.00 and 10% service charge: 12.00 + 1.20.
    EXPECT_EQ(lineValue("cartBillLine"), QStringLiteral("13.20 ₼"));

    // 12.00 of lines, 1.20 of service charge and a fee of 3.00.
    cart().setDeliveryDetails({.deliveryFee = 3.0});
    EXPECT_TRUE(part("cartDeliveryLine")->isVisible());
    EXPECT_EQ(lineValue("cartDeliveryLine"), QStringLiteral("3.00 ₼"));
    // The fee stays out of the service charge: 10% of 15.00 would be 1.50 and the bill 16.50. It
    // is added after the charge, and once.
    EXPECT_EQ(lineValue("cartBillLine"), QStringLiteral("16.20 ₼"));
    EXPECT_NEAR(part<AnimatedAmount>("cartPayAmount")->value(), 16.2, 1e-9);

    // Taking the fee away has its own flag. The line then disappears instead of showing 0.00, and
    // the bill returns to its earlier value.
    cart().setDeliveryDetails({.clearFee = true});
    EXPECT_FALSE(part("cartDeliveryLine")->isVisible());
    EXPECT_EQ(lineValue("cartBillLine"), QStringLiteral("13.20 ₼"));
}

TEST_F(CartPanelTest, RowsShowWhatEachLineCarries)
{
    // Modifiers count towards the unit price: 5.00 + 0.25 + 0.25 = 5.50, which is the price shown.
    // Two of them make 11.00, and the 10% discount leaves a total of 9.90.
    CartItem dressed = line("p1", "Toyuq şorbası", 5, 2, 10);
    dressed.modifiers = {{QStringLiteral("m1"), QStringLiteral("Limon"), 0.25},
                         {QStringLiteral("m2"), QStringLiteral("Çörək"), 0.25}};
    dressed.notes = QStringLiteral("az duzlu");
    CartItem combo = line("combo:c1", "Ailə menyusu", 24);
    combo.product.description = QStringLiteral("Burger • Kola ×2");
    // Nothing but the "combo:" prefix of the product id marks this line as a combo. Without a
    // description it gets the badge but no list of components.
    CartItem bareCombo = line("combo:c2", "Səhər yeməyi", 9);
    // A fractional quantity is written with two decimals, and 2.5 × 8.00 gives 20.00.
    CartItem weighed = line("p2", "Pendir", 8, 2.5);
    fillCart({dressed, combo, bareCombo, weighed});
    ASSERT_EQ(rows().size(), 4);

    struct Expected
    {
        bool badge;
        QString components, modifiers, discount, note, qty, price, total;
    };
    const QString none = QStringLiteral("<none>");
    // One entry per line, in cart order. `none` demands that the widget is absent, not merely
    // empty.
    const Expected expected[] = {
            {false, none, "Limon, Çörək", "↓ 10% discount", "✎ az duzlu", "2", "5.50", "9.90"},
            {true, "🍱 Burger • Kola ×2", none, none, none, "1", "24.00", "24.00"},
            {true, none, none, none, none, "1", "9.00", "9.00"},
            {false, none, none, none, none, "2.50", "8.00", "20.00"},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        CartLineRow *row = rows().at(i);
        const Expected &e = expected[i];
        EXPECT_EQ(rowText(row, "lineName"), cartLines().at(i).product.name);
        EXPECT_EQ(row->findChild<QWidget *>(QStringLiteral("lineComboBadge")) != nullptr, e.badge);
        EXPECT_EQ(rowText(row, "lineComponents"), e.components);
        EXPECT_EQ(rowText(row, "lineModifiers"), e.modifiers);
        EXPECT_EQ(rowText(row, "lineDiscount"), e.discount);
        EXPECT_EQ(rowText(row, "lineNote"), e.note);
        EXPECT_EQ(rowText(row, "lineQty"), e.qty);
        EXPECT_EQ(rowText(row, "linePrice"), e.price);
        EXPECT_EQ(rowText(row, "lineTotal"), e.total);
    }
    EXPECT_TRUE(rows().at(0)->findChild<ClampedText *>("lineNote")->font().italic());
    EXPECT_EQ(rows().at(0)->findChild<QWidget *>("lineStepper")->width(), 120);
    // Every button of a line is a finger's size.
    for (const char *name : {"qtyMinus", "qtyPlus", "lineDelete"}) {
        QWidget *button = rows().at(0)->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        EXPECT_GE(button->width(), AppTheme::kMinTouchSize) << name;
        EXPECT_GE(button->height(), AppTheme::kMinTouchSize) << name;
    }
    // Values stand under their titles once the rows are laid out.
    QApplication::processEvents();
    // Both edges are converted to the panel's coordinates; a row and the header have different
    // parents, so their own x values could not be compared.
    const auto rightEdge = [this](QWidget *w) { return w->mapTo(panel, w->rect().topRight()).x(); };
    EXPECT_EQ(rightEdge(rows().at(0)->findChild<QWidget *>("lineTotal")),
              rightEdge(part("cartColTotal")));
}

TEST_F(CartPanelTest, TheStepperChangesTheQuantityAndRemovesALineAtZeroWithoutAToast)
{
    // The second line holds half a unit, less than one step of the minus button.
    fillCart({line("p1", "Plov", 8), line("p2", "Pendir", 6, 0.5)});
    clickInRow(0, "qtyPlus");
    // The first line goes from 1 to 2 here, then with two presses of minus to 1 and to 0, where it
    // is removed.
    EXPECT_EQ(cartLines().at(0).quantity, 2);
    EXPECT_EQ(rowText(rows().at(0), "lineQty"), QStringLiteral("2"));
    clickInRow(0, "qtyMinus");
    clickInRow(0, "qtyMinus");
    ASSERT_EQ(cartLines().size(), 1);
    EXPECT_EQ(cartLines().at(0).product.id, QStringLiteral("p2"));
    // The half-unit line has moved up to row 0. One step down from 0.5 would be below zero, and
    // that removes the line as zero does.
    clickInRow(0, "qtyMinus");
    EXPECT_TRUE(cartLines().isEmpty());
    // Removing through the stepper offers no undo toast, unlike the delete button.
    EXPECT_FALSE(TopToast::current());
}

TEST_F(CartPanelTest, DeleteRemovesAtOnceAndTheLastToastsUndoPutsThatLineBack)
{
    // Quantity, discount, modifier and note are all set, so that the comparison after the undo
    // notices if the line comes back without one of them.
    CartItem soup = line("p1", "Şorba", 4, 2, 15);
    soup.modifiers = {{QStringLiteral("m1"), QStringLiteral("Limon"), 0.2}};
    soup.notes = QStringLiteral("isti");
    const CartItem plov = line("p2", "Plov", 8);
    const CartItem tea = line("p3", "Çay", 1.5, 3);
    // Finds the action button of the toast showing now. If there is no toast, the assertion leaves
    // this lambda and the test goes on.
    const auto undo = [] {
        ASSERT_TRUE(TopToast::current());
        click(TopToast::current()->findChild<QWidget *>(QStringLiteral("TopToastAction")));
    };

    fillCart({soup, plov, tea});
    clickInRow(0, "lineDelete");
    EXPECT_EQ(cartLines(), (QList<CartItem>{plov, tea}));
    EXPECT_EQ(toastText(), QStringLiteral("Şorba deleted"));
    undo();
    // The soup returns to index 0, not to the end of the list.
    EXPECT_EQ(cartLines(), (QList<CartItem>{soup, plov, tea}));
    EXPECT_FALSE(TopToast::current());

    // Two deletes: only the second toast remains, and it brings back only its line.
    clickInRow(0, "lineDelete");
    // The first delete left plov and tea, so row 1 is now the tea. Its undo puts the tea back
    // behind the plov and leaves the soup deleted.
    clickInRow(1, "lineDelete");
    EXPECT_EQ(toastText(), QStringLiteral("Çay deleted"));
    undo();
    EXPECT_EQ(cartLines(), (QList<CartItem>{plov, tea}));

    // The cart emptied meanwhile: the line comes back as the only one.
    clickInRow(1, "lineDelete");
    // The tea was deleted from index 1, a position the emptied cart no longer has. The undo must
    // still insert it instead of failing on the index.
    cart().clear();
    undo();
    EXPECT_EQ(cartLines(), (QList<CartItem>{tea}));
}

TEST_F(CartPanelTest, OnlyARowWithANewPositionOrProductEnters)
{
    // Reads the "entering" property from each row, in order, so one list shows which rows are
    // marked as new after the last change.
    const auto entering = [this] {
        QList<bool> out;
        for (CartLineRow *row : rows())
            out << row->property("entering").toBool();
        return out;
    };
    CartNotifier &cart = this->cart();
    cart.addProduct(line("p1", "Plov", 8).product);
    EXPECT_EQ(entering(), (QList<bool>{true}));
    clickInRow(0, "qtyPlus");
    // Same product at the same position: a changed quantity does not count as new.
    EXPECT_EQ(entering(), (QList<bool>{false}));
    cart.addProduct(line("p2", "Çay", 1).product);
    EXPECT_EQ(entering(), (QList<bool>{false, true}));
    updateSettings(QStringLiteral("az"), std::nullopt);
    // A change of language renews the texts and must not mark the rows as new.
    EXPECT_EQ(entering(), (QList<bool>{false, false}));
    // The tea moves up: a new position, so it enters again.
    clickInRow(0, "lineDelete");
    // The product is the same as before, but its index went from 1 to 0.
    EXPECT_EQ(entering(), (QList<bool>{true}));
}

TEST_F(CartPanelTest, ATapOnARowOpensItsSheet)
{
    fillCart({line("p1", "Plov", 8), line("p2", "Çay", 1.5, 2)});
    QApplication::processEvents(); // the rows laid out, as a finger finds them
    // The click goes to the name label, not to the row itself, so it also checks that the texts
    // let a tap through to the row.
    click(rows().at(1)->findChild<QWidget *>("lineName"));
    ItemActionDialog *sheet = visibleWidget<ItemActionDialog>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLabel *>("itemName")->text(), QStringLiteral("Çay"));
    // Closing may delete the dialog. The guarded pointer then turns null, so the wait below
    // accepts a dialog that is gone as well as one that is hidden.
    QPointer<ItemActionDialog> guard(sheet);
    click(sheet->findChild<QPushButton *>("itemCancel"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !guard || !guard->isVisible(); }, 3000));
    // Pressing the stepper is no tap on the row.
    clickInRow(0, "qtyPlus");
    EXPECT_TRUE(noneVisible<ItemActionDialog>());
}

// A finger that lands a little off the stepper's or delete's icon presses
// the button or nothing; it never opens the line's sheet.
TEST_F(CartPanelTest, ATapBesideTheStepperOrDeleteNeverOpensTheSheet)
{
    // A gap point lies two pixels outside the control, an edge point just inside it.
    enum class X { centre, leftGap, leftEdge, rightEdge, rightGap };
    enum class Y { middle, rowTop, rowBottom };
    enum class Then { nothing, minus, plus, deleted };
    // The points above and below an icon still press the button, so a button has to fill the
    // height of its row. The quantity and the gaps beside the buttons take the tap and do nothing
    // with it.
    const struct
    {
        const char *name;
        const char *control;
        X x;
        Y y;
        Then then;
    } cases[] = {
            {"on the minus", "qtyMinus", X::centre, Y::middle, Then::minus},
            {"above the minus's icon", "qtyMinus", X::centre, Y::rowTop, Then::minus},
            {"below the minus's icon", "qtyMinus", X::centre, Y::rowBottom, Then::minus},
            {"in the gap left of the minus", "qtyMinus", X::leftGap, Y::middle, Then::nothing},
            {"on the quantity", "lineQty", X::centre, Y::middle, Then::nothing},
            {"just right of the minus", "qtyMinus", X::rightGap, Y::middle, Then::nothing},
            {"on the plus's far edge", "qtyPlus", X::rightEdge, Y::middle, Then::plus},
            {"in the gap right of the plus", "qtyPlus", X::rightGap, Y::middle, Then::nothing},
            {"in the gap left of delete", "lineDelete", X::leftGap, Y::middle, Then::nothing},
            {"on delete's edge", "lineDelete", X::leftEdge, Y::middle, Then::deleted},
            {"above delete's icon", "lineDelete", X::centre, Y::rowTop, Then::deleted},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Three units make the outcomes distinct: 2 after minus, 4 after plus, 3 after nothing,
        // and no line after delete.
        fillCart({line("p1", "Plov", 8, 3)});
        // The undo toast of a case before sits at the window's top right, over
        // the delete column; a finger would press the toast there.
        if (QWidget *toast = TopToast::current())
            toast->hide();
        QApplication::processEvents();
        ASSERT_EQ(rows().size(), 1);
        CartLineRow *row = rows().at(0);
        auto *control = row->findChild<QWidget *>(QString::fromLatin1(c.control));
        ASSERT_TRUE(control);
        // The control's rectangle in the row's coordinates, since the points above and below are
        // measured from the row's edges.
        const QRect box(control->mapTo(row, QPoint(0, 0)), control->size());
        // QRect::right() is the last column inside the rectangle, so adding 2 lands outside it and
        // subtracting 1 stays within.
        const int x = c.x == X::centre ? box.center().x()
                : c.x == X::leftGap    ? box.left() - 2
                : c.x == X::leftEdge   ? box.left() + 1
                : c.x == X::rightEdge  ? box.right() - 1
                                       : box.right() + 2;
        const int y = c.y == Y::middle ? box.center().y()
                : c.y == Y::rowTop     ? 2
                                       : row->height() - 3;
        // Through the window, as a finger's press arrives: the widget under it takes it.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          row->mapTo(&window, QPoint(x, y)));
        QApplication::processEvents();
        const bool sheetOpened = !noneVisible<ItemActionDialog>();
        // A non-fatal check, so that the clean-up at the end of the loop still runs and one wrong
        // case does not spoil the next.
        EXPECT_FALSE(sheetOpened);
        if (c.then == Then::deleted) {
            EXPECT_TRUE(cartLines().isEmpty());
        } else {
            ASSERT_EQ(cartLines().size(), 1);
            EXPECT_EQ(cartLines().at(0).quantity,
                      c.then == Then::minus          ? 2
                              : c.then == Then::plus ? 4
                                                     : 3);
        }
        // A sheet opened anyway is closed before the next case.
        if (sheetOpened) {
            QPointer<ItemActionDialog> sheet = visibleWidget<ItemActionDialog>();
            click(sheet->findChild<QPushButton *>("itemCancel"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }, 3000));
        }
    }
}

TEST_F(CartPanelTest, ButtonsAndTheBannerFollowLinesTableAndAttachedOrder)
{
    struct Case
    {
        const char *name;
        bool lines;
        bool table;
        bool attached;
        bool send, pay, printBill, banner;
    };
    // Send needs lines. Pay needs lines and no attached order. The bill can be printed with a
    // table and no attached order, even when the cart is empty. The banner depends on the attached
    // order alone.
    const Case cases[] = {
            {"empty", false, false, false, false, false, false, false},
            {"empty at a table", false, true, false, false, false, true, false},
            {"lines at a table", true, true, false, true, true, true, false},
            {"lines, no table", true, false, false, true, true, false, false},
            {"attached with lines", true, true, true, true, false, false, true},
            {"attached, empty", false, true, true, false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Filling starts by clearing the cart, which also drops the table and the attached order
        // of the case before. Without that, "lines, no table" would inherit a table.
        fillCart(c.lines ? QList<CartItem>{line("p1", "Plov", 8)} : QList<CartItem>{});
        CartNotifier &cart = this->cart();
        if (c.table)
            cart.setTable(QStringLiteral("t5"));
        if (c.attached)
            cart.attachToOrder(QStringLiteral("Masa 5 · #12"), QStringLiteral("o-12"),
                               QStringLiteral("DINE_IN"), QStringLiteral("t5"));
        EXPECT_EQ(part("cartSend")->isEnabled(), c.send);
        EXPECT_EQ(part("cartPay")->isEnabled(), c.pay);
        EXPECT_EQ(part("cartPrintBill")->isVisible(), c.printBill);
        EXPECT_EQ(part("cartAttachedBanner")->isVisible(), c.banner);
        QList<bool> pressable;
        for (PressScale *press : panel->findChildren<PressScale *>())
            pressable << press->pressEnabled();
        // Exactly two press effects are expected, found in the order Send, then Pay.
        EXPECT_EQ(pressable, (QList<bool>{c.send, c.pay}));
    }
    EXPECT_EQ(part<ClampedText>("cartAttachedText")->text(),
              QStringLiteral("Adding to order: Masa 5 · #12"));
    // Payment is twice as wide as Send.
    EXPECT_NEAR(double(part("cartPay")->width()) / part("cartSend")->width(), 2.0, 0.05);

    // Closing the banner detaches the cart; its lines stay.
    fillCart({line("p1", "Plov", 8)});
    // An order without a label is allowed: the banner then shows its prefix alone.
    cart().attachToOrder(std::nullopt, QStringLiteral("o-12"), std::nullopt, std::nullopt);
    EXPECT_EQ(part<ClampedText>("cartAttachedText")->text(), QStringLiteral("Adding to order: "));
    click(part("cartDetach"));
    EXPECT_FALSE(cart().state().attachedOrderId);
    EXPECT_EQ(cartLines().size(), 1);
    // Pay was off because of the attached order, so detaching has to switch it on again without
    // touching the lines.
    EXPECT_TRUE(part("cartPay")->isEnabled());
}

TEST_F(CartPanelTest, EachButtonRunsItsActionOnceUntilItHasFinished)
{
    // Lines and a table but no attached order: the one combination in which all three buttons can
    // be pressed.
    fillCart({line("p1", "Plov", 8)});
    cart().setTable(QStringLiteral("t5"));
    for (const char *name : {"cartSend", "cartPay", "cartPrintBill"}) {
        SCOPED_TRACE(name);
        auto *button = part<QPushButton>(name);
        const qsizetype before = recorded.calls.size();
        click(button);
        ASSERT_EQ(recorded.calls.size(), before + 1);
        // The action receives the panel, not the button that was pressed.
        EXPECT_EQ(recorded.contexts.last(), panel);
        EXPECT_FALSE(button->isEnabled());
        // A second press while it runs does nothing; a cart change keeps it off.
        click(button);
        // A cart change makes the panel work out its buttons again. The one whose action is still
        // running must stay off, although the cart alone would allow it.
        cart().addProduct(line("p2", "Çay", 1).product);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(recorded.calls.size(), before + 1);
        // Runs the finish callback just stored, as a real action would at its end.
        recorded.finishers.last()();
        EXPECT_TRUE(button->isEnabled());
    }
    EXPECT_EQ(recorded.calls, (QStringList{"send", "pay", "printBill"}));

    // An action that ends after the panel has gone finds nothing to redraw.
    click(part("cartSend"));
    // Deleting a child widget also removes it from its parent, so the window will not delete it a
    // second time.
    delete panel;
    panel = nullptr;
    // The callback outlives the panel and must notice by itself that the panel is gone.
    recorded.finishers.last()();
}

// Puts two free tables in the database, so that the picker opened from the guide has tiles to tap.
class CartGuideTest : public CartPanelTest
{
protected:
    // The tables are emptied before the inserts, so rows left over from elsewhere cannot clash
    // with the ids t1 and t2 or add further tiles.
    void SetUp() override
    {
        CartPanelTest::SetUp();
        clearTables();
        AppDatabase &db = TerminalServices::current().database();
        for (const auto &[id, number] : {std::pair{"t1", "1"}, std::pair{"t2", "2"}})
            waitOrThrow(db.restaurantTables().insert(RestaurantTablesCompanion::insert(
                    QString::fromLatin1(id), QStringLiteral("t-cart"), QString::fromLatin1(number),
                    {.floor = QStringLiteral("Salon"),
                     .capacity = 4,
                     .status = QStringLiteral("FREE")})));
    }
    // The base class goes first because it waits for the detached tasks; the rows are deleted once
    // those have ended.
    void TearDown() override
    {
        CartPanelTest::TearDown();
        clearTables();
    }
    // Removes every row of the table, not just the two inserted here.
    static void clearTables()
    {
        waitOrThrow(TerminalServices::current().database().customStatement(
                QStringLiteral("DELETE FROM restaurant_tables")));
    }
    // Taps step 1 and then the table tile `id`, or closes the picker.
    void chooseTable(const char *id)
    {
        click(part("cartStep1"));
        QPointer<TableSelectorDialog> picker = visibleWidget<TableSelectorDialog>();
        ASSERT_TRUE(picker);
        // With a null `id` this is the bare prefix and goes unused: the search below then looks
        // for the close button.
        const QString tile = QStringLiteral("table-") + QString::fromLatin1(id);
        QWidget *target = nullptr;
        // The dialog can be visible before its tiles are, hence a second wait, looking the tile up
        // again at each try.
        ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    target = picker->findChild<QWidget *>(id ? tile : QStringLiteral("tableClose"));
                    return target && target->isVisible();
                },
                5000));
        click(target);
        // The wait also runs the event loop, which gives whatever follows the closing of the
        // picker a chance to start.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picker || !picker->isVisible(); }, 3000));
    }
};

TEST_F(CartGuideTest, StepOneSetsTheTableThenAsksTheGuestsOnlyWhenTheCartHasNoCount)
{
    // Closing the picker without a choice leaves the table unset and does not lead on to the
    // question about guests.
    chooseTable(nullptr);
    EXPECT_FALSE(cart().state().tableId);
    EXPECT_TRUE(noneVisible<GuestCountPicker>());

    chooseTable("t1");
    EXPECT_EQ(cart().state().tableId, std::optional<QString>("t1"));
    GuestCountPicker *guests = visibleWidget<GuestCountPicker>();
    ASSERT_TRUE(guests);
    // Without a count in the cart the picker starts at zero.
    EXPECT_EQ(guests->count(), 0);
    QPointer<GuestCountPicker> guard(guests);
    click(guests->findChild<QPushButton *>("guestChip3"));
    click(guests->findChild<QPushButton *>("guestSave"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !guard || !guard->isVisible(); }, 3000));
    EXPECT_EQ(cart().state().guestCount, std::optional<int>(3));

    // With a count already there, another table leaves it alone.
    chooseTable("t2");
    EXPECT_EQ(cart().state().tableId, std::optional<QString>("t2"));
    // noneVisible() does not wait, so a guest picker opened by a pending event has to get its turn
    // first.
    QApplication::processEvents();
    EXPECT_TRUE(noneVisible<GuestCountPicker>());
    EXPECT_EQ(cart().state().guestCount, std::optional<int>(3));
}

} // namespace
