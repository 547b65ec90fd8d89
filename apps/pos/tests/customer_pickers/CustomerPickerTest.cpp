/*
 * Drives the customer picker dialog in a real window, with a scripted server, local customer
 * table, card reader and NFC reader behind it. The fixture bundles these into the picker's
 * sources, opens the dialog, and records its outcome in two fields: whether it answered, and which
 * customer it gave. A test sets up rows, replies, tenant or rate before opening, acts through
 * named widgets or key events, then waits for a visible result. Server refreshes wait on a
 * hand-driven debounce, so a test decides when a typing pause ends. Most waits poll a condition;
 * fixed waits are kept for showing that nothing happens.
 */
#include "PickerTestSupport.h"
#include "fixtures/DialogOnScreen.h"
#include "fixtures/SyncFixture.h"

#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "core/hardware/nfc/NfcService.h"
#include "core/hardware/nfc/ScriptedNfcReader.h"
#include "core/hardware/nfc/UsbCardReaderService.h"
#include "features/customers/CustomerSearchDialog.h"
#include "fixtures/ProgramServices.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

using namespace std::chrono_literals;

const QString kPickerTenant = QStringLiteral("tnt_demo_0001");
const QString kListPath = QStringLiteral("/api/v1/customers");

// Short waits let the case where no card is presented reach its timeout toast well inside the 5000
// ms that the linking test allows for it.
NfcTimings quickNfc()
{
    NfcTimings timings;
    timings.readOnceTimeout = 150ms;
    timings.pollWindow = 50ms;
    timings.betweenPolls = 10ms;
    return timings;
}

// Holds what the picker borrows through raw pointers, so these objects have to outlive any open
// dialog. Tests change the tenant, the points rate and the backend replies through it before they
// call open().
class CustomerPickerTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        signIn();
        auto reader = std::make_unique<ScriptedNfcReader>();
        // The raw pointer is taken before the move, because the service owns the reader from the
        // next line on. It is valid only until TearDown resets the service.
        nfcReader = reader.get();
        nfc = std::make_unique<NfcService>(std::move(reader), quickNfc());
        window.resize(1366, 768);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Opening the picker sends a request at once, so an empty list is the default reply. A
        // test that needs another reply registers its own for the same path before opening.
        backend.onJson("GET", kListPath, 200,
                       QJsonObject{{"data", QJsonObject{{"items", QJsonArray{}}}}});
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test early with the picker still up. Rejecting it here and
        // waiting for it to go keeps it from using the NFC service after the reset below.
        if (auto *dialog = dialogOnScreen(200))
            dialog->reject();
        (void)QTest::qWaitFor([] { return !dialogOnScreen(10); }, 2000);
        nfc.reset();
        SyncFixture::TearDown();
    }

    // Pointers are borrowed from the fixture, while the tenant and the rate are passed as
    // functions that read the fields when called. A test can therefore change either field without
    // rebuilding anything here.
    CustomerPickerSources sources()
    {
        CustomerPickerSources s;
        s.db = db.get();
        s.api = api.get();
        s.sync = service.get();
        s.diagnostics = diagnostics.get();
        s.nfc = nfc.get();
        s.cards = &cards;
        s.cardReader = &cardReader;
        s.tenantId = [this] { return tenant; };
        s.pointsPerManat = [this] { return perManat; };
        // The picker receives ownership of the debounce and the fixture keeps a plain pointer to
        // it. That pointer is replaced when a new debounce is made and must not be used once its
        // owner has destroyed it.
        s.debounce = [this] {
            auto own = std::make_unique<ManualDebounce>();
            debounce = own.get();
            return own;
        };
        return s;
    }

    // Opens the picker over the window and returns its dialog, or null after a recorded failure if
    // none shows within 3000 ms. The result comes later through the callback, so tests wait on
    // answered and then look at answer.
    AppDialog *open()
    {
        // Both fields are cleared first, since a test may open the picker repeatedly. A leftover
        // true would let the wait for the next closing pass at once.
        answered = false;
        answer.reset();
        CustomerSearchDialog(sources()).open(&window, [this](std::optional<CustomerEntity> chosen) {
            answered = true;
            answer = std::move(chosen);
        });
        AppDialog *dialog = dialogOnScreen(3000, QStringLiteral("customerSearchDialog"));
        // ASSERT needs a function returning void, so this can only record the failure. Callers
        // assert the pointer themselves before using it.
        EXPECT_TRUE(dialog);
        return dialog;
    }

    void addCustomer(const QString &id, const QString &name, CustomersCompanion extra = {})
    {
        waitOrThrow(
                db->customers().insert(CustomersCompanion::insert(id, kPickerTenant, name, extra)));
    }

    QStringList listedNames(AppDialog *dialog)
    {
        QStringList names;
        for (QLabel *label : visibleNamed<QLabel>(dialog, QStringLiteral("customerRowName")))
            names << label->text();
        return names;
    }

    // Plays a card as a burst of keys ending in Return, the way a keyboard-type reader delivers
    // it. Keys go to the native window and not to a chosen field, so the picker has to catch them
    // wherever the focus is.
    void swipe(const QString &uid)
    {
        qint64 now = 0;
        // The fake clock moves on by 2000 at each reading, so the timing the reader sees does not
        // depend on how fast the test runs.
        cardReader.setClockForTests([&now] { return now += 2000; });
        QWindow *target = window.windowHandle();
        for (QChar c : uid)
            QTest::keyClick(target, c.toLatin1());
        QTest::keyClick(target, Qt::Key_Return);
        // The clock function refers to a local variable of this method, so it has to be removed
        // before returning.
        cardReader.setClockForTests({});
    }

    ScriptedNfcReader *nfcReader = nullptr;
    std::unique_ptr<NfcService> nfc;
    NfcEnrollmentStore cards{programSecureStorage()};
    UsbCardReaderService cardReader;
    ManualDebounce *debounce = nullptr;
    // Empty stands for a till with no restaurant, which is a case of its own below.
    std::optional<QString> tenant = kPickerTenant;
    double perManat = 10.0;
    bool answered = false;
    std::optional<CustomerEntity> answer;
    // Last, so it goes first: a picker still open at the end closes while the
    // card reader it listens to and the answer it writes still exist.
    QWidget window;
};

// Follows the request count from 1 on opening to 2 after one pause, and checks that it stays at 2
// when the picker closes with a search still waiting.
TEST_F(CustomerPickerTest, TheServerIsAskedOncePerPauseAndNeverAfterClosing)
{
    AppDialog *dialog = open();
    ASSERT_TRUE(dialog);
    // Opening refreshes at once, without a search.
    ASSERT_TRUE(QTest::qWaitFor([this] { return backend.countOf("GET", kListPath) == 1; }));
    EXPECT_FALSE(backend.requestsTo(kListPath).first().query.hasQueryItem("search"));

    auto *search = named<QLineEdit>(dialog, "customerSearch");
    ASSERT_TRUE(search);
    QTest::keyClicks(search, "ays");
    // Three letters restart the debounce three times yet send nothing. Only elapse() below ends
    // the pause, and the single request it causes carries the whole text "ays".
    EXPECT_EQ(debounce->restarts, 3);
    QTest::qWait(50);
    EXPECT_EQ(backend.countOf("GET", kListPath), 1) << "nothing before the pause";
    debounce->elapse();
    ASSERT_TRUE(QTest::qWaitFor([this] { return backend.countOf("GET", kListPath) == 2; }));
    EXPECT_EQ(backend.requestsTo(kListPath).last().query.queryItemValue("search"), "ays");

    QTest::keyClicks(search, "el");
    ASSERT_TRUE(debounce->pending());
    QTest::mouseClick(named<QToolButton>(dialog, "customerPickerClose"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return answered; }));
    EXPECT_FALSE(answer);
    EXPECT_FALSE(debounce->pending()) << "closing drops the pending refresh";
    // Gives a stray request time to reach the backend, since a count read straight after closing
    // could miss it.
    QTest::qWait(100);
    EXPECT_EQ(backend.countOf("GET", kListPath), 2);
}

// Holds the server's reply back to look at the state in between: the ring turns and the empty
// local list already says "not found", but no error shows. Releasing the 500 then swaps the ring
// for the error line and leaves "not found" in place.
TEST_F(CustomerPickerTest, WithoutTheServerTheSpinnerGivesWayToTheRedLineAndNotFound)
{
    FakeResponse held = FakeResponse::json(500, QJsonObject{{"message", "down"}});
    held.held = true;
    backend.on("GET", kListPath, held);
    AppDialog *dialog = open();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitFor([this] { return backend.heldCount() == 1; }));
    EXPECT_TRUE(named<QWidget>(dialog, "customerRefreshRing")->isVisible());
    ASSERT_TRUE(QTest::qWaitFor(
            [dialog] { return named<QWidget>(dialog, "customerNotFound")->isVisible(); }));
    EXPECT_FALSE(named<QWidget>(dialog, "customerServerError")->isVisible());

    backend.releaseHeld();
    auto *line = named<QLabel>(dialog, "customerServerError");
    ASSERT_TRUE(QTest::qWaitFor([line] { return line->isVisible(); }));
    EXPECT_TRUE(line->text().startsWith("Server: ")) << line->text().toStdString();
    // The prefix "Server: " is 8 characters long, so a longer text means that a reason follows it.
    EXPECT_GT(line->text().size(), 8);
    EXPECT_FALSE(named<QWidget>(dialog, "customerRefreshRing")->isVisible());
    EXPECT_TRUE(named<QWidget>(dialog, "customerNotFound")->isVisible());
}

// Two refreshes overlap and finish in reverse order. The first is held with a 500, the second
// succeeds, and the late failure must not bring up the error line.
TEST_F(CustomerPickerTest, AnOlderRefreshNeverSpeaksForTheNewerOne)
{
    FakeResponse slowFailure = FakeResponse::json(500, QJsonObject{});
    slowFailure.held = true;
    backend.on("GET", kListPath, slowFailure);
    AppDialog *dialog = open();
    // The first request must already be held before the reply is changed, otherwise it would get
    // the new 200 and nothing would be left to arrive late.
    ASSERT_TRUE(QTest::qWaitFor([this] { return backend.heldCount() == 1; }));
    // The newer refresh succeeds first; the older one's failure comes after.
    backend.onJson("GET", kListPath, 200, QJsonArray{});
    QTest::keyClicks(named<QLineEdit>(dialog, "customerSearch"), "a");
    debounce->elapse();
    // The ring goes out when the newer refresh is done, although the older one is still held. Only
    // then is the old failure released.
    ASSERT_TRUE(QTest::qWaitFor(
            [dialog] { return !named<QWidget>(dialog, "customerRefreshRing")->isVisible(); }));
    backend.releaseHeld();
    QTest::qWait(200);
    EXPECT_FALSE(named<QWidget>(dialog, "customerServerError")->isVisible());
}

// Checks a row's badge, details and points line from a table of cases. The points pick the badge:
// 0 gives none, 99 Bronze, 150 Silver, 500 Gold and 2000 Platinum. The money value is points
// divided by the rate, so 150 at 10 reads 15.00, and a rate of 0 leaves it out.
TEST_F(CustomerPickerTest, RowsShowTierPointsAndVisits)
{
    struct Case
    {
        const char *name;
        double points;
        qint64 visits;
        std::optional<QString> phone;
        double perManat;
        QString tier;       // empty: no badge
        QString details;    // the first line under the name
        QString pointsText; // empty: no points line
    };
    const Case cases[] = {
            {"silver with money", 150, 3, QStringLiteral("+994 50"), 10, "Silver",
             "+994 50 · 3 səyahət", "150 bal  ≈ 15.00 ₼"},
            {"no money value", 150, 0, std::nullopt, 0, "Silver", "", "150 bal"},
            {"no points", 0, 0, std::nullopt, 10, "", "", ""},
            {"bronze", 99, 1, std::nullopt, 1, "Bronze", "1 səyahət", "99 bal  ≈ 99.00 ₼"},
            {"gold", 500, 0, QStringLiteral("055"), 1, "Gold", "055", "500 bal  ≈ 500.00 ₼"},
            {"platinum", 2000, 0, std::nullopt, 0, "Platinum", "", "2000 bal"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the id c1, so the previous row is removed before the next is inserted.
        waitOrThrow(db->customers().deleteWhere(Expr()));
        perManat = c.perManat;
        addCustomer("c1", "aysel",
                    {.phone = c.phone, .loyaltyPoints = c.points, .visitsCount = c.visits});
        AppDialog *dialog = open();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(QTest::qWaitFor([&] { return listedNames(dialog) == QStringList{"aysel"}; }));
        auto tiers = visibleNamed<QLabel>(dialog, "customerTier");
        // A missing badge is read as empty text, so one comparison covers both the cases with a
        // badge and those without. The points line below is read the same way.
        EXPECT_EQ(tiers.isEmpty() ? QString() : tiers.first()->text(), c.tier);
        EXPECT_EQ(named<QLabel>(dialog, "customerRowDetails")->text(), c.details);
        auto points = visibleNamed<QLabel>(dialog, "customerRowPoints");
        EXPECT_EQ(points.isEmpty() ? QString() : points.first()->text(), c.pointsText);
        // The picker must have answered before the next round, or the next open() could find the
        // old dialog still on screen.
        dialog->reject();
        ASSERT_TRUE(QTest::qWaitFor([this] { return answered; }));
    }
}

// The search text is carried into the form with its outer blanks trimmed, so " Nigar " becomes
// "Nigar". Creating the customer then stores it, queues it for sync and closes the picker with it.
TEST_F(CustomerPickerTest, ANewCustomerIsStoredQueuedAndPicked)
{
    AppDialog *dialog = open();
    ASSERT_TRUE(dialog);
    QTest::keyClicks(named<QLineEdit>(dialog, "customerSearch"), " Nigar ");
    QTest::mouseClick(named<QPushButton>(dialog, "customerAddNew"), Qt::LeftButton);
    auto *name = named<QLineEdit>(dialog, "customerName");
    ASSERT_TRUE(QTest::qWaitFor([name] { return name->isVisible(); }));
    EXPECT_EQ(name->text(), "Nigar");

    // A blank name is refused with its toast; nothing is written.
    name->setText("   ");
    QTest::mouseClick(named<QPushButton>(dialog, "customerCreate"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return toastText().contains("Müştəri adı tələb olunur"); }));
    EXPECT_TRUE(waitOrThrow(db->customers().select()).isEmpty());

    name->setText("Nigar");
    named<QLineEdit>(dialog, "customerPhone")->setText("+994 55");
    QTest::mouseClick(named<QPushButton>(dialog, "customerCreate"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return answered; }));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->fullName(), "Nigar");
    EXPECT_EQ(answer->phone(), QStringLiteral("+994 55"));
    const QList<SyncQueueEntity> queued = rows();
    ASSERT_EQ(queued.size(), 1);
    // The queued entry carries the id of the returned customer, which ties the later upload to the
    // local row.
    EXPECT_EQ(queued.first().clientId(), answer->id());
}

// Types at the window without clicking the search field first. The blank in "Aysel Q" is the risky
// key, because a focused button would take it as a press.
TEST_F(CustomerPickerTest, WhatTheCashierTypesFirstIsSearchedAndABlankClosesNothing)
{
    addCustomer("c1", "Aysel Quliyeva");
    AppDialog *dialog = open();
    ASSERT_TRUE(dialog);
    typeOnWindow(window, QStringLiteral("Aysel Q"));
    EXPECT_EQ(named<QLineEdit>(dialog, "customerSearch")->text(), "Aysel Q");
    EXPECT_FALSE(answered) << "the picker is still open";
    // The debounce is never elapsed here and the scripted server list is empty, so the name can
    // only come from the local table.
    EXPECT_TRUE(
            QTest::qWaitFor([&] { return listedNames(dialog) == QStringList{"Aysel Quliyeva"}; }));
}

TEST_F(CustomerPickerTest, CardSwipesPickOnlyALinkedStoredCustomer)
{
    addCustomer("c1", "Aysel");
    waitOrThrow(cards.linkCustomer("04A1B2C3", "c1"));
    // This card has a link, but no customer with the id "ghost" is stored. It separates the toast
    // for a missing customer from the one for an unlinked card.
    waitOrThrow(cards.linkCustomer("04DDDD01", "ghost"));
    AppDialog *dialog = open();
    ASSERT_TRUE(dialog);

    swipe("04FFFF01");
    ASSERT_TRUE(QTest::qWaitFor([] {
        return toastText().contains("Kart heç bir müştəriyə bağlı deyil: 04FFFF01");
    })) << toastText().toStdString();
    swipe("04DDDD01");
    ASSERT_TRUE(QTest::qWaitFor([] {
        return toastText().contains("Müştəri lokal bazada tapılmadı");
    })) << toastText().toStdString();
    EXPECT_FALSE(answered) << "neither closes the picker";

    swipe("04A1B2C3");
    ASSERT_TRUE(QTest::qWaitFor([this] { return answered; }));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->id(), "c1");

    // Closed: the listener is gone, so the reader stops listening altogether.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !cardReader.isAttached(); }, 1000));
}

// Presses the same row button three times: with NFC unavailable, with no card presented, and with
// a card queued. Each outcome is recognised by its own toast.
TEST_F(CustomerPickerTest, LinkingAnNfcCardToARow)
{
    addCustomer("c1", "Aysel");
    waitOrThrow(cards.linkCustomer("04CAFE01", "c-other"));
    AppDialog *dialog = open();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listedNames(dialog) == QStringList{"Aysel"}; }));
    auto *link = named<QToolButton>(dialog, "customerLinkCard");
    ASSERT_TRUE(link);

    nfcReader->setAvailable(false);
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_TRUE(
            QTest::qWaitFor([] { return toastText().contains("Bu cihazda NFC dəstəklənmir"); }));

    nfcReader->setAvailable(true);
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_TRUE(
            QTest::qWaitFor([] { return toastText().contains("Kart oxunmadı (timeout)"); }, 5000))
            << toastText().toStdString();

    // A card linked to another customer moves to this one.
    nfcReader->queueCard("04CAFE01");
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_TRUE(
            QTest::qWaitFor([] { return toastText().contains("NFC bağlandı: 04CAFE01"); }, 5000))
            << toastText().toStdString();
    // The card started out linked to "c-other", so finding "c1" shows that the link was replaced
    // and not refused.
    EXPECT_EQ(waitOrThrow(cards.findCustomerByUid("04CAFE01")), QStringLiteral("c1"));
    EXPECT_FALSE(answered) << "linking leaves the picker open";
}

TEST_F(CustomerPickerTest, WithoutARestaurantNothingIsListedAskedOrAdded)
{
    addCustomer("c1", "Aysel");
    // Must come before open(), so the picker starts without a tenant. The stored customer is there
    // to show that the empty list is not due to an empty table.
    tenant.reset();
    AppDialog *dialog = open();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitFor(
            [dialog] { return named<QWidget>(dialog, "customerNotFound")->isVisible(); }));
    QTest::qWait(100);
    EXPECT_EQ(backend.countOf("GET", kListPath), 0);
    QTest::mouseClick(named<QPushButton>(dialog, "customerAddNew"), Qt::LeftButton);
    named<QLineEdit>(dialog, "customerName")->setText("Nigar");
    QTest::mouseClick(named<QPushButton>(dialog, "customerCreate"), Qt::LeftButton);
    QTest::qWait(100);
    EXPECT_FALSE(answered);
    // The one row is the customer added at the start, so pressing create wrote nothing.
    EXPECT_EQ(waitOrThrow(db->customers().select()).size(), 1);
}

TEST_F(CustomerPickerTest, RendersOfBothFaces)
{
    addCustomer("c1", "Aysel Məmmədova",
                {.phone = QStringLiteral("+994 50 123 45 67"),
                 .loyaltyPoints = 150.0,
                 .visitsCount = 4});
    addCustomer("c2", "Orxan Əliyev", {.loyaltyPoints = 2400.0});
    addCustomer("c3", "Leyla");
    backend.onJson("GET", kListPath, 503, QJsonObject{{"message", "Service unavailable"}});
    AppDialog *dialog = open();
    ASSERT_TRUE(dialog);
    // The rows and the error line arrive separately, so both are awaited before the picture is
    // taken. Otherwise it could catch the dialog half filled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listedNames(dialog).size() == 3; }));
    ASSERT_TRUE(QTest::qWaitFor(
            [dialog] { return named<QWidget>(dialog, "customerServerError")->isVisible(); }));
    EXPECT_TRUE(saveRender(window, "customer_picker_search"));
    QTest::mouseClick(named<QPushButton>(dialog, "customerAddNew"), Qt::LeftButton);
    named<QLineEdit>(dialog, "customerName")->setText("Nigar Həsənova");
    EXPECT_TRUE(saveRender(window, "customer_picker_form"));
}

} // namespace
