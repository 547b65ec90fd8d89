/*
 * Brings the login screen to a failure on each of its two steps, then resizes the same live window
 * through a list of sizes. At each size it measures the visible controls and saves a picture. The
 * brand failure comes from typed text and a timer fired by hand, the sign-in failure from a login
 * answer that replaces the fixture's. The pictures are compared with nothing, so a change in looks
 * alone does not fail the test.
 */
#include "FrameFixture.h"

#include "TestPaths.h"
#include "platform/theme/AppFonts.h"
#include "ui/login/LoginParts.h"
#include "ui/login/LoginScreen.h"
#include "ui/widgets/FloatingMessage.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::uikit;

namespace {

// Both sign-in steps with an error, rendered at the reference window and the
// smallest and a large one, kept under the build's test output for people to
// look at; each render also checks that nothing a finger presses is small and
// that the column fits the window.
class LoginRenderTest : public FrameTest
{
protected:
    void TearDown() override
    {
        window.reset();
        // The floating message is reached through a static function and not through the window, so
        // it is removed on its own; deleting null does nothing.
        delete velmora::kds::FloatingMessage::current();
        FrameTest::TearDown();
    }

    void render(const QString &name, const QSize &size)
    {
        SCOPED_TRACE((name + QStringLiteral(" at %1x%2").arg(size.width()).arg(size.height()))
                             .toStdString());
        window->resize(size);
        // Lets the resize and the layout settle, since the sizes are read and the picture taken
        // right after.
        QTest::qWait(20);
        for (const char *control : {"brandField", "continueButton", "emailField", "passwordField",
                                    "signInButton", "otherBrandButton"}) {
            // All six controls must exist at both steps, so a renamed one fails here, while those
            // of the hidden step are passed over below.
            auto *widget = window->findChild<QWidget *>(control);
            ASSERT_TRUE(widget) << control;
            if (!widget->isVisible())
                continue;
            EXPECT_GE(widget->height(), velmora::kds::AppTheme::kMinTouchSize) << control;
            // Measured in the window's own coordinates. QRect's right edge is left + width - 1, so
            // a control flush with the side of a 1366 wide window ends at 1365.
            const QRect inWindow(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
            EXPECT_GE(inWindow.left(), 0) << control;
            EXPECT_LE(inWindow.right(), size.width()) << control;
        }
        // The folder is made when missing. A file is named after the step and the size, as in
        // login_brand_error_1366x800.png.
        const QString folder = testOutputPath(QStringLiteral("kds"));
        QDir().mkpath(folder);
        EXPECT_TRUE(window->grab().save(folder
                                        + QStringLiteral("/login_%1_%2x%3.png")
                                                  .arg(name)
                                                  .arg(size.width())
                                                  .arg(size.height())));
    }

    void open()
    {
        window = std::make_unique<QWidget>();
        window->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout hands the screen to the window, so resetting the window deletes both. Moving
        // to the board does nothing, as no sign-in succeeds here.
        layout->addWidget(new velmora::kds::LoginScreen({.auth = auth(),
                                                         .storage = services->secureStorage(),
                                                         .toBoard = [] {},
                                                         .makeTimer = manualTimers()}));
        window->show();
    }

    const QList<QSize> sizes{{1366, 800}, {1024, 600}, {1920, 1080}};
    std::unique_ptr<QWidget> window;
};

TEST_F(LoginRenderTest, BothStepsWithAnErrorAtThreeWindowSizes)
{
    AppFonts::loadInter();
    // SetUp applied the theme before Inter was loaded; it is applied again now, before the first
    // widget is built.
    applyThemeToApplication(velmora::kds::AppTheme::dark());
    open();
    // Any slug but the demo brand gets the fixture's 404, which sets the error waited for below.
    QTest::keyClicks(window->findChild<QLineEdit *>("brandField"), "qonsu-restoran");
    timers->fire();
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth().state().lastError.has_value(); }));
    for (const QSize &size : sizes)
        render(QStringLiteral("brand_error"), size);

    // The first window goes before the stage changes, and the next one is built at the e-mail
    // step.
    window.reset();
    atEmailStep();
    backend.on("POST", path("/auth/login"),
               FakeResponse::json(401, QJsonObject{{"message", "Email və ya şifrə yanlışdır"}}));
    open();
    QTest::keyClicks(window->findChild<QLineEdit *>("emailField"), "kitchen@velmora-demo.test");
    QTest::keyClicks(window->findChild<QLineEdit *>("passwordField"), "wrong-password");
    QTest::mouseClick(window->findChild<QPushButton *>("signInButton"), Qt::LeftButton);
    // The message appears once the refusal has come back, so the renders below show the error.
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return velmora::kds::FloatingMessage::current() != nullptr; }));
    for (const QSize &size : sizes)
        render(QStringLiteral("email_error"), size);
}

} // namespace
