/*
 * Drives the complete selling screen through a delivery order and saves three pictures of it: the
 * refused address, the bar with the channel chosen, and the open profile menu. The checks guard
 * the steps between the pictures, so a picture is taken only once the screen has reached the state
 * it should show. The look itself is left to the viewer. The screen is a window apart from the
 * fixture's own, so widgets are looked up in it directly and clicked with QTest instead of the
 * fixture's find.
 */
#include "fixtures/TopBarFixture.h"
#include "fixtures/OwnerServices.h"

#include "core/app/StandInServices.h"
#include "features/pos/PosScreen.h"
#include "features/catalog/CatalogEditors.h"
#include "uikit/NetworkImage.h"

#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include "TestPaths.h"

using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// Two soups at 4.5 and one tea at 2.0 make 11.0 in the cart. The names carry letters outside
// ASCII, which puts them into the pictures too.
const CartProduct kSoup{.id = QStringLiteral("soup"),
                        .tenantId = QStringLiteral("t1"),
                        .name = QStringLiteral("Mərci şorbası"),
                        .price = 4.5};
const CartProduct kBarTea{.id = QStringLiteral("tea"),
                          .tenantId = QStringLiteral("t1"),
                          .name = QStringLiteral("Çay"),
                          .price = 2.0};

} // namespace

// For people to look at: the selling screen's bar with a delivery channel
// chosen and something new on the bell, the delivery dialog refusing an
// empty address, and the profile menu.
TEST_F(TopBarTest, RendersTheBarItsDeliveryDialogAndTheProfileMenu)
{
    const QString out = testOutputPath(QStringLiteral("top_bar"));
    // mkpath also succeeds when the folder is already there, so repeated runs write to the same
    // place.
    ASSERT_TRUE(QDir().mkpath(out));
    signIn(QStringLiteral("MANAGER"), QStringLiteral("Murad Manager"),
           QStringLiteral("Velmora Demo Bistro"));
    setSwitches(true, true);
    // Wolt requires an address, which is what makes the tap below open the delivery dialog;
    // Telefon would not.
    setChannels(QJsonArray{
            QJsonObject{{"id", "phone"}, {"name", "Telefon"}, {"requiresAddress", false}},
            QJsonObject{{"id", "wolt"}, {"name", "Wolt"}, {"requiresAddress", true}},
            QJsonObject{{"id", "bolt"}, {"name", "Bolt Food"}, {"requiresAddress", true}}});
    cart().addProduct(kSoup, {.quantity = 2});
    cart().addProduct(kBarTea);

    // These locals are declared before the screen that uses them, so they are destroyed after it.
    SignedOutSession signedOut;
    NoCatalogEditors catalogEditors;
    NetworkImageLoader pictures({});
    TerminalServices &owner = TerminalServices::current();
    // Navigation and the first-frame hook are given empty functions, so nothing the screen asks
    // for there leads away from it.
    PosScreen screen(*auth,
                     {.session = signedOut,
                      .data = *selling,
                      .display = display,
                      .customerPicker = customerPicker,
                      .catalogEditors = catalogEditors,
                      .notifications = holders(),
                      .topBar = topBarServicesOf(owner),
                      .salesChannels = owner.salesChannels(),
                      .categoryOrder = owner.sync().categoryOrder(),
                      .loyaltySettlement = owner.loyaltySettlement(),
                      .payment = paymentServicesOf(owner),
                      .program = sellingServicesOf(owner, pictures),
                      .api = owner.apiClient()},
                     PosScreenDeps{.go = [](const QString &) {},
                                   .push = [](const QString &) {},
                                   .afterFirstFrame = [] {}});
    screen.resize(1366, 768);
    screen.show();
    // The ids differ (qr-0 to qr-2), so these are three separate entries and not one repeated.
    for (int i = 0; i < 3; ++i) {
        QrOrderNotification record;
        record.id = QStringLiteral("qr-%1").arg(i);
        record.source = QStringLiteral("QR");
        record.receivedAt = QDateTime::currentDateTime();
        notifications->onOrder(record);
    }
    // Runs the event loop for a moment so that pending layout and painting are done before the
    // screen is used or grabbed.
    QTest::qWait(50);

    QWidget *wolt = screen.findChild<QWidget *>(QStringLiteral("channel-wolt"));
    ASSERT_NE(wolt, nullptr);
    QTest::mouseClick(wolt, Qt::LeftButton, {}, wolt->rect().center());
    AppDialog *dialog = dialogOnScreen();
    ASSERT_NE(dialog, nullptr);
    // Two spaces count as an empty address, so this confirm is refused and the dialog stays. The
    // code below relies on that when it uses the same dialog pointer again.
    dialog->findChild<QPlainTextEdit *>(QStringLiteral("deliveryAddress"))->setPlainText("  ");
    QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("deliveryConfirm")),
                      Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_TRUE(screen.grab().save(out + QStringLiteral("/delivery_dialog_error.png")));

    dialog->findChild<QPlainTextEdit *>(QStringLiteral("deliveryAddress"))
            ->setPlainText(QStringLiteral("Nizami küç. 25, mənzil 12"));
    // The second confirm is accepted and destroys the dialog, so from here its end is watched
    // through a guarded pointer and the raw one is left alone.
    QPointer<AppDialog> open = dialog;
    QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("deliveryConfirm")),
                      Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open; }, 3000));
    // Proves that the confirmed channel reached the cart before the bar is pictured with it.
    ASSERT_EQ(cart().state().salesChannelId, QStringLiteral("wolt"));
    QTest::qWait(50);
    EXPECT_TRUE(screen.grab().save(out + QStringLiteral("/top_bar_delivery.png")));

    QWidget *profile = screen.findChild<QWidget *>(QStringLiteral("topBarProfile"));
    ASSERT_NE(profile, nullptr);
    QTest::mouseClick(profile, Qt::LeftButton, {}, profile->rect().center());
    QMenu *menu = screen.findChild<QMenu *>(QStringLiteral("profileMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    // The menu is a window of its own: drawn onto the screen's picture where
    // it stands.
    QPixmap picture = screen.grab();
    {
        // The menu's origin is taken to global coordinates and back into the screen's: with the
        // screen at (100, 50) and the menu at (1200, 110), it is drawn at (1100, 60). The inner
        // block ends the painter before the picture is saved.
        QPainter painter(&picture);
        painter.drawPixmap(screen.mapFromGlobal(menu->mapToGlobal(QPoint())), menu->grab());
    }
    EXPECT_TRUE(picture.save(out + QStringLiteral("/profile_menu.png")));
    menu->close();
}
