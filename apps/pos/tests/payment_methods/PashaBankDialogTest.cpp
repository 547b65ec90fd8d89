// The online bank payment's waiting dialog, with its server calls, timers and
// browser replaced: how each way of ending gives its one result.
#include "fixtures/DialogOnScreen.h"
#include "fixtures/ShortDialogTransitions.h"
#include "TempHome.h"

#include "platform/async/AsyncGate.h"
#include "features/payment/PashaBankPaymentDialog.h"
#include "uikit/AppDialog.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include "TestPaths.h"

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

using namespace std::chrono_literals;

namespace {

const QString kPage = QStringLiteral("https://bank.example/pay/tx-1");

// One server call the test answers when it chooses.
template<typename T>
struct Pending
{
    // The call stays suspended until this opens, so a test can look at the dialog while an answer
    // is outstanding.
    AsyncGate gate;
    // Set it before opening the gate, because the coroutine copies it when it resumes. A call
    // released without one returns the value-initialised T, which is nullopt for a start.
    T answer{};
    QStringList asked; // the arguments it was made with
};

// The shared pointer is taken by value, so the coroutine's frame keeps the call alive even after
// the fixture has cleared its lists.
template<typename T>
QCoro::Task<T> answerWhenOpened(std::shared_ptr<Pending<T>> call)
{
    co_await call->gate.wait();
    co_return T(call->answer);
}

// What the dialog did with its timers.
struct TimerRecord
{
    int starts = 0;
    bool running = false;
    std::chrono::milliseconds every{};
    std::chrono::milliseconds limit{};
    std::function<void()> onTick;
    std::function<void()> onLimit;
    // Only compared as an address and never dereferenced, so it may outlast the object it names.
    const void *owner = nullptr; // the timers that started last
};

// Stands in for real timers: start() only stores the intervals and callbacks, and no time passes
// until a test calls them. Minutes of waiting are thus played through at once, in an order the
// test decides.
class HandTimers : public PashaBankWaitTimers
{
public:
    explicit HandTimers(TimerRecord &record)
        : m_record(record)
    {
    }
    // Destroying the dialog's timers counts as stopping them, which lets TearDown() check that
    // none is left running.
    ~HandTimers() override { stop(); }
    void start(std::chrono::milliseconds every, std::chrono::milliseconds limit,
               std::function<void()> onTick, std::function<void()> onLimit) override
    {
        ++m_record.starts;
        m_record.owner = this;
        m_record.running = true;
        m_record.every = every;
        m_record.limit = limit;
        m_record.onTick = std::move(onTick);
        m_record.onLimit = std::move(onLimit);
    }
    // Only the timers of the dialog that started last speak for the record (a
    // closed dialog goes away a little later).
    void stop() override
    {
        if (m_record.owner != this)
            return;
        m_record.running = false;
        m_record.onTick = {};
        m_record.onLimit = {};
    }

private:
    TimerRecord &m_record;
};

// Looks through the application's widgets for a visible dialog with the bank content and returns
// null when there is none. Visibility matters, as a dialog that is already hidden but not yet
// deleted must not be taken for the current one.
AppDialog *bankDialog()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<AppDialog *>(w); d && d->isVisible() && d->content()
            && d->content()->objectName() == QStringLiteral("pashaBankDialog"))
            return d;
    return nullptr;
}

// Runs the real dialog in a real window, with its server calls, timers and browser replaced
// through deps(). A typical test calls show(), then answerStart(), then tick() and answerPoll(),
// and ends with closedWith(). The fixture's lists and record collect what the dialog did on the
// way.
class PashaBankDialogTest : public TempHomeTest
{
protected:
    // First, so that it is the last to go.
    ShortDialogTransitions shortTransitions;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        window.resize(1366, 768);
        window.show();
        // The dialog is a child of this window, and a child counts as visible only while its
        // parent is shown; bankDialog() would find nothing otherwise.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        // The order matters: the waiting calls end first, then a dialog still open is closed
        // without a result, and the timers are checked only after it has been deleted.
        forgetCalls();
        if (AppDialog *open = bankDialog())
            open->closeWith(std::nullopt);
        EXPECT_TRUE(waitGone());
        EXPECT_FALSE(timers.running) << "no timer outlives the dialog";
        TempHomeTest::TearDown();
    }

    // Every call still waiting ends (with its default answer), so no
    // coroutine is left behind.
    void forgetCalls()
    {
        for (auto &start : starts)
            start->gate.open();
        for (auto &poll : polls)
            poll->gate.open();
        // The released coroutines need the event loop to run to their end before the lists are
        // emptied.
        QTest::qWait(20);
        starts.clear();
        polls.clear();
    }

    // The replaced calls note their arguments at once and then wait at a gate. The lambdas hold
    // the fixture's address, so the dialog must be gone before the fixture is, which TearDown()
    // waits for.
    PashaBankDialogDeps deps()
    {
        PashaBankDialogDeps deps;
        deps.initiate = [this](QString orderId, QString orderNumber, QString tenantId,
                               double amount) {
            auto call = std::make_shared<Pending<std::optional<PashaBankInitResult>>>();
            // Three decimals keep 12.345 recognisable, which shows that the dialog passes the
            // amount on unrounded.
            call->asked = {orderId, orderNumber, tenantId, QString::number(amount, 'f', 3)};
            starts.push_back(call);
            return answerWhenOpened(call);
        };
        deps.pollStatus = [this](QString tenantId, QString transactionId) {
            auto call = std::make_shared<Pending<PashaBankStatus>>();
            call->asked = {tenantId, transactionId};
            polls.push_back(call);
            return answerWhenOpened(call);
        };
        deps.makeTimers = [this] { return std::make_unique<HandTimers>(timers); };
        deps.openUrl = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
        return deps;
    }

    struct Answer
    {
        // Counts the callbacks, since a result delivered twice would otherwise look the same as
        // one delivered once.
        int count = 0;
        std::optional<PashaBankResult> result;
    };

    std::shared_ptr<Answer> show()
    {
        // Shared with the callback, so a result that arrives after the test body has returned
        // still has somewhere to go.
        auto answer = std::make_shared<Answer>();
        showPashaBankPaymentDialog(
                &window, "ord-1", "a1b2c3", "tnt-1", 12.345,
                [answer](std::optional<PashaBankResult> result) {
                    ++answer->count;
                    answer->result = std::move(result);
                },
                deps());
        return answer;
    }

    void answerStart(std::optional<PashaBankInitResult> result)
    {
        // Tests call this straight after show(), so the dialog has to make its start request while
        // it is being shown. A failed ASSERT leaves only this helper; the test itself goes on.
        ASSERT_EQ(starts.size(), 1u);
        starts.back()->answer = std::move(result);
        starts.back()->gate.open();
        QTest::qWait(20);
    }

    // The index picks which request to answer, so several can be outstanding and be answered
    // separately.
    void answerPoll(size_t index, PashaBankStatus status)
    {
        ASSERT_LT(index, polls.size());
        polls[index]->answer = status;
        polls[index]->gate.open();
        QTest::qWait(20);
    }

    void tick()
    {
        // A tick is allowed only between the timers' start and stop. Without this check a test
        // could call an empty function, which throws.
        ASSERT_TRUE(timers.running && timers.onTick);
        timers.onTick();
        QTest::qWait(10);
    }

    // Every dialog ran its closing transition and was deleted, with its timers.
    bool waitGone()
    {
        return QTest::qWaitFor([this] { return window.findChild<AppDialog *>() == nullptr; }, 3000);
    }

    // The dialog on screen has run its opening transition (for a render).
    static bool waitOpened()
    {
        return dialogOnScreen(3000, QStringLiteral("pashaBankDialog")) != nullptr;
    }

    // The open dialog's child by object name.
    template<typename W>
    W *part(const char *name)
    {
        AppDialog *dialog = bankDialog();
        return dialog ? dialog->findChild<W *>(QString::fromLatin1(name)) : nullptr;
    }

    // Waits for the first callback and then wants exactly one, with the given status and
    // transaction id; nullopt means the result must carry no id. It cannot see a second callback
    // that comes after it has returned.
    static bool closedWith(const std::shared_ptr<Answer> &answer, PashaBankResultStatus status,
                           std::optional<QString> transactionId)
    {
        if (!QTest::qWaitFor([&] { return answer->count > 0; }, 3000))
            return false;
        return answer->count == 1 && answer->result && answer->result->status == status
                && answer->result->transactionId == transactionId;
    }

    void saveRender(const char *name)
    {
        QDir().mkpath(testOutputPath(QStringLiteral("pos_payment_methods")));
        window.grab().save(testOutputPath(QStringLiteral("pos_payment_methods/%1.png"))
                                   .arg(QString::fromLatin1(name)));
    }

    std::vector<std::shared_ptr<Pending<std::optional<PashaBankInitResult>>>> starts;
    std::vector<std::shared_ptr<Pending<PashaBankStatus>>> polls;
    // Has to be declared before the window: members are destroyed in reverse order, and timers of
    // a dialog that goes with the window still reach this record from their destructor.
    TimerRecord timers;
    QList<QUrl> opened;
    // Last: it goes first, with any dialog still on it.
    QWidget window;
};

TEST_F(PashaBankDialogTest, AStartedPaymentOpensThePageAndPollsUntilTheBankSaysYes)
{
    auto answer = show();
    ASSERT_TRUE(QTest::qWaitFor([] { return bankDialog() != nullptr; }, 1000));
    // A click beside the dialog must not close it, because a payment may be under way at the bank.
    EXPECT_FALSE(bankDialog()->barrierDismissible());
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]->asked, (QStringList{"ord-1", "a1b2c3", "tnt-1", "12.345"}));
    EXPECT_TRUE(part<QWidget>("starting")->isVisible());
    EXPECT_EQ(part<QLabel>("connecting")->text(), QStringLiteral("Bankla əlaqə qurulur..."));
    ASSERT_TRUE(waitOpened());
    saveRender("pashabank-starting");

    answerStart(PashaBankInitResult{"tx-1", kPage});
    EXPECT_EQ(opened, QList<QUrl>{QUrl(kPage)});
    EXPECT_EQ(timers.starts, 1);
    // The bank is asked every 2 seconds for at most 300000 ms, which is 5 minutes or 150 ticks.
    EXPECT_EQ(timers.every, 2000ms);
    EXPECT_EQ(timers.limit, 300000ms);
    EXPECT_TRUE(part<QWidget>("waiting")->isVisible());
    EXPECT_FALSE(part<QWidget>("starting")->isVisible());
    // The label rounds 12.345 to 12.35, while the start request above received the unrounded
    // amount.
    EXPECT_EQ(part<QLabel>("order")->text(), QStringLiteral("Sifariş #a1b2c3 \u2014 12.35 \u20BC"));
    EXPECT_EQ(part<QLabel>("hint")->text(),
              QStringLiteral("Brauzerdə açılan səhifədə kartı təsdiqləyin.\n"
                             "Bu pəncərə bank cavabını gözləyir."));
    EXPECT_EQ(part<QLabel>("seconds")->text(), QStringLiteral("0s"));

    tick();
    // The counter goes up by the interval with each tick and does not read a clock: the test
    // waited only milliseconds, yet it shows 2s and after the next tick 4s.
    EXPECT_EQ(part<QLabel>("seconds")->text(), QStringLiteral("2s"));
    ASSERT_EQ(polls.size(), 1u);
    EXPECT_EQ(polls[0]->asked, (QStringList{"tnt-1", "tx-1"}));
    answerPoll(0, PashaBankStatus::pending);
    EXPECT_EQ(answer->count, 0) << "pending changes nothing";
    tick();
    EXPECT_EQ(part<QLabel>("seconds")->text(), QStringLiteral("4s"));
    saveRender("pashabank-waiting");

    answerPoll(1, PashaBankStatus::success);
    EXPECT_TRUE(closedWith(answer, PashaBankResultStatus::success, QStringLiteral("tx-1")));
    EXPECT_FALSE(timers.running);
}

TEST_F(PashaBankDialogTest, EachFinalStatusClosesWithItsResult)
{
    struct Case
    {
        PashaBankStatus status;
        PashaBankResultStatus result;
    };
    for (const Case c : {Case{PashaBankStatus::failed, PashaBankResultStatus::failed},
                         Case{PashaBankStatus::expired, PashaBankResultStatus::expired}}) {
        SCOPED_TRACE(int(c.status));
        // Releases and forgets the previous case's calls, so the start and poll made here are the
        // only ones in the lists.
        forgetCalls();
        auto answer = show();
        answerStart(PashaBankInitResult{"tx-1", kPage});
        tick();
        answerPoll(polls.size() - 1, c.status);
        EXPECT_TRUE(closedWith(answer, c.result, QStringLiteral("tx-1")));
        EXPECT_FALSE(timers.running);
        // The next case must not begin while this dialog exists, or part() could reach into the
        // old one.
        ASSERT_TRUE(waitGone());
    }
}

// A slow answer can overlap with the next tick, leaving two requests in flight. Both say success
// here, and only the first may deliver a result.
TEST_F(PashaBankDialogTest, TwoSuccessesCloseTheDialogOnce)
{
    auto answer = show();
    answerStart(PashaBankInitResult{"tx-1", kPage});
    tick();
    tick(); // a second request before the first was answered
    ASSERT_EQ(polls.size(), 2u);
    answerPoll(0, PashaBankStatus::success);
    answerPoll(1, PashaBankStatus::success);
    // Waiting for the deletion before counting gives a wrong second callback time to arrive;
    // closedWith() alone returns as soon as it sees the first.
    ASSERT_TRUE(waitGone());
    EXPECT_TRUE(closedWith(answer, PashaBankResultStatus::success, QStringLiteral("tx-1")));
}

TEST_F(PashaBankDialogTest, TheTimeLimitAsksOnceMoreThenExpires)
{
    struct Case
    {
        const char *name;
        PashaBankStatus lastAnswer;
        PashaBankResultStatus result;
    };
    const Case cases[] = {
            {"still pending", PashaBankStatus::pending, PashaBankResultStatus::expired},
            {"paid at the last moment", PashaBankStatus::success, PashaBankResultStatus::success},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        forgetCalls();
        auto answer = show();
        answerStart(PashaBankInitResult{"tx-1", kPage});
        ASSERT_TRUE(timers.onLimit);
        timers.onLimit();
        EXPECT_FALSE(timers.running) << "no more ticks after the limit";
        // Reaching the limit is not yet a result: one last request goes out, and its answer
        // decides. Still pending becomes expired, while a payment made in the final seconds counts
        // as success.
        ASSERT_EQ(polls.size(), 1u);
        EXPECT_EQ(answer->count, 0);
        answerPoll(0, c.lastAnswer);
        EXPECT_TRUE(closedWith(answer, c.result, QStringLiteral("tx-1")));
        ASSERT_TRUE(waitGone());
    }
}

// Once the bank has a transaction, the customer may have paid just before the cashier pressed
// cancel, so the dialog asks again before it ends. Only success overrides the cancel: a failed
// answer gives cancelled here, though during normal polling it would give failed. The result keeps
// the transaction id in each case.
TEST_F(PashaBankDialogTest, CancelAfterTheStartAsksOnceMore)
{
    struct Case
    {
        const char *name;
        PashaBankStatus lastAnswer;
        PashaBankResultStatus result;
    };
    const Case cases[] = {
            {"not paid", PashaBankStatus::pending, PashaBankResultStatus::cancelled},
            {"declined", PashaBankStatus::failed, PashaBankResultStatus::cancelled},
            {"paid after all", PashaBankStatus::success, PashaBankResultStatus::success},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        forgetCalls();
        auto answer = show();
        answerStart(PashaBankInitResult{"tx-1", kPage});
        QPushButton *cancel = part<QPushButton>("cancel");
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), QStringLiteral("Ləğv et"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        EXPECT_FALSE(timers.running);
        // The dialog stays up until the last answer arrives, so the button has to be disabled to
        // keep a second press from sending another request.
        EXPECT_FALSE(cancel->isEnabled()) << "a second press starts nothing more";
        ASSERT_EQ(polls.size(), 1u);
        answerPoll(0, c.lastAnswer);
        EXPECT_TRUE(closedWith(answer, c.result, QStringLiteral("tx-1")));
        ASSERT_TRUE(waitGone());
    }
}

TEST_F(PashaBankDialogTest, CancelDuringTheStartEndsAtOnceAndALateStartOpensNothing)
{
    auto answer = show();
    ASSERT_TRUE(QTest::qWaitFor([] { return bankDialog() != nullptr; }, 1000));
    QTest::mouseClick(part<QPushButton>("cancel"), Qt::LeftButton);
    // No transaction is known yet, so there is nothing to ask the bank about: the result comes
    // without a poll and without an id.
    EXPECT_TRUE(closedWith(answer, PashaBankResultStatus::cancelled, std::nullopt));
    EXPECT_TRUE(polls.empty());

    // The start request is still outstanding after the dialog has given its result. Its late
    // answer must not open the page, start the timers or deliver a second result.
    answerStart(PashaBankInitResult{"tx-1", kPage});
    QTest::qWait(100);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(timers.starts, 0);
    EXPECT_EQ(answer->count, 1);
}

TEST_F(PashaBankDialogTest, AStartThatFailedOrGaveAnUnsafePageShowsTheErrorAndWaitsForCancel)
{
    struct Case
    {
        const char *name;
        std::optional<PashaBankInitResult> start;
    };
    // The failed start and the refused pages lead to the same error view. The ssh case shows that
    // an address on this machine is not enough by itself; the scheme has to fit as well.
    const Case cases[] = {
            {"the server started nothing", std::nullopt},
            {"a local file", PashaBankInitResult{"tx-1", "file:///etc/passwd"}},
            {"a script", PashaBankInitResult{"tx-1", "javascript:alert(1)"}},
            {"plain http to another machine", PashaBankInitResult{"tx-1", "http://bank.example/p"}},
            {"another program's scheme", PashaBankInitResult{"tx-1", "ssh://127.0.0.1/"}},
            {"no address", PashaBankInitResult{"tx-1", ""}},
    };
    bool rendered = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        forgetCalls();
        auto answer = show();
        answerStart(c.start);
        // part() returns null when the dialog or the child is missing, so this is asserted before
        // the pointer is used.
        ASSERT_TRUE(part<QWidget>("failed"));
        EXPECT_TRUE(part<QWidget>("failed")->isVisible());
        EXPECT_FALSE(part<QWidget>("starting")->isVisible());
        EXPECT_FALSE(part<QWidget>("waiting")->isVisible());
        EXPECT_EQ(part<QLabel>("error")->text(),
                  QStringLiteral("Ödəniş başladıla bilmədi. PashaBank konfiqurasiyasını yoxlayın "
                                 "(Dashboard → PashaBank)."));
        // Neither the opened list nor the start count is reset between cases, so one page opened
        // in an earlier case would show up here too.
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(timers.starts, 0);
        // One picture is enough, as the view is the same for each case.
        if (!rendered) {
            ASSERT_TRUE(waitOpened());
            saveRender("pashabank-start-failed");
            rendered = true;
        }
        QTest::qWait(50);
        EXPECT_EQ(answer->count, 0) << "it stays open until the cashier cancels";
        QTest::mouseClick(part<QPushButton>("cancel"), Qt::LeftButton);
        // The result carries no transaction id even where the start answer contained tx-1, because
        // the payment never got as far as waiting.
        EXPECT_TRUE(closedWith(answer, PashaBankResultStatus::cancelled, std::nullopt));
        EXPECT_TRUE(polls.empty());
        ASSERT_TRUE(waitGone());
    }
}

TEST_F(PashaBankDialogTest, ABrowserThatDoesNotOpenChangesNothing)
{
    // Only the browser call differs from the usual set, so starts, polls and timers are still
    // recorded by the fixture.
    PashaBankDialogDeps failing = deps();
    failing.openUrl = [this](const QUrl &url) {
        opened.append(url);
        return false;
    };
    auto answer = std::make_shared<Answer>();
    showPashaBankPaymentDialog(
            &window, "ord-1", "a1b2c3", "tnt-1", 5,
            [answer](std::optional<PashaBankResult> r) {
                ++answer->count;
                answer->result = r;
            },
            failing);
    answerStart(PashaBankInitResult{"tx-1", "http://127.0.0.1:8787/pay"});
    EXPECT_EQ(opened.size(), 1);
    // A browser that reports failure does not end the payment: the timers run, and a success from
    // the bank still closes the dialog with its transaction.
    EXPECT_TRUE(timers.running);
    tick();
    answerPoll(0, PashaBankStatus::success);
    EXPECT_TRUE(closedWith(answer, PashaBankResultStatus::success, QStringLiteral("tx-1")));
}

} // namespace
