/*
 * Shows the icon, the name and a turning spinner while the session is restored, then routes on by
 * the outcome. The constructor builds all the widgets, and the first show event queues the check
 * for the event loop. The check is a coroutine that awaits the restore, logs a standard exception
 * and hands over whatever session is then current. A signed-in session leads to the selling
 * screen, any other to the sign-in page for its stage.
 */
#include "SplashScreen.h"

#include "theme/TextScale.h"
#include "core/app/BrandingAssets.h"
#include "core/app/DesignScale.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/auth/SessionInterface.h"
#include "core/router/AppRouter.h"
#include "core/router/AppRoutes.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/splash.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;

namespace velmora::pos {

namespace {
// Restores the session and gives the one found, at once: the splash stays
// only while the check runs. The restore keeps its failures inside; the catch
// is a safety net.
QCoro::Task<RouterSession> restoreSession(SessionInterface &sessions)
{
    try {
        co_await sessions.restore();
    } catch (const std::exception &e) {
        // Logged only: the function goes on to return the current session, so the splash still
        // moves on after a failed restore.
        qWarning("Session restore: %s", e.what());
    }
    co_return sessions.current();
}

QPixmap roundedIcon(int size)
{
    ensureBrandingAssets();
    const QPixmap source(QStringLiteral(":/assets/branding/app-icon.png"));
    QPixmap out(size, size);
    // A new pixmap has undefined content, so it is cleared first. When the icon cannot be loaded,
    // this transparent square is returned and keeps the icon's place in the layout.
    out.fill(Qt::transparent);
    if (source.isNull())
        return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    p.setClipPath(clip);
    p.drawPixmap(QRect(0, 0, size, size), source);
    return out;
}
} // namespace

SplashScreen::SplashScreen(AppRouter &router, SessionInterface &session, DesignScale &scale,
                           QWidget *parent)
    : QWidget(parent)
    , m_router(router)
    , m_session(session)
{
    setObjectName(QStringLiteral("SplashScreen"));
    // Without this a child widget does not paint its palette's window colour, and the dark page
    // set below would not show.
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The splash's own colours over its dark page, whatever the theme variant.
    pal.setColor(QPalette::Window, AppTheme::color(Semantic::splashBackground));
    setPalette(pal);
    // Each label gets its colour itself: the application's palette, not the
    // page's, is what a label starts from.
    auto textColored = [](QLabel *label, Semantic color) {
        QPalette text = label->palette();
        text.setColor(QPalette::WindowText, AppTheme::color(color));
        label->setPalette(text);
    };

    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);

    auto *icon = new QLabel(this);
    icon->setPixmap(roundedIcon(qRound(scale.r(120))));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    layout->addSpacing(qRound(scale.h(24)));

    auto *name = new QLabel(QStringLiteral("Velmora"), this);
    QFont nameFont = name->font();
    nameFont.setPointSizeF(TextScale::size(scale.sp(30)));
    nameFont.setWeight(QFont::ExtraBold);
    name->setFont(nameFont);
    textColored(name, Semantic::onColour);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);

    auto *tagline = new QLabel(t(tr::splashTagline), this);
    QFont small = tagline->font();
    small.setPointSizeF(TextScale::size(scale.sp(10)));
    tagline->setFont(small);
    textColored(tagline, Semantic::splashMuted);
    tagline->setAlignment(Qt::AlignCenter);
    layout->addWidget(tagline);
    layout->addSpacing(qRound(scale.h(32)));

    auto *spinner = new SplashSpinner(scale, this);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addSpacing(qRound(scale.h(16)));

    m_status = new QLabel(t(tr::splashLoading), this);
    m_status->setObjectName(QStringLiteral("splashStatus"));
    m_status->setFont(small);
    textColored(m_status, Semantic::splashMuted);
    m_status->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_status);
    layout->addStretch(1);
}

void SplashScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets further show events, for instance after being hidden; the restore must start
    // only at the first.
    if (m_started)
        return;
    // Set before the call is queued, so a second show event in between cannot queue another. The
    // timer has the splash as its context, so destroying the splash first drops the call.
    m_started = true;
    // After the first frame: the event loop paints before this runs.
    QTimer::singleShot(0, this, [this] { run(); });
}

void SplashScreen::run()
{
    m_status->setText(t(tr::splashCheckingSession));
    // With the splash as context, the callback is not run if the page is gone before the restore
    // ends. The coroutine itself may still be running then and uses the session, which therefore
    // has to outlive the page.
    QCoro::connect(restoreSession(m_session), this, [this](const RouterSession &session) {
        if (session.signedIn) {
            m_router.go(QStringLiteral("/pos"));
        } else {
            m_router.go(signInLocation(session.stage));
        }
    });
}

SplashSpinner::SplashSpinner(const DesignScale &scale, QWidget *parent)
    : QWidget(parent)
{
    const int size = qRound(scale.r(32));
    setFixedSize(size, size);
    // A child of the spinner, so it stops and goes with it.
    auto *timer = new QTimer(this);
    timer->setInterval(16);
    connect(timer, &QTimer::timeout, this, [this] {
        // A step of 6 degrees each 16 ms makes a turn of 60 steps in about 960 ms. The modulo
        // keeps the angle between 0 and 354.
        m_angle = (m_angle + 6) % 360;
        update();
    });
    timer->start();
}

void SplashSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A stroke reaches half its width to each side of its line, so the circle is inset by a whole
    // pen width. At 32 pixels the pen is 3.2 and the stroke's outer edge stays 1.6 inside the
    // widget, where it is not cut off.
    const qreal pen = width() / 10.0;
    const QRectF r = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    p.setPen(QPen(AppTheme::color(Semantic::splashTrack), pen));
    p.drawEllipse(r);
    p.setPen(QPen(AppTheme::color(Semantic::launcherIndigo), pen, Qt::SolidLine, Qt::RoundCap));
    // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock; the minus sign
    // makes the arc turn clockwise. At an angle of 90 it starts at -1440, which is six o'clock,
    // and spans 100 degrees.
    p.drawArc(r, -m_angle * 16, 100 * 16);
}

} // namespace velmora::pos
