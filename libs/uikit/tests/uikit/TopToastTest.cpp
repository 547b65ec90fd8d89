#include "uikit/TopToast.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include "TestPaths.h"

using namespace velmora::uikit;

using namespace std::chrono_literals;

namespace {

// How long the tests wait at most for what must happen (only a broken toast
// takes that long).
constexpr int kPatienceMs = 30000;

class TopToastTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TopToast::setDisplayDuration(300ms);
        window.resize(1000, 700);
        window.show();
        QApplication::processEvents();
    }
    void TearDown() override { TopToast::setDisplayDuration(5000ms); }

    static SnackBar snack(const QString &text) { return SnackBar{.content = text}; }
    static QString shownText()
    {
        QWidget *toast = TopToast::current();
        auto *label =
                toast ? toast->findChild<QLabel *>(QStringLiteral("TopToastContent")) : nullptr;
        return label ? label->text() : QString();
    }

    // Notes the text on screen once `after` has passed from now. Due timers
    // run in the order of their deadlines, so this look comes after every
    // timer due earlier and before every timer due later, however late a
    // loaded machine gets to them: the order, not the elapsed time, decides.
    struct Look
    {
        bool taken = false;
        QString text;
    };
    std::shared_ptr<Look> lookAfter(std::chrono::milliseconds after)
    {
        auto look = std::make_shared<Look>();
        QTimer::singleShot(after, Qt::PreciseTimer, &window, [look] {
            look->taken = true;
            look->text = shownText();
        });
        return look;
    }
    static bool taken(const std::shared_ptr<Look> &look)
    {
        return QTest::qWaitFor([&] { return look->taken; }, kPatienceMs);
    }

    QWidget window;
};
} // namespace

TEST_F(TopToastTest, ANewToastReplacesTheOldOneAndTheOldTimerNeverRemovesIt)
{
    TopToast::showSnack(&window, snack(QStringLiteral("Saxlanıldı")));
    QPointer<QWidget> first = TopToast::current();
    ASSERT_TRUE(first);
    // After the first toast's 300 ms, well before the second's 2 s.
    const auto look = lookAfter(400ms);
    TopToast::setDisplayDuration(2000ms);

    TopToast::showSnack(&window, snack(QStringLiteral("Göndərildi")));
    EXPECT_TRUE(!first || !first->isVisible()); // gone at once
    EXPECT_EQ(shownText(), "Göndərildi");

    ASSERT_TRUE(taken(look));
    EXPECT_EQ(look->text, "Göndərildi");
    // Then it goes on its own.
    EXPECT_TRUE(QTest::qWaitFor([] { return TopToast::current() == nullptr; }, kPatienceMs));
}

TEST_F(TopToastTest, TheSnackBarsOwnDurationIsIgnoredAndTheToastSitsTopRight)
{
    TopToast::setDisplayDuration(60000ms);
    SnackBar s = snack(QStringLiteral("Masa bağlandı"));
    s.duration = 50ms;
    s.action = SnackBarAction{QStringLiteral("Bax"), std::nullopt, nullptr};
    TopToast::showSnack(&window, s);
    const auto look = lookAfter(300ms); // the snack bar's own duration long past
    ASSERT_TRUE(taken(look));
    EXPECT_EQ(look->text, "Masa bağlandı");
    QWidget *toast = TopToast::current();
    ASSERT_NE(toast, nullptr);
    // Where it rests once its entrance is over.
    auto *entrance = toast->findChild<QParallelAnimationGroup *>();
    ASSERT_NE(entrance, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return entrance->state() == QAbstractAnimation::Stopped; },
                                kPatienceMs));
    auto *card = toast->findChild<QFrame *>(QStringLiteral("TopToastCard"));
    const QRect onWindow(card->mapTo(&window, QPoint(0, 0)), card->size());
    EXPECT_EQ(onWindow.top(), 16);
    EXPECT_EQ(window.width() - 1 - onWindow.right(), 16);
    EXPECT_GE(onWindow.width(), 240);
    EXPECT_LE(onWindow.width(), 440);

    QDir().mkpath(testOutputPath(QStringLiteral("pos_ui")));
    window.grab().save(testOutputPath(QStringLiteral("pos_ui/top-toast.png")));
}

TEST_F(TopToastTest, ALongMessageKeepsTheToastAtMostItsWidestAndWraps)
{
    TopToast::showSnack(&window, snack(QString(400, QLatin1Char('x')).replace(10, 1, " ")));
    auto *card = TopToast::current()->findChild<QFrame *>(QStringLiteral("TopToastCard"));
    EXPECT_EQ(card->width(), 440);
}

TEST_F(TopToastTest, ATapRemovesItAtOnceAndItsTimerLaterDoesNothing)
{
    TopToast::showSnack(&window, snack(QStringLiteral("Birinci")));
    // After the first toast's 300 ms, long before the second one's minute.
    const auto look = lookAfter(400ms);
    QTest::mouseClick(TopToast::current()->findChild<QFrame *>(QStringLiteral("TopToastCard")),
                      Qt::LeftButton);
    EXPECT_EQ(TopToast::current(), nullptr);

    TopToast::setDisplayDuration(60000ms);
    TopToast::showSnack(&window, snack(QStringLiteral("İkinci")));
    ASSERT_TRUE(taken(look)); // the first toast's timer would have run out here
    EXPECT_EQ(look->text, "İkinci");
}

TEST_F(TopToastTest, TheActionRunsItsCallbackThenDismisses)
{
    int pressed = 0;
    SnackBar s = snack(QStringLiteral("Sifariş silindi"));
    s.action = SnackBarAction{QStringLiteral("Geri qaytar"), std::nullopt, [&] { ++pressed; }};
    TopToast::showSnack(&window, s);
    auto *button = TopToast::current()->findChild<QPushButton *>(QStringLiteral("TopToastAction"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(TopToast::current(), nullptr);

    // An action that reports its own result keeps that new toast on screen.
    s.action->onPressed = [&] {
        TopToast::showSnack(&window, snack(QStringLiteral("Qaytarıldı")));
    };
    TopToast::showSnack(&window, s);
    QTest::mouseClick(
            TopToast::current()->findChild<QPushButton *>(QStringLiteral("TopToastAction")),
            Qt::LeftButton);
    EXPECT_EQ(shownText(), "Qaytarıldı");
}

TEST_F(TopToastTest, WithoutAWindowNothingIsShownAndThePreviousToastIsGone)
{
    TopToast::showSnack(&window, snack(QStringLiteral("Birinci")));
    ASSERT_NE(TopToast::current(), nullptr);
    TopToast::showSnack(nullptr, snack(QStringLiteral("Heç yerə")));
    EXPECT_EQ(TopToast::current(), nullptr);
}

// A message that fits the widest toast stays on one line: the card is as wide
// as its text, never a fraction too narrow, so the "✓" never wraps alone.
TEST_F(TopToastTest, AMessageThatFitsStaysOnOneLine)
{
    const QString messages[] = {
            QStringLiteral("✓ Hesabat printeri saxlanıldı"),
            QStringLiteral("Raster test çeki göndərildi ✓"),
            QStringLiteral("✓ Gün sonu bağlama saatı: hər gün 05:00"),
            QStringLiteral("✓ Bot sistemi tənzimləndi"),
            QStringLiteral("✓ Parametrlər yadda saxlanıldı"),
            QStringLiteral("Sifariş mətbəxə göndərildi ✓"),
            QStringLiteral("✓ Ödəniş qəbul edildi — 68.50 ₼"),
            QStringLiteral("✓ 3 çek çap edildi — Masa 12"),
            QStringLiteral("✓ Sifariş mətbəxə göndərildi"),
            QStringLiteral("Məhsul stop-listdən çıxarıldı ✓"),
            QStringLiteral("✓ Kassa növbəsi uğurla bağlandı"),
            QStringLiteral("✓ Printer qoşuldu: Mətbəx 2"),
            QStringLiteral("✓ Göndərildi"),
    };
    for (const QString &message : messages) {
        SCOPED_TRACE(message.toStdString());
        TopToast::showSnack(&window, snack(message));
        QApplication::processEvents();
        auto *label = TopToast::current()->findChild<QLabel *>(QStringLiteral("TopToastContent"));
        ASSERT_NE(label, nullptr);
        if (label->fontMetrics().horizontalAdvance(message) + 32 > 440)
            continue; // too long for the widest toast: wrapping is right
        EXPECT_LT(label->heightForWidth(label->width()), 2 * label->fontMetrics().lineSpacing());
    }
}
