// The notification panel driven like a user: rows by kind, answers against a
// back end that records them, the lists followed live, low stock.
#include "FakeBackend.h"
#include "TempHome.h"

#include "fixtures/RecordingTones.h"
#include "fixtures/FakeLowStockSocket.h"

#include "platform/api/ApiClient.h"
#include "platform/async/Detached.h"
#include "core/realtime/LowStockNotifier.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/realtime/SocketStatusNotifier.h"
#include "platform/theme/AppFonts.h"
#include "theme/AppTheme.h"
#include "features/notifications/AnswerButton.h"
#include "uikit/ClampedText.h"
#include "features/notifications/FloatingMessage.h"
#include "features/notifications/NotificationPanel.h"
#include "features/notifications/NotificationRow.h"
#include "uikit/ThemeApplication.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>
#include "TestPaths.h"
#include "fixtures/ProgramServices.h"

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// Every record's receivedAt is counted back from this moment and the panel's clock returns it, so
// age texts don't depend on when the test runs.
const QDateTime kNow(QDate(2026, 3, 7), QTime(14, 0));

// What a test says about one notification; anything left out falls back to an open QR menu order
// with no lines, 30 seconds old. Cases fill it with designated initializers, which must follow the
// declaration order, so moving a field here breaks the cases that name it.
struct RowFacts
{
    const char *kind = "order";
    const char *source = "QR_MENU";
    const char *number = "";
    const char *status = "OPEN";
    std::optional<QString> waiter;
    std::optional<QString> table;
    std::optional<QString> platformId;
    std::optional<QString> address;
    std::optional<QString> note;
    double total = 0;
    int lines = 0;
    // Counted back from kNow, so a larger value means an older record. The default of 30 is what
    // gives the "İndicə" age text.
    qint64 ageSeconds = 30;
};

// Expands the short facts into a full notification. The ids of waiter and table follow from the
// names: table "5" gets the id "t-5", and a missing name leaves its id empty too. A blank waiter
// such as "  " still counts as present and gets an id.
QrOrderNotification record(const char *id, const RowFacts &facts)
{
    QrOrderNotification n;
    n.id = QString::fromUtf8(id);
    n.kind = QString::fromUtf8(facts.kind);
    n.source = QString::fromUtf8(facts.source);
    n.orderNumber = QString::fromUtf8(facts.number);
    n.status = QString::fromUtf8(facts.status);
    n.waiterName = facts.waiter;
    n.waiterId = facts.waiter ? std::optional<QString>(QStringLiteral("usr_w")) : std::nullopt;
    n.tableNumber = facts.table;
    n.tableId = facts.table ? std::optional<QString>(QStringLiteral("t-") + *facts.table)
                            : std::nullopt;
    n.platformOrderId = facts.platformId;
    n.deliveryAddress = facts.address;
    // Set on every record, whatever its kind, so that the check that no label shows a phone number
    // has something to find.
    n.deliveryPhone = QStringLiteral("+994 50 000 00 00");
    n.note = facts.note;
    n.totalAmount = facts.total;
    // Line i takes name i modulo 5 and a quantity of 1 or 2 in turn: four lines give Plov 1, Çay
    // 2, Dolma 1, Kabab 2. The expected summaries rely on this order.
    const QStringList names{"Plov", "Çay", "Dolma", "Kabab", "Ayran"};
    for (int i = 0; i < facts.lines; ++i)
        n.items.append({names.at(i % names.size()), double(i % 2 + 1)});
    n.receivedAt = kNow.addSecs(-facts.ageSeconds);
    return n;
}

// Joins real notifiers and a real panel to a fake back end, a fake socket and recorded tones. A
// test feeds the lists through add() or socket.warn(), calls open(), finds widgets by object name
// and clicks them, then checks the rows, the notifiers' state and the requests the back end
// recorded. The panel's own callbacks end in the counters and in pushed.
class NotificationPanelTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        AppFonts::loadInter();
        applyThemeToApplication(AppTheme::current());
        // The notifier gets a pointer to the fixture's tones and doesn't own them, so tones has to
        // outlive it.
        NotificationNotifier::Deps deps;
        // Waiter orders are not printed here.
        deps.situation = [] { return WaiterPrintSituation{.role = LanRole::slave}; };
        deps.tones = &tones;
        list = std::make_unique<NotificationNotifier>(std::move(deps));
        lowStock = std::make_unique<LowStockNotifier>(socket, api, tones);
        socketStatus = std::make_unique<SocketStatusNotifier>(socket);
        // The panel is placed from the window's width, and clicks and visibility checks need a
        // window that is really shown.
        window.resize(1366, 768);
        window.show();
    }
    // The order matters. The panel goes first, then answers still running get up to five seconds
    // to end, because they can touch the list after the panel is gone. Only when they and the
    // deferred deletions are done are the notifiers destroyed.
    void TearDown() override
    {
        // The QPointer turns null once the panel is deleted, so this does no harm in a test that
        // has already deleted it or never opened one.
        delete panel.data();
        EXPECT_TRUE(QTest::qWaitFor([] { return detachedTasksRunning() == 0; }, 5000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        socketStatus.reset();
        lowStock.reset();
        list.reset();
        TempHomeTest::TearDown();
    }

    // Opens the panel as the top bar does: under the bar at the right edge.
    void open()
    {
        // A second call builds a new panel instead of showing the old one again. Whatever a row
        // kept for itself, such as an error text, is lost, while the notifiers keep their entries.
        delete panel.data();
        NotificationPanelActions actions;
        // Clearing empties both lists but leaves the panel open; hiding it is the work of the
        // close action alone.
        actions.clearAll = [this] {
            ++cleared;
            list->clearAll();
            lowStock->clear();
        };
        // Hides the panel without deleting it, so a test can call show() and go on with the same
        // one.
        actions.close = [this] {
            ++closed;
            panel->hide();
        };
        actions.push = [this](const QString &location) { pushed << location; };
        // The clock is fixed at kNow. The permission is read from the fixture's field whenever it
        // is asked for, not copied when the panel is made.
        NotificationPanelSources sources{.api = api,
                                         .clock = [] { return kNow; },
                                         .mayAnswer = [this] { return mayAnswer; }};
        panel = new NotificationPanel(std::move(actions), {*list, *lowStock, *socketStatus},
                                      std::move(sources), &window);
        panel->move(window.width() - NotificationPanel::kWidth - 12, 64);
        panel->show();
        // Lets pending layout and show events run, so that sizes and click positions are settled
        // before the test uses them.
        QCoreApplication::processEvents();
    }

    // Enters by the same call as an arriving order, so the newest record ends up on top. Works
    // before open() and also while a panel is showing.
    void add(const char *id, const RowFacts &facts) { list->onOrder(record(id, facts)); }

    // The rows in the panel's order.
    QList<NotificationRow *> rows() const
    {
        // Walks the layout instead of using findChildren, because the layout gives the order on
        // screen and a removed row can remain a child until its deferred deletion runs. Items that
        // aren't notification rows are skipped.
        QList<NotificationRow *> out;
        auto *content = panel->findChild<QScrollArea *>(QStringLiteral("notifRowList"))->widget();
        for (int i = 0; i < content->layout()->count(); ++i)
            if (auto *row = qobject_cast<NotificationRow *>(content->layout()->itemAt(i)->widget()))
                out << row;
        return out;
    }
    // Null when no row has the id, which the tests use to wait for a row to leave. Look the row up
    // again after such a wait, as an earlier pointer may no longer be valid.
    NotificationRow *row(const char *id) const
    {
        for (NotificationRow *r : rows())
            if (r->notification().id == QString::fromUtf8(id))
                return r;
        return nullptr;
    }
    // Finds the first descendant with that object name, or null. Where a name repeats, as with the
    // stock rows, the caller gets just the first.
    template<class T = QWidget>
    static T *part(QWidget *parent, const char *name)
    {
        return parent->findChild<T *>(QString::fromUtf8(name));
    }
    // Asks whether the widget would be visible if its parent were, so the answer holds even while
    // the panel is hidden or the row is scrolled out of view. A widget that doesn't exist counts
    // as not shown.
    static bool shown(QWidget *parent, const char *name)
    {
        QWidget *widget = part(parent, name);
        return widget && widget->isVisibleTo(parent);
    }
    // The label must exist, as there is no null check; a hidden label still gives its text.
    QString text(QWidget *parent, const char *name) const
    {
        return part<QLabel>(parent, name)->text();
    }
    // What a row offers: its visible answers and badge, in reading order.
    static QStringList offered(NotificationRow *r)
    {
        QStringList out;
        if (shown(r, "notifAutoAccepted"))
            out << QStringLiteral("badge:") + part<QLabel>(r, "notifAutoAcceptedText")->text();
        for (const char *name : {"notifReady", "notifReject", "notifAccept"})
            if (shown(r, name))
                out << part<QPushButton>(r, name)->text();
        return out;
    }
    // Clicks the centre of the widget. On null the assertion fails the test but returns from this
    // helper only, and the caller carries on.
    static void press(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    RecordingTones tones;
    FakeBackend backend;
    // Built from the back end's address, so backend has to be declared above it.
    ApiClient api{backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage()};
    FakeLowStockSocket socket;
    std::unique_ptr<NotificationNotifier> list;
    std::unique_ptr<LowStockNotifier> lowStock;
    std::unique_ptr<SocketStatusNotifier> socketStatus;
    QWidget window;
    QPointer<NotificationPanel> panel;
    // Set it before open() to see the panel as staff without the right to answer.
    bool mayAnswer = true;
    int cleared = 0;
    int closed = 0;
    QStringList pushed;
};

// One row with the texts and colour it has to show. The id is also how the test finds the cases
// that differ, such as the one marked read.
struct KindCase
{
    const char *id;
    RowFacts facts;
    const char *title;
    const char *lastLine;
    QColor color; // invalid: the theme's accent
};

// Listed in the order the rows stand in the panel, top first. The cases include the fallbacks: no
// table gives "Masa ?", a blank waiter leaves plain "QR Menyu", and a platform order without a
// number gets a dash.
QList<KindCase> kindCases()
{
    return {
            {"call-1",
             {.kind = "manager_call",
              .source = "WAITER",
              .waiter = "Orxan",
              .table = "5",
              .note = "Su lazımdır"},
             "👤 Menecer çağırışı — Masa 5",
             "Ofisiant: Orxan · Su lazımdır",
             QColor(0x2D7FF9)},
            {"call-2",
             {.kind = "manager_call", .source = "WAITER"},
             "👤 Menecer çağırışı — Masa ?",
             "Ofisiant çağırışı",
             QColor(0x2D7FF9)},
            {"bill-1",
             {.kind = "bill_request",
              .source = "WAITER",
              .waiter = "Orxan",
              .table = "3",
              .total = 24},
             "🧾 Çek — Masa 3 · Orxan",
             "₼24.00",
             QColor(0xEA8A00)},
            {"bill-2",
             {.kind = "bill_request", .source = "WAITER", .total = 7.1},
             "🧾 Çek istəyi — Masa ?",
             "₼7.10",
             QColor(0xEA8A00)},
            {"ord-w",
             {.source = "WAITER", .number = "42", .waiter = "Orxan", .lines = 2},
             "Orxan · #42",
             "₼0.00",
             {}},
            {"ord-qr",
             {.source = "QR_MENU", .number = "12", .total = 12.5, .lines = 4},
             "QR Menyu #12",
             "₼12.50",
             {}},
            {"ord-bare",
             {.source = "QR_MENU", .waiter = "  ", .total = 3},
             "QR Menyu",
             "₼3.00",
             {}},
            {"ord-wolt",
             {.source = "WOLT",
              .number = "7",
              .platformId = "W-7",
              .address = "Nizami küçəsi 5, mənzil 12, Bakı",
              .total = 31.4,
              .lines = 3},
             "WOLT #7",
             "₼31.40",
             QColor(0x009DE0)},
            {"ord-bolt",
             {.source = "BOLT_FOOD", .total = 9},
             "BOLT FOOD —",
             "₼9.00",
             QColor(0x34D186)},
            {"ord-kiosk", {.source = "KIOSK", .total = 1}, "KIOSK", "₼1.00", {}},
    };
}

TEST_F(NotificationPanelTest, RowsByKindShowTheirTitlesColoursLastLinesAndUnreadMarks)
{
    const QList<KindCase> cases = kindCases();
    // Added from last to first, because each arrival goes on top; the panel then shows the cases
    // in their listed order and row i can be compared with case i.
    for (auto it = cases.crbegin(); it != cases.crend(); ++it)
        add(it->id, it->facts);
    // Makes one of the ten rows read, so the header has to count nine: its number is the unread
    // ones, not all rows.
    list->markRead(QStringLiteral("bill-1"));
    open();

    ASSERT_EQ(rows().size(), cases.size());
    EXPECT_EQ(text(panel, "notifHeaderTitle"), QStringLiteral("Bildirişlər (9)"));
    for (int i = 0; i < cases.size(); ++i) {
        const KindCase &c = cases.at(i);
        SCOPED_TRACE(c.id);
        NotificationRow *r = rows().at(i);
        EXPECT_EQ(r->notification().id, QString::fromUtf8(c.id));
        EXPECT_EQ(r->titleText(), QString::fromUtf8(c.title));
        EXPECT_EQ(text(r, "notifLastLine"), QString::fromUtf8(c.lastLine));
        // An invalid colour in the case stands for the accent, which is looked up here so the
        // expectation follows the current theme.
        EXPECT_EQ(NotificationRow::colorOf(r->notification()),
                  c.color.isValid() ? c.color : AppTheme::accent());
        // The source is a plain C string, so it is compared through string_view; == on two
        // pointers would compare addresses.
        EXPECT_EQ(shown(r, "notifBadge"),
                  c.facts.source == std::string_view("WOLT")
                          || c.facts.source == std::string_view("BOLT_FOOD"));
        EXPECT_EQ(shown(r, "notifUnreadDot"), std::string_view(c.id) != "bill-1");
        EXPECT_EQ(text(r, "notifAge"), QStringLiteral("İndicə"));
    }
    NotificationRow *wolt = row("ord-wolt");
    EXPECT_TRUE(shown(wolt, "notifAddress"));
    EXPECT_EQ(part<ClampedText>(wolt, "notifAddress")->text(),
              QStringLiteral("Nizami küçəsi 5, mənzil 12, Bakı"));
    EXPECT_EQ(part<ClampedText>(wolt, "notifSummary")->text(),
              QStringLiteral("Plov ×1, Çay ×2, Dolma ×1"));
    // The summary names three lines and counts the rest: with four lines, Kabab is left out and
    // becomes "+1". The Wolt order above has exactly three and gets no count.
    EXPECT_EQ(part<ClampedText>(row("ord-qr"), "notifSummary")->text(),
              QStringLiteral("Plov ×1, Çay ×2, Dolma ×1 +1"));
    // An address shows only on a platform order; the phone never.
    EXPECT_FALSE(shown(row("ord-bolt"), "notifAddress"));
    // A manager call carries no order lines, so the summary is hidden instead of shown empty.
    EXPECT_FALSE(shown(row("call-1"), "notifSummary"));
    for (QLabel *label : panel->findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("+994"))) << label->text().toStdString();
}

// The three forms are a pair of answers, a badge alone, and a badge with the ready button. Status
// decides between them for orders, but a bill request keeps its two answers even when it is
// PREPARING. The ready button also needs a platform order id: the Yandex order is READY without
// one and gets just the badge.
TEST_F(NotificationPanelTest, TheActionAreaTakesOneOfItsThreeFormsAndNoButtonsForOtherRoles)
{
    struct Case
    {
        const char *id;
        RowFacts facts;
        QStringList offered;
    };
    const QString autoAccepted =
            QStringLiteral("badge:Avtomatik qəbul edildi · mətbəxə göndərildi");
    const QString autoDelivery = QStringLiteral("badge:Avtomatik qəbul · mətbəxə göndərildi");
    const QList<Case> cases = {
            {"bill-prep",
             {.kind = "bill_request", .source = "WAITER", .status = "PREPARING"},
             {"Rədd et", "Təsdiqlə"}},
            {"call", {.kind = "manager_call", .source = "WAITER"}, {"Rədd et", "Qəbul et"}},
            {"qr-open", {.source = "QR_MENU"}, {"Rədd et", "Qəbul et"}},
            {"qr-prep", {.source = "QR_MENU", .status = "PREPARING"}, {autoAccepted}},
            {"qr-served", {.source = "QR_MENU", .status = "SERVED"}, {autoAccepted}},
            {"wolt-ready",
             {.source = "WOLT", .status = "READY", .platformId = "W-1"},
             {autoDelivery, "Hazırdır (kuryerə bildir)"}},
            {"yandex-ready-noid", {.source = "YANDEX_FOOD", .status = "READY"}, {autoDelivery}},
            {"wolt-open", {.source = "WOLT", .platformId = "W-2"}, {"Rədd et", "Qəbul et"}},
    };
    for (const Case &c : cases)
        add(c.id, c.facts);
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(offered(row(c.id)), c.offered);
    }

    // Staff who may not answer see the rows and badges without any button.
    mayAnswer = false;
    // Opened again so that the rows are built under the changed permission.
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        QStringList badges = c.offered.filter(QStringLiteral("badge:"));
        EXPECT_EQ(offered(row(c.id)), badges);
    }
    // Calls the answer directly, since there is no button left to press: the permission has to
    // hold in the answer itself, not just in what is drawn. The short wait gives a wrongly sent
    // request time to reach the back end.
    row("qr-open")->answer(NotificationAnswer::accept);
    QTest::qWait(50);
    EXPECT_TRUE(backend.requests().isEmpty());
}

// Each case answers one row and checks the request, the row's removal and the message. The cases
// cover the different routes: manager call, bill, order status, and the platform's reject and
// ready.
TEST_F(NotificationPanelTest, AnAnswerGoesOutOnceTakesTheRowOffAndConfirmsAtTheBottom)
{
    struct Case
    {
        const char *id;
        RowFacts facts;
        const char *button;
        const char *method;
        const char *path;
        const char *message;
    };
    const QList<Case> cases = {
            {"call-1",
             {.kind = "manager_call", .source = "WAITER", .table = "5"},
             "notifAccept",
             "POST",
             "/orders/manager-response",
             "✓ Menecer çağırışı qəbul edildi — ofisianta bildirildi"},
            {"ord-1",
             {.kind = "bill_request", .source = "WAITER"},
             "notifReject",
             "POST",
             "/orders/ord-1/bill-response",
             "✗ Çek istəyi rədd edildi — ofisianta bildirildi"},
            {"ord/2",
             {.source = "QR_MENU"},
             "notifAccept",
             "PATCH",
             "/orders/ord%2F2/status",
             "✓ Sifariş qəbul edildi — mətbəxə göndərildi"},
            {"ord-3",
             {.source = "WOLT", .platformId = "W-3"},
             "notifReject",
             "POST",
             "/integrations/delivery/WOLT/orders/W-3/reject",
             "✗ Sifariş rədd edildi"},
            {"ord-4",
             {.source = "BOLT_FOOD", .status = "PREPARING", .platformId = "B-4"},
             "notifReady",
             "POST",
             "/integrations/delivery/BOLT_FOOD/orders/B-4/ready",
             "🛵 Kuryer üçün hazır işarələndi"},
    };
    for (const Case &c : cases) {
        add(c.id, c.facts);
        // The fake is given the decoded path, while the request is checked below in its encoded
        // form. For the id "ord/2" that is "/orders/ord/2/status" here and
        // "/orders/ord%2F2/status" there, which proves the slash in an id is escaped.
        backend.on(c.method,
                   QStringLiteral("/api/v1") + QUrl::fromPercentEncoding(QByteArray(c.path)),
                   FakeResponse::json(200, QJsonObject{{"ok", true}}, 150));
    }
    // Never answered, so it must be the one row left at the end; it shows that an answer removes
    // its own row and no other.
    add("other", {.source = "QR_MENU"});
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        NotificationRow *r = row(c.id);
        ASSERT_TRUE(r);
        auto *button = part<AnswerButton>(r, c.button);
        // Two quick taps: the second finds the row busy.
        press(button);
        EXPECT_TRUE(r->isBusy());
        EXPECT_FALSE(button->isEnabled());
        // The busy mark sits on the accept button even when the answer was a rejection; the ready
        // button carries its own.
        EXPECT_TRUE(part<AnswerButton>(r,
                                       c.button == std::string_view("notifReady") ? "notifReady"
                                                                                  : "notifAccept")
                            ->isBusy());
        press(button);
        // Goes past the disabled button, so the row's own busy check has to stop it. If it didn't,
        // the back end would have recorded more than one request.
        r->answer(NotificationAnswer::accept);
        // The row leaves the panel once the answer has succeeded. From here on r may point to a
        // deleted widget and isn't used again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !row(c.id); }, 5000));
        const QString path = QStringLiteral("/api/v1") + QString::fromUtf8(c.path);
        ASSERT_EQ(backend.requests().size(), 1);
        EXPECT_EQ(backend.requests().constFirst().method, QByteArray(c.method));
        EXPECT_EQ(backend.requests().constFirst().encodedPath, path);
        ASSERT_TRUE(FloatingMessage::current());
        EXPECT_EQ(part<QLabel>(FloatingMessage::current(), "floatingMessageText")->text(),
                  QString::fromUtf8(c.message));
        // Starts each case from an empty record, so the count of one applies to that case alone.
        backend.clearRequests();
    }
    EXPECT_EQ(rows().size(), 1);
    EXPECT_EQ(list->state().items.size(), 1);
}

// A failed answer keeps the entry in the list. Its row swaps the buttons for the error and loses
// the unread dot, and no floating message appears.
TEST_F(NotificationPanelTest, AFailedAnswerShowsTheErrorInTheRowUntilThePanelOpensAgain)
{
    backend.on("PATCH", QStringLiteral("/api/v1/orders/ord-1/status"),
               FakeResponse::json(409, QJsonObject{{"message", "Mətbəx bağlıdır"}}));
    add("ord-1", {.source = "QR_MENU", .number = "12"});
    open();
    press(part(row("ord-1"), "notifAccept"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !row("ord-1")->statusText().isEmpty(); }, 5000));

    NotificationRow *r = row("ord-1");
    EXPECT_FALSE(r->isBusy());
    EXPECT_EQ(r->statusText(), QStringLiteral("Xəta: Mətbəx bağlıdır"));
    EXPECT_EQ(text(r, "notifStatus"), QStringLiteral("Xəta: Mətbəx bağlıdır"));
    EXPECT_TRUE(shown(r, "notifStatus"));
    EXPECT_EQ(offered(r), QStringList());
    EXPECT_FALSE(shown(r, "notifUnreadDot"));
    EXPECT_EQ(list->state().items.size(), 1);
    EXPECT_FALSE(FloatingMessage::current());

    // Another arrival redraws the list; the failure stays on its row.
    add("ord-2", {.source = "QR_MENU"});
    ASSERT_EQ(rows().size(), 2);
    // The same widget, not an equal one: the list keeps existing rows when it redraws. The error
    // lives in the row, so rebuilding the rows would lose it.
    EXPECT_EQ(row("ord-1"), r);
    EXPECT_TRUE(shown(r, "notifStatus"));

    open();
    // The new panel has new rows, so the error is gone and the answers are offered again; the
    // entry itself never left the list.
    EXPECT_TRUE(row("ord-1")->statusText().isEmpty());
    EXPECT_EQ(offered(row("ord-1")), (QStringList{"Rədd et", "Qəbul et"}));
}

// One answer succeeds and one fails, both after their panel is deleted. The success must still
// take ord-1 out of the list, the failure must leave ord-2 there, and neither may show a message.
TEST_F(NotificationPanelTest, AnAnswerEndingAfterThePanelClosedStillDismissesWithoutAMessage)
{
    backend.on("POST", QStringLiteral("/api/v1/orders/ord-1/void"),
               FakeResponse::json(200, QJsonObject{}, 200));
    backend.on("PATCH", QStringLiteral("/api/v1/orders/ord-2/status"),
               FakeResponse::json(500, QJsonObject{{"message", "down"}}, 200));
    add("ord-1", {.source = "QR_MENU"});
    add("ord-2", {.source = "QR_MENU"});
    open();
    press(part(row("ord-1"), "notifReject"));
    press(part(row("ord-2"), "notifAccept"));
    // Deleted before either reply is waited for, so the answers have to finish without touching
    // the panel or its rows.
    delete panel.data();

    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.requests().size() == 2; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->state().items.size() == 1; }, 5000));
    // The list reaches one entry as soon as the success lands; the extra time lets the failure
    // land too, before checking that it changed nothing.
    QTest::qWait(50);
    EXPECT_EQ(list->state().items.constFirst().id, QStringLiteral("ord-2"));
    EXPECT_FALSE(FloatingMessage::current());
}

// Changes go through the notifiers and the socket while the panel stays open. The checks follow
// each change without waiting, so the panel has to update within the same call.
TEST_F(NotificationPanelTest, FollowsTheListsAndTheSocketLive)
{
    open();
    EXPECT_EQ(text(panel, "notifHeaderTitle"), QStringLiteral("Bildirişlər"));
    EXPECT_EQ(text(panel, "notifSocketText"), QStringLiteral("Offline"));
    EXPECT_TRUE(shown(panel, "notifEmpty"));
    EXPECT_EQ(text(panel, "notifEmptyText"), QStringLiteral("Bildiriş yoxdur"));
    EXPECT_FALSE(shown(panel, "notifClearAll"));
    EXPECT_FALSE(shown(panel, "notifStockSection"));

    socket.setConnected(true);
    EXPECT_EQ(text(panel, "notifSocketText"), QStringLiteral("Canlı"));
    add("ord-1", {.source = "QR_MENU"});
    add("call-1", {.kind = "manager_call", .source = "WAITER"});
    EXPECT_EQ(text(panel, "notifHeaderTitle"), QStringLiteral("Bildirişlər (2)"));
    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(rows().at(0)->notification().id, QStringLiteral("call-1"));
    EXPECT_FALSE(shown(panel, "notifEmpty"));
    EXPECT_TRUE(shown(panel, "notifClearAll"));

    socket.warn("stk-1", "Un", 2);
    EXPECT_TRUE(shown(panel, "notifStockSection"));
    list->dismiss(QStringLiteral("call-1"));
    // A dismissed row leaves the layout at once but is deleted later by the event loop. Running
    // those deletions by hand lets the next check prove that the widget itself is gone, not just
    // hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(panel->findChildren<NotificationRow *>().size(), 1);
    list->dismiss(QStringLiteral("ord-1"));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(shown(panel, "notifEmpty")); // low stock is still listed
    socket.setConnected(false);
    EXPECT_EQ(text(panel, "notifSocketText"), QStringLiteral("Offline"));
    lowStock->dismiss(QStringLiteral("stk-1"));
    // The empty text needs both lists to be empty, so it appears only now that the last stock
    // entry has gone too.
    EXPECT_TRUE(shown(panel, "notifEmpty"));
    EXPECT_FALSE(shown(panel, "notifClearAll"));
}

TEST_F(NotificationPanelTest, LowStockAloneShowsTheStripAndRowsThatOpenTheInventory)
{
    socket.warn("stk-2", "Kartof", 2.5);
    socket.warn("stk-1", "Un", 3);
    open();
    EXPECT_TRUE(shown(panel, "notifClearAll"));
    EXPECT_TRUE(shown(panel, "notifStockSection"));
    EXPECT_EQ(text(panel, "notifStockWarning"), QStringLiteral("Anbar xəbərdarlığı"));
    EXPECT_FALSE(shown(panel, "notifEmpty"));
    EXPECT_FALSE(shown(panel, "notifRowList"));
    QStringList remaining;
    for (QLabel *label : panel->findChildren<QLabel *>(QStringLiteral("notifStockRemaining")))
        remaining << label->text();
    // The later warning comes first, so Un with 3 stands above Kartof. A whole amount is shown
    // without decimals, 2.5 with two.
    EXPECT_EQ(remaining, (QStringList{"Faktiki 3 ədəd qalıb", "Faktiki 2.50 ədəd qalıb"}));

    // The cross removes that entry only.
    press(part<QWidget>(panel, "notifStockRow")->findChild<QToolButton *>("notifStockDismiss"));
    ASSERT_EQ(lowStock->state().items.size(), 1);
    EXPECT_EQ(lowStock->state().items.constFirst().productId, QStringLiteral("stk-2"));
    EXPECT_EQ(closed, 0);

    // A tap on a row, then on the link: closed, and the inventory opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    press(part(panel, "notifStockRow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pushed.size() == 1; }, 2000));
    EXPECT_EQ(closed, 1);
    // The tap closed the panel, which here only hides it, so it has to be shown again before the
    // link can be clicked.
    panel->show();
    press(part(panel, "notifViewAll"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pushed.size() == 2; }, 2000));
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(pushed, (QStringList{"/settings/inventory", "/settings/inventory"}));

    // Many entries scroll within 200 px.
    for (int i = 0; i < 12; ++i)
        socket.warn(QByteArray("s-" + QByteArray::number(i)).constData(), "Süd", i);
    EXPECT_EQ(part(panel, "notifStockList")->height(), NotificationPanel::kStockListMaxHeight);

    panel->show();
    press(part(panel, "notifClearAll"));
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(shown(panel, "notifEmpty"));
    EXPECT_FALSE(shown(panel, "notifStockSection"));
}

// Saves pictures of the empty panel, the filled panel and the whole row list. It also checks that
// the list stops at its maximum height and that a failed answer is in place before the filled
// panel is drawn.
TEST_F(NotificationPanelTest, RendersEveryKindOfRowWithLowStockAndTheEmptyPanel)
{
    const QString out = testOutputPath(QStringLiteral("notifications"));
    QDir().mkpath(out);
    // Gives the window a painted background, so that the panel isn't drawn over an unfilled one in
    // the pictures.
    window.setAutoFillBackground(true);

    open();
    QTest::qWait(50);
    window.grab().save(out + QStringLiteral("/notification_panel_empty.png"));

    socket.setConnected(true);
    socket.warn("stk-2", "Kartof", 2.5);
    socket.warn("stk-1", "Un", 3);
    // This order and the Bolt one after it are added before the shared cases, so they end up at
    // the bottom of the list.
    RowFacts prepared{.source = "QR_MENU",
                      .number = "31",
                      .status = "PREPARING",
                      .total = 18,
                      .lines = 2,
                      .ageSeconds = 4 * 60};
    add("ord-prep", prepared);
    add("ord-bolt-ready",
        {.source = "BOLT_FOOD",
         .number = "B-88",
         .status = "READY",
         .platformId = "B-88",
         .address = "Füzuli küçəsi 12",
         .total = 22.3,
         .lines = 1,
         .ageSeconds = 2 * 3600});
    const QList<KindCase> cases = kindCases();
    for (auto it = cases.crbegin(); it != cases.crend(); ++it) {
        RowFacts facts = it->facts;
        // Spreads the ages to show different texts: the kiosk order, added first, is 0 seconds
        // old, the next 90, and call-1 at the top 810, or thirteen and a half minutes.
        facts.ageSeconds = 90 * (it - cases.crbegin());
        add(it->id, facts);
    }
    list->markRead(QStringLiteral("bill-1"));
    open();
    // The reply has to be set before the click below. The failure puts an error row among the
    // others, and the wait makes sure it is there when the pictures are taken.
    backend.on("PATCH", QStringLiteral("/api/v1/orders/ord-kiosk/status"),
               FakeResponse::json(500, QJsonObject{{"message", "Bağlantı kəsildi"}}));
    press(part(row("ord-kiosk"), "notifAccept"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !row("ord-kiosk")->statusText().isEmpty(); }, 5000));
    auto *scroll = part<QScrollArea>(panel, "notifRowList");
    EXPECT_EQ(scroll->height(), NotificationPanel::kRowListMaxHeight);
    // Back to the top, so the picture starts at the first row wherever the list stood before.
    scroll->verticalScrollBar()->setValue(0);
    QTest::qWait(50);
    window.grab().save(out + QStringLiteral("/notification_panel.png"));

    // The rows as they run on past the list's height, for the eye.
    const QSize full = scroll->widget()->size();
    // Grabs the scrolled content itself at its full size; a grab of the scroll area would stop at
    // the visible part.
    scroll->widget()
            ->grab(QRect(QPoint(), full))
            .save(out + QStringLiteral("/notification_rows.png"));
}

} // namespace
