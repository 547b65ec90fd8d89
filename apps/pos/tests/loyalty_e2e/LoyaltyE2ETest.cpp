// The loyalty programme from the till to the owner's screen and back, on a
// terminal signed in to the demo back end at 1.5 points a manat (earned, and
// worth a manat when spent): the cashier attaches the seeded customer of 95
// points and sells 42.70 in cash; the owner sees the new balance, tier and the
// order's points, and links a card, then another; on the selling screen the
// new card brings the customer and the old one nobody; a second sale spends 50
// points. Every write is made once, whatever is sent again.
//
// The terminal's services learn the server address once per process, so the
// terminal's part runs in a second run of this program; the server is then
// checked from here, independently of the terminal's own code.
#include "platform/api/ApiBase.h"
#include "fixtures/OwnerServices.h"
#include "platform/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/database/AppDatabase.h"
#include "core/featureflags/FeatureFlagsService.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "core/hardware/nfc/NfcService.h"
#include "core/hardware/nfc/ScriptedNfcReader.h"
#include "core/hardware/nfc/UsbCardReaderService.h"
#include "core/loyalty/LoyaltyConsole.h"
#include "core/loyalty/LoyaltyHolders.h"
#include "core/loyalty/LoyaltyPoints.h"
#include "core/loyalty/LoyaltyRepository.h"
#include "core/sync/SyncService.h"
#include "features/customers/CustomerSearchDialog.h"
#include "features/loyalty/LoyaltyCustomerList.h"
#include "features/loyalty/LoyaltyScreen.h"
#include "features/pos/CatalogColumn.h"
#include "features/pos/PosScreen.h"
#include "features/pos/catalog/CategoryCardGrid.h"
#include "features/pos/catalog/CategoryGridView.h"
#include "features/pos/catalog/CategorySelector.h"
#include "uikit/AppDialog.h"

#include "DemoBackendProcess.h"
#include "fixtures/DemoTerminalRun.h"
#include "fixtures/StandInFrame.h"
#include "FakeRawPrinter.h"
#include "TaskWait.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

using namespace std::chrono_literals;

namespace {

// The two names are the whole contract between the two runs. The parent test hands them to
// runTerminalPart, LoyaltySession skips itself when the first is unset and writes the order ids to
// the path in the second, so both sides must go on using the same constants.
const char *const kLoyaltySessionVariable = "VELMORA_LOYALTY_E2E_SESSION";
const char *const kLoyaltyResultVariable = "VELMORA_LOYALTY_E2E_RESULT";
const QString kKamran = QStringLiteral("cus_demo_kamran");
// Both cards are written in upper case, the form in which the link store and the UID label hold
// them. The selling screen is given them in lower case further down.
const QString kCardA = QStringLiteral("0A11CE01");
const QString kCardB = QStringLiteral("0B0B0B02");

// Asks by name but picks the row by id, so another customer matching the search cannot be mistaken
// for this one. The rows are accepted either directly under "data" or under "data.items". When
// nobody matches, the empty object makes the callers' numbers read as 0 and their checks fail. The
// status is checked with EXPECT because ASSERT cannot be used in a function that returns a value.
QJsonObject kamranOnServer(DemoBackendProcess &demo, const QString &token)
{
    const DemoBackendProcess::Reply reply =
            demo.request("GET", QStringLiteral("/customers?q=Kamran"), {}, token);
    EXPECT_EQ(reply.status, 200);
    const QJsonValue data = reply.body.toObject().value("data");
    const QJsonArray rows =
            data.isArray() ? data.toArray() : data.toObject().value("items").toArray();
    for (const QJsonValue &row : rows)
        if (row.toObject().value("id").toString() == kKamran)
            return row.toObject();
    return {};
}

TEST(LoyaltyE2E, PointsEarnedAtTheTillReadOnTheOwnersScreenAndSpentOnceThroughTheNewCard)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    // Both rates have to be in place before the terminal starts, since the amounts in both parts
    // rest on them: "earned" turns 42.70 into 64.05 points, and "pointsPerManat" turns 50 points
    // into 33.33 off.
    ASSERT_EQ(demo.request("POST", "/control/loyalty/config",
                           QJsonObject{{"earned", 1.5}, {"pointsPerManat", 1.5}})
                      .status,
              200);
    const QString token = demo.signIn();
    ASSERT_FALSE(token.isEmpty());
    // The starting balance is pinned first, because each later figure is a sum on top of 95. If
    // the seed changed, this line would show it before the totals go wrong.
    EXPECT_DOUBLE_EQ(kamranOnServer(demo, token).value("loyaltyPoints").toDouble(), 95.0);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString resultPath = dir.filePath("orders");
    // The filter picks the LoyaltySession test in the second run. A fatal failure inside a helper
    // returns from that helper alone, so the wrapper is what stops this test as well.
    ASSERT_NO_FATAL_FAILURE(demorun::runTerminalPart(demo, QStringLiteral("LoyaltySession.*"),
                                                     kLoyaltySessionVariable,
                                                     kLoyaltyResultVariable, resultPath, 200000));
    QFile result(resultPath);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << "the terminal's run named no orders";
    // The terminal's part writes its two server order ids with one space between them, the first
    // sale before the second. Any other number of parts means that the run did not finish as
    // expected.
    const QStringList orders = QString::fromUtf8(result.readAll()).trimmed().split(u' ');
    ASSERT_EQ(orders.size(), 2);

    // 95 + 42.70 × 1.5 (64.05) − 50 + 22.17 × 1.5 (33.26): each write counted once.
    const QJsonObject kamran = kamranOnServer(demo, token);
    // Step by step the balance goes 95, 159.05, 109.05 and 142.31. A repeated first award would
    // leave 206.36 here and a repeated redemption 92.31, so this one figure tells a double write
    // from a single one.
    EXPECT_DOUBLE_EQ(kamran.value("loyaltyPoints").toDouble(), 142.31);
    EXPECT_EQ(kamran.value("tier").toString(), QStringLiteral("SILVER"));
    EXPECT_EQ(kamran.value("visitsCount").toInt(), 2);
    // Both orders must carry the customer on the server too. The terminal's cart alone would not
    // show that the attachment, by picker in one sale and by card in the other, had reached the
    // back end.
    for (const QString &id : orders) {
        const DemoBackendProcess::Reply reply =
                demo.request("GET", QStringLiteral("/orders/") + id, {}, token);
        ASSERT_EQ(reply.status, 200);
        const QJsonObject order = reply.body.toObject().value("data").toObject();
        EXPECT_EQ(order.value("status").toString(), QStringLiteral("PAID"));
        EXPECT_EQ(order.value("customerId").toString(), kKamran);
    }
    // Every order the terminal pushed was created once, whatever it resent.
    QSet<QString> created;
    for (const QJsonValue &item : demo.received()) {
        const QJsonObject pushed = item.toObject();
        // Other kinds of entry and other operations are passed over. The set folds repeats of one
        // clientId together, so resending the same sale does not raise the count, while a sale
        // pushed under a fresh clientId would make it three.
        if (pushed.value("entityType") == QStringLiteral("order")
            && pushed.value("operation") == QStringLiteral("create"))
            created.insert(pushed.value("clientId").toString());
    }
    EXPECT_EQ(created.size(), 2);
}

// --- the terminal's part, run by the test above -------------------------------

using demorun::kWaitMs;
using demorun::pushEverything;
using demorun::shownWidget;
using demorun::tap;
using demorun::tapProduct;
using demorun::waitShown;

// Opens the category (its card on the home grid, else its chip), then taps
// each product of it by name.
void pick(CatalogColumn &catalog, const QString &category, const QStringList &products)
{
    // Both are filled by the wait below and tell what to tap afterwards: a non-null `cards` means
    // the home grid's card, otherwise the chip is the target.
    QWidget *chip = nullptr;
    CategoryGridView *cards = nullptr;
    const QString card = QStringLiteral("card-") + category;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The view is looked up afresh on each poll, because the catalogue may switch
                // between the home grid and another view while the wait runs.
                auto *home = qobject_cast<CategoryCardGrid *>(catalog.viewWidget());
                cards = home && home->isVisible() ? home->view() : nullptr;
                if (cards && !cards->cardRect(card).isEmpty())
                    return true;
                // The grid may be visible and still have no cell for this category. Without the
                // reset, `cards` would stay set, and the tap after the wait would go to an empty
                // rectangle instead of the chip.
                cards = nullptr;
                chip = catalog.categorySelector()->findChild<QWidget *>(QStringLiteral("chip-")
                                                                        + category);
                return chip && chip->isVisible();
            },
            kWaitMs))
            << category.toStdString();
    // Cards are cells drawn in a view rather than widgets of their own, so the tap goes to the
    // viewport at the centre of the cell. A chip is a widget and is tapped directly.
    if (cards)
        tap(cards->viewport(), cards->cardRect(card).center());
    else
        tap(chip);
    for (const QString &product : products)
        ASSERT_NO_FATAL_FAILURE(tapProduct(catalog, product));
}

// Pays for whatever the cart holds: the pay button, the cash method, then completion. The emptied
// cart is taken as the sign that the sale is finished, and callers look for the paid order or push
// it right after this returns, so the final wait must stay.
void payInCash(PosScreen &screen)
{
    CartNotifier &cart = screen.cart();
    tap(screen.cartPanel()->findChild<QWidget *>(QStringLiteral("cartPay")));
    ASSERT_TRUE(waitShown(QStringLiteral("paymentMethod_CASH")));
    tap(shownWidget(QStringLiteral("paymentMethod_CASH")));
    tap(shownWidget(QStringLiteral("paymentComplete")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().isEmpty(); }, kWaitMs));
}

// Reads the balance through the terminal's own repository, unlike kamranOnServer. A failed
// request, no match or several matches all give an empty optional, so a polling caller simply
// tries again and a direct caller must check before using it.
std::optional<LoyaltyCustomer> kamranHere(LoyaltyRepository &repository)
{
    const Result<QList<LoyaltyCustomer>> listed =
            waitOrThrow(repository.listCustomers(QStringLiteral("Kamran")));
    if (!listed || listed.value().size() != 1)
        return std::nullopt;
    return listed.value().first();
}

// Selects all the orders of the local database and drops those whose status is not PAID. The query
// asks for no sorting, so callers with more than one order must not rely on their positions.
QList<OrderEntity> paidOrders()
{
    AppDatabase &db = TerminalServices::current().database();
    QList<OrderEntity> orders = waitOrThrow(db.orders().select(Query{}));
    orders.removeIf([](const OrderEntity &o) { return o.status() != QStringLiteral("PAID"); });
    return orders;
}

// Replaces the terminal's card reader with one the test feeds by hand. The service takes ownership
// and the caller keeps a bare pointer for queueing cards, which is valid only as long as the
// service holds that reader. The reader and the timings go in before NFC is switched on, so
// polling does not begin with anything else.
void useScriptedNfc(ScriptedNfcReader *&reader)
{
    auto own = std::make_unique<ScriptedNfcReader>();
    // The pointer has to be taken before the move below, which leaves `own` empty.
    reader = own.get();
    TerminalServices::current().nfcService().setReader(std::move(own));
    // Windows and pauses of at most 150 ms let a queued card be noticed quickly, well inside the
    // waits of the test.
    NfcTimings timings;
    timings.pollWindow = 150ms;
    timings.afterCard = 60ms;
    timings.unavailableRetry = 60ms;
    timings.betweenPolls = 10ms;
    timings.readOnceTimeout = 150ms;
    TerminalServices::current().nfcService().setTimings(timings);
    // Starts from the present configuration and changes one flag, so the other hardware settings
    // are written back as they were.
    HardwareConfig hardware = TerminalServices::current().hardwareConfig().state();
    hardware.nfcEnabled = true;
    ASSERT_TRUE(waitOrThrow(TerminalServices::current().hardwareConfig().update(hardware)));
}

TEST(LoyaltySession, EarnReadLinkAndSpend)
{
    // An ordinary run of the whole program also reaches this test, but without the server and the
    // variables that the parent test prepares. It therefore skips instead of failing.
    if (!qEnvironmentVariableIsSet(kLoyaltySessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run started by LoyaltyE2E";

    AuthService &auth = TerminalServices::current().authService();
    ASSERT_NO_FATAL_FAILURE(demorun::signInDemoCashier(auth));
    SyncService &sync = TerminalServices::current().sync();
    waitOrThrow(sync.syncNow());
    QCoro::waitFor(TerminalServices::current().featureFlags().refresh());
    // Checked here so that a programme left switched off stops the run at its cause, not much
    // later at a missing redeem control or an unchanged balance.
    ASSERT_TRUE(TerminalServices::current().featureFlags().state().loyalty.enabled);

    FakeRawPrinter kitchen, receipts;
    ASSERT_NO_FATAL_FAILURE(demorun::printTo(kitchen, receipts));
    ScriptedNfcReader *reader = nullptr;
    ASSERT_NO_FATAL_FAILURE(useScriptedNfc(reader));
    // The selling screen's customer picker, as the application installs it.
    TerminalServices &owner = TerminalServices::current();
    // The picker and the frame are declared before `till`, so when a failed assertion leaves the
    // test early the selling screen is destroyed ahead of the objects it was given.
    CustomerSearchDialog picker(customerPickerServicesOf(owner));
    StandInFrame frame;
    // Both selling screens are built from this one set, so the two sales go through the same
    // session and the same cart although the screen between them is destroyed.
    const PosScreenServices tillServices{.session = frame.session,
                                         .data = *frame.sellingData,
                                         .display = frame.display,
                                         .customerPicker = picker,
                                         .catalogEditors = frame.catalogEditors,
                                         .notifications = StandInFrame::ownerNotifications(),
                                         .topBar = topBarServicesOf(owner),
                                         .salesChannels = owner.salesChannels(),
                                         .categoryOrder = owner.sync().categoryOrder(),
                                         .loyaltySettlement = owner.loyaltySettlement(),
                                         .payment = paymentServicesOf(owner),
                                         .program = sellingServicesOf(owner, frame.pictureLoader),
                                         .api = owner.apiClient()};
    LoyaltyRepository &repository = TerminalServices::current().loyaltyRepository();
    // The cart comes from the frame's selling data and not from the screen, which is why this
    // reference stays usable after till.reset().
    CartNotifier &cart = frame.sellingData->cart();

    // --- The first sale: the seeded customer attached in the picker, 42.70 in cash
    // (18.50 + 9.00 + 8.90 + 3.80 + 2.50).
    std::unique_ptr<PosScreen> till;
    ASSERT_NO_FATAL_FAILURE(demorun::showSellingScreen(auth, tillServices, till));
    CatalogColumn &catalog = *till->catalog();
    ASSERT_NO_FATAL_FAILURE(pick(catalog, QStringLiteral("cat_hot"),
                                 {QStringLiteral("Şah plov"), QStringLiteral("Yarpaq dolması")}));
    ASSERT_NO_FATAL_FAILURE(
            pick(catalog, QStringLiteral("cat_salads"), {QStringLiteral("Sezar salatı")}));
    ASSERT_NO_FATAL_FAILURE(pick(catalog, QStringLiteral("cat_sides"),
                                 {QStringLiteral("Soğan halqaları"), QStringLiteral("Düyü")}));
    // Five different products give five lines. Waiting for all of them keeps the customer and the
    // payment from going ahead of the last tap, which would make the sale less than 42.70.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().items.size() == 5; }, kWaitMs));

    tap(shownWidget(QStringLiteral("stripAddCustomer")));
    ASSERT_TRUE(waitShown(QStringLiteral("customerSearchDialog")));
    QWidget *kamranRow = nullptr;
    // The rows appear some time after the dialog, so the labels are searched again on each poll.
    // The match is on the displayed name, and the tap goes to the label's parent, the row itself.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (auto *name :
                     shownWidget(QStringLiteral("customerSearchDialog"))
                             ->findChildren<QLabel *>(QStringLiteral("customerRowName")))
                    if (name->isVisible() && name->text() == QStringLiteral("Kamran Əliyev"))
                        kamranRow = name->parentWidget();
                return kamranRow != nullptr;
            },
            kWaitMs));
    tap(kamranRow);
    // The sale has to carry the customer before it is paid. Paid any sooner, it could be stored
    // without one and earn nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().customerId == kKamran; }, kWaitMs));
    ASSERT_NO_FATAL_FAILURE(payInCash(*till));
    ASSERT_EQ(paidOrders().size(), 1);
    pushEverything(sync);

    // The award is made once: pushing every entry again and sending the award
    // again (as after lost answers) leave the balance where it is.
    std::optional<LoyaltyCustomer> kamran;
    // The award reaches the balance some time after the push, so this polls until 95 + 64.05 =
    // 159.05 is read. A -1 in the failure text means that the customer could not be read at all.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                kamran = kamranHere(repository);
                return kamran && kamran->points == 159.05;
            },
            kWaitMs))
            << (kamran ? kamran->points : -1);
    // Taken after the push, when the order has its server id, and while it is still the only paid
    // one. This copy later tells the first sale from the second.
    const OrderEntity first = paidOrders().first();
    ASSERT_TRUE(first.serverId().has_value());
    AppDatabase &db = TerminalServices::current().database();
    waitOrThrow(db.syncQueue().update(SyncQueueCompanion{.status = QStringLiteral("pending")},
                                      db.syncQueue().col("status").ne("pending")));
    // The update above turned every queue entry that was no longer pending back to pending, so
    // this push sends again what the server has already received.
    pushEverything(sync);
    ApiClient &api = TerminalServices::current().apiClient();
    // The id is turned into a path segment before it is put into an address. The result is
    // optional and is dereferenced several times below, hence the assertion that follows.
    const std::optional<QString> firstSegment = apiPathSegment(*first.serverId());
    ASSERT_TRUE(firstSegment);
    // A second award for the same order must be answered as a success, not as an error, and must
    // add nothing. The balance read after it has to be 159.05 still, where a second award would
    // give 223.10.
    EXPECT_NO_THROW(
            waitOrThrow(api.post(QStringLiteral("/loyalty/award-for-order/") + *firstSegment)));
    kamran = kamranHere(repository);
    ASSERT_TRUE(kamran);
    EXPECT_DOUBLE_EQ(kamran->points, 159.05);
    // The screen goes first and polling is stopped after it, so no card reading is left running
    // while the owner's part uses the other reader.
    till.reset();
    TerminalServices::current().nfcService().stopPolling();

    // --- The owner reads the programme and links card A, then card B.
    QCoro::waitFor(auth.logout(false));
    ASSERT_TRUE(QCoro::waitFor(auth.loginWithPin(QStringLiteral("1111"))));
    // The screen gets the terminal's real services, so what it shows comes from the demo server.
    // The console address is left empty and the opener refuses, so this part starts no browser.
    auto loyalty = std::make_unique<LoyaltyScreen>(LoyaltyScreenSources{
            .config = TerminalServices::current().loyaltyConfig(),
            .customers =
                    [](const QString &search) {
                        return TerminalServices::current().loyaltyCustomers().of(search);
                    },
            .repository = repository,
            .cards = TerminalServices::current().nfcEnrollmentStore(),
            .cardReader = TerminalServices::current().usbCardReader(),
            .consoleUrl = std::nullopt,
            .openUrl = [](const QUrl &) { return false; },
            .back = [] {}});
    loyalty->resize(1366, 768);
    loyalty->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(loyalty.get()));
    // Customer lists are cached by search text, so a fresh read is asked for to make sure the
    // balance on show is the one after the sale.
    tap(loyalty->findChild<QWidget *>(QStringLiteral("loyaltyRefresh")));
    auto *list = loyalty->findChild<QListView *>(QStringLiteral("loyaltyCustomers"));
    ASSERT_NE(list, nullptr);
    QModelIndex row;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (!list->isVisible() || !list->model())
                    return false;
                for (int i = 0; i < list->model()->rowCount(); ++i) {
                    const QModelIndex at = list->model()->index(i, 0);
                    // The name alone is not enough: a row still showing the earlier balance must
                    // not end the wait. The 159.05 points are displayed whole, as 159.
                    if (at.data(LoyaltyCustomerModel::TitleRole) == QStringLiteral("Kamran Əliyev")
                        && at.data(LoyaltyCustomerModel::PointsRole) == QStringLiteral("159 bal"))
                        row = at;
                }
                return row.isValid();
            },
            kWaitMs));
    EXPECT_EQ(row.data(LoyaltyCustomerModel::TierRole).toString(), QStringLiteral("SILVER"));
    // A row outside the visible part has no place in the viewport to tap, so it is scrolled into
    // view before its rectangle is asked for.
    list->scrollTo(row);
    tap(list->viewport(), list->visualRect(row).center());

    const QString paidAt = first.paidAt()
            ? first.paidAt()->toLocalTime().toString(QStringLiteral("dd.MM.yyyy  HH:mm"))
            : QString();
    QLabel *points = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                points = loyalty->findChild<QLabel *>(QStringLiteral("loyaltyHistoryPoints"));
                return points && points->isVisible();
            },
            kWaitMs));
    // 42.70 × 1.5 is 64.05, and the history shows whole points.
    EXPECT_EQ(points->text(), QStringLiteral("+64"));
    // A missing label reads as empty text, so a comparison fails with a message instead of
    // crashing on a null pointer.
    const auto label = [&](const char *name) {
        auto *l = loyalty->findChild<QLabel *>(QString::fromLatin1(name));
        return l ? l->text() : QString();
    };
    // The server's number of the order, as the server tells it.
    const QJsonValue numbered = waitOrThrow(api.get(QStringLiteral("/orders/") + *firstSegment));
    const QJsonValue number = numbered.toObject().value("data").toObject().value("orderNumber");
    // The number may arrive as text or as a JSON number. A missing one would turn into "0", which
    // the next check refuses, so the description is not compared with a made-up number.
    const QString numberText =
            number.isString() ? number.toString() : QString::number(number.toInteger());
    ASSERT_FALSE(numberText.isEmpty() || numberText == QStringLiteral("0"));
    EXPECT_EQ(label("loyaltyHistoryDescription"),
              QStringLiteral("Sifariş #") + numberText + QStringLiteral(" — 42.70₼ ödəniş"));
    if (!paidAt.isEmpty()) {
        // The server's payment time, a moment after the terminal's.
        const QDateTime shown = QDateTime::fromString(label("loyaltyHistoryTime"),
                                                      QStringLiteral("dd.MM.yyyy  HH:mm"));
        ASSERT_TRUE(shown.isValid()) << label("loyaltyHistoryTime").toStdString();
        // The label has no seconds, so up to 59 of them are lost on top of the gap between the two
        // clocks: a payment at 12:00:50 shown as 12:00 is already 50 seconds off. Two minutes
        // either way cover both.
        EXPECT_LE(std::abs(shown.secsTo(first.paidAt()->toLocalTime())), 120)
                << label("loyaltyHistoryTime").toStdString() << " / " << paidAt.toStdString();
    }

    // The second pass links card B to a customer who already has card A, so the same button is
    // tried once as a first link and once as a change of card.
    for (const QString &card : {kCardA, kCardB}) {
        SCOPED_TRACE(card.toStdString());
        // The dialog of the previous pass must be gone, or the wait for the new one would be met
        // by the old one.
        ASSERT_TRUE(QTest::qWaitFor([] { return !shownWidget(QStringLiteral("cardScanDialog")); },
                                    kWaitMs));
        QAbstractButton *write = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    // The button is found again on each poll and has to be enabled, because the
                    // card section can change while it loads or stores a link.
                    write = loyalty->findChild<QAbstractButton *>(
                            QStringLiteral("loyaltyCardWrite"));
                    return write && write->isVisible() && write->isEnabled();
                },
                kWaitMs));
        tap(write);
        ASSERT_TRUE(waitShown(QStringLiteral("cardScanDialog")));
        cardswipe::swipeCard(loyalty.get(), card);
        ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    auto *uid = loyalty->findChild<QLabel *>(QStringLiteral("loyaltyCardUid"));
                    return uid && uid->isVisible() && uid->text() == QStringLiteral("UID: ") + card;
                },
                kWaitMs));
    }
    // Comparing the whole map shows that card B is linked, that nothing remains of card A, and
    // that no other customer gained a card.
    EXPECT_EQ(waitOrThrow(TerminalServices::current().nfcEnrollmentStore().allCustomerLinks()),
              (QMap<QString, QString>{{kCardB, kKamran}}));
    loyalty.reset();

    // --- The cashier again: card A opens nobody's account, card B Kamran's.
    QCoro::waitFor(auth.logout(false));
    ASSERT_TRUE(QCoro::waitFor(auth.loginWithPin(QStringLiteral("3333"))));
    ASSERT_NO_FATAL_FAILURE(demorun::showSellingScreen(auth, tillServices, till));
    // A queued card is picked up by polling, so the screen must have begun to poll before the
    // first card is offered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return till->isNfcPolling(); }, kWaitMs));
    reader->queueCard(kCardA.toLower());
    // An unknown card offers to link it; given up, nobody is attached.
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                // The dialog is looked for by type, as any visible AppDialog, so no other dialog
                // may be open at this moment.
                for (QWidget *w : QApplication::allWidgets())
                    if (auto *d = qobject_cast<AppDialog *>(w); d && d->isVisible())
                        return true;
                return false;
            },
            kWaitMs));
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<AppDialog *>(w); d && d->isVisible())
            d->closeWith(std::nullopt);
    // The cart is the one used for the first sale, so this also shows that paying took the earlier
    // customer off it.
    EXPECT_FALSE(cart.state().customerId.has_value());
    // The next card waits until no dialog is visible, so that it reaches the selling screen itself
    // and not a question still being closed.
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                for (QWidget *w : QApplication::allWidgets())
                    if (auto *d = qobject_cast<AppDialog *>(w); d && d->isVisible())
                        return false;
                return true;
            },
            kWaitMs));
    // The link was stored as upper case and the reader reports lower case, so attaching the
    // customer also shows that the case of a UID makes no difference.
    reader->queueCard(kCardB.toLower());
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().customerId == kKamran; }, kWaitMs));

    // --- The second sale: three plovs (55.50), 50 points spent on it; spent at
    // the programme's 1.5 points a manat they take 33.33 off, 22.17 is paid.
    CatalogColumn &catalog2 = *till->catalog();
    // The catalogue reference is new because the first one went with the screen destroyed by the
    // earlier till.reset().
    ASSERT_NO_FATAL_FAILURE(pick(
            catalog2, QStringLiteral("cat_hot"),
            {QStringLiteral("Şah plov"), QStringLiteral("Şah plov"), QStringLiteral("Şah plov")}));
    // Quantities are added up instead of counting lines, since three taps on one product may end
    // as a single line with quantity 3.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                double count = 0;
                for (const CartItem &item : cart.state().items)
                    count += item.quantity;
                return count == 3;
            },
            kWaitMs));
    ASSERT_TRUE(waitShown(QStringLiteral("loyaltyRedeem")));
    tap(shownWidget(QStringLiteral("loyaltyRedeem")));
    ASSERT_TRUE(waitShown(QStringLiteral("redeemField")));
    auto *field = shownWidget<QLineEdit>(QStringLiteral("redeemField"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("50"));
    tap(shownWidget(QStringLiteral("redeemApply")));
    // Payment must wait until the cart holds the redemption. Otherwise the full 55.50 could be
    // paid and no points would be spent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().redeemedPoints == 50; }, kWaitMs));
    ASSERT_NO_FATAL_FAILURE(payInCash(*till));
    pushEverything(sync);
    // Two changes have to arrive: 159.05 − 50 = 109.05, then + 33.26 = 142.31. Waiting for the
    // final figure passes over any balance read in between.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                kamran = kamranHere(repository);
                return kamran && kamran->points == 142.31;
            },
            kWaitMs))
            << (kamran ? kamran->points : -1);

    // Sent again, as after lost answers: the points are taken once.
    waitOrThrow(db.syncQueue().update(SyncQueueCompanion{.status = QStringLiteral("pending")},
                                      db.syncQueue().col("status").ne("pending")));
    pushEverything(sync);
    QList<OrderEntity> orders = paidOrders();
    ASSERT_EQ(orders.size(), 2);
    // The database gives no order to rely on, so the comparator puts the remembered first sale in
    // front of any other, and with two orders the last is the second sale.
    std::sort(orders.begin(), orders.end(), [&](const OrderEntity &a, const OrderEntity &b) {
        return a.id() == first.id() && b.id() != first.id();
    });
    const OrderEntity second = orders.last();
    ASSERT_TRUE(second.serverId().has_value());
    // Repeats the redemption for the same customer, order and points straight at the server. It
    // must succeed and take nothing, where a second deduction would leave 92.31.
    EXPECT_NO_THROW(waitOrThrow(api.post(QStringLiteral("/loyalty/redeem"),
                                         QJsonObject{{"customerId", kKamran},
                                                     {"orderId", *second.serverId()},
                                                     {"points", 50}})));
    kamran = kamranHere(repository);
    ASSERT_TRUE(kamran);
    EXPECT_DOUBLE_EQ(kamran->points, 142.31);

    // The history lists what each order earned, not what was spent.
    LoyaltyConfig config = LoyaltyConfig::builtIn();
    // The history's points are worked out from the configuration passed in, so the programme's
    // rate has to be set here for the figures below to apply.
    config.pointsPerManatEarned = 1.5;
    const Result<QList<LoyaltyHistoryEntry>> history =
            waitOrThrow(repository.getCustomerHistory(kKamran, config));
    ASSERT_TRUE(history);
    ASSERT_EQ(history.value().size(), 2);
    // The newest order comes first. 22.17 × 1.5 is 33.255, and it is compared as whole points, so
    // the check gives 33 whether or not the entry was rounded to 33.26 beforehand.
    EXPECT_EQ(LoyaltyPoints::whole(history.value().at(0).points), 33);
    EXPECT_DOUBLE_EQ(history.value().at(1).points, 64.05);
    till.reset();
    TerminalServices::current().nfcService().stopPolling();

    // Written last on purpose: a fatal failure further up returns before this point, no file
    // appears, and the parent test stops when it tries to open it. The ids go in the order of the
    // sales, separated by the space on which the parent splits.
    QFile result(qEnvironmentVariable(kLoyaltyResultVariable));
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.write((*first.serverId() + QLatin1Char(' ') + *second.serverId()).toUtf8());
}

} // namespace
