#include "FakeBackend.h"
#include "TempHome.h"
#include "core/api/ApiClient.h"
#include "core/auth/AuthService.h"
#include "core/auth/StaffCredentialsCache.h"
#include "ui/router/PlaceholderPage.h"
#include "core/router/AppRouter.h"
#include "ui/startup/FatalErrorPage.h"
#include "core/storage/AppSecureStorage.h"
#include "core/theme/AppFonts.h"
#include "core/theme/AppTheme.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/kit/AppDialog.h"
#include "features/auth/AuthParts.h"
#include "features/auth/BrandSetupScreen.h"
#include "features/auth/EmailSetupScreen.h"
#include "features/auth/LoginScreen.h"
#include "features/dashboard/DashboardScreen.h"
#include "features/splash/SplashScreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include "TestPaths.h"

// Walks every screen built so far, and the dialogs, under every theme variant:
// what is drawn must be readable and what a finger presses big enough. The
// checks work on the rendered pixels, so a colour set anywhere (palette, style
// sheet, painter) counts. The renders are kept for people to look at.
namespace {

void pump(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The colour covering most of an area (what lies under a text or a control).
QRgb dominant(const QImage &image, const QRect &area)
{
    QMap<QRgb, int> counts;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

// The strongest contrast any pixel of the area reaches against `background`:
// the cores of glyphs and of indicators carry their full colour.
double strongest(const QImage &image, const QRect &area, QRgb background)
{
    double best = 1.0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best,
                            AppTheme::contrast(QColor::fromRgb(image.pixel(x, y)),
                                               QColor::fromRgb(background)));
    return best;
}

bool clickable(QWidget *w)
{
    if (qobject_cast<QAbstractButton *>(w))
        return true;
    auto *label = qobject_cast<QLabel *>(w);
    // A label is clickable when it carries a link (every label may follow links).
    return label && label->text().contains(QLatin1String("<a "), Qt::CaseInsensitive);
}

struct Screen
{
    const char *name;
    std::function<QWidget *()> make;
    // Opens a dialog over the screen's window, or nothing.
    std::function<void(QWidget &)> openDialog;
};

class ScreenLookTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        AppSecureStorage::useInMemoryBackendForTests();
        AppFonts::loadInter();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"));
        cache = std::make_unique<StaffCredentialsCache>(*api, AppSecureStorage::instance());
        auth = std::make_unique<AuthService>(*api, AppSecureStorage::instance(), *cache);
        ASSERT_TRUE(QDir().mkpath(outputDir));
    }
    void TearDown() override
    {
        AppTheme::setVariant(ThemeVariant::orvanta);
        applyThemeToApplication(AppTheme::current());
        auth.reset();
        cache.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    std::vector<Screen> screens()
    {
        auto noNav = [](const QString &) {};
        return {
                {"brand", [=, this] { return new BrandSetupScreen(*auth, noNav); }, {}},
                {"email", [=, this] { return new EmailSetupScreen(*auth, noNav); }, {}},
                {"setup_about", [=, this] { return new BrandSetupScreen(*auth, noNav); },
                 [](QWidget &w) { showSetupAbout(&w); }},
                {"login",
                 [=, this] { return new LoginScreen(*auth, LoginScreenDeps{}, noNav); },
                 {}},
                {"login_change_restaurant",
                 [=, this] { return new LoginScreen(*auth, LoginScreenDeps{}, noNav); },
                 [](QWidget &w) { static_cast<LoginScreen &>(w).confirmChangeBrand(); }},
                {"login_about",
                 [=, this] { return new LoginScreen(*auth, LoginScreenDeps{}, noNav); },
                 [](QWidget &w) { static_cast<LoginScreen &>(w).showAbout(); }},
                {"splash", [this] { return new SplashScreen(router); }, {}},
                {"dashboard", [] { return new DashboardScreen; }, {}},
                {"fatal",
                 [] {
                     return new FatalErrorPage(QStringLiteral("database disk image is malformed"),
                                               QStringLiteral("#0 AppDatabase::initialize"));
                 },
                 {}},
                {"placeholder",
                 [] {
                     return new PlaceholderPage(QStringLiteral("Hesabatlar"),
                                                QStringLiteral("/reports"));
                 },
                 {}},
        };
    }

    FakeBackend backend;
    AppRouter router;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<StaffCredentialsCache> cache;
    std::unique_ptr<AuthService> auth;
    const QString outputDir = testOutputPath(QStringLiteral("screens"));
};

} // namespace

TEST_F(ScreenLookTest, EveryScreenIsReadableAndFingerSizedUnderEveryTheme)
{
    for (ThemeVariant variant : kAllThemeVariants) {
        AppTheme::setVariant(variant);
        applyThemeToApplication(AppTheme::current());
        const QString id = themeVariantId(variant);
        for (const Screen &screen : screens()) {
            SCOPED_TRACE(id.toStdString() + " / " + screen.name);
            std::unique_ptr<QWidget> page(screen.make());
            page->resize(1366, 768);
            page->show();
            pump(60);
            if (screen.openDialog) {
                screen.openDialog(*page);
                // Past the opening transition (the card fades in).
                QTest::qWaitFor(
                        [&] {
                            auto *d = page->findChild<AppDialog *>();
                            auto *fade = d ? d->findChild<QVariantAnimation *>() : nullptr;
                            return fade && fade->state() == QAbstractAnimation::Stopped;
                        },
                        5000);
                pump(50);
            }
            const QImage shot = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(shot.save(
                    outputDir + QStringLiteral("/%1_%2.png").arg(id, QLatin1String(screen.name))));

            AppDialog *dialog = page->findChild<AppDialog *>();
            QWidget *root = dialog ? dialog->card() : page.get();
            if (screen.openDialog) {
                ASSERT_NE(dialog, nullptr);
                // The card is drawn on the offscreen platform: its pixels are not the barrier's.
                const QRect card(dialog->card()->mapTo(page.get(), QPoint(0, 0)),
                                 dialog->card()->size());
                const QRgb barrier = dominant(shot, QRect(2, 2, 20, 20));
                EXPECT_NE(dominant(shot, card), barrier);
                // Its edge stands out from the barrier as a control's would (3:1).
                EXPECT_GE(
                        strongest(shot, QRect(card.left(), card.center().y() - 10, 3, 20), barrier),
                        3.0);
                // All of the content shows: nothing is cut by the card.
                for (QLabel *label : dialog->content()->findChildren<QLabel *>())
                    if (label->isVisible() && label->wordWrap())
                        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                                << label->text().left(40).toStdString();
            }

            for (QWidget *w : root->findChildren<QWidget *>()) {
                if (!w->isVisible() || w->window() != page.get())
                    continue;
                const QRect area(w->mapTo(page.get(), QPoint(0, 0)), w->size());
                const std::string what =
                        (w->metaObject()->className() + QStringLiteral(" ") + w->objectName())
                                .toStdString();
                if (clickable(w) && w->isEnabled()) {
                    EXPECT_GE(w->width(), 44) << what;
                    EXPECT_GE(w->height(), 44) << what;
                }
                auto *button = qobject_cast<QAbstractButton *>(w);
                // A button's icon is drawn in its own colour: at least 3:1 against the
                // button's fill, as any control's mark.
                if (button && !button->icon().isNull() && w->isEnabled()) {
                    const QImage icon = button->icon().pixmap(button->iconSize()).toImage();
                    const QRgb under = dominant(shot, area);
                    double best = 1.0;
                    for (int y = 0; y < icon.height(); ++y)
                        for (int x = 0; x < icon.width(); ++x)
                            if (qAlpha(icon.pixel(x, y)) > 200)
                                best = std::max(
                                        best,
                                        AppTheme::contrast(QColor::fromRgb(icon.pixel(x, y)),
                                                           QColor::fromRgb(under)));
                    EXPECT_GE(best, 3.0) << what << " icon";
                }
                // An outlined control's edge stands out from what lies around it (3:1).
                if (button && button->property("outlined").toBool() && w->isEnabled()) {
                    const QRgb under = dominant(shot, area);
                    EXPECT_GE(
                            strongest(shot, QRect(area.left(), area.center().y() - 4, 2, 8), under),
                            3.0)
                            << what << " outline";
                }
                // Texts: the strongest pixel of the text against what lies under it.
                QString text;
                if (auto *label = qobject_cast<QLabel *>(w); label && label->pixmap().isNull())
                    text = label->text();
                else if (auto *button = qobject_cast<QAbstractButton *>(w))
                    text = button->text();
                // Disabled controls are exempt: their faintness says they are off.
                if (!text.trimmed().isEmpty() && w->isEnabled() && area.width() > 4
                    && area.height() > 4) {
                    const QRgb under = dominant(shot, area);
                    EXPECT_GE(strongest(shot, area, under), 4.5)
                            << what << " \"" << text.left(30).toStdString() << '"';
                }
            }
            // Typed PIN dots and empty ones: indicators at 3:1 against the panel.
            if (!dialog && QLatin1String(screen.name) == QLatin1String("login")) {
                auto *login = static_cast<LoginScreen *>(page.get());
                for (QChar c : QStringLiteral("12"))
                    login->digitKey(c.digitValue())->click();
                pump(30);
                const QImage typed = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
                typed.save(outputDir + QStringLiteral("/%1_login_typed.png").arg(id));
                const QRgb panel = AppTheme::surface().rgb();
                int dots = 0;
                for (QWidget *dot : page->findChildren<QWidget *>()) {
                    if (!dot->property("filled").isValid())
                        continue;
                    ++dots;
                    const QRect area(dot->mapTo(page.get(), QPoint(0, 0)), dot->size());
                    EXPECT_GE(strongest(typed, area, panel), 3.0)
                            << "PIN dot " << dots
                            << (dot->property("filled").toBool() ? " typed" : " empty");
                }
                EXPECT_EQ(dots, 4);
            }
        }
    }
}

TEST_F(ScreenLookTest, ControlColoursStandOutInEveryPalette)
{
    for (ThemeVariant variant : kAllThemeVariants) {
        AppTheme::setVariant(variant);
        SCOPED_TRACE(themeVariantId(variant).toStdString());
        const AppPalette &p = AppTheme::palette();
        for (QRgb under : {p.surface, p.surfaceRaised, p.pageBg}) {
            EXPECT_GE(AppTheme::contrast(AppTheme::control(), QColor::fromRgb(under)), 3.0);
            EXPECT_GE(AppTheme::contrast(AppTheme::controlText(), QColor::fromRgb(under)), 4.5);
        }
        EXPECT_GE(AppTheme::contrast(AppTheme::onControl(), AppTheme::controlFill()), 4.5);
    }
    // The palettes keep their values: primary still equals surface where it did.
    EXPECT_EQ(AppPalette::espresso.primary, AppPalette::espresso.surface);
    EXPECT_EQ(AppPalette::obsidian.primary, AppPalette::obsidian.surface);
}
