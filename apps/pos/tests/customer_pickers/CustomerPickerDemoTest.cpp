// The customer picker against the demo back end: what the cashier types is
// searched as text both in the local store and on the server.
#include "DemoBackendProcess.h"
#include "PickerTestSupport.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/DialogOnScreen.h"
#include "fixtures/SyncFixture.h"

#include "platform/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/database/AppDatabase.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "core/hardware/nfc/NfcService.h"
#include "core/hardware/nfc/ScriptedNfcReader.h"
#include "core/hardware/nfc/UsbCardReaderService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/sync/SyncService.h"
#include "features/customers/DeliveryCustomerPickerDialog.h"
#include "fixtures/ProgramServices.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// The customers the demo restaurant starts with.
constexpr int kSeededOnServer = 3;

// Used for the local rows and for the picker's tenant alike; with different values the picker
// would look past the rows the tests add.
const QString kDemoTenant = QStringLiteral("tnt_demo_0001");

// Each test runs against its own demo server process and its own local database. SetUp signs in
// and builds the services on top, and TearDown closes an open dialog before it takes those
// services away.
class CustomerPickerDemoTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        useInMemorySecureStore();
        token = demo.signIn();
        // The token is stored before any request is made, since the client is given the storage
        // and not the token.
        QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken, token));
        api = std::make_unique<ApiClient>(demo.baseUrl(), programSecureStorage());
        db = std::make_unique<AppDatabase>(documentsPath() + QStringLiteral("/pickers.sqlite"));
        diagnostics = std::make_unique<DiagnosticsLog>(programSecureStorage());
        nfc = std::make_unique<NfcService>(std::make_unique<ScriptedNfcReader>());
        window.resize(1366, 768);
        window.show();
        // The checks on visible rows and the mouse clicks need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // The picker works with plain pointers to the database, the client and the readers. A
        // dialog left open by a failed test must therefore be closed and gone before the resets
        // below.
        if (auto *dialog = dialogOnScreen(100))
            dialog->reject();
        (void)QTest::qWaitFor([] { return !dialogOnScreen(10); }, 2000);
        // The database is released before the base class tears down the home directory that holds
        // its file.
        nfc.reset();
        diagnostics.reset();
        db.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // The client is a parameter so that a test can pass one that reaches no server. Everything
    // else is lent by the fixture, which keeps the ownership, so the picker must not outlive the
    // test.
    CustomerPickerSources sources(ApiClient &client)
    {
        CustomerPickerSources s;
        s.db = db.get();
        s.api = &client;
        s.sync = &TerminalServices::current().sync();
        s.diagnostics = diagnostics.get();
        s.nfc = nfc.get();
        s.cards = &cards;
        s.cardReader = &cardReader;
        s.tenantId = [] { return std::optional<QString>(kDemoTenant); };
        s.pointsPerManat = [] { return 1.0; };
        // The picker owns the debounce it is given, while the fixture keeps a plain pointer to the
        // newest one to fire it by hand. That pointer is good only while its picker lives.
        s.debounce = [this] {
            auto own = std::make_unique<ManualDebounce>();
            debounce = own.get();
            return own;
        };
        return s;
    }

    // Writes straight to the local table, so the row exists on this terminal and not on the
    // server.
    void addLocal(const QString &id, const QString &name,
                  std::optional<QString> phone = std::nullopt)
    {
        waitOrThrow(db->customers().insert(
                CustomersCompanion::insert(id, kDemoTenant, name, {.phone = phone})));
    }
    void addOnServer(const QString &name, const QString &phone)
    {
        const auto reply = demo.request("POST", "/customers",
                                        QJsonObject{{"fullName", name}, {"phone", phone}}, token);
        ASSERT_EQ(reply.status, 201);
    }
    // Reads the names of the visible rows and sorts them, so comparisons do not depend on the
    // order of the list. Expected lists must be sorted in the same way.
    static QStringList listed(AppDialog *dialog)
    {
        QStringList names;
        for (QLabel *label : visibleNamed<QLabel>(dialog, QStringLiteral("customerRowName")))
            names << label->text();
        names.sort();
        return names;
    }
    // The ring is shown while a server request is under way, so a hidden ring means that the list
    // is final for the current text.
    static bool refreshing(AppDialog *dialog)
    {
        return named<QWidget>(dialog, QStringLiteral("customerRefreshRing"))->isVisible();
    }

    // Declared first and so destroyed last: the server process outlives everything in the fixture
    // that talks to it.
    DemoBackendProcess demo;
    QString token;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<DiagnosticsLog> diagnostics;
    std::unique_ptr<NfcService> nfc;
    NfcEnrollmentStore cards{programSecureStorage()};
    UsbCardReaderService cardReader;
    ManualDebounce *debounce = nullptr;
    QWidget window;
};

TEST_F(CustomerPickerDemoTest, HostileSearchTextsFindTheirRowsLocallyAndOnTheServer)
{
    // Each of these rows exists for one of the texts typed below: a quote, the wildcards of SQL's
    // LIKE, a backslash, a character outside the basic plane and a right-to-left mark.
    addLocal("l1", "Aysel Local", QStringLiteral("+994 50 111 22 33"));
    addLocal("l2", "O'Brien");
    addLocal("l3", "100% Ali");
    addLocal("l4", "back\\slash");
    addLocal("l5", "Emoji 🍕 fan");
    addLocal("l6", QStringLiteral("\u200Fرحيم"));
    addLocal("l7", "x_y");
    CustomerSearchDialog(sources(*api)).open(&window, {});
    AppDialog *dialog = dialogOnScreen(3000, QStringLiteral("customerSearchDialog"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitFor(
            [dialog] {
                // 7 local rows and the 3 seeded ones make 10. Waiting for all of them means the
                // opening refresh is over before the server gets its extra customers, which would
                // otherwise be listed from the start.
                return !refreshing(dialog) && listed(dialog).size() == 7 + kSeededOnServer;
            },
            10000));

    // Made on the server after the opening refresh: found only by a search that reaches it.
    addOnServer("Server Plus", "+994 50 777 00 00");
    addOnServer("Server O'Neil", "12345");
    const QStringList local{QStringLiteral("\u200Fرحيم"), "100% Ali", "Aysel Local", "Emoji 🍕 fan",
                            "O'Brien", "back\\slash", "x_y",
                            // The demo restaurant's, stored here by the opening refresh.
                            "Günel Hüseynova", "Kamran Əliyev", "Tural"};

    struct Case
    {
        QString typed;
        QStringList expected;
    };
    // For "%" and "_" all ten stored names are expected, while the two customers added on the
    // server stay out of the list. The quote in the first text must not change the query, so it
    // finds nothing.
    const Case cases[] = {
            {"' OR 1=1 --", {}},
            {"%", local},
            {"_", local},
            {"\\", {"back\\slash"}},
            {"'", {"O'Brien", "Server O'Neil"}},
            {QString(10'000, QLatin1Char('a')), {}},
            {"🍕", {"Emoji 🍕 fan"}},
            {QStringLiteral("\u200F"), {QStringLiteral("\u200Fرحيم")}},
            // The server matches the text as received: only a "+" that arrives finds its customer.
            {"+994 50", {"Aysel Local", "Server Plus"}},
    };
    auto *search = named<QLineEdit>(dialog, "customerSearch");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.left(30).toStdString());
        search->setText(c.typed);
        // Fires the delayed search at once, so the test neither waits for a timer nor depends on
        // its length.
        debounce->elapse();
        QStringList expected = c.expected;
        expected.sort();
        // Local rows may be listed before the server's arrive, so the test waits for the complete
        // list with the ring hidden and does not compare just once.
        ASSERT_TRUE(QTest::qWaitFor(
                [&] { return !refreshing(dialog) && listed(dialog) == expected; }, 10000))
                << listed(dialog).join(" | ").toStdString();
        // A text the server could not handle would show this line, even where the local rows alone
        // made the list match.
        EXPECT_FALSE(named<QWidget>(dialog, "customerServerError")->isVisible());
    }
    EXPECT_LE(search->text().size(), 100);
}

TEST_F(CustomerPickerDemoTest, WithTheServerGoneAnEmptyStoreShowsTheRedLineAndNotFound)
{
    // Nothing is expected to listen on this local port, so the requests fail at once and need no
    // time-out.
    ApiClient nowhere(QStringLiteral("http://127.0.0.1:1/api/v1"), programSecureStorage());
    CustomerSearchDialog(sources(nowhere)).open(&window, {});
    AppDialog *dialog = dialogOnScreen(3000, QStringLiteral("customerSearchDialog"));
    ASSERT_TRUE(dialog);
    auto *line = named<QLabel>(dialog, "customerServerError");
    // The label is part of the dialog from the start; what counts is that it becomes visible once
    // the request has failed.
    ASSERT_TRUE(QTest::qWaitFor([line] { return line->isVisible(); }, 10000));
    EXPECT_TRUE(line->text().startsWith("Server: "));
    EXPECT_FALSE(refreshing(dialog));
    // Waited for separately, since the empty result need not appear in the same moment as the
    // server's error.
    EXPECT_TRUE(QTest::qWaitFor(
            [dialog] { return named<QWidget>(dialog, "customerNotFound")->isVisible(); }));
}

TEST_F(CustomerPickerDemoTest, ACustomerAddedOfflineIsListedAtOnceAndReachesTheServerWithThePush)
{
    FakeNetworkMonitor network;
    network.kinds = {}; // offline
    RecordingLan lan;
    EventReporter events(*api, programSecureStorage());
    StaffCredentialsCache staff(*api, programSecureStorage());
    SyncService::Options options;
    // A ticker moved by hand adds no sync runs on its own, so what goes out depends on the network
    // change and the explicit push.
    options.ticker = std::make_unique<ManualTicker>();
    options.pulls = std::make_unique<RecordingPulls>();
    // The network, the LAN recorder and the reporters are lent to the service and declared before
    // it, so they outlive it. The ticker and the pulls are handed over, which is why the options
    // are moved.
    options.lan = &lan;
    SyncService sync(*db, *api, programSecureStorage(), network, events, staff, *diagnostics,
                     std::move(options));

    CustomerPickerSources offline = sources(*api);
    // Replaces the program's sync service, so that the new customer waits in the service this test
    // pushes itself.
    offline.sync = &sync;
    std::optional<CustomerEntity> made;
    CustomerSearchDialog(offline).open(&window,
                                       [&made](std::optional<CustomerEntity> c) { made = c; });
    AppDialog *dialog = dialogOnScreen(3000, QStringLiteral("customerSearchDialog"));
    ASSERT_TRUE(dialog);
    // The search text becomes the new customer's name: after this only the phone is typed, yet the
    // row is later found as "Offline Nigar".
    named<QLineEdit>(dialog, "customerSearch")->setText("Offline Nigar");
    QTest::mouseClick(named<QPushButton>(dialog, "customerAddNew"), Qt::LeftButton);
    named<QLineEdit>(dialog, "customerPhone")->setText("+994 51 222 33 44");
    QTest::mouseClick(named<QPushButton>(dialog, "customerCreate"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&made] { return made.has_value(); }, 10000));
    // The second picker has the same object name, so the first must be gone before it is looked
    // up.
    ASSERT_TRUE(QTest::qWaitFor([] { return !dialogOnScreen(10); }, 3000));

    // In the local list at once, the server not asked yet.
    CustomerSearchDialog(offline).open(&window, {});
    dialog = dialogOnScreen(3000, QStringLiteral("customerSearchDialog"));
    ASSERT_TRUE(dialog);
    // The debounce is not fired here, so the local list must react to the typing without it. The
    // small first letter also shows that the search ignores case.
    named<QLineEdit>(dialog, "customerSearch")->setText("offline");
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return listed(dialog) == QStringList{"Offline Nigar"}; },
                                10000));
    // The server finds nothing yet, which proves that the row on screen came from the local store.
    EXPECT_EQ(demo.request("GET", "/customers?search=Offline", {}, token)
                      .body["data"]["items"]
                      .toArray()
                      .size(),
              0);
    dialog->reject();
    ASSERT_TRUE(QTest::qWaitFor([] { return !dialogOnScreen(10); }, 3000));

    // Back online, the push takes it to the server, where both pickers find it.
    network.change({QStringLiteral("wifi")});
    waitOrThrow(sync.pushNow());
    // %2B stands for the plus sign, as a bare "+" in a query can be read as a space. The server
    // thus searches for "+994 51".
    const QJsonArray found = demo.request("GET", "/customers?search=%2B994%2051", {}, token)
                                     .body["data"]["items"]
                                     .toArray();
    ASSERT_EQ(found.size(), 1);
    // The server keeps the id made on the terminal, so both hold the same customer and not two
    // copies.
    EXPECT_EQ(found.first()["id"].toString(), made->id());

    std::optional<PickedCustomer> picked;
    // Kept apart from the picked customer, because closing the picker without a choice also
    // answers, but with an empty value.
    bool answered = false;
    // This picker is given the client and no local database, so it can list the new customer only
    // because the push delivered it.
    showDeliveryCustomerPicker(&window, *api, [&](std::optional<PickedCustomer> c) {
        answered = true;
        picked = c;
    });
    dialog = dialogOnScreen(3000, QStringLiteral("deliveryCustomerPicker"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitFor(
            [dialog] { return !visibleNamed<QWidget>(dialog, "deliveryCustomerRow").isEmpty(); },
            10000));
    // The demo restaurant's seeded customers are listed too.
    QWidget *row = nullptr;
    // The rows share one object name, so the right one is found by the name label inside it.
    for (QWidget *candidate : visibleNamed<QWidget>(dialog, "deliveryCustomerRow"))
        for (QLabel *name :
             candidate->findChildren<QLabel *>(QStringLiteral("deliveryCustomerRowName")))
            if (name->text() == QStringLiteral("Offline Nigar"))
                row = candidate;
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&answered] { return answered; }));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->id, made->id());
    EXPECT_EQ(picked->phone, QStringLiteral("+994 51 222 33 44"));
    (void)QTest::qWaitFor([&sync] { return !sync.isBusy(); }, 3000);
}

} // namespace
