/*
 * Checks the QR encoder, the widget that paints its codes, the dialog that offers the companion
 * apps, and the reading of their addresses from the environment. Painted codes are saved as
 * pictures and read back by the external zbarimg program, so the painted pixels are tested and not
 * just the encoder's result. The dialog tests share a fixture that opens the dialog over a real
 * window, gives it an opener that records addresses in place of a browser, and counts the reported
 * closings. Pictures of the dialog and of the codes are written below the test output path.
 */
#include "platform/i18n/TranslationsProvider.h"
#include "core/support/CompanionApps.h"
#include "uikit/QrCode.h"
#include "features/staff/AppDownloadDialog.h"
#include "uikit/AppDialog.h"
#include "uikit/QrView.h"
#include "uikit/ThemeApplication.h"

#include "fixtures/DialogOnScreen.h"
#include "TestPaths.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// The values fill the struct by position, so they must keep the order of its fields. The web
// address ends in a slash that the dialog's hint is expected to drop.
const CompanionAppLinks kLinks{
        QStringLiteral("https://play.example.test/store/apps/details?id=test.manager"),
        QStringLiteral("https://play.example.test/store/apps/details?id=test.waiter"),
        QStringLiteral("https://play.example.test/store/apps/details?id=test.mobile"),
        QStringLiteral("https://web.example.test/app/"),
};

// What the zbar barcode reader reads in a picture, one "QR-Code:<text>" line
// per code found.
QString decodeQr(const QImage &image, const QString &name)
{
    const QString path = testOutputPath(QStringLiteral("companion/") + name);
    // QImage::save creates no directories, so the path has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(image.save(path));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), path});
    EXPECT_TRUE(zbar.waitForFinished(20000)) << "zbarimg did not finish";
    // Trimming removes the line end, which lets a picture with one code be compared with a single
    // "QR-Code:" text. A second code would leave a line break inside and fail the comparison.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// The view on a grey page, with a white margin around it as the dialog's box
// gives it, so the reader finds the code's edge.
QImage renderWithMargin(QrView &view)
{
    // 16 pixels are added on each side, so a view of 168 pixels gives a picture of 200.
    QImage image(view.width() + 32, view.height() + 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    view.render(&painter, QPoint(16, 16));
    return image;
}

// Stands in for the browser: each address is recorded and reported as opened. The function it
// hands out keeps a pointer to this object, so the object must stay in place for as long as a
// dialog may call it.
struct OpenedUrls
{
    QList<QUrl> urls;
    AppDownloadDialog::Opener opener()
    {
        return [this](const QUrl &url) {
            urls.append(url);
            return true;
        };
    }
};

} // namespace

TEST(CompanionQr, TheCodeOnScreenReadsBackAsTheAddress)
{
    // Without the reader every comparison below would fail on an empty answer, so the test stops
    // here and gives the reason.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
            << "zbarimg (Debian's zbar-tools) is installed by scripts/setup";
    // The last address holds letters outside ASCII and an ampersand, so it also proves that the
    // text survives as UTF-8 on its way through the code and the reader.
    for (const QString &address : {kLinks.managerAndroid, kLinks.webApp,
                                   QStringLiteral("https://example.test/ünvan?q=ə&x=1")}) {
        SCOPED_TRACE(address.toStdString());
        QrView view(address, AppDownloadDialog::kQrSide);
        ASSERT_TRUE(view.hasCode());
        EXPECT_EQ(decodeQr(renderWithMargin(view), QStringLiteral("qr.png")),
                  QStringLiteral("QR-Code:") + address);
    }
}

TEST(CompanionQr, TheSmallestVersionHoldsTheTextAndTooMuchTextPaintsNothing)
{
    // Byte mode, correction M: version 1 holds 14 bytes, version 2 from 15.
    ASSERT_TRUE(QrCode::encode(QByteArray(14, 'a')));
    // A QR code of version v is 4v + 17 modules wide: version 1 gives 21, version 2 gives 25 and
    // the largest, version 40, gives 177.
    EXPECT_EQ(QrCode::encode(QByteArray(14, 'a'))->size(), 21);
    EXPECT_EQ(QrCode::encode(QByteArray(15, 'a'))->size(), 25);
    EXPECT_EQ(QrCode::encode(QByteArray(2331, 'a'))->size(), 177);
    // One byte more than version 40 holds at this correction level gives no code at all, and
    // neither does empty data.
    EXPECT_FALSE(QrCode::encode(QByteArray(2332, 'a')));
    EXPECT_FALSE(QrCode::encode(QByteArray()));

    // A text that fits no code leaves the square untouched: not even white.
    QrView view(QString(3000, QLatin1Char('x')), 100);
    EXPECT_FALSE(view.hasCode());
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps render() from filling the background itself, so a
    // pixel that is no longer transparent can come only from the view's own painting.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Every seventh pixel is tested in both directions, 0 to 98, which makes 225 samples.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
}

TEST(CompanionQr, TheSameAddressAlwaysPaintsTheSameAndAnotherRepaints)
{
    QrView first(kLinks.managerAndroid, 168);
    QrView second(kLinks.managerAndroid, 168);
    const QImage a = first.grab().toImage();
    EXPECT_EQ(a, second.grab().toImage());
    second.setData(kLinks.waiterAndroid);
    EXPECT_NE(a, second.grab().toImage());
    // Going back to the first address must give the first picture again, so nothing of the address
    // in between may remain in the view.
    second.setData(kLinks.managerAndroid);
    EXPECT_EQ(a, second.grab().toImage());
}

class AppDownloadDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { applyThemeToApplication(AppTheme::current()); }

    void TearDown() override
    {
        // The guarded pointer is null when the test's dialog is already destroyed. A dialog still
        // open is closed here, while the window and the recorder its opener points to still exist.
        if (m_dialog)
            m_dialog->closeWith(std::nullopt);
        // Runs the event loop briefly, so that what the closing has queued can happen before the
        // members are destroyed.
        QTest::qWait(10);
    }

    // The dialog opened over a window of `width` × 768.
    AppDownloadDialog *open(int width, const CompanionAppLinks &links = kLinks)
    {
        // Replaces and destroys the window of an earlier call, so pointers to that window's
        // children must not be used after a second open().
        m_window = std::make_unique<QWidget>();
        m_window->resize(width, 768);
        m_window->show();
        AppDownloadDialog::show(m_window.get(), links, m_opened.opener(), [this] { ++m_closed; });
        m_dialog = dialogOnScreen(3000, QStringLiteral("appDownloadDialog"));
        if (!m_dialog)
            return nullptr;
        // Gives the layout time to settle, because the tests read positions and sizes right after
        // this.
        QTest::qWait(20);
        return qobject_cast<AppDownloadDialog *>(m_dialog->content());
    }

    // The list has three entries in every case. A card that is not found is a null entry, so
    // callers must check the entries and not just the size.
    QList<QWidget *> cards(AppDownloadDialog *dialog)
    {
        QList<QWidget *> found;
        for (int i = 0; i < 3; ++i)
            found.append(dialog->findChild<QWidget *>(QStringLiteral("appCard%1").arg(i)));
        return found;
    }

    std::unique_ptr<QWidget> m_window;
    // The fixture does not own the dialog. The pointer turns null when the dialog is destroyed,
    // which is also how a test can tell that it is still there.
    QPointer<AppDialog> m_dialog;
    OpenedUrls m_opened;
    int m_closed = 0;
};

TEST_F(AppDownloadDialogTest, CardsStandSideBySideWhenWideAndStackWhenNarrow)
{
    struct Case
    {
        int windowWidth;
        bool sideBySide;
        const char *render;
    };
    for (const Case &c : {Case{1366, true, "wide.png"}, Case{600, false, "narrow.png"}}) {
        SCOPED_TRACE(c.windowWidth);
        AppDownloadDialog *dialog = open(c.windowWidth);
        ASSERT_TRUE(dialog);
        const QList<QWidget *> shown = cards(dialog);
        ASSERT_EQ(shown.size(), 3);
        const QWidget *area = dialog->findChild<QWidget *>(QStringLiteral("appDownloadCards"));
        for (QWidget *card : shown) {
            ASSERT_TRUE(card);
            if (c.sideBySide)
                EXPECT_EQ(card->width(), AppDownloadDialog::kCardWidth);
            else
                EXPECT_EQ(card->width(), area->width());
        }
        if (c.sideBySide) {
            EXPECT_EQ(shown[0]->y(), shown[2]->y());
            // QRect::right() is x + width - 1, hence the extra 1: a card at 0 that is 100 wide has
            // its right edge at 99, and with the next card at 116 the gap is 116 - 99 - 1 = 16.
            EXPECT_EQ(shown[1]->x() - shown[0]->geometry().right() - 1, 16);
            // Centred in the body.
            EXPECT_NEAR(shown[0]->x(), area->width() - shown[2]->geometry().right() - 1, 1);
        } else {
            EXPECT_LT(shown[0]->y(), shown[1]->y());
            EXPECT_LT(shown[1]->y(), shown[2]->y());
        }
        EXPECT_LE(dialog->width(), 860);
        EXPECT_LE(dialog->height(), 640);
        const QString path = testOutputPath(QStringLiteral("companion/") + c.render);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(m_window->grab().save(path));
        // The dialog must be gone before the next pass, which looks for a dialog of the same name.
        // The wait gives the closing time to finish and to be counted.
        m_dialog->closeWith(std::nullopt);
        QTest::qWait(400);
    }
    EXPECT_EQ(m_closed, 2);
}

TEST_F(AppDownloadDialogTest, EachCardOpensItsStorePageAndEveryIosButtonTheWebApplication)
{
    AppDownloadDialog *dialog = open(1366);
    ASSERT_TRUE(dialog);
    const QList<QWidget *> shown = cards(dialog);
    // The order matches the card numbers: appCard0 is the manager's, appCard1 the waiter's and
    // appCard2 the mobile one.
    const QStringList stores{kLinks.managerAndroid, kLinks.waiterAndroid, kLinks.mobileAndroid};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto *play = shown[i]->findChild<QPushButton *>(QStringLiteral("appCardPlay"));
        auto *ios = shown[i]->findChild<QPushButton *>(QStringLiteral("appCardIos"));
        ASSERT_TRUE(play && ios);
        EXPECT_EQ(shown[i]->findChild<QrView *>()->data(), stores[i]);
        // Cleared on each pass, so the comparison below sees just this card's two clicks, in the
        // order they were made.
        m_opened.urls.clear();
        QTest::mouseClick(play, Qt::LeftButton);
        QTest::mouseClick(ios, Qt::LeftButton);
        EXPECT_EQ(m_opened.urls, (QList<QUrl>{QUrl(stores[i]), QUrl(kLinks.webApp)}));
    }
    const auto *hint = dialog->findChild<QLabel *>(QStringLiteral("appDownloadHint"));
    EXPECT_TRUE(hint->text().endsWith(QStringLiteral("web.example.test/app")))
            << hint->text().toStdString();
    EXPECT_TRUE(m_dialog) << "opening an address leaves the dialog open";
}

TEST_F(AppDownloadDialogTest, AnAddressThatIsNotHttpsIsNeitherEncodedNorOpened)
{
    // The manager and mobile addresses stay valid, so the first card serves as the control. The
    // web address is shared by the iOS buttons of all three cards, and one bad value disables them
    // all.
    CompanionAppLinks links = kLinks;
    links.waiterAndroid = QStringLiteral("http://play.example.test/waiter");
    links.webApp = QStringLiteral("javascript:alert(1)");
    AppDownloadDialog *dialog = open(1366, links);
    ASSERT_TRUE(dialog);
    const QList<QWidget *> shown = cards(dialog);
    auto *waiterPlay = shown[1]->findChild<QPushButton *>(QStringLiteral("appCardPlay"));
    EXPECT_FALSE(waiterPlay->isEnabled());
    EXPECT_FALSE(shown[1]->findChild<QrView *>()->hasCode());
    EXPECT_TRUE(shown[0]->findChild<QrView *>()->hasCode());
    for (QWidget *card : shown)
        EXPECT_FALSE(card->findChild<QPushButton *>(QStringLiteral("appCardIos"))->isEnabled());
    // A disabled button must swallow the click, so that nothing reaches the opener.
    QTest::mouseClick(waiterPlay, Qt::LeftButton);
    EXPECT_TRUE(m_opened.urls.isEmpty());
}

TEST(CompanionLinks, DeploymentAddressesComeFromTheEnvironment)
{
    // The spaces around the value show that it is trimmed on reading.
    qputenv("VELMORA_COMPANION_WEB_URL", " https://other.example.test ");
    const CompanionAppLinks links = CompanionAppLinks::fromEnvironment();
    // The environment belongs to the whole process, so the variable is removed as soon as it has
    // been read, before the next reading and the tests that follow.
    qunsetenv("VELMORA_COMPANION_WEB_URL");
    EXPECT_EQ(links.webApp, QStringLiteral("https://other.example.test"));
    EXPECT_TRUE(isOpenableCompanionAddress(CompanionAppLinks::fromEnvironment().managerAndroid));
    EXPECT_EQ(addressWithoutScheme(QStringLiteral("https://app.example.test/")),
              QStringLiteral("app.example.test"));
}
