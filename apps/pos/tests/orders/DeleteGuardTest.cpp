/*
 * Exercises the rule that decides who may delete from an order, from the stored setting up to the
 * dialog that a refused user sees. Store puts an AppSecureStorage over a ScriptedStore, whose gate
 * and failure flags let a test hold a read open or break it. WaiterDeleteLockNotifier takes its
 * value from that storage, and the dialog tests hand its state and a role to
 * ensureOrderDeleteAllowed. Loading is asynchronous, so a test has to wait for loaded() before it
 * relies on the stored value.
 */
#include "platform/async/AsyncGate.h"
#include "core/auth/AuthState.h"
#include "core/orders/OrderDeleteGuard.h"
#include "core/orders/WaiterDeleteLockNotifier.h"
#include "platform/storage/InMemorySecureStore.h"
#include "platform/storage/SecureStoreKeys.h"
#include "platform/theme/AppFonts.h"
#include "theme/AppTheme.h"
#include "uikit/AppDialog.h"
#include "ui/orders/OrderDeleteGuard.h"
#include "uikit/ThemeApplication.h"

#include "TaskWait.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>
#include "TestPaths.h"
#include "fixtures/ProgramServices.h"

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// Fills in the role alone and leaves the rest of the state at its defaults, so the table rows
// differ in nothing else. A nullopt gives a state without a role.
AuthState signedInAs(std::optional<QString> role)
{
    AuthState state;
    state.role = std::move(role);
    return state;
}

// Searches all widgets of the application, so it does not depend on which parent the dialog was
// given. A dialog counts only while it is visible, so one that has closed but is not yet destroyed
// is passed over, and the object name of its content tells it apart from other AppDialogs. Returns
// null when none is showing, which is what the tests poll for.
AppDialog *refusalDialog()
{
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *d = qobject_cast<AppDialog *>(w); d && d->isVisible() && d->content()
            && d->content()->objectName() == QStringLiteral("orderDeleteRefusal"))
            return d;
    }
    return nullptr;
}

// An in-memory store whose reads can be held back or made to fail, and whose
// writes can be made to fail.
class ScriptedStore : public SecureStoreBackend
{
public:
    std::shared_ptr<AsyncGate> readGate; // when set, reads wait until it opens
    bool failReads = false;
    bool failWrites = false;
    QStringList writes;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // The shared pointer is copied into the coroutine before it suspends, so the gate outlives
        // the wait even if a test replaces readGate meanwhile. failReads is looked at after the
        // wait and can therefore still be set while a read is held.
        if (const auto gate = readGate)
            co_await gate->wait();
        if (failReads)
            throw std::runtime_error("the keyring is locked");
        co_return co_await m_values.read(key);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        if (failWrites)
            throw std::runtime_error("the keyring refused the write");
        // Recorded past the failure check, so a refused write leaves no trace in the list.
        writes << key + QLatin1Char('=') + value;
        co_await m_values.write(key, value);
    }
    QCoro::Task<> remove(QString key) override { return m_values.remove(key); }
    QCoro::Task<QMap<QString, QString>> readAll() override { return m_values.readAll(); }
    QCoro::Task<> deleteAll() override { return m_values.deleteAll(); }

private:
    InMemorySecureStore m_values;
};

struct Store
{
    // Must stay declared before storage: members are initialised in declaration order, and
    // storage's initialiser reads this pointer. The unique_ptr made there takes over ownership, so
    // this one is only borrowed, for scripting the backend later.
    ScriptedStore *backend = new ScriptedStore;
    AppSecureStorage storage{terminalStoreOver(std::unique_ptr<SecureStoreBackend>(backend))};

    // Seeds the setting through the storage itself, under the key the notifier uses. A nullopt
    // writes nothing and leaves the key absent, which is a different case from storing an empty
    // string. The list of writes is cleared afterwards, so it holds only what comes after the
    // seeding.
    void put(const std::optional<QString> &value)
    {
        if (value)
            waitOrThrow(storage.write(SecureStoreKeys::kWaiterDeleteLock, *value));
        backend->writes.clear();
    }
};

} // namespace

// With the lock on the role decides; with it off every row passes, even the one without a role.
// The rows show that case is ignored ("cashier", "Owner") but the whole text must match: "
// CASHIER" with its leading blank and "CASHIER_2" are refused.
TEST(OrderDeleteGuardTest, TheLockRefusesEveryRoleButTheCashierAndTheAdministrators)
{
    struct Case
    {
        std::optional<QString> role;
        bool allowedWhileLocked;
    };
    const Case cases[] = {
            {QStringLiteral("OWNER"), true},       {QStringLiteral("ADMIN"), true},
            {QStringLiteral("SUPER_ADMIN"), true}, {QStringLiteral("CASHIER"), true},
            {QStringLiteral("cashier"), true},     {QStringLiteral("Owner"), true},
            {QStringLiteral("MANAGER"), false},    {QStringLiteral("WAITER"), false},
            {QStringLiteral("KITCHEN"), false},    {QStringLiteral("RECEPTION"), false},
            {QStringLiteral(" CASHIER"), false},   {QStringLiteral("CASHIER_2"), false},
            {QStringLiteral(""), false},           {std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(orderDeleteAllowed(true, signedInAs(c.role)), c.allowedWhileLocked);
        EXPECT_TRUE(orderDeleteAllowed(false, signedInAs(c.role)));
    }
}

// The lock goes off for the exact text "0" and nothing near it: " 0", "00" and "false" leave it
// on, as do an empty and an absent value. A garbled setting therefore restricts deletion instead
// of opening it.
TEST(WaiterDeleteLockTest, OnlyAStoredZeroTurnsTheLockOff)
{
    struct Case
    {
        std::optional<QString> stored;
        bool on;
    };
    const Case cases[] = {
            {std::nullopt, true},
            {QStringLiteral("0"), false},
            {QStringLiteral("1"), true},
            {QStringLiteral(""), true},
            {QStringLiteral("false"), true},
            {QStringLiteral(" 0"), true},
            {QStringLiteral("00"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<absent>")).toStdString());
        Store store;
        store.put(c.stored);
        // The gate has to be in place before the notifier is built, or its read could finish
        // before the starting state is checked.
        store.backend->readGate = std::make_shared<AsyncGate>();
        WaiterDeleteLockNotifier lock(store.storage);
        EXPECT_TRUE(lock.state()); // on until the stored value has been read
        store.backend->readGate->open();
        waitOrThrow(lock.loaded());
        EXPECT_EQ(lock.state(), c.on);
        // The static rule is checked on the same row, so it cannot drift apart from what loading
        // does.
        EXPECT_EQ(WaiterDeleteLockNotifier::isOnFor(c.stored), c.on);
    }
}

TEST(WaiterDeleteLockTest, AnUnreadableStoreLeavesTheLockOn)
{
    Store store;
    // A stored "0" would turn the lock off if it could be read, so a lock that is still on shows
    // that the failure was not taken for the value. waitOrThrow would pass an exception on, so
    // loaded() has to end normally here.
    store.put(QStringLiteral("0"));
    store.backend->failReads = true;
    WaiterDeleteLockNotifier lock(store.storage);
    QSignalSpy changed(&lock, &Observable::changed);
    waitOrThrow(lock.loaded());
    EXPECT_TRUE(lock.state());
    EXPECT_EQ(changed.count(), 0);
}

TEST(WaiterDeleteLockTest, SetChangesTheValueAtOnceThenStoresItForTheNextRun)
{
    Store store;
    WaiterDeleteLockNotifier lock(store.storage);
    waitOrThrow(lock.loaded());
    QSignalSpy changed(&lock, &Observable::changed);

    // QCoro tasks start running at the call, so keeping the task unawaited lets the test look at
    // the lock in between: the value and the signal must come before the write is waited for.
    QCoro::Task<> off = lock.set(false);
    EXPECT_FALSE(lock.state()); // before the write has finished
    EXPECT_EQ(changed.count(), 1);
    waitOrThrow(std::move(off));
    waitOrThrow(lock.set(true));
    waitOrThrow(lock.set(false));
    EXPECT_EQ(
            store.backend->writes,
            QStringList({"waiter_delete_lock=0", "waiter_delete_lock=1", "waiter_delete_lock=0"}));

    // A second notifier over the same storage plays the next run; it finds the last of the three
    // writes, "0", and comes up off.
    WaiterDeleteLockNotifier nextRun(store.storage);
    waitOrThrow(nextRun.loaded());
    EXPECT_FALSE(nextRun.state());
}

TEST(WaiterDeleteLockTest, AValueSetBeforeTheReadEndedIsNotUndoneByIt)
{
    Store store;
    store.put(QStringLiteral("1"));
    store.backend->readGate = std::make_shared<AsyncGate>();
    WaiterDeleteLockNotifier lock(store.storage);
    // Set while the initial read is still held. The gate opens only afterwards, so the read ends
    // later than the choice and must not replace it with the "1" that was seeded.
    QCoro::Task<> off = lock.set(false);
    store.backend->readGate->open();
    waitOrThrow(lock.loaded());
    waitOrThrow(std::move(off));
    EXPECT_FALSE(lock.state());
}

TEST(WaiterDeleteLockTest, AFailedWriteReachesTheCallerAndTheValueStaysChanged)
{
    Store store;
    WaiterDeleteLockNotifier lock(store.storage);
    waitOrThrow(lock.loaded());
    // Switched on only after loading. The error comes out of the task, and the changed value is
    // not rolled back: the lock is off although nothing was stored.
    store.backend->failWrites = true;
    EXPECT_TRUE(waitForFailure(lock.set(false)));
    EXPECT_FALSE(lock.state());
}

class DeleteGuardDialogTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test clicks on a window
    // that never appeared.
    void SetUp() override
    {
        window.resize(1000, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
};

TEST_F(DeleteGuardDialogTest, EachRoleAndStoredValueIsAnsweredAsTheLockSays)
{
    struct Case
    {
        std::optional<QString> stored;
        std::optional<QString> role;
        bool allowed;
    };
    const Case cases[] = {
            {std::nullopt, QStringLiteral("WAITER"), false},
            {std::nullopt, QStringLiteral("CASHIER"), true},
            {std::nullopt, QStringLiteral("MANAGER"), false},
            {std::nullopt, std::nullopt, false},
            {QStringLiteral("1"), QStringLiteral("cashier"), true},
            {QStringLiteral("1"), QStringLiteral("KITCHEN"), false},
            {QStringLiteral(""), QStringLiteral("WAITER"), false},
            {QStringLiteral("0"), QStringLiteral("WAITER"), true},
            {QStringLiteral("0"), QStringLiteral("MANAGER"), true},
            {QStringLiteral("0"), std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<absent>")).toStdString() + " / "
                     + c.role.value_or(QStringLiteral("<none>")).toStdString());
        Store store;
        store.put(c.stored);
        WaiterDeleteLockNotifier lock(store.storage);
        waitOrThrow(lock.loaded());

        std::optional<bool> answer;
        // Counted as well as stored, so a second call of the callback, say from both the button
        // and the closing, would show up.
        int answers = 0;
        // The callback holds references to locals of this loop pass, so a refused row must see its
        // answer before the pass ends.
        ensureOrderDeleteAllowed(&window, lock.state(), signedInAs(c.role), [&](bool allowed) {
            answer = allowed;
            ++answers;
        });
        if (c.allowed) {
            EXPECT_EQ(answer, true); // at once, without a dialog
            // Gives a dialog that opens later through the event loop the time to appear, so the
            // check covers more than the moment of the call.
            QTest::qWait(20);
            EXPECT_EQ(refusalDialog(), nullptr);
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([] { return refusalDialog() != nullptr; }, 1000));
        QTest::qWait(50);
        EXPECT_FALSE(answer.has_value()); // not before the dialog has closed
        QTest::mouseClick(refusalDialog()->findChild<QPushButton *>(
                                  QStringLiteral("orderDeleteRefusalButton")),
                          Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
        EXPECT_EQ(answer, false);
        QTest::qWait(20);
        EXPECT_EQ(answers, 1);
    }
}

TEST_F(DeleteGuardDialogTest, ATapBesideTheDialogAlsoAnswersNo)
{
    std::optional<bool> answer;
    ensureOrderDeleteAllowed(&window, true, signedInAs(QStringLiteral("WAITER")),
                             [&](bool allowed) { answer = allowed; });
    ASSERT_TRUE(QTest::qWaitFor([] { return refusalDialog() != nullptr; }, 1000));
    QTest::qWait(50);
    // The dialog widget also takes in the area around its content, so (5, 5) in its own
    // coordinates falls beside the content. Dismissing it this way must still call back with
    // false; otherwise the caller would wait without an answer.
    QTest::mouseClick(refusalDialog(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
    EXPECT_EQ(answer, false);
}

TEST_F(DeleteGuardDialogTest, TheRefusalSaysWhoMayAndWhereTheRuleIsSet)
{
    // Font and theme go in before the dialog is built, so it is laid out and grabbed with both.
    AppFonts::loadInter();
    applyThemeToApplication(AppTheme::current());
    showOrderDeleteRefusal(&window);
    ASSERT_TRUE(QTest::qWaitFor([] { return refusalDialog() != nullptr; }, 1000));
    AppDialog *dialog = refusalDialog();
    EXPECT_TRUE(dialog->barrierDismissible());
    // The parts are found by object name, so these names must stay in step with the dialog, and
    // the texts are compared to the letter, blank lines included.
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("orderDeleteRefusalTitle"))->text(),
              QStringLiteral("İcazə yoxdur"));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("orderDeleteRefusalMessage"))->text(),
              QStringLiteral("Sifarişdən məhsul silmək və sifarişi ləğv etmək yalnız KASSİR və "
                             "ADMİN üçün açıqdır.\n\nZəhmət olmasa kassiri çağırın.\n\n(Bu qayda "
                             "Tənzimləmələr → Təhlükəsizlik bölməsindən idarə olunur.)"));
    EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("orderDeleteRefusalButton"))->text(),
              QStringLiteral("Aydındır"));
    EXPECT_FALSE(dialog->findChild<QLabel *>(QStringLiteral("orderDeleteRefusalIcon"))
                         ->pixmap()
                         .isNull());

    QTest::qWait(400); // the opening transition
    const QString dir = testOutputPath(QStringLiteral("pos_orders"));
    ASSERT_TRUE(QDir().mkpath(dir));
    // The picture is for people to look at: the test checks that it could be saved, not what it
    // shows.
    EXPECT_TRUE(window.grab().save(dir + QStringLiteral("/order-delete-refused.png")));
    dialog->reject();
    QTest::qWait(400);
}
