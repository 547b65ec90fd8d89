/*
 * Opens dialogs over a shown window through openAppDialogOf<bool> and checks what reaches the
 * opener. The tests share one small card from confirmContent, find the open dialog with
 * visibleDialog, then end it by a barrier tap, by the card's button or by deleting a widget.
 * Answers usually serves as the callback and counts deliveries, which tells an answer of none from
 * no answer at all. Closing may take some turns of the event loop, so the tests wait before they
 * read a result.
 */
#include "uikit/AppDialog.h"
#include "fixtures/DialogOnScreen.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace velmora::uikit;

namespace {
// The panel comes back without a parent, so the caller has to take ownership of it. Its fixed size
// is what the sheet test later expects of the card.
QWidget *confirmContent(AppDialog &dialog)
{
    auto *panel = new QWidget;
    panel->setFixedSize(300, 160);
    auto *yes = new QPushButton(QStringLiteral("Bəli"), panel);
    yes->setObjectName(QStringLiteral("yes"));
    // The dialog is also the connection's context object, so Qt drops the connection when the
    // dialog is destroyed and the captured reference is not used after that.
    QObject::connect(yes, &QPushButton::clicked, &dialog, [&dialog] { dialog.closeWith(true); });
    return panel;
}

void tapBarrier(AppDialog *dialog)
{
    // A 300 by 160 card centred in an 800 by 600 window starts near (250, 220), so a point this
    // close to the corner misses it and lands on the barrier.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
}
} // namespace

// What a dialog handed its opener: how often, and the last value.
struct Answers
{
    int count = 0;
    // Empty both before any answer and after an answer of none; read it together with count.
    std::optional<bool> last;
    // The returned function captures this, so the object must stay where it is for as long as the
    // dialog may still answer.
    std::function<void(std::optional<bool>)> record()
    {
        return [this](std::optional<bool> value) {
            ++count;
            last = value;
        };
    }
};

TEST(AppDialogTest, ABarrierTapClosesTheDialogWithNoneByDefault)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    Answers answers;
    openAppDialogOf<bool>(confirmContent, &window, answers.record());
    QTest::qWait(50);
    // QPointer turns null when the dialog is deleted, which lets the check after closing accept a
    // dialog that is either hidden or already gone.
    QPointer<AppDialog> dialog = visibleDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->geometry(), window.rect()); // the barrier covers the window, inside it

    tapBarrier(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count > 0; }, 2000));
    EXPECT_EQ(answers.last, std::nullopt);
    QApplication::processEvents();
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_EQ(answers.count, 1);
}

TEST(AppDialogTest, ANonDismissibleDialogIgnoresTheBarrierAndEscape)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    Answers answers;
    openAppDialogOf<bool>(confirmContent, &window, answers.record(), /*barrierDismissible=*/false);
    QTest::qWait(50);
    QPointer<AppDialog> dialog = visibleDialog();
    ASSERT_TRUE(dialog);

    tapBarrier(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    // That nothing happens cannot be waited for as a condition, so a fixed pause gives an unwanted
    // close time to show up.
    QTest::qWait(250);
    EXPECT_EQ(answers.count, 0);
    EXPECT_TRUE(dialog && dialog->isVisible());

    // The button still closes the dialog: barrierDismissible does not hold back closeWith.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("yes")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count > 0; }, 2000));
    EXPECT_EQ(answers.last, std::optional<bool>(true));
}

TEST(AppDialogTest, TheOpenerHearsOfADialogThatWentAwayButNothingOnceItIsGoneItself)
{
    auto *window = new QWidget;
    window->resize(800, 600);
    window->show();
    auto *screen = new QWidget(window);

    // The dialog goes away on its own while its opener lives: the opener gets none.
    Answers answers;
    openAppDialogOf<bool>(confirmContent, screen, answers.record());
    QTest::qWait(20);
    // Deleted without closeWith, and the count is read with no event loop in between, so the none
    // has to be delivered during the delete itself.
    delete visibleDialog().data();
    EXPECT_EQ(answers.count, 1);
    EXPECT_EQ(answers.last, std::nullopt);

    // The opener goes away first (its screen, then the whole window with the
    // dialog still open): nothing is delivered to it any more.
    struct Case
    {
        const char *name;
        bool openerIsTheWindow;
    };
    // The order matters: the first case needs the window alive as parent of its new opener, and
    // the second deletes that window.
    for (const Case c : {Case{"a screen of the window", false}, Case{"the window itself", true}}) {
        SCOPED_TRACE(c.name);
        auto *opener = c.openerIsTheWindow ? window : new QWidget(window);
        // Shared by both lambdas, so the flag can still be read after the opener and its
        // connections are gone.
        auto alive = std::make_shared<bool>(true);
        int delivered = 0;
        openAppDialogOf<bool>(confirmContent, opener, [alive, &delivered](std::optional<bool>) {
            EXPECT_TRUE(*alive) << "answer delivered to an opener that went away";
            ++delivered;
        });
        QTest::qWait(20);
        QPointer<AppDialog> dialog = visibleDialog();
        ASSERT_TRUE(dialog);
        QObject::connect(opener, &QObject::destroyed, [alive] { *alive = false; });
        delete opener;
        // When only a screen was deleted the dialog may still be open, and a real answer of true
        // must then be dropped. If it went away with its opener, the pointer is null and there is
        // nothing to close.
        if (dialog)
            dialog->closeWith(true);
        QTest::qWait(300);
        EXPECT_EQ(delivered, 0);
        // Already deleted as the opener; null turns the delete at the end into a no-op.
        if (c.openerIsTheWindow)
            window = nullptr;
    }
    delete window;
}

TEST(AppDialogTest, ASheetStandsOnTheBottomEdgeCentredAndStillTakesTaps)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    Answers answers;
    openAppDialogOf<bool>(confirmContent, &window, answers.record(), true,
                          AppDialog::Placement::bottomSheet);
    QPointer<AppDialog> dialog = visibleDialog();
    ASSERT_TRUE(dialog);
    // Once it has risen, the card sits on the window's bottom edge in the middle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->card()->graphicsEffect(); }, 10000));
    // With an 800 by 600 window the card should span x 250 to 549 and end at y 599, since
    // QRect::bottom() is top plus height minus one. Both centres then round down to x 399.
    const QRect card = dialog->card()->geometry();
    EXPECT_EQ(card.bottom(), window.rect().bottom());
    EXPECT_EQ(card.center().x(), window.rect().center().x());
    EXPECT_EQ(card.size(), QSize(300, 160));

    QTest::mouseClick(dialog->content()->findChild<QPushButton *>(QStringLiteral("yes")),
                      Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count > 0; }, 2000));
    EXPECT_EQ(answers.last, std::optional<bool>(true));
}
