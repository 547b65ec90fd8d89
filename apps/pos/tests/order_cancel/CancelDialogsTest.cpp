// The reason dialogs and the order detail's delete and void buttons as widgets,
// with the deletion and the void the test stands in for.
#include "fixtures/DialogOnScreen.h"
#include "fixtures/ShortDialogTransitions.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/orders/OrderDeleteGuard.h"
#include "theme/AppTheme.h"
#include "features/orders/ItemDeletionDialog.h"
#include "features/orders/OrderDetailDialog.h"
#include "features/orders/VoidOrderDialog.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "ui/orders/OrderDeleteGuard.h"
#include "uikit/ThemeApplication.h"

#include "TaskWait.h"
#include "TestPaths.h"

#include <QCoroTimer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// Each test opens dialogs over one shown window and drives them by object name. The dialogs are
// children of that window, which is how TearDown finds leftovers and how a grab of the window gets
// them into the picture.
class CancelDialogs : public ::testing::Test
{
protected:
    // First, so that it is the last to go.
    ShortDialogTransitions shortTransitions;

    void SetUp() override
    {
        // English makes the labels differ from the reasons the cases expect, so a label handed on
        // in place of its value would show up. TearDown sets "az" again for whatever runs next.
        translationsProvider().setLanguage(QStringLiteral("en"));
        window.resize(1366, 768);
        window.show();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves its test early with a dialog still open. Such leftovers go here,
        // while the window and the shortened transitions still exist.
        for (QWidget *w : window.findChildren<AppDialog *>())
            delete w;
        translationsProvider().setLanguage(QStringLiteral("az"));
    }
    template<typename T>
    T *child(QWidget *in, const QString &name)
    {
        // A null parent gives null, so a content cast that failed ends in the caller's ASSERT_NE
        // and not in a crash.
        return in ? in->findChild<T *>(name) : nullptr;
    }
    QWidget window;
};

// `sent` sets the status and the sent time together, so a line is never half sent. A sent line was
// created 600 seconds ago and sent 590 seconds ago, ten seconds later.
OrderItemEntity detailLine(const char *id, const char *name, bool sent)
{
    return OrderItemEntity(OrderItemEntity::Data{
            .id = QString::fromUtf8(id),
            .orderId = QStringLiteral("o"),
            .productId = QStringLiteral("p-") + QString::fromUtf8(id),
            .productName = QString::fromUtf8(name),
            .quantity = 1,
            .unitPrice = 6,
            .totalAmount = 6,
            .status = sent ? QStringLiteral("SENT") : QStringLiteral("NEW"),
            .createdAt = QDateTime::currentDateTime().addSecs(-600),
            .sentAt = sent ? std::optional<QDateTime>(QDateTime::currentDateTime().addSecs(-590))
                           : std::nullopt});
}

// One sent line "l1" and one unsent line "l2", 6 each, which add up to the order's 12. The tests
// pick lines by these ids.
OrderSnapshot detailSnapshot(const QString &status = QStringLiteral("SERVED"))
{
    OrderSnapshot snapshot{OrderEntity(OrderEntity::Data{.id = QStringLiteral("o"),
                                                         .tenantId = QStringLiteral("t"),
                                                         .orderNumber = QStringLiteral("17"),
                                                         .orderType = QStringLiteral("DINE_IN"),
                                                         .status = status,
                                                         .subtotal = 12,
                                                         .totalAmount = 12,
                                                         .openedAt = QDateTime::currentDateTime()}),
                           {detailLine("l1", "Plov", true), detailLine("l2", "Çay", false)},
                           {},
                           {}};
    return snapshot;
}

// Everything but the role is fixed, so a difference between two cases comes from the role alone.
AuthState withRole(const QString &role)
{
    AuthState auth;
    auth.status = AuthStatus::authenticated;
    auth.tenantId = QStringLiteral("t");
    auth.userId = QStringLiteral("u");
    auth.userName = QStringLiteral("Leyla");
    auth.role = role;
    return auth;
}

} // namespace

// Runs each list of steps on a new dialog, then checks the confirm button, the reason the content
// reports and the answer the callback gets. All three have to agree with the one expected value.
TEST_F(CancelDialogs, TheDeletionReasonIsAFixedOneOrTheTrimmedTypedOne)
{
    // Steps: "0".."4" a fixed reason, "5" other, "t:<text>" typing into the field.
    struct Case
    {
        const char *name;
        QStringList steps;
        // No value means two things at once: confirm stays disabled, and cancelling answers with
        // an empty optional.
        std::optional<QString> reason;
    };
    // In the kept-text case "5" opens the field, "Soyudu" is typed, "2" moves to a fixed reason
    // and "5" comes back, and the reason is "Soyudu" again without retyping. In the last case "4"
    // wins although the typed text is still there.
    const QList<Case> cases{
            {"nothing chosen", {}, std::nullopt},
            {"a fixed reason at once", {"1"}, QStringLiteral("Səhvən əlavə edildi")},
            {"other without text", {"5"}, std::nullopt},
            {"other with spaces only", {"5", "t:   "}, std::nullopt},
            {"other with text", {"5", "t:  Soyudu  "}, QStringLiteral("Soyudu")},
            {"text kept across choices", {"5", "t:Soyudu", "2", "5"}, QStringLiteral("Soyudu")},
            {"a fixed reason after typing",
             {"5", "t:Soyudu", "4"},
             QStringLiteral("Müştəri tərk etdi")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The outer optional tells whether the callback has run, the inner one what it said. With
        // a single optional, a cancel would look the same as no answer yet.
        std::optional<std::optional<QString>> answer;
        ItemDeletionDialog::show(&window, QStringLiteral("Şah plov"),
                                 [&](std::optional<QString> reason) { answer = reason; });
        // The pointer clears itself when the dialog is destroyed, which the clean-up at the end of
        // the round relies on.
        QPointer<AppDialog> dialog = dialogOnScreen(3000, QStringLiteral("itemDeletionDialog"));
        ASSERT_NE(dialog, nullptr);
        auto *content = qobject_cast<ItemDeletionDialog *>(dialog->content());
        auto *field = child<QLineEdit>(content, QStringLiteral("deletionCustomReason"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->maxLength(), 200);
        for (const QString &step : c.steps) {
            if (step.startsWith(QStringLiteral("t:"))) {
                // Drops the "t:" mark and keeps the rest as it is: "t:  Soyudu  " puts "  Soyudu
                // " in the field, and the expected reason "Soyudu" shows the trimming is done by
                // the dialog.
                field->setText(step.mid(2));
                continue;
            }
            auto *choice = child<QRadioButton>(content, QStringLiteral("deletionReason-") + step);
            ASSERT_NE(choice, nullptr);
            choice->click();
            if (step == QStringLiteral("5"))
                EXPECT_TRUE(field->isVisible());
        }
        auto *confirm = child<QPushButton>(content, QStringLiteral("deletionConfirm"));
        EXPECT_EQ(confirm->isEnabled(), c.reason.has_value());
        EXPECT_EQ(content->reason(), c.reason);
        if (c.reason)
            confirm->click();
        else
            child<QPushButton>(content, QStringLiteral("deletionCancel"))->click();
        // The answer may come only after the click has returned, so the event loop runs until the
        // callback has been called.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.reason);
        // Deleting null does nothing, so this holds whether or not the dialog has already gone.
        // The next round looks for the same object name and must not find this one.
        delete dialog.data(); // a closed dialog deletes itself
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
    }
}

// Follows the field, the chosen chip and the reason separately, because they can differ: a chip
// writes into the field, later typing changes the text but not the chip, and the reason is the
// trimmed text.
TEST_F(CancelDialogs, AVoidChipFillsTheFieldAndTheFieldIsTheReason)
{
    // The chips are judged by their painted colour further down, so the theme has to be on the
    // application before any dialog is built.
    applyThemeToApplication(AppTheme::current());
    // Steps: "0".."5" a chip, "t:<text>" the field's whole text.
    struct Case
    {
        const char *name;
        QStringList steps;
        // The text exactly as the field shows it, outer spaces included; `reason` is the same text
        // trimmed, or nothing if only spaces remain.
        QString field;
        std::optional<QString> reason;
    };
    // Chip "5" is the one that writes no text of its own: after "Soyuq idi" it leaves the field
    // alone, and a following "0" replaces the text with that chip's reason. In the last case chip
    // "2" stays chosen although the field holds only spaces, so confirm is disabled with a red
    // chip showing.
    const QList<Case> cases{
            {"nothing", {}, "", std::nullopt},
            {"test order chip", {"4"}, "Test sifarişi", QStringLiteral("Test sifarişi")},
            {"chip then edited",
             {"4", "t:Test sifarişi 2 "},
             "Test sifarişi 2 ",
             QStringLiteral("Test sifarişi 2")},
            {"typed then other keeps it",
             {"t:Soyuq idi", "5"},
             "Soyuq idi",
             QStringLiteral("Soyuq idi")},
            {"other then a chip replaces",
             {"t:Soyuq idi", "5", "0"},
             "Müştəri imtina etdi",
             QStringLiteral("Müştəri imtina etdi")},
            {"typed without chip", {"t:  x "}, "  x ", QStringLiteral("x")},
            {"cleared again", {"2", "t:   "}, "   ", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::optional<QString>> answer;
        VoidOrderDialog::show(&window, [&](std::optional<QString> reason) { answer = reason; });
        QPointer<AppDialog> dialog = dialogOnScreen(3000, QStringLiteral("voidOrderDialog"));
        ASSERT_NE(dialog, nullptr);
        QWidget *content = dialog->content();
        auto *field = child<QPlainTextEdit>(content, QStringLiteral("voidReasonField"));
        ASSERT_NE(field, nullptr);
        // The chips speak the interface's language; their values stay Azerbaijani.
        EXPECT_EQ(child<QPushButton>(content, QStringLiteral("voidChip-4"))->text(),
                  QStringLiteral("Test order"));
        for (const QString &step : c.steps) {
            if (step.startsWith(QStringLiteral("t:")))
                field->setPlainText(step.mid(2));
            else
                child<QPushButton>(content, QStringLiteral("voidChip-") + step)->click();
        }
        EXPECT_EQ(field->toPlainText(), c.field);
        // The chip tapped last is the chosen one: filled in the error red with
        // white text; the others stay outlined.
        std::optional<int> chosen;
        // Works out the expected chip from the steps, skipping typed ones: "t:Soyuq idi", "5", "0"
        // gives 0, and a case with typing alone leaves it empty.
        for (const QString &step : c.steps)
            if (!step.startsWith(QStringLiteral("t:")))
                chosen = step.toInt();
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            auto *chip =
                    child<QPushButton>(content, QStringLiteral("voidChip-") + QString::number(i));
            // An empty optional equals no number, so without a tapped chip all six are expected to
            // be unchosen.
            EXPECT_EQ(chipChosen(chip), chosen == i);
            const QImage look = chip->grab().toImage();
            // Samples one point ten pixels from the left edge at half height. rgb() leaves out
            // transparency, so just the colour is compared, and the check runs both ways: the
            // chosen chip must have the fill and the others must not.
            EXPECT_EQ(look.pixelColor(10, look.height() / 2).rgb()
                              == AppTheme::destructiveFill().rgb(),
                      chosen == i);
        }
        auto *confirm = child<QPushButton>(content, QStringLiteral("voidConfirm"));
        // Confirm follows the trimmed text and not the chip, so text typed without a chip is
        // enough to enable it.
        EXPECT_EQ(confirm->isEnabled(), c.reason.has_value());
        if (c.reason)
            confirm->click();
        else
            child<QPushButton>(content, QStringLiteral("voidCancel"))->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.reason);
        delete dialog.data(); // a closed dialog deletes itself
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
    }
}

// Runs six roles with the lock on and off, twelve rounds. Which buttons are shown and who passes
// the guard are separate questions: a manager sees both buttons but is refused with the lock on,
// while a cashier passes the guard but has no void button.
TEST_F(CancelDialogs, WhoSeesAndWhoGetsPastTheButtonsByRoleAndLock)
{
    struct Case
    {
        const char *role;
        bool deleteShown;
        bool voidShown;
        // Counts only while the lock is on; with it off the expected result is admission for any
        // role.
        bool admittedLockOn;
    };
    // With the lock off the guard admits everyone; the buttons still need a
    // selling role (delete) or a manager (void).
    const QList<Case> cases{
            {"OWNER", true, true, true},    {"MANAGER", true, true, false},
            {"ADMIN", true, true, true},    {"CASHIER", true, false, true},
            {"WAITER", true, false, false}, {"KITCHEN", false, false, false},
    };
    for (const Case &c : cases) {
        for (const bool lockOn : {true, false}) {
            SCOPED_TRACE(std::string(c.role) + (lockOn ? " lock on" : " lock off"));
            const AuthState auth = withRole(QString::fromLatin1(c.role));
            // Both counters belong to one round and are caught by reference in the sources below,
            // so the dialog must be gone before the round ends.
            int reasonsAsked = 0;
            int deletions = 0;
            OrderDetailSources sources{
                    .read = [](QString) -> QCoro::Task<Result<std::optional<OrderSnapshot>>> {
                        co_return std::optional<OrderSnapshot>(detailSnapshot());
                    },
                    .auth = [auth] { return auth; },
                    .guard =
                            [lockOn, auth](QWidget *context, std::function<void(bool)> answer) {
                                ensureOrderDeleteAllowed(context, lockOn, auth, std::move(answer));
                            },
                    .askDeleteReason =
                            [&](QWidget *, QString,
                                std::function<void(std::optional<QString>)> done) {
                                // Counted before answering, so that a refused press can be shown
                                // to stop ahead of the reason dialog and not just ahead of the
                                // deletion.
                                ++reasonsAsked;
                                done(QStringLiteral("Stokda yoxdur"));
                            },
                    .askVoidReason =
                            [&](QWidget *, std::function<void(std::optional<QString>)> done) {
                                ++reasonsAsked;
                                done(std::nullopt);
                            },
                    .deleteLine = [&](OrderCancellations::Request request, std::function<void()>)
                            -> QCoro::Task<OrderCancellations::Outcome> {
                        ++deletions;
                        // The chosen reason and the pressed line must arrive unchanged in the
                        // request; a mix-up of the two lines would show as "l2".
                        EXPECT_EQ(request.reason, QStringLiteral("Stokda yoxdur"));
                        EXPECT_EQ(request.lineId, QStringLiteral("l1"));
                        co_return OrderCancellations::Outcome{};
                    },
                    .voidOrder = [](QString, QString, AuthState,
                                    bool) -> QCoro::Task<OrderCancellations::VoidOutcome> {
                        co_return OrderCancellations::VoidOutcome{};
                    },
                    .now = [] { return QDateTime::currentDateTime(); }};
            OrderDetailDialog::show(&window, QStringLiteral("o"), sources);
            AppDialog *dialog = dialogOnScreen(3000, QStringLiteral("orderDetailDialog"));
            ASSERT_NE(dialog, nullptr);
            auto *detail = qobject_cast<OrderDetailDialog *>(dialog->content());
            // The order is read by a coroutine, so the buttons are looked for only once the
            // snapshot is there.
            ASSERT_TRUE(QTest::qWaitFor([&] { return detail->snapshot().has_value(); }));
            const QList<QToolButton *> deleteButtons =
                    detail->findChildren<QToolButton *>(QStringLiteral("detailDeleteLine"));
            // One button for each of the two lines, sent or not, or none at all for a role that
            // may not delete.
            EXPECT_EQ(deleteButtons.size(), c.deleteShown ? 2 : 0);
            EXPECT_EQ(detail->findChild<QPushButton *>(QStringLiteral("detailVoid")) != nullptr,
                      c.voidShown);
            if (c.deleteShown) {
                // Finds the button by its line id, as the order of the children need not be the
                // order of the lines.
                const auto first = std::find_if(
                        deleteButtons.begin(), deleteButtons.end(), [](QToolButton *button) {
                            return button->property("lineId").toString() == QStringLiteral("l1");
                        });
                ASSERT_NE(first, deleteButtons.end());
                (*first)->click();
                // A waiter with the lock on gives false || false and is refused; with the lock off
                // the first half is true and the role no longer matters. Kitchen never gets here,
                // having no button to press.
                const bool admitted = !lockOn || c.admittedLockOn;
                if (!admitted) {
                    AppDialog *refusal = dialogOnScreen(3000, QStringLiteral("orderDeleteRefusal"));
                    ASSERT_NE(refusal, nullptr);
                    refusal->reject();
                    // Gives the event loop a moment to carry the closed refusal back to the detail
                    // before its state is looked at.
                    QTest::qWait(20);
                }
                // Covers both ways out: a refused press must also leave the detail idle, not stuck
                // as deleting.
                ASSERT_TRUE(QTest::qWaitFor([&] { return !detail->isDeleting(); }));
                EXPECT_EQ(reasonsAsked, admitted ? 1 : 0);
                EXPECT_EQ(deletions, admitted ? 1 : 0);
            }
            // Removes the detail before the counters its callbacks refer to go out of scope, and
            // clears the name for the next round's search.
            delete dialog;
        }
    }
}

// Holds one deletion open by hand, so that the state in between can be looked at without depending
// on timing.
TEST_F(CancelDialogs, TheLineButtonsWaitWhileADeletionRunsAndAFailureIsShown)
{
    bool release = false;
    int deletions = 0;
    // No guard is set here, and the expected count of one deletion means a press goes on to the
    // reason without it.
    OrderDetailSources sources{
            .read = [](QString) -> QCoro::Task<Result<std::optional<OrderSnapshot>>> {
                co_return std::optional<OrderSnapshot>(detailSnapshot());
            },
            .auth = [] { return withRole(QStringLiteral("CASHIER")); },
            .askDeleteReason =
                    [](QWidget *, QString, std::function<void(std::optional<QString>)> done) {
                        done(QStringLiteral("Qiymət xətası"));
                    },
            .deleteLine = [&](OrderCancellations::Request,
                              std::function<void()>) -> QCoro::Task<OrderCancellations::Outcome> {
                // Counted on entry, before the wait, so a second deletion that started would be
                // seen even if it never ended.
                ++deletions;
                // Sleeping with co_await hands control back to the event loop every 5 ms; a plain
                // loop would freeze the thread that has to set `release`.
                while (!release)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                co_return OrderCancellations::Outcome{
                        OrderCancellations::Outcome::Kind::serverRefused,
                        QStringLiteral("Bağlıdır"), true};
            },
            .now = [] { return QDateTime::currentDateTime(); }};
    OrderDetailDialog::show(&window, QStringLiteral("o"), sources);
    AppDialog *dialog = dialogOnScreen(3000, QStringLiteral("orderDetailDialog"));
    ASSERT_NE(dialog, nullptr);
    auto *detail = qobject_cast<OrderDetailDialog *>(dialog->content());
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->snapshot().has_value(); }));
    // Calls the method itself and not the button, so the second call gets past the disabled
    // buttons and meets the detail's own check for a running deletion.
    detail->deleteLine(QStringLiteral("l1"));
    detail->deleteLine(QStringLiteral("l2")); // a second press while the first runs
    EXPECT_TRUE(detail->isDeleting());
    // Hidden buttons are passed over; those a user could reach must be disabled while the deletion
    // runs.
    for (QToolButton *button :
         detail->findChildren<QToolButton *>(QStringLiteral("detailDeleteLine")))
        if (button->isVisible())
            EXPECT_FALSE(button->isEnabled());
    release = true;
    // Setting the flag does nothing until the event loop runs, which happens here. The wait is
    // also needed for lifetime: a coroutine lambda reads its captures from the closure, so the
    // sources and the locals have to outlast the deletion.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail->isDeleting(); }));
    // One, not two: the press on "l2" was dropped and not kept for later.
    EXPECT_EQ(deletions, 1);
    delete dialog;
}

// The dialogs and the detail with deleted lines at the terminal's size, kept
// under the build's test output for people to look at.
TEST_F(CancelDialogs, RendersAreKeptForReview)
{
    // The checks below cover only that each picture is written; nothing compares the images.
    const QString out = testOutputPath(QStringLiteral("screens"));
    ASSERT_TRUE(QDir().mkpath(out));
    applyThemeToApplication(AppTheme::current());

    ItemDeletionDialog::show(&window, QStringLiteral("Şah plov"), [](std::optional<QString>) {});
    AppDialog *reason = dialogOnScreen(3000, QStringLiteral("itemDeletionDialog"));
    ASSERT_NE(reason, nullptr);
    // "Other" comes first and the text second, the order in which a user would reach the field.
    reason->content()->findChild<QRadioButton *>(QStringLiteral("deletionReason-5"))->click();
    reason->content()
            ->findChild<QLineEdit *>(QStringLiteral("deletionCustomReason"))
            ->setText(QStringLiteral("Soyumuşdu"));
    // Lets the shortened transition and the repaint finish, so the picture does not catch the
    // dialog halfway.
    QTest::qWait(100);
    EXPECT_TRUE(window.grab().save(out + QStringLiteral("/order_delete_reason.png")));
    // Each dialog is removed before the next opens, or it would still be in the next picture.
    delete reason;

    VoidOrderDialog::show(&window, [](std::optional<QString>) {});
    AppDialog *voiding = dialogOnScreen(3000, QStringLiteral("voidOrderDialog"));
    ASSERT_NE(voiding, nullptr);
    voiding->content()->findChild<QPushButton *>(QStringLiteral("voidChip-4"))->click();
    QTest::qWait(100);
    EXPECT_TRUE(window.grab().save(out + QStringLiteral("/order_void_reason.png")));
    delete voiding;

    OrderSnapshot snapshot = detailSnapshot();
    // The deleted line "l0" is not among the order's lines, and its 2 × 5 = 10 is not part of the
    // order's total of 12. It exists only as a record with its reason and the person who did it.
    snapshot.deletions = {OrderItemDeletion(
            OrderItemDeletion::Data{.id = QStringLiteral("l0"),
                                    .orderId = QStringLiteral("o"),
                                    .productName = QStringLiteral("Dolma"),
                                    .quantity = 2,
                                    .unitPrice = 5,
                                    .totalAmount = 10,
                                    .reason = QStringLiteral("Müştəri fikir dəyişdi"),
                                    .actorName = QStringLiteral("Leyla")})};
    OrderDetailDialog::show(
            &window, QStringLiteral("o"),
            OrderDetailSources{
                    .read = [snapshot](
                                    QString) -> QCoro::Task<Result<std::optional<OrderSnapshot>>> {
                        co_return std::optional<OrderSnapshot>(snapshot);
                    },
                    .auth = [] { return withRole(QStringLiteral("MANAGER")); },
                    .deleteLine = [](OrderCancellations::Request, std::function<void()>)
                            -> QCoro::Task<OrderCancellations::Outcome> {
                        co_return OrderCancellations::Outcome{};
                    },
                    .voidOrder = [](QString, QString, AuthState,
                                    bool) -> QCoro::Task<OrderCancellations::VoidOutcome> {
                        co_return OrderCancellations::VoidOutcome{};
                    },
                    .now = [] { return QDateTime::currentDateTime(); }});
    AppDialog *detail = dialogOnScreen(3000, QStringLiteral("orderDetailDialog"));
    ASSERT_NE(detail, nullptr);
    // Besides the transition, this pause leaves time for the read to deliver the order, since
    // nothing here waits for the snapshot.
    QTest::qWait(100);
    EXPECT_TRUE(window.grab().save(out + QStringLiteral("/order_detail_deleted_lines.png")));
    delete detail;
}
