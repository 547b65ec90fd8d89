/*
 * Drives the update button through real mouse clicks: version offer, new-version dialog,
 * confirmation, progress dialog, then hand-over or error toast. The fixture feeds a notifier with
 * chosen releases, serves the installer and its signature from a fake backend, and records
 * launches and exits instead of performing them. A test calls serve() when it needs a download,
 * then offer(), and then walks the dialogs by the object names of their contents. Since the
 * dialogs and the download run on the event loop, the tests poll with qWaitFor before they check a
 * result.
 */
#include "UpdateTestSupport.h"
#include "core/app/TerminalServices.h"

#include "core/app/TerminalServices.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/storage/AppSecureStorage.h"
#include "uikit/AppDialog.h"
#include "uikit/TopToast.h"
#include "theme/AppPalette.h"
#include "uikit/WidgetStyle.h"
#include "platform/update/UpdateInstallerService.h"
#include "platform/update/UpdateNotifier.h"
#include "ui/update/UpdateButton.h"

#include "FakeBackend.h"
#include "TempHome.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include "TestPaths.h"
#include "fixtures/PosTestSupport.h"
#include "fixtures/ProgramServices.h"

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

using namespace std::chrono_literals;

namespace {

// The topmost visible dialog whose content has the given object name.
AppDialog *openDialog(const QString &contentName)
{
    // The name compared is that of the dialog's content widget, not of the dialog itself. Hidden
    // dialogs are passed over, so one that has closed but still exists as an object does not count
    // as open.
    for (QWidget *w : QApplication::allWidgets()) {
        auto *d = qobject_cast<AppDialog *>(w);
        if (d && d->isVisible() && d->content() && d->content()->objectName() == contentName)
            return d;
    }
    return nullptr;
}

// Counts visible dialogs whatever their content, so waiting for 0 also covers the confirmation and
// progress dialogs, not just the one a test has clicked in.
int visibleDialogs()
{
    int count = 0;
    for (QWidget *w : QApplication::allWidgets())
        if (qobject_cast<AppDialog *>(w) && w->isVisible())
            ++count;
    return count;
}

// qWaitFor keeps the event loop running while it polls, which lets the button's pending work open
// the dialog. The result is false once the timeout has passed.
bool waitForDialog(const QString &contentName, int timeoutMs = 2000)
{
    return QTest::qWaitFor([&] { return openDialog(contentName) != nullptr; }, timeoutMs);
}

// A failed ASSERT here leaves only this helper, and the calling test goes on. The null check comes
// first because callers pass the result of openDialog() or a QPointer directly.
void click(AppDialog *dialog, const char *buttonName)
{
    ASSERT_NE(dialog, nullptr);
    auto *button = dialog->findChild<QPushButton *>(QString::fromLatin1(buttonName));
    ASSERT_NE(button, nullptr) << buttonName;
    QTest::mouseClick(button, Qt::LeftButton);
}

using postest::toastText;

// Builds 200000 bytes of a repeatable pattern. The values run from 0 to 252: i = 36 gives 252, i =
// 37 gives 259 % 253 = 6. As 7 and 253 share no factor, the pattern repeats after 253 bytes.
QByteArray offeredInstallerBytes()
{
    QByteArray data;
    for (int i = 0; i < 200000; ++i)
        data.append(static_cast<char>(i * 7 % 253));
    return data;
}

class UpdateButtonTest : public TempHomeTest
{
protected:
    // The launcher and exit hooks are set before the button exists, so no click can start a real
    // program or end the test process.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        // Keeps a toast up long enough for a polling test to read its text and colour before it
        // goes away.
        TopToast::setDisplayDuration(5000ms);
        UpdateInstallerService &service = TerminalServices::current().updateInstaller();
        // Returning true reports a successful start, so the service goes on to its exit step. The
        // arguments are also kept as a list, because TearDown needs them unjoined.
        service.setLauncherForTests([this](const QString &program, const QStringList &arguments) {
            launches.append(program + u' ' + arguments.join(u' '));
            launchArguments.append(arguments);
            return true;
        });
        service.setExitForTests([this](int code) { exitCodes.append(code); });
        service.setExitDelayForTests(10);

        window.resize(1000, 700);
        auto *layout = new QVBoxLayout(&window);
        button = new UpdateButton(notifier, service, &window);
        layout->addWidget(button, 0, Qt::AlignRight | Qt::AlignTop);
        layout->addStretch();
        window.show();
        // A child widget counts as visible only when its window is shown, so every later
        // isVisible() check on the button depends on this. A failure here keeps the test body from
        // running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        // Closes what a failed expectation left open before the next test.
        for (QWidget *w : QApplication::allWidgets())
            if (auto *d = qobject_cast<AppDialog *>(w))
                d->closeWith(std::nullopt);
        // Gives the dialogs just closed time to finish on the event loop, while the window and
        // services they may use still exist.
        QTest::qWait(300);
        // The recorded launches ran no installer, so the folders prepared for one are removed
        // here, found through the recorded arguments.
        for (const QStringList &arguments : launchArguments)
            removeHandOverFolder(arguments);
        TempHomeTest::TearDown();
    }

    // Runs a check at once and waits for it, instead of waiting for the notifier's schedule. When
    // it returns, the button can be checked directly.
    void offer(UpdateInfo info)
    {
        next = std::move(info);
        QCoro::waitFor(notifier.check());
    }

    // The address must keep the same path that serve() registers, otherwise the download finds no
    // answer.
    UpdateInfo release(const QString &latest, bool mandatory = false, const QString &notes = {})
    {
        UpdateInfo info;
        info.latest = latest;
        info.mandatory = mandatory;
        info.releaseNotes = notes;
        info.downloadUrl =
                backend.baseUrl().toString() + QStringLiteral("/releases/velmora-setup.exe");
        return info;
    }

    // The signature is expected at the installer's address with ".sig" added. The delay holds back
    // the installer alone, which gives a test time to look at the progress dialog or cancel.
    void serve(const QByteArray &installer, const QByteArray &signature, int delayMs = 0)
    {
        backend.on("GET", QStringLiteral("/releases/velmora-setup.exe"),
                   FakeResponse{200, installer, "application/octet-stream", delayMs});
        backend.on("GET", QStringLiteral("/releases/velmora-setup.exe.sig"),
                   FakeResponse{200, signature, "application/octet-stream"});
    }

    // Button → new-version dialog → "update now" → confirmation.
    AppDialog *openConfirmation()
    {
        // Each step waits for its dialog before going on. A null result means that one of the two
        // did not appear in time, so callers assert on it before clicking.
        QTest::mouseClick(button, Qt::LeftButton);
        if (!waitForDialog(QStringLiteral("updateNewVersionDialog")))
            return nullptr;
        QTest::mouseClick(openDialog(QStringLiteral("updateNewVersionDialog"))
                                  ->findChild<QPushButton *>(QStringLiteral("updateNow")),
                          Qt::LeftButton);
        if (!waitForDialog(QStringLiteral("updateConfirmDialog")))
            return nullptr;
        return openDialog(QStringLiteral("updateConfirmDialog"));
    }

    // What the next check will find. The coroutine below returns a copy, so the same release is
    // offered again by later checks until a test changes it.
    std::optional<UpdateInfo> next;
    // The one-hour times keep scheduled checks out of a test's run, leaving offer() as the
    // trigger.
    UpdateNotifier notifier{[this]() -> QCoro::Task<std::optional<UpdateInfo>> { co_return next; },
                            UpdateNotifier::Schedule{1h, 1h}};
    FakeBackend backend;
    TestSigningKey key;
    // Declared after the notifier and so destroyed before it. The button is a child of this window
    // and goes with it, while the notifier it was given still exists.
    QWidget window;
    UpdateButton *button = nullptr;
    QStringList launches;
    QList<QStringList> launchArguments;
    QList<int> exitCodes;
};

} // namespace

// The running version is 2.8.0, so an equal version and the older 2.7.9 and 1.0.0 keep the button
// hidden, while 2.8.1 already shows it.
TEST_F(UpdateButtonTest, ShowsOnlyWhileANewerVersionIsKnown)
{
    EXPECT_FALSE(button->isVisible()); // no check yet

    struct Case
    {
        const char *latest;
        bool shown;
    } cases[] = {
            {"2.8.0", false}, {"2.7.9", false}, {"1.0.0", false}, {"2.8.1", true}, {"3.0.0", true}};
    // One button takes all offers in turn. The last case leaves it visible, so the dismiss() after
    // the loop has something to hide.
    for (const Case &c : cases) {
        offer(release(QString::fromLatin1(c.latest)));
        EXPECT_EQ(button->isVisible(), c.shown) << c.latest;
        if (c.shown) {
            EXPECT_EQ(button->offeredVersion(), QString::fromLatin1(c.latest));
            EXPECT_EQ(button->toolTip(),
                      t("cat.updateNewVersionTooltipPrefix") + QString::fromLatin1(c.latest));
            EXPECT_EQ(button->text(), t("cat.updateButton"));
        }
    }
    notifier.dismiss();
    EXPECT_FALSE(button->isVisible());
}

TEST_F(UpdateButtonTest, LaterClosesTheDialogAndHidesTheButtonUntilTheNextCheck)
{
    offer(release(QStringLiteral("2.9.0"), false,
                  QStringLiteral("Faster printing\n- fixed the drawer")));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitForDialog(QStringLiteral("updateNewVersionDialog")));
    AppDialog *dialog = openDialog(QStringLiteral("updateNewVersionDialog"));
    EXPECT_TRUE(dialog->barrierDismissible());
    auto *notes = dialog->findChild<QLabel *>(QStringLiteral("releaseNotes"));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->text(), QStringLiteral("Faster printing\n- fixed the drawer"));
    // Plain text shows the notes exactly as written: the line break and the leading dash stay, and
    // anything that looks like markup is not interpreted.
    EXPECT_EQ(notes->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog->findChild<QWidget *>(QStringLiteral("mandatoryBox")), nullptr);

    QDir().mkpath(testOutputPath(QStringLiteral("pos_update_ui")));
    QTest::qWait(300); // opening transition over
    dialog->grab().save(testOutputPath(QStringLiteral("pos_update_ui/update-new-version.png")));

    click(dialog, "later");
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleDialogs() == 0; }, 2000));
    // "Later" clears the notifier's state, and the hidden button follows from that. Only the offer
    // is dropped: the same version may come back with another check.
    EXPECT_FALSE(notifier.state().has_value());
    EXPECT_FALSE(button->isVisible());

    offer(release(QStringLiteral("2.9.0"))); // the next hourly check finds it again
    EXPECT_TRUE(button->isVisible());
}

TEST_F(UpdateButtonTest, EmptyNotesShowNoNotesBlock)
{
    offer(release(QStringLiteral("2.9.0")));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitForDialog(QStringLiteral("updateNewVersionDialog")));
    AppDialog *dialog = openDialog(QStringLiteral("updateNewVersionDialog"));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("releaseNotes")), nullptr);
    // The heading above the notes must be missing as well. It is looked for by its text among all
    // labels, since an empty block with a heading would pass the check on the notes label alone.
    for (QLabel *label : dialog->findChildren<QLabel *>())
        EXPECT_NE(label->text(), t("cat.updateInThisVersion"));
    // The point lies close to the dialog's top left corner, on the barrier and away from the
    // content in the middle.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5)); // barrier tap closes it
    EXPECT_TRUE(QTest::qWaitFor([] { return visibleDialogs() == 0; }, 2000));
    EXPECT_TRUE(button->isVisible()); // a tap outside is not "later"
}

TEST_F(UpdateButtonTest, AMandatoryUpdateCannotBeWavedAwayButItsConfirmationCanBeCancelled)
{
    offer(release(QStringLiteral("2.9.0"), /*mandatory=*/true));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitForDialog(QStringLiteral("updateNewVersionDialog")));
    AppDialog *dialog = openDialog(QStringLiteral("updateNewVersionDialog"));
    EXPECT_FALSE(dialog->barrierDismissible());
    EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("later")), nullptr);
    EXPECT_NE(dialog->findChild<QWidget *>(QStringLiteral("mandatoryBox")), nullptr);

    // Tries both usual ways out, a click on the barrier and Escape. The wait that follows gives a
    // wrongly closing dialog time to disappear, so finding the same pointer afterwards means that
    // it stayed open.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTest::qWait(300);
    EXPECT_EQ(openDialog(QStringLiteral("updateNewVersionDialog")), dialog);

    click(dialog, "updateNow");
    ASSERT_TRUE(waitForDialog(QStringLiteral("updateConfirmDialog")));
    AppDialog *confirm = openDialog(QStringLiteral("updateConfirmDialog"));
    EXPECT_FALSE(confirm->barrierDismissible());
    click(confirm, "cancel");
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleDialogs() == 0; }, 2000));
    // Zero dialogs may also be seen in the gap between two of them. The extra wait lets a progress
    // dialog appear if cancelling had wrongly started the update.
    QTest::qWait(100);

    EXPECT_EQ(visibleDialogs(), 0); // no progress dialog
    EXPECT_TRUE(button->isVisible());
    // Unlike "later", cancelling the confirmation keeps the offer and its mandatory flag, so the
    // user can start again from the button.
    ASSERT_TRUE(notifier.state().has_value());
    EXPECT_TRUE(notifier.state()->mandatory);
    // Nothing may be fetched before the user has confirmed.
    EXPECT_EQ(backend.countOf("GET", QStringLiteral("/releases/velmora-setup.exe")), 0);
}

TEST_F(UpdateButtonTest, AConfirmedUpdateDownloadsWithProgressAndHandsOver)
{
    const QByteArray installer = offeredInstallerBytes();
    // The 300 ms delay holds the installer back long enough to see the first state of the dialog:
    // downloading, 0 % and a usable cancel button.
    serve(installer, key.sign(installer), /*delayMs=*/300);
    offer(release(QStringLiteral("2.9.0")));

    AppDialog *confirm = openConfirmation();
    ASSERT_NE(confirm, nullptr);
    click(confirm, "confirmYes");
    ASSERT_TRUE(waitForDialog(QStringLiteral("updateProgressDialog")));
    AppDialog *progress = openDialog(QStringLiteral("updateProgressDialog"));
    EXPECT_FALSE(progress->barrierDismissible());
    EXPECT_EQ(progress->findChild<QLabel *>(QStringLiteral("phase"))->text(),
              t("cat.updatePhaseDownloading"));
    EXPECT_EQ(progress->findChild<QLabel *>(QStringLiteral("percent"))->text(),
              QStringLiteral("0%"));
    EXPECT_TRUE(progress->findChild<QPushButton *>(QStringLiteral("cancel"))->isEnabled());

    // The exit call is the last step, so waiting for it covers the download, the signature check
    // and the launch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exitCodes.isEmpty(); }, 10000));
    // Comparing the whole list checks two things at once: the exit code is 0 and the exit was
    // asked for exactly once.
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_EQ(launches.size(), 1);
    // The dialog stays while the program ends: installing, 100 %, nothing to cancel.
    ASSERT_EQ(openDialog(QStringLiteral("updateProgressDialog")), progress);
    EXPECT_EQ(progress->findChild<QLabel *>(QStringLiteral("phase"))->text(),
              t("cat.updatePhaseInstalling"));
    EXPECT_EQ(progress->findChild<QLabel *>(QStringLiteral("percent"))->text(),
              QStringLiteral("100%"));
    EXPECT_FALSE(progress->findChild<QPushButton *>(QStringLiteral("cancel"))->isEnabled());
    EXPECT_TRUE(toastText().isEmpty());
}

TEST_F(UpdateButtonTest, CancelDuringTheDownloadClosesTheDialogOnceAndShowsTheReason)
{
    const QByteArray installer = offeredInstallerBytes();
    // The 5 second delay outlasts the 300 ms pause and the 3 second wait for the toast together,
    // so the toast must come from the cancel and not from a finished download.
    serve(installer, key.sign(installer), /*delayMs=*/5000);
    offer(release(QStringLiteral("2.9.0")));

    AppDialog *confirm = openConfirmation();
    ASSERT_NE(confirm, nullptr);
    click(confirm, "confirmYes");
    ASSERT_TRUE(waitForDialog(QStringLiteral("updateProgressDialog")));
    // The dialog may be deleted after it closes. A QPointer then turns null instead of dangling,
    // and click() reports null as a failure.
    QPointer<AppDialog> progress = openDialog(QStringLiteral("updateProgressDialog"));
    int finishedCount = 0;
    // Both the cancel click and the ending download could close the dialog. Counting the signal
    // shows whether it finished more than once.
    QObject::connect(progress, &AppDialog::finishedWith, [&finishedCount] { ++finishedCount; });
    QTest::qWait(300);
    click(progress, "cancel");

    ASSERT_TRUE(QTest::qWaitFor([] { return !toastText().isEmpty(); }, 3000));
    EXPECT_EQ(toastText(), t("cat.updateFailedPrefix") + t("cat.updateCancelledByUser"));
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleDialogs() == 0; }, 2000));
    // Leaves time for a second finish to arrive before the count is compared with 1.
    QTest::qWait(100);
    EXPECT_EQ(finishedCount, 1);
    EXPECT_TRUE(launches.isEmpty());
    EXPECT_TRUE(exitCodes.isEmpty());
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(UpdateButtonTest, ARefusedInstallerShowsTheRedToastAndStartsNothing)
{
    struct Case
    {
        const char *name;
        bool emptyUrl;
        // The bad signature is made with the accepted key but over other bytes, so it is well
        // formed and fails only because it does not belong to this installer.
        bool badSignature;
    } cases[] = {{"bad signature", false, true}, {"no installer address", true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray installer = offeredInstallerBytes();
        serve(installer,
              c.badSignature ? key.sign(QByteArrayLiteral("another file")) : key.sign(installer));
        UpdateInfo info = release(QStringLiteral("2.9.0"));
        // The served signature is correct in this case, which leaves the empty address as the sole
        // reason for refusal.
        if (c.emptyUrl)
            info.downloadUrl.clear();
        offer(info);

        AppDialog *confirm = openConfirmation();
        ASSERT_NE(confirm, nullptr);
        click(confirm, "confirmYes");
        ASSERT_TRUE(QTest::qWaitFor([] { return !toastText().isEmpty(); }, 5000));
        EXPECT_TRUE(toastText().startsWith(t("cat.updateFailedPrefix")));
        // A longer text than the prefix means that some reason follows it. The wording is left
        // open because the two cases fail differently.
        EXPECT_GT(toastText().size(), t("cat.updateFailedPrefix").size());
        auto *card = TopToast::current()->findChild<RoundedPanel *>(QStringLiteral("TopToastCard"));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->fill(), QColor::fromRgba(kDangerRed));
        ASSERT_TRUE(QTest::qWaitFor([] { return visibleDialogs() == 0; }, 2000));
        EXPECT_TRUE(launches.isEmpty());
        EXPECT_TRUE(exitCodes.isEmpty());
        EXPECT_TRUE(button->isVisible());
        // Withdraws the offer so that the next case starts from a hidden button. The toast must be
        // emptied too, or the next wait for a non-empty text would succeed at once on the old
        // message.
        notifier.dismiss();
        TopToast::showSnack(nullptr, SnackBar{}); // clear for the next case
        QTest::qWait(50);
    }
}
