/*
 * Supplies the shared pieces of the sign-in and set-up screens: icons, the hero picture with its
 * badge, the brand logo, the top and bottom bars, the about dialog, the spinner and small helpers
 * for focus and errors. Widgets are made under the parent they are given, which then owns them.
 * Colours come from the current theme, in most pieces once while the widget is built, whereas the
 * hero badge looks them up at each paint. The hero picture loads its image asynchronously and
 * paints a fallback until one arrives. The spinner runs its timer only between its show and hide
 * events.
 */
#include "features/auth/AuthParts.h"
#include "core/auth/BackgroundPictures.h"
#include "features/auth/AuthStyle.h"
#include "uikit/AppDialog.h"
#include "uikit/WidgetStyle.h"

#include "core/update/TerminalVersion.h"
#include "ui/i18n/LanguageSelectorButton.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "uikit/TopToast.h"
#include "platform/i18n/keys/flow.h"
#include "uikit/DataLabel.h"
#include "uikit/Buttons.h"
#include "uikit/DialogScaffold.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

// The one definition behind the Q_DECLARE_LOGGING_CATEGORY lines elsewhere; it must stay in the
// same namespace as those declarations to link.
Q_LOGGING_CATEGORY(lcAuthScreens, "velmora.auth.screens")

namespace {

} // namespace

// Carries only the shape; size and colour are chosen when the caller turns it into a pixmap or
// icon.
AppIcon authGlyph(char32_t codepoint)
{
    AppIcon icon;
    icon.family = AppIcon::Family::material;
    icon.form = AppIcon::Form::filled;
    icon.codepoint = codepoint;
    return icon;
}

// The glyph is rendered once, at the label's pixel ratio and in the given colour, so a later
// change of colour needs a new pixmap.
QLabel *glyphLabel(char32_t codepoint, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(authGlyph(codepoint).pixmap(size, color, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

void paintCover(QPainter &painter, const QRectF &rect, const QImage &image)
{
    // Also keeps the divisions below away from a zero image width or height.
    if (image.isNull() || rect.isEmpty())
        return;
    // The larger ratio makes the image fill both directions, and the clip cuts what sticks out.
    // For a 1000 x 500 image in a 400 x 300 area the ratios are 0.4 and 0.6; 0.6 gives 600 x 300,
    // centred, with 100 cut off on the left and on the right.
    const qreal scale = std::max(rect.width() / image.width(), rect.height() / image.height());
    const QSizeF size(image.width() * scale, image.height() * scale);
    painter.save();
    painter.setClipRect(rect);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect.center().x() - size.width() / 2,
                             rect.center().y() - size.height() / 2, size.width(), size.height()),
                      image);
    painter.restore();
}

namespace {

// The rounded badge at the top left of a hero picture: a dot and a bold title,
// the whole badge at most `maxWidth` wide (the title is shortened only then).
void paintHeroBadge(QPainter &painter, const QPointF &topLeft, const QString &title,
                    const QColor &dot, bool glow, qreal maxWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = AppTheme::current().textTheme.titleSmall.font();
    font.setBold(true);
    const QFontMetricsF metrics(font);
    // The sum is 46: 14 before the dot, the dot's 8, 8 up to the text and 16 after it. The
    // positions below must agree with it: the dot's centre at 18 with radius 4 covers 14 to 22,
    // and the text starts at 18 + 12 = 30.
    constexpr qreal kChrome = 14 + 8 + 8 + 16; // dot, gaps and the right padding
    // The extra 1 keeps rounding from shortening a title that fits. With a `maxWidth` of 200 the
    // text gets at most 154; the lower bound of 0 stops a very narrow picture from giving a
    // negative width.
    const qreal textWidth =
            std::max<qreal>(0, std::min(metrics.horizontalAdvance(title) + 1, maxWidth - kChrome));
    const QRectF badge(topLeft, QSizeF(kChrome + textWidth, AuthStyle::kHeroBadgeHeight));
    const qreal radius = badge.height() / 2;
    // light shadow
    painter.setPen(Qt::NoPen);
    // Drawn first and 2 lower, so that only its lower rim shows from under the badge.
    painter.setBrush(AppTheme::shade(40));
    painter.drawRoundedRect(badge.translated(0, 2), radius, radius);
    painter.setBrush(AppTheme::veil(235));
    painter.drawRoundedRect(badge, radius, radius);
    const QPointF dotCentre(badge.left() + 18, badge.center().y());
    // The halo has to come before the dot, which is painted over its middle.
    if (glow) {
        QColor halo = dot;
        halo.setAlpha(70);
        painter.setBrush(halo);
        painter.drawEllipse(dotCentre, 7, 7);
    }
    painter.setBrush(dot);
    painter.drawEllipse(dotCentre, 4, 4);
    painter.setFont(font);
    painter.setPen(AppTheme::color(Semantic::paleInk));
    const QRectF textRect(dotCentre.x() + 12, badge.top(), textWidth, badge.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(title, Qt::ElideRight, textWidth));
    painter.restore();
}

} // namespace

// --- HeroPicture -----------------------------------------------------------

HeroPicture::HeroPicture(BackgroundPictures &pictures, Painter fallback, bool glow, QWidget *parent)
    : QWidget(parent)
    , m_pictures(pictures)
    , m_fallback(std::move(fallback))
    , m_glow(glow)
    , m_title(AuthBrand::productName)
{
    setObjectName(QStringLiteral("heroPicture"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void HeroPicture::setPictureAddress(const QString &address)
{
    // Setting the address already held does nothing, so it neither blanks the picture nor starts a
    // second load.
    if (address == m_address)
        return;
    m_address = address;
    // The old picture goes at once, and the fallback shows while the new one loads.
    m_picture = QImage();
    update();
    // Raised before the check for an empty address, so that clearing the address also discards a
    // load still under way. If one address loads as generation 5 and the next as 6, the first
    // result finds 5 != 6 and is dropped.
    const int generation = ++m_generation;
    if (address.isEmpty())
        return;
    // With `this` as the context the callback is not run once the widget is destroyed. A load that
    // yields nothing leaves a null image, which paintEvent treats as no picture.
    QCoro::connect(m_pictures.loadPicture(address), this,
                   [this, generation](std::optional<QImage> picture) {
                       // A later address wins over a picture that arrives late.
                       if (generation != m_generation)
                           return;
                       m_picture = picture.value_or(QImage());
                       update();
                   });
}

void HeroPicture::setFallback(Painter fallback)
{
    m_fallback = std::move(fallback);
    update();
}

void HeroPicture::setTitle(const QString &title)
{
    m_title = title;
    update();
}

void HeroPicture::setActive(bool active)
{
    m_active = active;
    update();
}

// The badge is painted last so that it lies on top of the picture or the fallback. The halo needs
// both the glow option and the active state, and the badge may use the width left between two
// equal margins.
void HeroPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    if (!m_picture.isNull())
        paintCover(painter, area, m_picture);
    else if (m_fallback)
        m_fallback(painter, area);
    const QColor dot = m_active ? AppTheme::color(Semantic::online) : AppTheme::textMuted();
    const qreal margin = AuthStyle::kHeroBadgeMargin;
    paintHeroBadge(painter, QPointF(margin, margin), m_title, dot, m_glow && m_active,
                   width() - 2 * margin);
}

SidePanel makeSidePanel(QWidget *parent)
{
    SidePanel side;
    side.widget = new QWidget(parent);
    side.widget->setObjectName(QStringLiteral("sidePanel"));
    side.widget->setFixedWidth(AuthStyle::kSidePanelWidth);
    // A plain QWidget does not fill its own background; this makes it paint the palette's Window
    // colour set below.
    side.widget->setAutoFillBackground(true);
    QPalette palette = side.widget->palette();
    palette.setColor(QPalette::Window, AppTheme::surface());
    side.widget->setPalette(palette);
    side.column = new QVBoxLayout(side.widget);
    side.column->setContentsMargins(0, 0, 0, 0);
    side.column->setSpacing(0);
    return side;
}

// --- BrandLogo -------------------------------------------------------------

BrandLogo::BrandLogo(int logoHeight, int iconSize, int nameSize, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("brandLogo"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addStretch();
    // The pixmap is null when the resource cannot be loaded. The logo then gives way to the app
    // icon beside the product name, and if the icon is missing too, a tile is drawn for it.
    const QPixmap logo(QStringLiteral(":/assets/branding/app-logo-light.png"));
    if (!logo.isNull()) {
        auto *picture = new QLabel(this);
        picture->setPixmap(logo.scaledToHeight(logoHeight, Qt::SmoothTransformation));
        row->addWidget(picture);
    } else {
        auto *icon = new QLabel(this);
        icon->setFixedSize(iconSize, iconSize);
        QPixmap appIcon(QStringLiteral(":/assets/branding/app-icon.png"));
        if (appIcon.isNull()) {
            // Without the icon asset: a rounded tile in the brand colour with the initial.
            appIcon = QPixmap(iconSize * 2, iconSize * 2);
            // A new pixmap's content is undefined, so the corners outside the rounded tile must be
            // cleared first.
            appIcon.fill(Qt::transparent);
            QPainter painter(&appIcon);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppTheme::primary());
            // Sizes here are in the doubled pixels of the pixmap. For an `iconSize` of 40 the tile
            // is 80 x 80 with a radius of 16, which shows as 40 x 40 with a radius of 8, and the
            // letter's 40 pixel font shows as 20.
            painter.drawRoundedRect(appIcon.rect(), iconSize / 2.5, iconSize / 2.5);
            QFont font = AppTheme::current().textTheme.headlineLarge.font();
            font.setPixelSize(iconSize);
            font.setWeight(QFont::Black);
            painter.setFont(font);
            painter.setPen(AppTheme::color(Semantic::onColour));
            painter.drawText(appIcon.rect(), Qt::AlignCenter, QStringLiteral("V"));
            // Painting must end before the pixmap is changed and copied below.
            painter.end();
            // Set only after painting: set earlier, it would make the painter count in logical
            // units and double the sizes used above.
            appIcon.setDevicePixelRatio(2);
        }
        // Scaling by the pixel ratio keeps the drawn tile at its full 80 pixels for an `iconSize`
        // of 40, while an icon with ratio 1 is brought to 40.
        icon->setPixmap(appIcon.scaled(QSize(iconSize, iconSize) * appIcon.devicePixelRatio(),
                                       Qt::KeepAspectRatio, Qt::SmoothTransformation));
        icon->setScaledContents(true);
        row->addWidget(icon);
        auto *name = new QLabel(AuthBrand::productName, this);
        name->setObjectName(QStringLiteral("brandName"));
        QFont font = AppTheme::current().textTheme.headlineLarge.font();
        font.setPixelSize(nameSize);
        font.setWeight(QFont::ExtraBold);
        name->setFont(font);
        AuthStyle::styleStrongText(name);
        row->addWidget(name);
    }
    row->addStretch();
}

// --- top bar, bottom info, about -------------------------------------------

QPushButton *makeSupportChip(QWidget *parent)
{
    auto *chip = new QPushButton(parent);
    chip->setObjectName(QStringLiteral("supportChip"));
    chip->setProperty("chip", true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setMinimumHeight(44);
    // The icon takes the chip's own text colour: dark themes fill chips with the control colour.
    chip->setIcon(authGlyph(AuthGlyph::headset).icon(AppTheme::chipContent()));
    chip->setText(t(tr::flowAuthSupport));
    return chip;
}

SetupTopBar::SetupTopBar(SettingsService &settings, std::function<void()> onSupport,
                         QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 16, 20, 8);
    m_support = makeSupportChip(this);
    // The callback is copied into the connection and may be empty, in which case a click does
    // nothing.
    connect(m_support, &QPushButton::clicked, this, [onSupport] {
        if (onSupport)
            onSupport();
    });
    row->addWidget(m_support);
    row->addStretch();
    row->addWidget(new LanguageSelectorButton(settings, this));
    row->addSpacing(8);
    row->addWidget(glyphLabel(AuthGlyph::wifi, 20, AppTheme::textSecondary(), this));
}

// Sets again the one text this bar gives its own widgets; whoever holds the bar calls it after the
// language changes.
void SetupTopBar::retranslate()
{
    m_support->setText(t(tr::flowAuthSupport));
}

QWidget *thinSeparator(QWidget *parent)
{
    return hairline(parent, Qt::Vertical, AuthStyle::kSeparatorLength);
}

SetupBottomInfo::SetupBottomInfo(const QString &step, const QString &stepName, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(hairline(this));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 12, 16, 14);
    row->setSpacing(10);
    row->addStretch();
    // The separator goes in before each part but the first, so three parts get two. The stretches
    // on both sides keep the group centred.
    const QStringList parts = {terminalVersion(), step, stepName};
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            row->addWidget(thinSeparator(this));
        auto *label = new DataLabel(parts[i], this);
        label->setProperty("hint", true);
        row->addWidget(label);
    }
    row->addStretch();
    column->addLayout(row);
}

void showSetupAbout(QWidget *context)
{
    auto builder = [](AppDialog &dialog) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("setupAboutDialog"));
        content->setMaximumWidth(420);
        // The scaffold is a local helper that is gone when the builder returns; what remains is
        // `content` and the widgets put into it.
        DialogScaffold scaffold(*content, dialog, AuthStyle::dialogLook());
        scaffold.setTitle(AuthBrand::productName + QStringLiteral(" 2.0"));
        // The arguments are given in a single arg() call, so a "%1" inside a translated text is
        // not taken for a placeholder.
        auto *body = new QLabel(QStringLiteral("%1\n\n%2\n\n%3\n%4")
                                        .arg(terminalVersion(), t(tr::flowAuthAboutRights),
                                             t(tr::flowAuthAboutSupport), t(tr::flowAuthAboutDocs)),
                                content);
        // Stops the label from guessing at rich text, which would swallow the line breaks.
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        scaffold.body()->addWidget(body);
        scaffold.actions()->addStretch();
        // Qt has no Azerbaijani texts of its own: the button is named from the text table.
        scaffold.addClosingAction(ButtonRole::text, QStringLiteral("closeButton"),
                                  t(tr::flowAuthClose), std::nullopt);
        return content;
    };
    openAppDialog(builder, context);
}

QPushButton *makePrimaryButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFixedHeight(AuthStyle::kPrimaryButtonHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// --- spinner ---------------------------------------------------------------

SmallSpinner::SmallSpinner(int size, QWidget *parent)
    : QWidget(parent)
    , m_color(AppTheme::control())
{
    setFixedSize(size, size);
}

void SmallSpinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void SmallSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One ninth of the width but at least 2: a spinner of 18 gets a 2 wide line, one of 45 a 5
    // wide line.
    QPen pen(m_color, std::max(2.0, width() / 9.0));
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal inset = pen.widthF();
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The negated start makes a
    // growing angle turn clockwise, and the 270 degree arc leaves a quarter open.
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -m_angle * 16, 270 * 16);
}

void SmallSpinner::showEvent(QShowEvent *)
{
    // A second show event without a hide between them must not start another timer, whose id would
    // overwrite the first and leave that one running.
    if (!m_timer)
        m_timer = startTimer(40);
}

void SmallSpinner::hideEvent(QHideEvent *)
{
    if (m_timer) {
        killTimer(m_timer);
        // Zero stands for "no timer", which lets the next show event start one again.
        m_timer = 0;
    }
}

void SmallSpinner::timerEvent(QTimerEvent *)
{
    // At 24 degrees every 40 ms a full turn takes 15 ticks, about 600 ms. The remainder keeps the
    // angle below 360.
    m_angle = (m_angle + 24) % 360;
    update();
}

namespace {
// Gives a field the focus the first time its screen is shown, then removes itself. The screen is
// its parent and so also deletes it if it is never shown.
class FocusOnShow : public QObject
{
public:
    FocusOnShow(QWidget *screen, QWidget *field)
        : QObject(screen)
        , m_field(field)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent() && m_field) {
            // Waits until control is back in the event loop, after the show event has been
            // handled. The field is the timer's context and is checked again, since by then it may
            // have been deleted or hidden.
            QTimer::singleShot(0, m_field.data(), [field = m_field] {
                if (field && field->isVisible())
                    field->setFocus(Qt::OtherFocusReason);
            });
            parent()->removeEventFilter(this);
            // Deferred because the object is still running its own event filter here.
            deleteLater();
        }
        // The event is only observed; returning true would keep it from the screen.
        return false;
    }

private:
    QPointer<QWidget> m_field;
};
} // namespace

// Call it before the screen is shown; on a screen already visible it takes effect at the next show
// event.
void focusWhenShown(QWidget *screen, QWidget *field)
{
    screen->installEventFilter(new FocusOnShow(screen, field));
}

// The shared red of the error toasts and of the failed mark in the sign-in fields.
QColor authErrorRed()
{
    return AppTheme::color(Semantic::danger);
}

void showErrorToast(QWidget *context, const QString &text)
{
    TopToast::showSnack(context, SnackBar{text, authErrorRed(), std::nullopt});
}

} // namespace velmora::pos
