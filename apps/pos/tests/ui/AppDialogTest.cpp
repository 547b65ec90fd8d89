#include "core/ui/AppDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
QPointer<AppDialog> openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<AppDialog *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

QWidget *confirmContent(AppDialog &dialog)
{
    auto *panel = new QWidget;
    panel->setFixedSize(300, 160);
    auto *yes = new QPushButton(QStringLiteral("Bəli"), panel);
    yes->setObjectName(QStringLiteral("yes"));
    QObject::connect(yes, &QPushButton::clicked, &dialog, [&dialog] { dialog.closeWith(true); });
    return panel;
}

void tapBarrier(AppDialog *dialog)
{
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
}
}

TEST(AppDialogTest, ABarrierTapClosesTheDialogWithNoneByDefault)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto task = showAppDialogOf<bool>(confirmContent, &window);
    QTest::qWait(50);
    QPointer<AppDialog> dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->geometry(), window.geometry()); // the barrier covers the window

    tapBarrier(dialog);
    EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
    QApplication::processEvents();
    EXPECT_TRUE(!dialog || !dialog->isVisible());
}

TEST(AppDialogTest, ANonDismissibleDialogIgnoresTheBarrierAndEscape)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto task = showAppDialogOf<bool>(confirmContent, &window, /*barrierDismissible=*/false);
    QTest::qWait(50);
    QPointer<AppDialog> dialog = openDialog();
    ASSERT_TRUE(dialog);

    tapBarrier(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTest::qWait(250);
    EXPECT_FALSE(task.isReady());
    EXPECT_TRUE(dialog && dialog->isVisible());

    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("yes")), Qt::LeftButton);
    EXPECT_EQ(QCoro::waitFor(task), std::optional<bool>(true));
}

TEST(AppDialogTest, TheCallerGetsAnAnswerWhenTheWindowGoesAwayWithTheDialogOpen)
{
    auto *window = new QWidget;
    window->resize(800, 600);
    window->show();
    auto task = showAppDialog(confirmContent, window);
    QTest::qWait(20);
    delete window;
    EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
}
