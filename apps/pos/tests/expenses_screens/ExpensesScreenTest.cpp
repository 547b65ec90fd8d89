// The expenses screen and its two dialogs on the real widgets: the periods
// asked for, the list as the server orders it with its total, an empty
// period, a failed load and its retry, an older period's late answer, the
// cards, the editor's checks and body, a category made from inside the editor
// and chosen, and against the demo back end an expense recorded once when its
// answer is lost and Save is pressed again.
#include "DemoBackendProcess.h"
#include "fixtures/ShortDialogTransitions.h"
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/DialogOnScreen.h"
#include "fixtures/PullDrag.h"

#include "platform/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/reports/ExpensesService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "theme/AppTheme.h"
#include "features/reports/ExpenseDialogs.h"
#include "features/reports/ExpensesScreen.h"
#include "features/reports/ReportsModule.h"
#include "features/module/FeatureRegistry.h"
#include "ui/router/AppPages.h"
#include "ui/router/PlaceholderPage.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/NetworkImage.h"
#include "uikit/PullToReload.h"
#include "uikit/TopToast.h"
#include "fixtures/ProgramServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// The prefix ends up on both sides: in the base address given to ApiClient and in the paths the
// fake back end is told to answer or is asked about. The two have to agree, or requests find no
// answer and the lookups come back empty.
const QString kExpensesScreenApi = QStringLiteral("/api/v1");
// A Wednesday afternoon.
const QDateTime kExpensesNow(QDate(2026, 3, 11), QTime(15, 42, 7));

// Takes a list or an object, since the tests answer with bare arrays as well as with records
// wrapped in "data". Text that does not parse gives a null document, whose object() is empty, so a
// typing slip in a literal shows up as an empty answer and not as a parse failure here.
QJsonValue expensesScreenJson(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Finds a widget by object name, provided it would be on screen with its window. isVisibleTo
// counts hidden parents too, so a label inside a hidden panel is passed over. Null therefore means
// "not shown", whether the widget is missing or hidden, and several tests check for exactly that.
template<class W>
W *shownChild(QWidget *root, const QString &name)
{
    for (W *w : root->findChildren<W *>(name))
        if (w->isVisibleTo(root->window()))
            return w;
    return nullptr;
}

// A label that is missing or hidden reads as an empty string, the same as one without text. The
// card test leans on this: a card without a note simply gives "".
QString shownText(QWidget *root, const QString &name)
{
    auto *label = shownChild<DataLabel>(root, name);
    return label ? label->text() : QString();
}

// The texts come in the order of the object tree, not by position on the screen. The test of the
// list's order compares this list directly, so it expects the cards to be children in the order
// they are shown.
QStringList shownTexts(QWidget *root, const QString &name)
{
    QStringList texts;
    for (DataLabel *label : root->findChildren<DataLabel *>(name))
        if (label->isVisibleTo(root->window()) && !label->text().isEmpty())
            texts.append(label->text());
    return texts;
}

// The screen in a window of its own, so the dialogs have one to open over.
struct ExpensesWindow
{
    // The window is the screen's parent and so owns it; the pointer kept in the struct is for
    // reaching it and must not be deleted. The sources are moved into the screen, and whatever
    // they refer to has to outlive this struct.
    explicit ExpensesWindow(ExpensesSources sources)
    {
        window.resize(1100, 760);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new PosExpensesScreen(std::move(sources), &window);
        layout->addWidget(screen);
        window.show();
    }
    // Returns at once when nothing is loading. It is therefore meant to be called after something
    // that has already put the screen into its loading state, such as setPeriod() or reload();
    // after an event that starts the load later, wait for the load's result first.
    bool settled() const
    {
        return QTest::qWaitFor([this] { return !screen->loading(); }, 10000);
    }

    QWidget window;
    PosExpensesScreen *screen = nullptr;
};

// Puts the real screen, service and client in front of a fake back end. A test sets its answers
// with answer(), calls open(), acts on the widgets and then reads either what is shown or what the
// back end recorded. The clock, the role, the keys and the file picker are fakes that a test
// steers through the fields below.
class ExpensesScreenTest : public TempHomeTest
{
public:
    // First, so that it is the last to go.
    ShortDialogTransitions shortTransitions;

    // The base class goes first and the secure store is switched to memory before
    // programSecureStorage() is handed to the client. The default answers, two categories and no
    // expenses, have to stand before open(), because opening the screen loads at once; a test that
    // wants others calls answer() again beforehand.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + kExpensesScreenApi,
                                          programSecureStorage());
        api->setTimeouts(3000, 3000);
        service = std::make_unique<ExpensesService>(*api);
        answer("GET", "/expense-categories",
               R"({"data":[{"id":"c1","name":"Kirayə","color":"#EF4444"},
                   {"id":"c2","name":"Kommunal","color":"#3B82F6"}]})");
        answer("GET", "/expenses", "[]");
    }
    // Undone in the reverse order of building: the screen was given *service, and the service was
    // built on *api, so each user goes before the thing it uses. The base class comes last, as it
    // came first in SetUp().
    void TearDown() override
    {
        view.reset();
        service.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Calling it again for the same method and path replaces the earlier answer, which is how
    // tests change the server's mind halfway through. The query takes no part in the match, so one
    // answer for "/expenses" serves every period.
    void answer(const QByteArray &method, const char *path, const char *body, int status = 200)
    {
        backend.onJson(method, kExpensesScreenApi + QString::fromLatin1(path), status,
                       expensesScreenJson(body));
    }

    // The lambdas hold this fixture's address and read its fields at the time of the call, so a
    // test can change `manager` or `pickedFile` with the screen already open. The keys are
    // counted, "key-1", "key-2" and so on, so two requests carry equal keys just when the editor
    // used one key for both.
    ExpensesSources sources()
    {
        return ExpensesSources{
                .service = *service,
                .pictures = pictures,
                .now = [] { return kExpensesNow; },
                .isManager = [this] { return manager; },
                .newIdempotencyKey = [this] { return QStringLiteral("key-%1").arg(++keys); },
                .pickImage =
                        [this](QWidget *, std::function<void(std::optional<QString>)> picked) {
                            // Answers within the call and without any dialog, so once pickImage()
                            // has returned what is left to wait for is the upload.
                            picked(pickedFile);
                        },
                .back = [this] { ++backs; }};
    }

    // The first load has ended when this returns, but its requests are still in the back end's
    // record. Tests that count requests either clear the record afterwards or include that first
    // load in their number.
    ExpensesWindow &open()
    {
        view = std::make_unique<ExpensesWindow>(sources());
        // An EXPECT and not an ASSERT, because ASSERT macros return without a value and this
        // function has to return a reference.
        EXPECT_TRUE(view->settled());
        return *view;
    }

    // The same path is read with GET for the list, so the method has to be checked to count what
    // was sent. The order is that of the record, which lets tests compare the first try with the
    // next.
    QList<RecordedRequest> posts(const char *path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : backend.requestsTo(kExpensesScreenApi + path))
            if (r.method == "POST")
                out.append(r);
        return out;
    }

    // Declared ahead of the client, the service and the window, so it is still there when they are
    // destroyed.
    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<ExpensesService> service;
    // Memory only; declared before the window whose photos draw from it.
    NetworkImageLoader pictures{{}};
    std::unique_ptr<ExpensesWindow> view;
    // Read anew at each call of isManager; the screen learns of a change when
    // followSignedInMember() makes it ask again.
    bool manager = true;
    int keys = 0;
    int backs = 0;
    // What the fake picker hands back; empty until a test sets a path.
    std::optional<QString> pickedFile;
};

// True once every dialog has run its closing transition and gone.
bool noDialogLeft()
{
    // allWidgets() also holds hidden widgets, so a dialog still running its closing transition
    // counts as left. Tests wait for this before opening the next dialog, as a search by object
    // name could otherwise find the old one.
    for (QWidget *w : QApplication::allWidgets())
        if (qobject_cast<AppDialog *>(w))
            return false;
    return true;
}

// Needs at least one category on the screen: without any, addExpense() opens the category dialog
// first and this gives null after the wait. The editor is the content of the AppDialog, not the
// dialog itself, and the cast is unchecked, resting on the object name alone.
ExpenseEditorDialog *openEditor(PosExpensesScreen *screen)
{
    screen->addExpense();
    AppDialog *dialog = dialogOnScreen(5000, QStringLiteral("expenseEditor"));
    return dialog ? static_cast<ExpenseEditorDialog *>(dialog->content()) : nullptr;
}

TEST_F(ExpensesScreenTest, EachPeriodAsksForItsLocalDaysInUtcAndShowsTheListAsSent)
{
    // The last entry is a string and not a record. It must neither become a card nor upset the
    // total, which is 12.5 + 7.25 = 19.75.
    answer("GET", "/expenses",
           R"({"data":[{"expenseDate":"2026-03-11T10:30:00.000Z","amount":12.5,
               "category":{"name":"Kirayə","color":"#EF4444"},"paymentMethod":"CASH"},
               {"expenseDate":"2026-03-09T08:00:00.000Z","amount":7.25,
               "category":{"name":"Kommunal","color":"#3B82F6"},"paymentMethod":"CARD"},
               "not a record"]})");
    ExpensesWindow &w = open();
    struct Case
    {
        const char *period;
        QDate firstDay;
    };
    // Counted from the fixed clock, 11 March: the week is seven calendar days with today among
    // them, so it begins on the 5th, and the month begins on its first day.
    const QList<Case> cases{{"today", QDate(2026, 3, 11)},
                            {"week", QDate(2026, 3, 5)},
                            {"month", QDate(2026, 3, 1)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.period);
        // Drops the requests of the first load and of the case before, so that the count of one
        // below belongs to this period alone.
        backend.clearRequests();
        w.screen->setPeriod(QString::fromLatin1(c.period));
        ASSERT_TRUE(w.settled());
        const QList<RecordedRequest> asked = backend.requestsTo(kExpensesScreenApi + "/expenses");
        ASSERT_EQ(asked.size(), 1);
        const QUrlQuery q = asked.first().query;
        const QDateTime from =
                QDateTime::fromString(q.queryItemValue(QStringLiteral("from")), Qt::ISODateWithMs);
        const QDateTime to =
                QDateTime::fromString(q.queryItemValue(QStringLiteral("to")), Qt::ISODateWithMs);
        // The equality checks below compare moments and would also pass for a time written with an
        // offset, so the form in UTC is checked on the text itself.
        EXPECT_TRUE(q.queryItemValue(QStringLiteral("from")).endsWith(QLatin1Char('Z')));
        EXPECT_TRUE(q.queryItemValue(QStringLiteral("to")).endsWith(QLatin1Char('Z')));
        // The day starts at local midnight while the parsed time is in UTC; QDateTime compares the
        // moments, so the two are equal in any zone. Four hours ahead of UTC, for example, 11
        // March begins at 20:00 on the 10th in UTC.
        EXPECT_EQ(from, c.firstDay.startOfDay());
        // The period ends at the present moment, seconds included, and not at the end of the day.
        EXPECT_EQ(to, kExpensesNow);
        EXPECT_EQ(q.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
        // Each load of a period asks for the categories again as well, once.
        EXPECT_EQ(backend.requestsTo(kExpensesScreenApi + "/expense-categories").size(), 1);

        // The cards in the server's order (it sends the newest first).
        EXPECT_EQ(shownTexts(w.screen, QStringLiteral("expenseTitle")),
                  (QStringList{QStringLiteral("Kirayə · 12.50 ₼"),
                               QStringLiteral("Kommunal · 7.25 ₼")}));
        EXPECT_EQ(w.screen->totalText(), QStringLiteral("Cəm: 19.75 ₼"));
        EXPECT_EQ(shownText(w.screen, QStringLiteral("expensesTotal")),
                  QStringLiteral("Cəm: 19.75 ₼"));
        // The chips are told from the screen's other push buttons by their "period" property. The
        // one asked for must look chosen and the others must not.
        for (QPushButton *chip : w.screen->findChildren<QPushButton *>())
            if (chip->property("period").isValid())
                EXPECT_EQ(chipChosen(chip),
                          chip->property("period").toString() == QLatin1String(c.period))
                        << chip->objectName().toStdString();
    }
}

// One screen goes through all the states in turn, so each step also checks that the one before
// leaves nothing behind. The order matters: the week chosen for the failed load must still be the
// period after the retry.
TEST_F(ExpensesScreenTest, EmptyFailedRefusedAndFullListsEachSayWhatTheyAre)
{
    ExpensesWindow &w = open();
    EXPECT_EQ(shownText(w.screen, QStringLiteral("expensesEmpty")),
              QStringLiteral("Bu dövrdə xərc yoxdur"));
    EXPECT_EQ(w.screen->totalText(), QStringLiteral("Cəm: 0.00 ₼"));

    // A list, then a failed load: the old period's figures do not stay.
    answer("GET", "/expenses", R"([{"amount":5,"paymentMethod":"CASH"}])");
    w.screen->reload();
    ASSERT_TRUE(w.settled());
    // Makes sure there is something to clear; without a filled list the emptiness checked after
    // the failure would prove nothing.
    ASSERT_EQ(w.screen->expenses().size(), 1);
    answer("GET", "/expenses", R"({"message":"boom"})", 500);
    w.screen->setPeriod(QStringLiteral("week"));
    ASSERT_TRUE(w.settled());
    // Just the beginning is compared; what follows the prefix is the detail of the failure.
    EXPECT_TRUE(shownText(w.screen, QStringLiteral("expensesError"))
                        .startsWith(QStringLiteral("Yüklənmə xətası: ")));
    EXPECT_TRUE(w.screen->expenses().isEmpty());
    EXPECT_EQ(w.screen->totalText(), QStringLiteral("Cəm: 0.00 ₼"));
    EXPECT_EQ(shownChild<QWidget>(w.screen, QStringLiteral("expenseCard")), nullptr);

    // The refresh button tries again.
    answer("GET", "/expenses", R"([{"amount":5,"paymentMethod":"CASH"}])");
    QTest::mouseClick(shownChild<QToolButton>(w.screen, QStringLiteral("expensesRefresh")),
                      Qt::LeftButton);
    // The wait is for the list itself, since the click may not have started the load yet and
    // settled() would then return at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.screen->expenses().size() == 1; }, 10000));
    ASSERT_TRUE(w.settled());
    EXPECT_FALSE(w.screen->errorText());
    EXPECT_EQ(w.screen->totalText(), QStringLiteral("Cəm: 5.00 ₼"));
    EXPECT_EQ(w.screen->period(), QStringLiteral("week"));

    // Not a manager's list.
    answer("GET", "/expense-categories", R"({"message":"no"})", 403);
    // Only the categories are refused here; "/expenses" still answers with its one record. That
    // single 403 is enough for the screen to show the text about permission instead of the list.
    w.screen->reload();
    ASSERT_TRUE(w.settled());
    EXPECT_EQ(shownText(w.screen, QStringLiteral("expensesError")),
              QStringLiteral("Bu bölmə üçün icazəniz yoxdur (Owner/Manager/Admin)"));

    // Exactly the limit: older expenses of the period may be missing from the sum.
    answer("GET", "/expense-categories", "[]");
    // A hundred records of 0.1 make 10.00. Added up as doubles they come out a hair below 10, so
    // the total also shows that it is rounded to two decimals. A list exactly at the limit may
    // have been cut off, hence "ilk 100" in the label.
    QJsonArray full;
    for (int i = 0; i < ExpensesService::kListLimit; ++i)
        full.append(QJsonObject{{QStringLiteral("amount"), 0.1}});
    backend.onJson("GET", kExpensesScreenApi + "/expenses", 200, full);
    w.screen->reload();
    ASSERT_TRUE(w.settled());
    EXPECT_EQ(w.screen->totalText(), QStringLiteral("Cəm (ilk 100): 10.00 ₼"));
}

// The list, pulled down, loads the period again; the pull's ring goes once
// the load has ended.
TEST_F(ExpensesScreenTest, PullingTheListDownLoadsThePeriodAgain)
{
    answer("GET", "/expenses", R"([{"amount":5,"paymentMethod":"CASH"}])");
    ExpensesWindow &w = open();
    ASSERT_EQ(w.screen->expenses().size(), 1);
    // The second answer has one record more than the first, so a size of two can come only from a
    // new load.
    answer("GET", "/expenses",
           R"([{"amount":5,"paymentMethod":"CASH"},{"amount":7,"paymentMethod":"CARD"}])");
    backend.clearRequests();
    auto *list = shownChild<QAbstractScrollArea>(w.screen, QStringLiteral("expensesList"));
    ASSERT_NE(list, nullptr);
    // Three times the threshold, so that the drag is well past the point where a pull counts.
    ASSERT_TRUE(pullDown(list, 3 * PullToReload::kThreshold));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Both have to hold: the new list is there and the ring has stopped. The ring
                // could still be turning for a moment after the records have arrived.
                return w.screen->expenses().size() == 2
                        && !list->findChild<PullToReload *>()->isRunning();
            },
            10000));
    EXPECT_EQ(backend.requestsTo(kExpensesScreenApi + "/expenses").size(), 1);
    EXPECT_EQ(w.screen->totalText(), QStringLiteral("Cəm: 12.00 ₼"));
}

// Two loads overlap and the older one is answered last. The answers are told apart by their
// totals: 1.00 for the one that must be dropped, 2 + 3 = 5.00 for the one that must stay.
TEST_F(ExpensesScreenTest, AnOlderPeriodAnsweringLateIsNotShown)
{
    ExpensesWindow &w = open();
    // Today's answer waits; the month's comes at once and stays.
    FakeResponse slow = FakeResponse::json(200, expensesScreenJson(R"([{"amount":1}])"));
    slow.held = true;
    backend.on("GET", kExpensesScreenApi + "/expenses", slow);
    w.screen->setPeriod(QStringLiteral("today"));
    // Today's request must already be held by the back end before the answer is replaced below.
    // Otherwise it could be given the month's list at once, and nothing would arrive late.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.heldCount() == 1; }, 10000));
    answer("GET", "/expenses", R"([{"amount":2},{"amount":3}])");
    w.screen->setPeriod(QStringLiteral("month"));
    ASSERT_TRUE(w.settled());
    backend.releaseHeld();
    // Three requests in all, as the record was not cleared: the load at opening, today's and the
    // month's.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return backend.requestsTo(kExpensesScreenApi + "/expenses").size() >= 3; },
            5000));
    // There is no event to wait for when nothing is supposed to change, so the released answer
    // gets a fixed time to arrive before the screen is read.
    QTest::qWait(300);
    EXPECT_EQ(w.screen->period(), QStringLiteral("month"));
    EXPECT_EQ(w.screen->totalText(), QStringLiteral("Cəm: 5.00 ₼"));
}

TEST_F(ExpensesScreenTest, ACardShowsWhatTheExpenseHolds)
{
    // Three records with less and less in them: a full one; one with an unknown method, no date,
    // no amount and a colour without its "#"; and one without date or method whose colour holds
    // letters that are no hex digits.
    answer("GET", "/expenses",
           R"([{"expenseDate":"2026-03-11T10:30:00.000Z","amount":12.5,"paymentMethod":"OTHER",
                "category":{"name":"Kirayə","color":"#10B981"},"affectsCash":true,
                "createdByName":"Aysel","note":"Mart ayı","invoiceImageUrl":"https://127.0.0.1:1/q.png"},
               {"paymentMethod":"CRYPTO","category":{"name":"Bazar","color":"10B981"}},
               {"amount":3,"category":{"name":"Su","color":"#GG0000"}}])");
    ExpensesWindow &w = open();
    const QList<QWidget *> cards = w.screen->findChildren<QWidget *>(QStringLiteral("expenseCard"));
    ASSERT_EQ(cards.size(), 3);
    // Worked out through the machine's own zone, so the expected text is right wherever the test
    // runs.
    const QString local = QDateTime(QDate(2026, 3, 11), QTime(10, 30), Qt::UTC)
                                  .toLocalTime()
                                  .toString(QStringLiteral("dd.MM.yy HH:mm"));
    struct Case
    {
        QString title;
        QString facts;
        QString note;
        bool photo;
        QColor avatar;
    };
    // The facts line joins date and method with " · " even when they are missing, so the second
    // card begins with the separator and the third has nothing else. A missing amount reads "0",
    // while an amount of 3 gets its decimals, "3.00".
    const QList<Case> cases{
            {QStringLiteral("Kirayə · 12.50 ₼"),
             local + QStringLiteral(" · Digər · 💸 kassadan · 👤 Aysel"),
             QStringLiteral("✎ Mart ayı"), true, QColor(0x10, 0xB9, 0x81)},
            {QStringLiteral("Bazar · 0 ₼"), QStringLiteral(" · CRYPTO"), QString(), false,
             AppTheme::primary()},
            {QStringLiteral("Su · 3.00 ₼"), QStringLiteral(" · "), QString(), false,
             AppTheme::primary()},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        QWidget *card = cards.at(i);
        EXPECT_EQ(shownText(card, QStringLiteral("expenseTitle")), cases[i].title);
        EXPECT_EQ(shownText(card, QStringLiteral("expenseFacts")), cases[i].facts);
        EXPECT_EQ(shownText(card, QStringLiteral("expenseNote")), cases[i].note);
        EXPECT_EQ(shownChild<QToolButton>(card, QStringLiteral("expensePhoto")) != nullptr,
                  cases[i].photo);
    }
    EXPECT_EQ(PosExpensesScreen::categoryColour(QJsonValue(QStringLiteral("#10B981"))),
              QColor(0x10, 0xB9, 0x81));
    // No "#", letters outside the hex digits, one digit short, and empty: a colour needs "#" and
    // six hex digits, and anything else falls back to the theme's primary colour instead of
    // failing.
    for (const char *bad : {"10B981", "#GG0000", "#10B98", ""})
        EXPECT_EQ(PosExpensesScreen::categoryColour(QJsonValue(QString::fromLatin1(bad))),
                  AppTheme::primary())
                << bad;
    EXPECT_EQ(PosExpensesScreen::categoryColour(QJsonValue()), AppTheme::primary());
    EXPECT_EQ(PosExpensesScreen::methodText(QJsonValue(QStringLiteral("BANK_TRANSFER"))),
              QStringLiteral("Köçürmə"));
    EXPECT_EQ(PosExpensesScreen::methodText(QJsonValue()), QString());

    // The photo opens over the screen in its zoomable view.
    QTest::mouseClick(shownChild<QToolButton>(cards.first(), QStringLiteral("expensePhoto")),
                      Qt::LeftButton);
    // The dialog and its view are what is checked; the picture does not have to load for that.
    AppDialog *photo = dialogOnScreen(5000, QStringLiteral("expensePhotoDialog"));
    ASSERT_NE(photo, nullptr);
    EXPECT_NE(photo->findChild<QWidget *>(QStringLiteral("expensePhotoView")), nullptr);
    photo->reject();
}

TEST_F(ExpensesScreenTest, OnlyAManagerGetsTheNewExpenseButtonAndItFollowsTheSignedInMember)
{
    manager = false;
    ExpensesWindow &w = open();
    EXPECT_EQ(shownChild<QPushButton>(w.screen, QStringLiteral("expensesAdd")), nullptr);
    // Changing the flag alone leaves the button as it was; followSignedInMember() makes the screen
    // ask for the role again.
    manager = true;
    w.screen->followSignedInMember();
    EXPECT_NE(shownChild<QPushButton>(w.screen, QStringLiteral("expensesAdd")), nullptr);

    // The back arrow leaves for the launcher.
    QTest::mouseClick(shownChild<QToolButton>(w.screen, QStringLiteral("expensesBack")),
                      Qt::LeftButton);
    EXPECT_EQ(backs, 1);
}

// Each case opens a fresh editor, types an amount and presses Save. A refused amount must leave
// the dialog open with its message and send nothing; an accepted one must be sent with two
// decimals, close the dialog and load the list again.
TEST_F(ExpensesScreenTest, TheEditorSendsOnlyACheckedAmountAndTheFormAsChosen)
{
    answer("POST", "/expenses", R"({"data":{"id":"e1"}})", 201);
    ExpensesWindow &w = open();
    struct Case
    {
        const char *typed;
        const char *sent; // null: refused with "Düzgün məbləğ", nothing sent
    };
    // "1e3" and "Infinity" are here because a general number parser would take them, and "12.345"
    // because it has more decimals than the currency. On the accepted side a comma works as the
    // decimal point, spaces around the number are dropped, and "7" becomes "7.00".
    const QList<Case> cases{
            {"", nullptr},     {"0", nullptr},      {"-3", nullptr},       {"abc", nullptr},
            {"1e3", nullptr},  {"12.345", nullptr}, {"Infinity", nullptr}, {"0,00", nullptr},
            {"12,5", "12.50"}, {"7", "7.00"},       {" 0,01 ", "0.01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        backend.clearRequests();
        ExpenseEditorDialog *editor = openEditor(w.screen);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->chosenCategoryId(), QStringLiteral("c1")) << "the first category";
        editor->findChild<QLineEdit *>(QStringLiteral("expenseAmount"))
                ->setText(QString::fromLatin1(c.typed));
        QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("expenseSave")),
                          Qt::LeftButton);
        if (!c.sent) {
            // Leaves time for a request sent by mistake to reach the back end before its record is
            // found empty.
            QTest::qWait(50);
            EXPECT_EQ(shownText(editor, QStringLiteral("expenseAmountError")),
                      QStringLiteral("Düzgün məbləğ"));
            EXPECT_TRUE(posts("/expenses").isEmpty());
            // The refused editor stays open, so it is closed by hand, and the wait after it keeps
            // the next case from finding this dialog by name.
            dialogOnScreen(1000, QStringLiteral("expenseEditor"))->reject();
            ASSERT_TRUE(QTest::qWaitFor(noDialogLeft, 5000));
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return posts("/expenses").size() == 1; }, 5000));
        const QByteArray body = posts("/expenses").first().body;
        // The raw bytes are compared because parsing would make 12.50 and 12.5 the same number.
        // The comma at the end marks where the number stops, so further decimals would not slip
        // through.
        EXPECT_TRUE(body.contains(QByteArray("\"amount\":") + c.sent + ',')) << body.constData();
        // Saved: the dialog closes and the list is loaded again.
        ASSERT_TRUE(QTest::qWaitFor(noDialogLeft, 5000));
        // Two requests since the record was cleared: the POST of the expense and the GET that
        // loads the list again. requestsTo() counts both methods.
        ASSERT_TRUE(QTest::qWaitFor(
                [&] { return backend.requestsTo(kExpensesScreenApi + "/expenses").size() == 2; },
                5000));
        ASSERT_TRUE(w.settled());
    }
}

// Each case fills in the form, may switch the payment method once more, saves, and compares the
// start and the end of the raw body. The date between them is left out of the comparison. After
// that the last editor checks the tick across a change of method and an upload that fails.
TEST_F(ExpensesScreenTest, TheCashBoxTheNoteAndThePhotoReachTheBodyAsTheFormHoldsThem)
{
    answer("POST", "/expenses", R"({"data":{"id":"e1"}})", 201);
    answer("POST", "/storage/upload", R"({"url":"https://127.0.0.1:1/q.png"})", 201);
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("qəbz.png"));
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The eight bytes of the PNG signature followed by filler: the file begins like a PNG without
    // holding a real picture. The upload's answer is fixed, so the content has no bearing on the
    // address that comes back.
    file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x'));
    file.close();
    ExpensesWindow &w = open();

    struct Case
    {
        const char *name;
        int method; // index in the editor: cash, card, transfer, other
        bool ticked;
        // Chosen after the box was set, and the method that is sent. Where it differs from
        // `method`, the case shows what a switch does to the tick.
        int methodAfter;
        const char *note;
        bool withPhoto;
        const char *expected;
    };
    // The tick counts for cash alone: ticked and then switched to card, the body says false. A
    // note is trimmed, and one of nothing but spaces is sent as null. The last case expects a tail
    // beginning at the payment method, with the photo's address at the very end.
    const QList<Case> cases{
            {"cash from the till", 0, true, 0, "  Mart  ", false,
             R"("note":"Mart","paymentMethod":"CASH","affectsCash":true})"},
            {"cash kept in the till", 0, false, 0, "   ", false,
             R"("note":null,"paymentMethod":"CASH","affectsCash":false})"},
            {"ticked, then card", 0, true, 1, "", false,
             R"("note":null,"paymentMethod":"CARD","affectsCash":false})"},
            {"transfer with a photo", 2, true, 2, "", true,
             R"("paymentMethod":"BANK_TRANSFER","affectsCash":false,"invoiceImageUrl":"https://127.0.0.1:1/q.png"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.clearRequests();
        ExpenseEditorDialog *editor = openEditor(w.screen);
        ASSERT_NE(editor, nullptr);
        auto *method = editor->findChild<QComboBox *>(QStringLiteral("expenseMethod"));
        auto *box = editor->findChild<QCheckBox *>(QStringLiteral("expenseFromTill"));
        editor->findChild<QLineEdit *>(QStringLiteral("expenseAmount"))->setText("12,50");
        method->setCurrentIndex(c.method);
        // The box is hidden for the other methods, so it is set just where a user could reach it.
        if (c.method == 0)
            box->setChecked(c.ticked);
        method->setCurrentIndex(c.methodAfter);
        EXPECT_EQ(box->isVisibleTo(editor), c.methodAfter == 0);
        editor->findChild<QPlainTextEdit *>(QStringLiteral("expenseNote"))
                ->setPlainText(QString::fromLatin1(c.note));
        if (c.withPhoto) {
            pickedFile = photo;
            editor->pickImage();
            // The picker has already answered inside pickImage(); the address appears once the
            // upload has been answered, and saving before that would send the expense without it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return editor->imageUrl().has_value(); }, 5000));
            EXPECT_EQ(editor->findChild<QPushButton *>(QStringLiteral("expensePhotoPick"))->text(),
                      QStringLiteral("Şəkil əlavə edildi"));
        }
        editor->save();
        ASSERT_TRUE(QTest::qWaitFor([&] { return posts("/expenses").size() == 1; }, 5000));
        const QByteArray body = posts("/expenses").first().body;
        EXPECT_TRUE(body.startsWith(R"({"categoryId":"c1","amount":12.50,"expenseDate":")"))
                << body.constData();
        EXPECT_TRUE(body.endsWith(c.expected)) << body.constData();
        // Without a photo the field is left out altogether, unlike the note, which is sent as
        // null.
        EXPECT_EQ(body.contains("invoiceImageUrl"), c.withPhoto);
        ASSERT_TRUE(QTest::qWaitFor(noDialogLeft, 5000));
        ASSERT_TRUE(w.settled());
    }

    // Switching back to cash shows the box with the tick it had.
    ExpenseEditorDialog *editor = openEditor(w.screen);
    ASSERT_NE(editor, nullptr);
    auto *method = editor->findChild<QComboBox *>(QStringLiteral("expenseMethod"));
    auto *box = editor->findChild<QCheckBox *>(QStringLiteral("expenseFromTill"));
    // Unticked by hand first, so that the check after the round trip through another method tells
    // a remembered choice from a value set afresh.
    box->setChecked(false);
    method->setCurrentIndex(3);
    method->setCurrentIndex(0);
    EXPECT_TRUE(box->isVisibleTo(editor));
    EXPECT_FALSE(box->isChecked());

    // A failed upload keeps the address held before and says why.
    pickedFile = photo;
    editor->pickImage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->imageUrl().has_value(); }, 5000));
    // From here uploads fail. The editor already holds an address from the pick just before, and
    // it must keep that one, show the reason and be free for use again.
    answer("POST", "/storage/upload", R"({"message":"down"})", 500);
    editor->pickImage();
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return shownText(editor, QStringLiteral("expenseMessage"))
                        .startsWith(QStringLiteral("Yükləmə xətası: "));
            },
            5000));
    EXPECT_EQ(editor->imageUrl(), QStringLiteral("https://127.0.0.1:1/q.png"));
    EXPECT_FALSE(editor->busy());
}

// Follows a new category from the dialog over the editor into the editor's list and on to the
// screen's own. On the way the creator is refused twice, first by its own check of the name and
// then by the server.
TEST_F(ExpensesScreenTest, ACategoryMadeInTheEditorIsChosenAndStaysOnTheScreen)
{
    ExpensesWindow &w = open();
    ExpenseEditorDialog *editor = openEditor(w.screen);
    ASSERT_NE(editor, nullptr);
    editor->createCategory();
    AppDialog *dialog = dialogOnScreen(5000, QStringLiteral("categoryCreator"));
    ASSERT_NE(dialog, nullptr);
    auto *creator = static_cast<CategoryCreatorDialog *>(dialog->content());
    EXPECT_EQ(creator->colour(), QStringLiteral("#3B82F6"));

    // No name: a toast, nothing sent.
    creator->findChild<QLineEdit *>(QStringLiteral("categoryName"))->setText(QStringLiteral("  "));
    creator->save();
    ASSERT_TRUE(QTest::qWaitFor([] { return TopToast::current() != nullptr; }, 3000));
    EXPECT_TRUE(posts("/expense-categories").isEmpty());

    // A refusal keeps the dialog open; the next try is a new request.
    answer("POST", "/expense-categories", R"({"message":"bad colour"})", 400);
    // The spaces around the name are deliberate: the body checked further down must hold it
    // trimmed.
    creator->findChild<QLineEdit *>(QStringLiteral("categoryName"))
            ->setText(QStringLiteral(" Bazarlıq "));
    const QList<QAbstractButton *> swatches =
            creator->findChildren<QAbstractButton *>(QStringLiteral("categorySwatch"));
    ASSERT_EQ(swatches.size(), 8);
    QTest::mouseClick(swatches.at(2), Qt::LeftButton);
    EXPECT_EQ(creator->colour(), QStringLiteral("#10B981"));
    creator->save();
    // Once the request has been recorded and the dialog is free again, the refusal has been dealt
    // with and its message can be read.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !creator->busy() && posts("/expense-categories").size() == 1; }, 5000));
    EXPECT_TRUE(shownText(creator, QStringLiteral("categoryMessage"))
                        .startsWith(QStringLiteral("Xəta: ")));

    answer("POST", "/expense-categories",
           R"({"data":{"id":"c9","name":"Bazarlıq","color":"#10B981"}})", 201);
    // Return in the name field saves just as save() does. The first attempt's name and colour are
    // still in the form and are sent again as they are.
    QTest::keyClick(creator->findChild<QLineEdit *>(QStringLiteral("categoryName")),
                    Qt::Key_Return);
    // The two categories from SetUp() and the new one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->categories().size() == 3; }, 5000));
    const QList<RecordedRequest> sent = posts("/expense-categories");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].json(),
              (QJsonObject{{QStringLiteral("name"), QStringLiteral("Bazarlıq")},
                           {QStringLiteral("color"), QStringLiteral("#10B981")}}));
    // The 400 was an answer, so the first request is finished and the second try must not pass for
    // a repeat of it.
    EXPECT_NE(sent[0].header("Idempotency-Key"), sent[1].header("Idempotency-Key"));

    EXPECT_EQ(editor->chosenCategoryId(), QStringLiteral("c9"));
    EXPECT_EQ(editor->categories().size(), 3);
    // Cancelling the expense keeps the new category on the screen.
    QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("expenseCancel")),
                      Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(noDialogLeft, 5000));
    // The screen keeps the category in its own list, so it does not depend on the expense being
    // saved.
    ASSERT_EQ(w.screen->categories().size(), 3);
    EXPECT_EQ(w.screen->categories().last().value(QStringLiteral("id")).toString(),
              QStringLiteral("c9"));
}

TEST_F(ExpensesScreenTest, WithoutCategoriesTheFirstStepIsACategoryAndCancellingItEndsThere)
{
    answer("GET", "/expense-categories", "[]");
    ExpensesWindow &w = open();
    w.screen->addExpense();
    AppDialog *dialog = dialogOnScreen(5000, QStringLiteral("categoryCreator"));
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("categoryCancel")),
                      Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(noDialogLeft, 5000));
    // An editor opened after the cancelled category would appear a moment later, so the check is
    // made once more after a pause.
    QTest::qWait(200);
    EXPECT_TRUE(noDialogLeft()) << "no editor after a cancelled category";

    // This answer is the bare record without "data" around it, while the test before used the
    // wrapped form; both have to be understood.
    answer("POST", "/expense-categories", R"({"id":"c5","name":"Su","color":"#3B82F6"})", 201);
    w.screen->addExpense();
    dialog = dialogOnScreen(5000, QStringLiteral("categoryCreator"));
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit *>(QStringLiteral("categoryName"))->setText(QStringLiteral("Su"));
    static_cast<CategoryCreatorDialog *>(dialog->content())->save();
    // Nobody presses the button again: once the category is saved the editor follows by itself,
    // with that category chosen.
    AppDialog *editor = dialogOnScreen(5000, QStringLiteral("expenseEditor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(static_cast<ExpenseEditorDialog *>(editor->content())->chosenCategoryId(),
              QStringLiteral("c5"));
}

// Three presses of Save meet 503, 400 and 201 in turn. After the 503 it is unknown whether the
// expense was recorded, so the second press repeats the key; the 400 is a clear refusal, so the
// third takes a new one.
TEST_F(ExpensesScreenTest, ASaveWithoutAnAnswerIsRepeatedUnderItsKeyARefusalTakesANewOne)
{
    int calls = 0;
    QList<int> statuses{503, 400, 201};
    backend.on("POST", kExpensesScreenApi + "/expenses", [&](const RecordedRequest &) {
        FakeResponse response;
        // Each request takes the next status from the list, and any beyond its end would get 201.
        // The handler holds references to the two variables above, so they must live as long as
        // requests can arrive.
        response.status = statuses.value(calls++, 201);
        response.body = response.status == 201 ? R"({"data":{"id":"e1"}})" : R"({"message":"x"})";
        return response;
    });
    ExpensesWindow &w = open();
    ExpenseEditorDialog *editor = openEditor(w.screen);
    ASSERT_NE(editor, nullptr);
    editor->findChild<QLineEdit *>(QStringLiteral("expenseAmount"))->setText("12,50");
    auto *save = editor->findChild<QPushButton *>(QStringLiteral("expenseSave"));
    for (int expected = 1; expected <= 2; ++expected) {
        QTest::mouseClick(save, Qt::LeftButton);
        // Pressed again while it is on its way: nothing more goes out.
        QTest::mouseClick(save, Qt::LeftButton);
        // The count has to be exact: with the second click let through, the record would run ahead
        // of `expected` and the wait would fail.
        ASSERT_TRUE(QTest::qWaitFor(
                [&] { return !editor->busy() && posts("/expenses").size() == expected; }, 5000));
        EXPECT_TRUE(shownText(editor, QStringLiteral("expenseMessage"))
                            .startsWith(QStringLiteral("Xəta: ")));
    }
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(noDialogLeft, 5000));
    const QList<RecordedRequest> sent = posts("/expenses");
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].header("Idempotency-Key"), sent[1].header("Idempotency-Key"))
            << "no answer: the same request again";
    EXPECT_NE(sent[1].header("Idempotency-Key"), sent[2].header("Idempotency-Key"))
            << "refused: a new request";
    // The form was not touched between the tries, so the new key is no reason for the body to
    // differ, the date included.
    EXPECT_EQ(sent[0].body, sent[2].body);
}

// The launcher's card goes to "/expenses"; the reports module binds that
// route to this screen, so no placeholder stands there any more.
TEST(ExpensesRoute, TheReportsModuleBindsTheExpensesScreen)
{
    FeatureRegistry registry;
    std::vector<std::unique_ptr<FeatureModule>> modules;
    NetworkImageLoader pictures({});
    TerminalServices &services = TerminalServices::current();
    const FeatureServices program = services.featureServices();
    modules.push_back(std::make_unique<ReportsModule>(
            ReportsModule::Services{.reports = program.reports,
                                    .expenses = program.expenses,
                                    .pictures = pictures,
                                    .hardware = program.hardware,
                                    .dispatch = program.printDispatch,
                                    .settings = program.settings,
                                    .auth = program.auth,
                                    .router = program.router}));
    // Has to come before the page is built, since installing the modules is what binds their
    // routes. The registry takes the modules over, and the vector is not used again.
    registry.install(std::move(modules));
    // The page is built without a parent, so the pointer owns it. It is declared last and
    // therefore goes before the picture loader and the services it was made from.
    const std::unique_ptr<QWidget> page(AppPages::build(QStringLiteral("/expenses")));
    ASSERT_NE(qobject_cast<PosExpensesScreen *>(page.get()), nullptr);
    EXPECT_EQ(qobject_cast<PlaceholderPage *>(page.get()), nullptr);
}

// Runs against a demo back end in a process of its own. As a member of the fixture it is started
// before SetUp() and the test body, so the body first checks that it is running.
class ExpensesDemoTest : public TempHomeTest
{
protected:
    // The demo reads an expense's zone-less date on the restaurant's clock; the
    // restaurant is in this terminal's zone, as `scripts/run` sets it. Left at
    // the demo's own default, an expense made between midnight here and
    // midnight there fell on the day before and never reached today's list.
    DemoBackendProcess demo{{{QStringLiteral("VELMORA_DEMO_TZ"),
                              QString::fromUtf8(QTimeZone::systemTimeZoneId())}}};
};

TEST_F(ExpensesDemoTest, AnExpenseWhoseAnswerIsLostIsRecordedOnceWhenSavedAgain)
{
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    useInMemorySecureStore();
    const QString token = demo.signIn(QStringLiteral("1111"));
    // The token is put where the client's storage looks for it before the window is made, because
    // the screen's first load already needs a signed-in member. waitFor() blocks until the write
    // has finished.
    QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken, token));
    ApiClient api(demo.baseUrl(), programSecureStorage());
    api.setTimeouts(5000, 5000);
    ExpensesService service(api);
    // Counted by reference from the lambda below, so it is declared before the window and outlives
    // it, as do the client, the service and the picture loader.
    int keys = 0;
    NetworkImageLoader pictures({});
    ExpensesWindow w(ExpensesSources{
            .service = service,
            .pictures = pictures,
            .now = [] { return QDateTime::currentDateTime(); },
            .isManager = [] { return true; },
            .newIdempotencyKey = [&keys] { return QStringLiteral("demo-key-%1").arg(++keys); },
            .pickImage = {},
            .back = {}});
    ASSERT_TRUE(w.settled());
    // The demo may already hold expenses, so the list is later expected to grow by one and not to
    // have a fixed size.
    const qsizetype before = w.screen->expenses().size();

    // A new category first (the only step when there is none yet), then the expense.
    const bool noCategories = w.screen->categories().isEmpty();
    ExpenseEditorDialog *editor = nullptr;
    // Two ways to the same category dialog. With categories present it is opened from inside the
    // editor; with none, addExpense() starts with it and the editor follows after saving, which is
    // why `editor` is set further down in that case.
    if (!noCategories) {
        editor = openEditor(w.screen);
        ASSERT_NE(editor, nullptr);
        editor->createCategory();
    } else {
        w.screen->addExpense();
    }
    AppDialog *dialog = dialogOnScreen(5000, QStringLiteral("categoryCreator"));
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit *>(QStringLiteral("categoryName"))
            ->setText(QStringLiteral("Bazarlıq"));
    static_cast<CategoryCreatorDialog *>(dialog->content())->save();
    if (noCategories) {
        AppDialog *editorDialog = dialogOnScreen(5000, QStringLiteral("expenseEditor"));
        ASSERT_NE(editorDialog, nullptr);
        editor = static_cast<ExpenseEditorDialog *>(editorDialog->content());
    }
    // The category has to be back from the demo, with an id the demo gave it, and known to both
    // the editor and the screen before the expense is filled in and saved.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return editor->chosenCategoryId().startsWith(QStringLiteral("exc_"))
                        && w.screen->categories().size() == editor->categories().size();
            },
            10000));
    editor->findChild<QLineEdit *>(QStringLiteral("expenseAmount"))->setText("12,50");

    // Two answers lost: the network layer sends a POST whose connection closed
    // unanswered once more by itself, so the form hears of a failure only when
    // that is lost too.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(demo.request("POST", QStringLiteral("/control/drop-next-answer"),
                               QJsonObject{{QStringLiteral("path"), QStringLiteral("/expenses")}})
                          .status,
                  200);
    // Pressed twice: the second press finds it on its way and sends nothing.
    auto *save = editor->findChild<QPushButton *>(QStringLiteral("expenseSave"));
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::mouseClick(save, Qt::LeftButton);
    // The form is also free before the press takes effect, so the message is needed as the sign
    // that the save has really failed. By then both lost answers have been used up.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !editor->busy()
                        && !shownText(editor, QStringLiteral("expenseMessage")).isEmpty();
            },
            15000));
    EXPECT_TRUE(shownText(editor, QStringLiteral("expenseMessage")).startsWith("Xəta: "));
    // The third send goes through. No answer had arrived, so the editor keeps its key, and by that
    // key the demo can tell the request from a new expense.
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(demo.output().contains("answer dropped")) << demo.output().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(noDialogLeft, 15000));
    // One more than before, although the expense was sent three times.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !w.screen->loading() && w.screen->expenses().size() == before + 1; },
            10000));

    // The demo holds it once, to the qəpik.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Asks the demo directly, past the terminal's own client and service. The range reaches well
    // beyond today on both sides, so a difference of zones cannot push the expense out of it.
    const DemoBackendProcess::Reply listed =
            demo.request("GET",
                         QStringLiteral("/expenses?from=%1&to=%2")
                                 .arg(now.addDays(-2).toString(Qt::ISODateWithMs),
                                      now.addDays(1).toString(Qt::ISODateWithMs)),
                         {}, token);
    ASSERT_EQ(listed.status, 200);
    // Counted by the category's name, which sets this expense apart from others the demo may hold.
    // 12.5 can be held exactly in a double, so comparing it directly is exact.
    int found = 0;
    for (const QJsonValue &e : listed.body.toObject().value(QStringLiteral("data")).toArray())
        if (e.toObject().value(QStringLiteral("category")).toObject().value(QStringLiteral("name"))
            == QStringLiteral("Bazarlıq")) {
            ++found;
            EXPECT_EQ(e.toObject().value(QStringLiteral("amount")).toDouble(), 12.5);
        }
    EXPECT_EQ(found, 1);
}

} // namespace
