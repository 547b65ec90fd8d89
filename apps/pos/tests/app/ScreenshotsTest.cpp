/*
 * Goes through the theme variants one by one, sets each for the whole application, builds three
 * pages under it and saves them as PNG files in the test output directory. One router and one
 * session, made before the loop, serve the splash screen of each pass. The run fails when the
 * directory cannot be made, a picture is empty or a file is not written.
 */
#include "core/app/TerminalServices.h"
#include "ui/router/PlaceholderPage.h"
#include "core/router/AppRouter.h"
#include "ui/startup/FatalErrorPage.h"
#include "platform/theme/AppFonts.h"
#include "theme/AppTheme.h"
#include "uikit/ThemeApplication.h"
#include "core/app/StandInServices.h"
#include "features/splash/SplashScreen.h"

#include <QDir>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>
#include "TestPaths.h"

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

// Renders the splash, the fatal-error page and a placeholder page under every
// theme variant for people to look at (no pixel comparison).
TEST(Screenshots, SplashFatalAndPlaceholderUnderEveryTheme)
{
    AppFonts::loadInter();
    const QString dir = testOutputPath(QStringLiteral("pos_app"));
    // mkpath also succeeds when the directory already exists, so a repeated run does not stop
    // here.
    ASSERT_TRUE(QDir().mkpath(dir));
    AppRouter router;
    SignedOutSession session;
    for (ThemeVariant variant : kAllThemeVariants) {
        AppTheme::setVariant(variant);
        const AppToolkitTheme theme = AppTheme::current();
        applyThemeToApplication(theme);
        const QString id = themeVariantId(variant);

        std::unique_ptr<QWidget> pages[] = {
                std::make_unique<SplashScreen>(router, session,
                                               TerminalServices::current().designScale()),
                std::make_unique<FatalErrorPage>(
                        QStringLiteral("database disk image is malformed"),
                        QStringLiteral("#0 AppDatabase::initialize\n#1 bootstrap\n#2 startUp")),
                std::make_unique<PlaceholderPage>(QStringLiteral("Hesabatlar"),
                                                  QStringLiteral("/reports")),
        };
        // Paired with the pages by index, so both arrays and the loop bound of 3 must change
        // together.
        const char *names[] = {"splash", "fatal", "placeholder"};
        for (int i = 0; i < 3; ++i) {
            QWidget &page = *pages[i];
            // The pages are never shown; grab() renders a widget at its current size, so the size
            // is set first.
            page.resize(1366, 768);
            const QPixmap shot = page.grab();
            ASSERT_FALSE(shot.isNull());
            const QString path =
                    dir + QStringLiteral("/%1_%2.png").arg(id, QLatin1String(names[i]));
            EXPECT_TRUE(shot.save(path)) << path.toStdString();
        }
    }
    AppTheme::setVariant(ThemeVariant::orvanta);
}
