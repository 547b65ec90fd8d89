// Names, notes and other data reach the screen exactly as they were written:
// every screen that shows them is built around names that look like markup,
// and no label may read them as rich text.
#include "fixtures/TopBarFixture.h"
#include "fixtures/OwnerServices.h"

#include "core/app/TerminalServices.h"
#include "core/orders/IncomingNotifications.h"
#include "core/staff/StaffRepository.h"
#include "features/dashboard/DashboardHeader.h"
#include "features/pos/cart/CartPanel.h"
#include "features/pos/cart/ItemActionDialog.h"
#include "features/notifications/NotificationPanel.h"
#include "features/pos/topbar/NotificationBell.h"
#include "features/payment/RecipientPicker.h"
#include "uikit/ClampedText.h"
#include "uikit/TopToast.h"
#include "ui/router/PlaceholderPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// Looks like markup to a label left to decide: bold, a picture to fetch, a link.
const char *const kHostileNames[] = {"<b>Un</b>", "<img src=x>", "<a href=x>y</a>"};

// The widgets under `roots` (the roots included).
QList<QWidget *> everythingUnder(const QList<QWidget *> &roots)
{
    QList<QWidget *> all;
    for (QWidget *root : roots) {
        // A null root is skipped without a failure of its own; if nothing else shows the name, the
        // final count still fails the test.
        if (!root)
            continue;
        all << root << root->findChildren<QWidget *>();
    }
    return all;
}

} // namespace

// Runs each test body once per hostile name. A test plants the name in the data, brings up the
// screen that shows it and passes that screen's root widgets to expectShownAsWritten. The data
// goes in before the check, since the widgets are read once, as they stand at that moment.
class DataTextTest : public TopBarTest, public ::testing::WithParamInterface<const char *>
{
protected:
    QString hostile() const { return QString::fromUtf8(GetParam()); }

    // Every label under `roots` that shows the name shows it as plain text,
    // and the name is shown somewhere: in a label, a drawn text or a button.
    void expectShownAsWritten(const QList<QWidget *> &roots) const
    {
        // Counts the widgets that show the name. Without it, a screen that dropped the name
        // entirely would pass, because no label would be left to object to.
        int shown = 0;
        for (QWidget *w : everythingUnder(roots)) {
            const std::string what =
                    (w->metaObject()->className() + QStringLiteral(" ") + w->objectName())
                            .toStdString();
            // A label is checked twice. If it holds the name, its format must be PlainText, so the
            // default AutoText fails. Any label in another format, with or without the name, also
            // fails when its text has a '<' and Qt would take it for rich text: "<b>Un</b>" fails
            // there, a bare word does not.
            if (auto *label = qobject_cast<QLabel *>(w)) {
                if (label->text().contains(hostile())) {
                    ++shown;
                    EXPECT_EQ(label->textFormat(), Qt::PlainText)
                            << what << " \"" << label->text().toStdString() << '"';
                }
                // Nothing is drawn from markup the data brought.
                if (label->textFormat() != Qt::PlainText)
                    EXPECT_FALSE(Qt::mightBeRichText(label->text()) && label->text().contains('<'))
                            << what << " reads \"" << label->text().toStdString()
                            << "\" as rich text";
            } else if (auto *clamped = qobject_cast<ClampedText *>(w)) {
                // Only counted: these widgets have no text format to check here.
                shown += clamped->text().contains(hostile()) ? 1 : 0;
            } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
                shown += button->text().contains(hostile()) ? 1 : 0;
            }
        }
        EXPECT_GT(shown, 0) << "the name is not on the screen";
    }

    // The panel under the bell, over the test's own lists, with answers allowed.
    NotificationPanel *openPanel()
    {
        NotificationPanelSources sources{
                .api = *api, .clock = {}, .mayAnswer = [] { return true; }};
        // The window is the parent and so deletes the panel; a caller must not.
        auto *panel = new NotificationPanel(
                NotificationPanelActions{},
                {*notifications, *lowStock, TerminalServices::current().socketStatus()},
                std::move(sources), &window);
        // Sits against the window's right edge, 64 pixels from the top.
        panel->setGeometry(window.width() - NotificationPanel::kWidth, 64,
                           NotificationPanel::kWidth, 600);
        window.show();
        panel->show();
        // Runs the events queued by showing the panel before its widgets are searched.
        QCoreApplication::processEvents();
        return panel;
    }

    void setFlags(const QJsonObject &flags)
    {
        // The flags take the route of a cached set: written to the preferences as JSON text, then
        // read by loadCache(). The order matters, as a load before the write would miss them.
        PreferenceStore::setValue(PreferenceKeys::kFeatureFlags,
                                  QString::fromUtf8(QJsonDocument(flags).toJson()));
        QCoro::waitFor(TerminalServices::current().featureFlags().loadCache());
    }
};

INSTANTIATE_TEST_SUITE_P(HostileNames, DataTextTest, ::testing::ValuesIn(kHostileNames));

TEST_P(DataTextTest, LowStockInTheNotificationPanel)
{
    realtime.warn(QStringLiteral("stk-1"), hostile(), 1);
    expectShownAsWritten({openPanel()});
}

TEST_P(DataTextTest, AnOrderInTheNotificationPanel)
{
    QrOrderNotification order;
    // Every text field of the order carries the name, so whichever of them the panel displays is
    // covered.
    order.id = QStringLiteral("o-1");
    order.orderNumber = hostile();
    order.source = hostile();
    order.tableNumber = hostile();
    order.waiterName = hostile();
    order.deliveryAddress = hostile();
    order.note = hostile();
    order.items.append({hostile(), 1});
    order.receivedAt = QDateTime::currentDateTime();
    notifications->onOrder(order);
    expectShownAsWritten({openPanel()});
}

TEST_P(DataTextTest, TheTopBarItsTableAndTheProfileMenu)
{
    signIn(QStringLiteral("MANAGER"), hostile(), hostile());
    addTable(QStringLiteral("t9"), hostile());
    cart().setTable(QStringLiteral("t9"));
    openBar();
    // The table's name may reach the label some time after the bar opens, so this polls for up to
    // three seconds instead of reading it once.
    ASSERT_TRUE(QTest::qWaitFor([this] { return bar->tableLabel()->text().contains(hostile()); },
                                3000));
    tap(find<QWidget>(QStringLiteral("topBarProfile")));
    QMenu *menu = bar->profileMenu();
    ASSERT_NE(menu, nullptr);
    // The menu is passed as a root of its own, so it is searched whether or not it is a child of
    // the bar.
    expectShownAsWritten({bar.get(), menu});
    menu->close();
}

TEST_P(DataTextTest, TheSignOutQuestion)
{
    signIn(QStringLiteral("CASHIER"), hostile());
    openBar();
    tap(find<QWidget>(QStringLiteral("topBarSignOut")));
    AppDialog *dialog = dialogOnScreen();
    ASSERT_NE(dialog, nullptr);
    expectShownAsWritten({dialog});
    // Dismisses the question without answering it.
    tapOutsideDialog();
}

TEST_P(DataTextTest, TheDeliveryDialogOfAChannel)
{
    // The channel is set before the bar opens, because its button is looked up below by the
    // channel's id: "x" gives "channel-x".
    setChannels(
            QJsonArray{QJsonObject{{"id", "x"}, {"name", hostile()}, {"requiresAddress", true}}});
    openBar();
    tap(find<QWidget>(QStringLiteral("channel-x")));
    AppDialog *dialog = dialogOnScreen();
    ASSERT_NE(dialog, nullptr);
    expectShownAsWritten({dialog});
    tapOutsideDialog();
}

TEST_P(DataTextTest, TheCartItsCustomerAndTheToastOfADeletedLine)
{
    // Switched on before the panel is built with the flag service.
    setFlags(QJsonObject{{"loyalty", QJsonObject{{"enabled", true}}}});
    // The name goes into the product, its modifier and the note, so each of these texts is covered
    // if the cart line shows it.
    cart().addProduct(CartProduct{.id = QStringLiteral("p1"),
                                  .tenantId = QStringLiteral("t1"),
                                  .name = hostile(),
                                  .price = 3},
                      {.modifiers = {ModifierSelection{QStringLiteral("m1"), hostile(), 0}},
                       .notes = hostile()});
    cart().setCustomer(CartCustomer{QStringLiteral("c1"), hostile(), 40});
    TerminalServices &owner = TerminalServices::current();
    auto *panel = new CartPanel(
            CartPanelActions{}, *selling, customerPicker, owner.settings(), owner.featureFlags(),
            [] { return true; }, tablePickerServicesOf(owner), &window);
    panel->setGeometry(0, 0, 440, window.height());
    window.show();
    panel->show();
    // Keeps events running for 50 ms, so that the panel can settle before it is read.
    QTest::qWait(50);
    expectShownAsWritten({panel});

    // The cart holds a single line, so the first button found belongs to it. The panel is checked
    // before this tap, since deleting the line takes its texts away.
    tap(panel->findChild<QWidget *>(QStringLiteral("lineDelete")));
    ASSERT_NE(TopToast::current(), nullptr);
    expectShownAsWritten({TopToast::current()});
}

TEST_P(DataTextTest, TheSheetOfACartLine)
{
    CartItem line;
    line.product.id = QStringLiteral("p1");
    line.product.name = hostile();
    line.product.price = 3;
    line.notes = hostile();
    // The line is put at index 0 first, as the dialog is opened for that index with the same item.
    cart().restoreItemAt(0, line);
    window.show();
    showItemActionDialog(&window, *selling, 0, line, [] { return true; });
    AppDialog *dialog = dialogOnScreen();
    ASSERT_NE(dialog, nullptr);
    expectShownAsWritten({dialog});
    tapOutsideDialog();
}

TEST_P(DataTextTest, TheTipRecipients)
{
    window.show();
    // With one staff member there is one name to choose, which is why the first check box found
    // below will do. The callback ignores the result, as only the texts matter.
    openRecipientPicker(&window, {StaffMember{QStringLiteral("s1"), hostile()}}, {},
                        [](std::optional<QList<TipRecipient>>) {});
    AppDialog *dialog = dialogOnScreen();
    ASSERT_NE(dialog, nullptr);
    // Chosen, the name is also in the summary.
    tap(dialog->findChild<QCheckBox *>());
    expectShownAsWritten({dialog});
    tapOutsideDialog();
}

TEST_P(DataTextTest, TheLauncherHeader)
{
    DashboardHeader header;
    header.setTexts(hostile(), hostile(), hostile());
    header.setUserName(hostile());
    header.show();
    expectShownAsWritten({&header});
}

TEST_P(DataTextTest, APageStillToComeAndItsAddress)
{
    // The name is in the title and at the end of the address, for example "/orders/<b>Un</b>".
    PlaceholderPage page(hostile(), QStringLiteral("/orders/") + hostile());
    page.show();
    expectShownAsWritten({&page});
}
