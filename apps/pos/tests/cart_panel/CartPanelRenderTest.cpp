/*
 * Builds the real selling screen on a seeded catalog, saves pictures of the cart and measures the
 * Send button in four languages at two window widths. The pictures are not compared with anything;
 * the tests check that they could be saved. Both tests work on the shared TerminalServices, so
 * they empty and reseed the catalog at the start and empty it again at the end, along with
 * resetting the charge or the language they changed. Each picture or measurement comes after
 * settled(), because rows slide in and amounts count up over time.
 */
#include "features/pos/PosScreen.h"
#include "features/pos/cart/CartPanel.h"
#include "features/pos/cart/CartTotals.h"

#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/database/AppDatabase.h"
#include "core/catalog/CatalogFeeds.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "core/settings/SettingsService.h"
#include "platform/theme/AppFonts.h"
#include "theme/AppTheme.h"
#include "uikit/AnimatedAmount.h"
#include "uikit/SlideFadeIn.h"
#include "uikit/ThemeApplication.h"

#include "fixtures/CatalogSeed.h"
#include "fixtures/StandInFrame.h"
#include "TaskWait.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include "TestPaths.h"
#include "platform/i18n/keys/cart.h"

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// Waits for each delete, so the tables are empty on return and can be seeded at once. The table
// names are joined into the statement because SQL parameters can stand for values but not for
// table names.
void clearCatalog()
{
    for (const char *table :
         {"categories", "combo_categories", "products", "combos", "restaurant_tables"})
        waitOrThrow(TerminalServices::current().database().customStatement(
                QStringLiteral("DELETE FROM ") + QLatin1String(table)));
}

// Starts from the current settings and returns once the update is done. It also sets the locale to
// English, so a call that resets the charge to 0 does not bring back an earlier locale.
void setService(double percent)
{
    SettingsService &settings = TerminalServices::current().settings();
    QCoro::waitFor(settings.update(settings.state().copyWith(
            {.serviceChargePercent = percent, .locale = QStringLiteral("en")})));
}

// Waits until no row is still entering and the amounts have reached their values.
bool settled(QWidget *screen)
{
    // The widgets are looked up again on each poll, as rows can appear or go while waiting. Hidden
    // ones are skipped so they cannot hold up the result. Returns false if something is still
    // moving after 3 seconds.
    return QTest::qWaitFor(
            [screen] {
                for (SlideFadeIn *slide : screen->findChildren<SlideFadeIn *>())
                    if (slide->isVisible() && slide->progress() < 1.0)
                        return false;
                for (AnimatedAmount *amount : screen->findChildren<AnimatedAmount *>())
                    if (amount->isVisible() && amount->shownValue() != amount->value())
                        return false;
                return true;
            },
            3000);
}

// The selling screen with the demo catalog, once with an empty cart and once
// with modifiers, a combo, discounts, a note and a 10 % service charge.
TEST(CartPanelRenderTest, TheCartInsideTheSellingScreen)
{
    AppFonts::loadInter();
    applyThemeToApplication(AppTheme::current());
    clearCatalog();
    CatalogSeed::loadInto(TerminalServices::current().database());
    setService(0);
    PosScreenDeps deps;
    deps.go = [](const QString &) {};
    deps.push = [](const QString &) {};
    deps.afterFirstFrame = [] {};
    // Each cart action reports its end at once and does nothing else, so the screen can be built
    // without printing or sending.
    const auto nothing = [](QWidget *, std::function<void()> finished) { finished(); };
    deps.cartActions = CartPanelActions{nothing, nothing, nothing};
    StandInFrame frame;
    CartNotifier &cart = frame.sellingData->cart();
    PosScreen screen(TerminalServices::current().authService(), frame.pos(), std::move(deps));
    screen.resize(1366, 768);
    screen.show();
    const QString out = testOutputPath(QStringLiteral("cart"));
    ASSERT_TRUE(QDir().mkpath(out));
    // settled() is also true while there are no rows at all, so the wait for the categories has to
    // come first or the picture could show a screen without its catalog.
    ASSERT_TRUE(QTest::qWaitFor(
            [&frame] { return frame.sellingData->categories().state().hasData(); }, 5000));
    ASSERT_TRUE(settled(&screen));
    EXPECT_TRUE(screen.grab().save(out + QStringLiteral("/cart_empty.png")));

    setService(10);
    cart.setTable(QStringLiteral("t-render"));
    CartProduct soup{
            .id = QStringLiteral("p-soup"), .name = QStringLiteral("Mərci şorbası"), .price = 4.5};
    cart.addProduct(
            soup,
            {.modifiers = {{QStringLiteral("m1"), QStringLiteral("Limon"), 0.3},
                           {QStringLiteral("m2"), QStringLiteral("Qızardılmış çörək"), 0.5}},
             .notes = QStringLiteral("az duzlu"),
             .quantity = 2});
    // The combo goes in as an ordinary product: its id carries the "combo:" prefix and its
    // contents are plain text in the description.
    cart.addProduct(CartProduct{.id = QStringLiteral("combo:c1"),
                                .name = QStringLiteral("Ailə menyusu"),
                                .description = QStringLiteral("Plov • Dolma • Ayran ×2"),
                                .price = 32});
    // Half a unit, so the picture also covers a quantity that is not whole.
    cart.addProduct(CartProduct{.id = QStringLiteral("p-cheese"),
                                .name = QStringLiteral("Motal pendiri"),
                                .price = 7.2},
                    {.quantity = 0.5});
    // Discounts go by position, so the order of the calls above matters: 0 is the soup at 10 %, 1
    // the combo at 15 %, and the cheese stays at full price.
    cart.applyDiscountToItem(0, 10);
    cart.applyDiscountToItem(1, 15);
    ASSERT_TRUE(settled(&screen));
    EXPECT_TRUE(screen.grab().save(out + QStringLiteral("/cart_lines.png")));

    cart.clear();
    setService(0);
    clearCatalog();
}

// Send's word is whole in every language and at the narrow window: the icon
// gives way before a letter is cut.
TEST(CartPanelRenderTest, SendIsReadWholeInEveryLanguage)
{
    AppFonts::loadInter();
    applyThemeToApplication(AppTheme::current());
    clearCatalog();
    CatalogSeed::loadInto(TerminalServices::current().database());
    const QString out = testOutputPath(QStringLiteral("cart"));
    ASSERT_TRUE(QDir().mkpath(out));
    for (const char *language : {"az", "ru", "en", "tr"}) {
        for (const int width : {1366, 1024}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(width));
            // Set before the screen is built, so its texts and sizes are made in this language
            // from the start.
            translationsProvider().setLanguage(QString::fromLatin1(language));
            PosScreenDeps deps;
            deps.go = [](const QString &) {};
            deps.push = [](const QString &) {};
            deps.afterFirstFrame = [] {};
            const auto nothing = [](QWidget *, std::function<void()> finished) { finished(); };
            deps.cartActions = CartPanelActions{nothing, nothing, nothing};
            StandInFrame frame;
            frame.sellingData->cart().addProduct(CartProduct{
                    .id = QStringLiteral("p-tea"), .name = QStringLiteral("Çay"), .price = 2});
            PosScreen screen(TerminalServices::current().authService(), frame.pos(),
                             std::move(deps));
            screen.resize(width, 768);
            screen.show();
            ASSERT_TRUE(settled(&screen));
            // Found by its object name, so renaming the button in the panel makes the assertion
            // below fail.
            auto *send = screen.findChild<QPushButton *>(QStringLiteral("cartSend"));
            ASSERT_NE(send, nullptr);
            EXPECT_EQ(send->text(), t(tr::cartSend));
            // The text check above shows that the word was not shortened, but a button can hold
            // its full text and still paint it cut off. Comparing the width it asks for with the
            // width it got covers that.
            EXPECT_LE(send->sizeHint().width(), send->width());
            // One picture is kept out of the eight combinations: Russian at the narrow width.
            if (QLatin1String(language) == QLatin1String("ru") && width == 1024)
                EXPECT_TRUE(send->parentWidget()->grab().save(out + "/cart_send_ru.png"));
            frame.sellingData->cart().clear();
        }
    }
    // The translations provider is shared and would otherwise stay on "tr", the last language of
    // the loop.
    translationsProvider().setLanguage(QStringLiteral("az"));
    clearCatalog();
}

} // namespace
