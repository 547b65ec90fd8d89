/*
 * Drives the selling screen with a scripted card reader and checks what a scanned card leads to: a
 * toast for staff, a customer in the cart, or dialogs that link an unknown card. A test stores
 * links and customers, opens the screen, waits until polling has started and then queues a card;
 * the result is read from the toast, the cart, the dialogs and the link store. The services,
 * preferences and database are shared by the tests of one process, so the fixture resets them
 * before a test and waits for the poll loop to end after it.
 */
#include "fixtures/PosTestSupport.h"
#include "fixtures/StandInFrame.h"

#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/database/tables/Customers.h"
#include "core/featureflags/FeatureFlagsService.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "core/hardware/nfc/NfcService.h"
#include "core/hardware/nfc/ScriptedNfcReader.h"
#include "platform/storage/PreferenceKeys.h"
#include "platform/storage/PreferenceStore.h"
#include "theme/AppTheme.h"
#include "features/pos/PosScreen.h"
#include "features/pos/RecentCustomersPicker.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

using namespace postest;
using namespace std::chrono_literals;

namespace {

// Short waits, so that a poll passes through its windows and pauses many times within the seconds
// a test is ready to wait.
NfcTimings fastTimings()
{
    NfcTimings t;
    t.pollWindow = 150ms;
    t.afterCard = 60ms;
    t.unavailableRetry = 60ms;
    t.betweenPolls = 10ms;
    t.readOnceTimeout = 150ms;
    return t;
}

class PosNfcTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setLanguage(QStringLiteral("en"));
        resetSellingState(*frame.sellingData);
        clearTable("customers");
        // The process keeps one home for every test: card links start empty.
        for (const char *key : {"nfc.staff_map", "nfc.customer_map"})
            PreferenceStore::remove(QString::fromLatin1(key));
        cart().setCustomer(std::nullopt);
        // The local name hides the member of the same name, so the member has to be reached
        // through this.
        auto reader = std::make_unique<ScriptedNfcReader>();
        this->reader = reader.get();
        TerminalServices::current().nfcService().setReader(std::move(reader));
        // Reader and timings are in place before the setting is switched on, so no poll begins
        // with the old ones.
        TerminalServices::current().nfcService().setTimings(fastTimings());
        setNfcEnabled(true);
        setLoyalty(true);
    }
    void TearDown() override
    {
        // The screen goes first: it follows the setting and could otherwise still react to the
        // changes below.
        screen.reset();
        TerminalServices::current().nfcService().stopPolling();
        setNfcEnabled(false);
        // A poll still waiting for a card ends when interrupted, one caught in
        // a pause when it wakes; the next test in this process must not meet
        // it (it would check the next test's reader).
        if (reader)
            reader->interrupt();
        // Stopping is a request, not the end of the loop, so this runs the event loop until the
        // loop has really finished, for up to ten seconds.
        EXPECT_TRUE(QTest::qWaitFor(
                [] { return !TerminalServices::current().nfcService().isLoopRunning(); }, 10000));
    }

    static void setNfcEnabled(bool on)
    {
        // Starts from the current configuration and changes one field, so the other hardware
        // settings survive the write. A failed assertion ends this helper, not the test that
        // called it.
        HardwareConfig config = TerminalServices::current().hardwareConfig().state();
        config.nfcEnabled = on;
        ASSERT_TRUE(waitOrThrow(TerminalServices::current().hardwareConfig().update(config)));
    }

    // Switches in a row before the event loop runs: the reader cannot answer
    // an availability check in between.
    static void switchNfcAtOnce(std::initializer_list<bool> steps)
    {
        // The writes are gathered first and waited for afterwards: waiting runs the event loop,
        // which would let the reader's answer in between two switches.
        std::vector<QCoro::Task<Result<>>> writes;
        for (const bool on : steps) {
            HardwareConfig config = TerminalServices::current().hardwareConfig().state();
            config.nfcEnabled = on;
            writes.push_back(TerminalServices::current().hardwareConfig().update(config));
        }
        for (auto &write : writes)
            ASSERT_TRUE(waitOrThrow(std::move(write)));
    }

    static void setLoyalty(bool on)
    {
        const QString flags = on ? QStringLiteral(R"({"loyalty":{"enabled":true}})")
                                 : QStringLiteral(R"({"loyalty":{"enabled":false}})");
        // The flags go through the preference store and are then loaded by the service; the check
        // at the end shows that the service has taken them over.
        ASSERT_TRUE(PreferenceStore::write(PreferenceKeys::kFeatureFlags, flags));
        QCoro::waitFor(TerminalServices::current().featureFlags().loadCache());
        ASSERT_EQ(TerminalServices::current().featureFlags().state().loyalty.enabled, on);
    }

    // A phone or a visit that is not given is passed as a default-built Value, not as an empty
    // text or a made-up date. Tests use the missing visit for a customer who never came.
    static void addCustomer(const QString &id, const QString &name, double points,
                            std::optional<QString> phone = std::nullopt,
                            std::optional<QDateTime> lastVisit = std::nullopt)
    {
        waitOrThrow(TerminalServices::current().database().customers().insert(
                CustomersCompanion::insert(
                        id, QStringLiteral("t1"), name,
                        {.phone = phone ? Value<QString>(*phone) : Value<QString>(),
                         .loyaltyPoints = points,
                         .lastVisitAt =
                                 lastVisit ? Value<QDateTime>(*lastVisit) : Value<QDateTime>()})));
    }

    void open()
    {
        PosScreenDeps deps;
        // Navigation leads nowhere here: the tests look at the screen alone.
        deps.go = [](const QString &) {};
        deps.push = [](const QString &) {};
        deps.afterFirstFrame = [] {};
        // The new screen is built before an old one held here is destroyed, so a test that opens
        // twice has to reset the pointer first, or two screens would exist for a moment.
        screen = std::make_unique<PosScreen>(TerminalServices::current().authService(), frame.pos(),
                                             std::move(deps));
        screen->resize(1366, 768);
        screen->show();
    }

    // Polling does not start within show(): the reader must first answer whether it is available,
    // so tests wait here before they queue a card.
    bool pollingStarts()
    {
        return QTest::qWaitFor([&] { return screen->isNfcPolling(); }, 3000);
    }

    // Not owned: the service holds the reader after SetUp, and the pointer is good for as long as
    // the service keeps that reader.
    ScriptedNfcReader *reader = nullptr;
    // Declared before the screen, which is built on it: members are destroyed in reverse order, so
    // the frame outlives the screen.
    StandInFrame frame;
    CartNotifier &cart() const { return frame.sellingData->cart(); }
    std::unique_ptr<PosScreen> screen;
};

// Null when the dialog or the button is missing; tap() turns that into a test failure instead of a
// crash.
QPushButton *button(QWidget *within, const char *name)
{
    return within ? within->findChild<QPushButton *>(QString::fromLatin1(name)) : nullptr;
}

void tap(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

TEST_F(PosNfcTest, AStaffCardIsNamedAndChangesNobody)
{
    // Linked in capitals and read in small letters below, so the match must not depend on the case
    // of the UID.
    QCoro::waitFor(TerminalServices::current().nfcEnrollmentStore().linkStaff(
            QStringLiteral("04AA01"), QStringLiteral("staff-7"), QString()));
    const AuthState before = TerminalServices::current().authService().state();
    open();
    ASSERT_TRUE(pollingStarts());
    reader->queueCard(QStringLiteral("04aa01"));
    EXPECT_TRUE(QTest::qWaitFor([] { return toastText() == QStringLiteral("Staff card: staff-7"); },
                                3000))
            << toastText().toStdString();
    // The whole sign-in state is compared: a staff card must neither sign anyone in nor switch the
    // user.
    EXPECT_EQ(TerminalServices::current().authService().state(), before);
    EXPECT_FALSE(cart().state().customerId.has_value());
}

TEST_F(PosNfcTest, ACustomerCardPutsTheCustomerIntoTheCartWithTheTierToast)
{
    // The toast and the cart follow different rules. 99.6 points are shown rounded as 100 but
    // still count as Bronze. Without points both leave the tier out. With loyalty off the toast
    // shows the bare name, yet the cart still gets "Gold" for 640 points.
    const struct
    {
        const char *name;
        double points;
        bool loyalty;
        QString toast;
        QColor colour;
        std::optional<QString> cartTier;
    } cases[] = {
            {"just under a hundred", 99.6, true, "Leyla  ·  Bronze  ·  ⭐ 100 pts",
             AppTheme::color(Semantic::tierBronze), "Bronze"},
            {"platinum", 2000, true, "Leyla  ·  Platinum  ·  ⭐ 2000 pts",
             AppTheme::color(Semantic::tierPlatinum), "Platinum"},
            {"no points", 0, true, "Leyla", AppTheme::accent(), std::nullopt},
            {"loyalty off", 640, false, "Leyla", AppTheme::accent(), "Gold"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one customer id and one card, so what SetUp cleared for the first case
        // is cleared again for each.
        clearTable("customers");
        // The process keeps one home for every test: card links start empty.
        for (const char *key : {"nfc.staff_map", "nfc.customer_map"})
            PreferenceStore::remove(QString::fromLatin1(key));
        // Without this the wait for a customer further down would be met at once by the customer
        // of the case before.
        cart().setCustomer(std::nullopt);
        addCustomer(QStringLiteral("cust-1"), QStringLiteral("Leyla"), c.points);
        setLoyalty(c.loyalty);

        // The toast itself, then the whole road from the reader.
        const CustomerEntity row =
                *QCoro::waitFor(TerminalServices::current().database().customers().select())
                         .begin();
        // Checks the text and colour apart from the reader, so a failure shows whether the wording
        // or the way to it is wrong.
        const SnackBar snack = customerCardSnack(row, c.loyalty, translationsProvider().state());
        EXPECT_EQ(snack.content, c.toast);
        EXPECT_EQ(snack.backgroundColor, c.colour);

        QCoro::waitFor(TerminalServices::current().nfcEnrollmentStore().linkCustomer(
                QStringLiteral("0C0001"), QStringLiteral("cust-1")));
        open();
        ASSERT_TRUE(pollingStarts());
        reader->queueCard(QStringLiteral("0c0001"));
        ASSERT_TRUE(
                QTest::qWaitFor([this] { return cart().state().customerId.has_value(); }, 3000));
        const CartState &cart = this->cart().state();
        EXPECT_EQ(cart.customerId, QStringLiteral("cust-1"));
        EXPECT_EQ(cart.customerName, QStringLiteral("Leyla"));
        EXPECT_EQ(cart.customerTier, c.cartTier) << "the cart keeps its own tier rule";
        EXPECT_EQ(toastText(), c.toast);
        // Ends this case's screen and poll, so that the next case opens with its own loyalty
        // setting and customer.
        screen.reset();
        TerminalServices::current().nfcService().stopPolling();
    }
}

TEST_F(PosNfcTest, ACardOfACustomerNoLongerStoredDoesNothing)
{
    // The link points to an id that has no row in the customers table, as when a customer was
    // deleted after the card was linked.
    QCoro::waitFor(TerminalServices::current().nfcEnrollmentStore().linkCustomer(
            QStringLiteral("0C0002"), QStringLiteral("gone")));
    open();
    ASSERT_TRUE(pollingStarts());
    reader->queueCard(QStringLiteral("0C0002"));
    // Nothing signals that a card was ignored, so this waits a fixed time, well over the 150 ms
    // poll window, before looking.
    QTest::qWait(400);
    EXPECT_FALSE(cart().state().customerId.has_value());
    EXPECT_EQ(toastText(), QString());
    // The card does have a link, so it must not be offered for linking as an unknown one.
    EXPECT_EQ(openDialog(200), nullptr);
}

TEST_F(PosNfcTest, AnUnknownCardIsLinkedToACustomerChosenFromTheLatestVisits)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    addCustomer(QStringLiteral("never"), QStringLiteral("Never Came"), 0);
    addCustomer(QStringLiteral("old"), QStringLiteral("Old Visit"), 0, QStringLiteral("+994 50"),
                now.addDays(-100));
    addCustomer(QStringLiteral("new"), QStringLiteral("New Visit"), 0, std::nullopt,
                now.addDays(-1));
    // Visits from 2 to 61 days ago. The fifty latest are then "New Visit" at 1 day and Bulk 0 to
    // Bulk 48 at 2 to 50 days, which leaves out the visit a hundred days ago and the customer
    // without one.
    for (int i = 0; i < 60; ++i)
        addCustomer(QStringLiteral("bulk-%1").arg(i), QStringLiteral("Bulk %1").arg(i), 0,
                    std::nullopt, now.addDays(-2 - i));
    open();
    ASSERT_TRUE(pollingStarts());
    reader->queueCard(QStringLiteral("ab12cd"));

    AppDialog *first = openDialog();
    ASSERT_NE(first, nullptr);
    reader->removeCard();
    auto *body = first->findChild<QLabel *>(QStringLiteral("unknownCardBody"));
    ASSERT_NE(body, nullptr);
    // The card was queued in small letters; the dialog shows the UID in capitals.
    EXPECT_EQ(body->text(),
              QStringLiteral("UID: AB12CD\n\nThis card is not linked to any customer."));
    tap(button(first, "unknownCardLink"));

    // Waiting for just any dialog could find the first one while it is still there, so the wait
    // looks for the customer list itself.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        AppDialog *d = openDialog(50);
        return d && d->findChild<QWidget *>(QStringLiteral("selectCustomerDialog"));
    }));
    AppDialog *second = openDialog();
    QStringList lines;
    for (QPushButton *choice :
         second->findChildren<QPushButton *>(QStringLiteral("customerChoice")))
        lines << choice->text();
    // Stops on a wrong count, because the lines below index into the list.
    ASSERT_EQ(lines.size(), 50) << "only the 50 latest visits";
    EXPECT_EQ(lines[0], QStringLiteral("New Visit"));
    EXPECT_EQ(lines[1], QStringLiteral("Bulk 0"));
    EXPECT_FALSE(lines.contains(QStringLiteral("Never Came")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Old Visit — +994 50")))
            << "a hundred days ago is older than the fiftieth visit";
    tap(second->findChildren<QPushButton *>(QStringLiteral("customerChoice")).at(0));

    EXPECT_TRUE(QTest::qWaitFor(
            [] { return toastText() == QStringLiteral("NFC linked: New Visit"); }, 3000))
            << toastText().toStdString();
    // Read back under the capital form, though the reader gave "ab12cd".
    EXPECT_EQ(QCoro::waitFor(TerminalServices::current().nfcEnrollmentStore().findCustomerByUid(
                      QStringLiteral("AB12CD"))),
              QStringLiteral("new"));
    EXPECT_FALSE(cart().state().customerId.has_value())
            << "the next scan puts the customer into the cart, not the link";
}

// The cart's and the launcher's customer picker is the same list of the
// latest visits: a tap answers that customer, a tap outside none, and an
// empty store says so instead of showing an empty box.
TEST_F(PosNfcTest, TheCustomerPickerAnswersTheCustomerTappedOrNone)
{
    QWidget page;
    page.resize(1366, 768);
    page.show();
    RecentCustomersPicker picker(TerminalServices::current().database());

    // The task is kept and not waited for yet: it finishes when the dialog is answered, and that
    // is done by the clicks below.
    auto empty = picker.show(&page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog(50) != nullptr; }));
    auto *none = openDialog()->findChild<QLabel *>(QStringLiteral("noCustomers"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), QStringLiteral("No customers on this terminal yet"));
    // The dialog's widget reaches beyond its visible box, so a click near its corner counts as a
    // tap outside.
    QTest::mouseClick(openDialog(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(waitOrThrow(std::move(empty)), std::nullopt);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Aysel is added first but came earlier than Babek, so the order of the list shows that it
    // goes by visit and not by insertion.
    addCustomer(QStringLiteral("a"), QStringLiteral("Aysel"), 40, std::nullopt, now.addDays(-3));
    addCustomer(QStringLiteral("b"), QStringLiteral("Babek"), 0, std::nullopt, now.addDays(-1));
    auto chosen = picker.show(&page);
    // Waits for the choices and not just for a dialog, which alone would not prove that the list
    // is filled.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        AppDialog *d = openDialog(50);
        return d && !d->findChildren<QPushButton *>(QStringLiteral("customerChoice")).isEmpty();
    }));
    const auto choices =
            openDialog()->findChildren<QPushButton *>(QStringLiteral("customerChoice"));
    ASSERT_EQ(choices.size(), 2);
    EXPECT_EQ(choices.at(0)->text(), QStringLiteral("Babek"));
    // Takes the second choice, so a picker that merely answered the first customer would fail.
    tap(choices.at(1));
    const std::optional<CustomerEntity> customer = waitOrThrow(std::move(chosen));
    ASSERT_TRUE(customer.has_value());
    EXPECT_EQ(customer->id(), QStringLiteral("a"));
}

TEST_F(PosNfcTest, CancellingEitherLinkDialogStoresNothing)
{
    // One customer is stored so that the list in the third round has something to offer and its
    // dismissal is a real refusal.
    addCustomer(QStringLiteral("c1"), QStringLiteral("Aysel"), 0, QStringLiteral("+994 55"),
                QDateTime::currentDateTimeUtc());
    open();
    ASSERT_TRUE(pollingStarts());
    // Each round scans a UID of its own, so no round depends on how the one before treated its
    // card.
    const auto scan = [&](const char *uid) {
        reader->queueCard(QString::fromLatin1(uid));
        return openDialog();
    };

    // Closed with "Close": no second dialog.
    AppDialog *first = scan("0D0001");
    ASSERT_NE(first, nullptr);
    tap(button(first, "unknownCardClose"));
    // Gives a second dialog that should not come the time to appear; without the wait its absence
    // would prove little.
    QTest::qWait(500);
    EXPECT_EQ(openDialog(100), nullptr);

    // Dismissed outside, then a second card dismissed at the customer list.
    first = scan("0D0002");
    ASSERT_NE(first, nullptr);
    // Closes the dialog from code, in place of a tap outside it.
    first->reject();
    QTest::qWait(500);
    EXPECT_EQ(openDialog(100), nullptr);

    first = scan("0D0003");
    ASSERT_NE(first, nullptr);
    tap(button(first, "unknownCardLink"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        AppDialog *d = openDialog(50);
        return d && d->findChild<QWidget *>(QStringLiteral("selectCustomerDialog"));
    }));
    AppDialog *second = openDialog();
    const auto choices = second->findChildren<QPushButton *>(QStringLiteral("customerChoice"));
    ASSERT_EQ(choices.size(), 1);
    EXPECT_EQ(choices[0]->text(), QStringLiteral("Aysel — +994 55"));
    second->reject();
    QTest::qWait(500);

    // Covers all three rounds at once: neither a closed first dialog nor a dismissed customer list
    // may leave a link behind.
    EXPECT_TRUE(QCoro::waitFor(TerminalServices::current().nfcEnrollmentStore().allCustomerLinks())
                        .isEmpty());
    EXPECT_EQ(toastText(), QString());
}

TEST_F(PosNfcTest, PollingFollowsTheSettingWhileTheScreenIsOpen)
{
    // SetUp has switched the setting on, so it goes off before the screen opens.
    setNfcEnabled(false);
    open();
    QTest::qWait(200);
    EXPECT_FALSE(screen->isNfcPolling());
    EXPECT_FALSE(TerminalServices::current().nfcService().isPolling());
    // With the setting off the reader is not even asked whether it is there. The count starts at
    // zero because SetUp makes a new reader for each test.
    EXPECT_EQ(reader->availabilityChecks(), 0);

    setNfcEnabled(true);
    ASSERT_TRUE(pollingStarts());
    EXPECT_TRUE(TerminalServices::current().nfcService().isPolling());

    setNfcEnabled(false);
    // Looked at without a wait: polling has to be over by the time the settings write has
    // finished.
    EXPECT_FALSE(screen->isNfcPolling());
    EXPECT_FALSE(TerminalServices::current().nfcService().isPolling());

    // An unavailable reader starts nothing, and shows nothing.
    reader->setAvailable(false);
    setNfcEnabled(true);
    // As long as five of the 60 ms retry pauses, so a start that came late would show.
    QTest::qWait(300);
    EXPECT_FALSE(screen->isNfcPolling());
    EXPECT_FALSE(TerminalServices::current().nfcService().isPolling());
    EXPECT_EQ(toastText(), QString());

    // Closing the screen stops its poll.
    reader->setAvailable(true);
    // The setting is still on from the step before, so it goes off first; switching it on is then
    // a real change that makes the screen ask the reader again.
    setNfcEnabled(false);
    setNfcEnabled(true);
    ASSERT_TRUE(pollingStarts());
    // The setting stays on here, so it can only be the closing that stops the poll.
    screen.reset();
    EXPECT_FALSE(TerminalServices::current().nfcService().isPolling());
}

// A suite of its own, so it runs in a process of its own: the order in which
// the screen's check and the poll reach the one reader thread depends on that
// thread being new, and after other cases it is not.
class PosNfcFoldTest : public PosNfcTest
{
};

TEST_F(PosNfcFoldTest, ASecondStartWhileTheFirstAwaitsTheReaderIsFoldedIntoIt)
{
    // A long poll window: the poll's own first availability check is then
    // the only other one while no card comes. On two busy cores 3 s passed
    // before the counts were read, and a second poll had begun.
    NfcTimings slow = fastTimings();
    slow.pollWindow = 10000ms;
    TerminalServices::current().nfcService().setTimings(slow);
    // Opened with the setting off, so the switches below cause the first start.
    setNfcEnabled(false);
    open();
    QTest::qWait(100);
    // The checks are counted as a difference, so whatever opening the screen did is left out.
    const int checksBefore = reader->availabilityChecks();
    // Ends switched on, with the second start asked for while the first still waits for the
    // reader's answer.
    switchNfcAtOnce({true, false, true});
    ASSERT_TRUE(pollingStarts());
    QTest::qWait(200);
    // One check is the screen's before it starts, the other the poll's own. A start that was not
    // folded in would add at least a third.
    EXPECT_EQ(reader->availabilityChecks() - checksBefore, 2) << "one start, one poll";
    EXPECT_EQ(reader->pollCount(), 1);
    TerminalServices::current().nfcService().setTimings(fastTimings());

    // One poll, one subscription: a card is handled once.
    QCoro::waitFor(TerminalServices::current().nfcEnrollmentStore().linkStaff(
            QStringLiteral("04BB02"), QStringLiteral("staff-9"), QString()));
    // Collects the toast widgets, not their texts: a card handled twice would show the same text
    // twice, and only a second widget gives that away.
    QSet<QWidget *> toasts;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget *now = TopToast::current())
            toasts.insert(now);
    });
    // Looks every 2 ms, so a toast quickly replaced by another is still likely to be seen.
    watch.start(2);
    reader->queueCard(QStringLiteral("04BB02"));
    QTest::qWait(600);
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_EQ(toastText(), QStringLiteral("Staff card: staff-9"));

    // Switched off again while a new check is under way: nothing is left polling.
    switchNfcAtOnce({false, true, false});
    // Leaves time for the check begun by the middle switch to answer; an answer that comes after
    // the setting went off must not start a poll.
    QTest::qWait(300);
    EXPECT_FALSE(screen->isNfcPolling());
    EXPECT_FALSE(TerminalServices::current().nfcService().isPolling());
}
