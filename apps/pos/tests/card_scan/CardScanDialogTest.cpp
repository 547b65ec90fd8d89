#include "ui/nfc/CardScanDialog.h"
#include "fixtures/DialogOnScreen.h"
#include "fixtures/ShortDialogTransitions.h"
#include "core/app/TerminalServices.h"
#include "core/hardware/nfc/UsbCardReaderService.h"
#include "core/settings/SettingsService.h"
#include "platform/storage/AppSecureStorage.h"
#include "uikit/AppDialog.h"

#include "TempHome.h"
#include "fixtures/CardSwipe.h"

#include <QCoroTask>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include "TestPaths.h"
#include "fixtures/ProgramServices.h"

using namespace velmora::pos;
using namespace velmora::uikit;

using namespace std::chrono_literals;

namespace {

// How long the tests wait at most for what must happen (only a broken dialog
// takes that long).
constexpr int kScanPatienceMs = 30000;

QList<AppDialog *> visibleDialogs()
{
    QList<AppDialog *> dialogs;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<AppDialog *>(w); d && d->isVisible())
            dialogs.append(d);
    return dialogs;
}

// The reader the dialogs listen on: the test services owner's.
UsbCardReaderService &reader()
{
    return TerminalServices::current().usbCardReader();
}

// No dialog on screen and no card listener left.
bool nothingListens()
{
    return visibleDialogs().isEmpty() && !reader().isAttached();
}

AppDialog *scanDialog()
{
    for (AppDialog *d : visibleDialogs())
        if (d->content() && d->content()->objectName() == QStringLiteral("cardScanDialog"))
            return d;
    return nullptr;
}

class CardScanDialogTest : public TempHomeTest
{
protected:
    // First, so that it is the last to go.
    ShortDialogTransitions shortTransitions;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        window.resize(1000, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        CardScanDialog::setTimeoutForTests({});
        for (AppDialog *d : visibleDialogs())
            d->closeWith(std::nullopt);
        // No listener left behind once the dialogs are gone.
        EXPECT_TRUE(QTest::qWaitFor([] { return !reader().isAttached(); }, kScanPatienceMs));
        TempHomeTest::TearDown();
    }

    // What a USB reader does: the card number typed fast, then Enter, into the
    // window in front (the one holding the newest dialog, else the screen's).
    QWindow *frontWindow()
    {
        if (AppDialog *scan = scanDialog())
            return scan->window()->windowHandle();
        if (!visibleDialogs().isEmpty())
            return visibleDialogs().first()->window()->windowHandle();
        return window.windowHandle();
    }
    void typeCard(const QString &uid)
    {
        QWindow *target = frontWindow();
        // A reader types faster than a person; a loaded machine (or the
        // sanitizer build) may deliver the key events slower than that, so the
        // reader's clock moves 2 ms per key here, as a real reader would.
        qint64 now = 0;
        reader().setClockForTests([&now] { return now += 2000; });
        for (QChar c : uid)
            QTest::keyClick(target, c.toLatin1());
        QTest::keyClick(target, Qt::Key_Return);
        reader().setClockForTests({});
    }
    // What the dialog hands its opener, once it is closed.
    struct Answer
    {
        bool given = false;
        std::optional<QString> uid;
    };
    std::shared_ptr<Answer> scan(const QString &title)
    {
        auto answer = std::make_shared<Answer>();
        CardScanDialog::open(&window, reader(), title, [answer](std::optional<QString> uid) {
            EXPECT_FALSE(answer->given) << "answered twice";
            answer->given = true;
            answer->uid = std::move(uid);
        });
        return answer;
    }
    static std::optional<QString> await(const std::shared_ptr<Answer> &answer,
                                        int timeoutMs = kScanPatienceMs)
    {
        if (!QTest::qWaitFor([&] { return answer->given; }, timeoutMs))
            return QStringLiteral("<still open>");
        return answer->uid;
    }

    QWidget window;
};

} // namespace

TEST_F(CardScanDialogTest, AUsbCardClosesTheDialogWithItsUidAfterShowingIt)
{
    auto answer = scan(QStringLiteral("Staff card"));
    ASSERT_TRUE(QTest::qWaitFor([] { return scanDialog() != nullptr; }, kScanPatienceMs));
    AppDialog *dialog = scanDialog();
    EXPECT_TRUE(dialog->barrierDismissible());
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(),
              QStringLiteral("Staff card"));
    ASSERT_EQ(dialogOnScreen(kScanPatienceMs, QStringLiteral("cardScanDialog")), dialog)
            << "the render waits for the opening transition";
    QDir().mkpath(testOutputPath(QStringLiteral("pos_card_scan")));
    dialog->grab().save(testOutputPath(QStringLiteral("pos_card_scan/card-scan-waiting.png")));

    QElapsedTimer shown;
    shown.start();
    cardswipe::swipeCard(frontWindow(), QStringLiteral("04a7b2c1"));
    ASSERT_FALSE(answer->given); // the read card is shown first
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(),
              QStringLiteral("Kart oxundu ✓"));
    EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("text"))
                        ->text()
                        .contains(QStringLiteral("04A7B2C1")));
    EXPECT_FALSE(dialog->findChild<QPushButton *>(QStringLiteral("cancel"))->isVisible());
    dialog->grab().save(testOutputPath(QStringLiteral("pos_card_scan/card-scan-read.png")));

    EXPECT_EQ(await(answer), std::optional<QString>(QStringLiteral("04A7B2C1")));
    // ... for its while (a coarse timer may fire up to 5 % early).
    EXPECT_GE(shown.elapsed(), CardScanDialog::kShowReadCard.count() * 95 / 100);
}

TEST_F(CardScanDialogTest, ASecondCardWithinTheShortPauseChangesNothingAndClosesNothingBelow)
{
    // A dialog underneath, as the staff editor that opens the scan.
    // Its default button would close it if a card's Enter reached it.
    bool belowAnswered = false;
    openAppDialog(
            [](AppDialog &dialog) {
                auto *w = new QWidget;
                w->setFixedSize(400, 300);
                auto *ok = new QPushButton(QStringLiteral("OK"), w);
                ok->setDefault(true);
                ok->setFocus();
                QObject::connect(ok, &QPushButton::clicked, &dialog,
                                 [&dialog] { dialog.closeWith(true); });
                return w;
            },
            &window, [&belowAnswered](const std::optional<QVariant> &) { belowAnswered = true; });
    QTest::qWait(100);
    ASSERT_EQ(visibleDialogs().size(), 1);
    QPointer<AppDialog> belowDialog = visibleDialogs().first();

    auto answer = scan(QStringLiteral("Staff card"));
    ASSERT_TRUE(QTest::qWaitFor([] { return scanDialog() != nullptr; }, kScanPatienceMs));
    int finished = 0;
    QObject::connect(scanDialog(), &AppDialog::finishedWith, [this, &finished] {
        ++finished;
        cardswipe::swipeCard(frontWindow(),
                             QStringLiteral("CAFEF00D")); // a burst right as it closes
    });

    cardswipe::swipeCard(frontWindow(), QStringLiteral("04A7B2C1"));
    cardswipe::swipeCard(frontWindow(), QStringLiteral("DEADBEEF")); // within the short pause
    EXPECT_EQ(await(answer), std::optional<QString>(QStringLiteral("04A7B2C1")));

    QTest::qWait(500);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(belowAnswered);
    ASSERT_TRUE(belowDialog);
    EXPECT_TRUE(belowDialog->isVisible());
    belowDialog->closeWith(std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return belowAnswered; }, kScanPatienceMs));
}

TEST_F(CardScanDialogTest, ClosesWithNothingOnTimeoutCancelOrATapOutside)
{
    for (const char *how : {"timeout", "cancel", "barrier"}) {
        SCOPED_TRACE(how);
        // Only the time-out case has a short limit: the others close by hand.
        CardScanDialog::setTimeoutForTests(QByteArray(how) == "timeout" ? 400ms : 0ms);
        auto answer = scan(QStringLiteral("Customer card"));
        ASSERT_TRUE(QTest::qWaitFor([] { return scanDialog() != nullptr; }, kScanPatienceMs));
        AppDialog *dialog = scanDialog();
        if (QByteArray(how) == "cancel")
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancel")),
                              Qt::LeftButton);
        else if (QByteArray(how) == "barrier")
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(await(answer), std::nullopt);
        ASSERT_TRUE(QTest::qWaitFor(nothingListens, kScanPatienceMs));
        // A card after the close goes to nobody.
        typeCard(QStringLiteral("04A7B2C1"));
        EXPECT_TRUE(visibleDialogs().isEmpty());
    }
}

TEST_F(CardScanDialogTest, TheTimeLimitDoesNotCutAReadCardShort)
{
    CardScanDialog::setTimeoutForTests(100ms);
    auto answer = scan(QStringLiteral("Staff card"));
    // Read as soon as the dialog listens, before its limit; shown for 350 ms,
    // during which the 100 ms limit runs out.
    cardswipe::swipeCard(frontWindow(), QStringLiteral("1234ABCD"));
    EXPECT_EQ(await(answer), std::optional<QString>(QStringLiteral("1234ABCD")));
}

TEST_F(CardScanDialogTest, ItsTextsFollowTheChosenLanguage)
{
    struct Case
    {
        const char *code;
        const char *prompt;
        const char *cancel;
        const char *read;
    };
    const Case cases[] = {
            {"az", "Kartı USB oxuyucuya yaxınlaşdırın.\nOxuma avtomatik tutulur.", "Ləğv et",
             "Kart oxundu ✓"},
            {"en", "Hold the card to the USB reader.\nThe read is picked up automatically.",
             "Cancel", "Card read ✓"},
            {"ru", "Поднесите карту к USB-считывателю.\nСчитывание происходит автоматически.",
             "Отмена", "Карта считана ✓"},
            {"tr", "Kartı USB okuyucuya yaklaştırın.\nOkuma otomatik olarak alınır.", "İptal",
             "Kart okundu ✓"},
    };
    useInMemorySecureStore();
    SettingsService &settings = TerminalServices::current().settings();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        QCoro::waitFor(settings.update(
                settings.state().copyWith({.locale = QString::fromLatin1(c.code)})));
        auto answer = scan(QStringLiteral("Staff card"));
        ASSERT_TRUE(QTest::qWaitFor([] { return scanDialog() != nullptr; }, kScanPatienceMs));
        AppDialog *dialog = scanDialog();
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("text"))->text(),
                  QString::fromUtf8(c.prompt));
        EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("cancel"))->text(),
                  QString::fromUtf8(c.cancel));
        cardswipe::swipeCard(frontWindow(), QStringLiteral("04A7B2C1"));
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(),
                  QString::fromUtf8(c.read));
        EXPECT_EQ(await(answer), std::optional<QString>(QStringLiteral("04A7B2C1")));
        ASSERT_TRUE(QTest::qWaitFor(nothingListens, kScanPatienceMs));
    }
    QCoro::waitFor(settings.update(settings.state().copyWith({.locale = QStringLiteral("az")})));
}
