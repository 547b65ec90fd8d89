#include "features/auth/AuthParts.h"
#include "core/storage/SecureStoreKeys.h"

#include "AppVersion.h"
#include "ui/i18n/LanguageSelectorButton.h"
#include "core/i18n/TranslationsProvider.h"
#include "core/storage/AppSecureStorage.h"
#include "core/theme/AppTheme.h"
#include "ui/kit/TopToast.h"
#include "i18n/TextKeys.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <QCoroNetworkReply>

#include <algorithm>
#include <memory>

Q_LOGGING_CATEGORY(lcAuthScreens, "velmora.auth.screens")

namespace {

constexpr qint64 kMaxPictureBytes = 15 * 1024 * 1024;
constexpr int kPictureTimeoutMs = 20000;

} // namespace

AppIcon authGlyph(char32_t codepoint)
{
    AppIcon icon;
    icon.family = AppIcon::Family::material;
    icon.form = AppIcon::Form::filled;
    icon.codepoint = codepoint;
    return icon;
}

QLabel *glyphLabel(char32_t codepoint, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(authGlyph(codepoint).pixmap(size, color, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

bool isHttpsAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
            && !url.host().isEmpty();
}

QCoro::Task<std::optional<QImage>> loadPicture(QString address)
{
    address = address.trimmed();
    if (address.isEmpty())
        co_return std::nullopt;
    QString local;
    if (address.startsWith(QLatin1String("qrc:/")))
        local = address.mid(3);
    else if (address.startsWith(QLatin1String(":/")))
        local = address;
    else if (address.startsWith(QLatin1String("file:")))
        local = QUrl(address).toLocalFile();
    if (!local.isEmpty()) {
        QImage image(local);
        if (image.isNull())
            co_return std::nullopt;
        co_return image;
    }
    if (!isHttpsAddress(address)) {
        qCInfo(lcAuthScreens) << "background address refused (not https)";
        co_return std::nullopt;
    }
    static QNetworkAccessManager *manager = new QNetworkAccessManager(qApp);
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(kPictureTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
            manager->get(request), [](QNetworkReply *r) { r->deleteLater(); });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [r = reply.get()](qint64 received, qint64) {
                         if (received > kMaxPictureBytes)
                             r->abort();
                     });
    co_await reply.get();
    if (reply->error() != QNetworkReply::NoError) {
        qCInfo(lcAuthScreens) << "background picture not loaded:" << reply->errorString();
        co_return std::nullopt;
    }
    QImage image;
    if (!image.loadFromData(reply->readAll()))
        co_return std::nullopt;
    co_return image;
}

void paintCover(QPainter &painter, const QRectF &rect, const QImage &image)
{
    if (image.isNull() || rect.isEmpty())
        return;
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

void paintHeroBadge(QPainter &painter, const QPointF &topLeft, const QString &title,
                    const QColor &dot, bool glow)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = AppTheme::current().textTheme.titleSmall.font();
    font.setBold(true);
    const QFontMetricsF metrics(font);
    const qreal textWidth = std::min<qreal>(metrics.horizontalAdvance(title), 520);
    const QRectF badge(topLeft, QSizeF(14 + 8 + 8 + textWidth + 16, 36));
    // light shadow
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawRoundedRect(badge.translated(0, 2), 18, 18);
    painter.setBrush(QColor(255, 255, 255, 235));
    painter.drawRoundedRect(badge, 18, 18);
    const QPointF dotCentre(badge.left() + 18, badge.center().y());
    if (glow) {
        QColor halo = dot;
        halo.setAlpha(70);
        painter.setBrush(halo);
        painter.drawEllipse(dotCentre, 7, 7);
    }
    painter.setBrush(dot);
    painter.drawEllipse(dotCentre, 4, 4);
    painter.setFont(font);
    painter.setPen(QColor(0x1F, 0x29, 0x37));
    const QRectF textRect(dotCentre.x() + 12, badge.top(), textWidth, badge.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(title, Qt::ElideRight, textWidth));
    painter.restore();
}

// --- HeroPanel -------------------------------------------------------------

HeroPanel::HeroPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("heroPanel"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_title = AuthBrand::productName;
}

void HeroPanel::setBackgroundAddress(const QString &address)
{
    if (address == m_address)
        return;
    m_address = address;
    m_picture = QImage();
    update();
    const int generation = ++m_generation;
    QCoro::connect(loadPicture(address), this, [this, generation](std::optional<QImage> picture) {
        // A later address wins over a picture that arrives late.
        if (generation != m_generation)
            return;
        m_picture = picture.value_or(QImage());
        update();
    });
}

void HeroPanel::setTitle(const QString &title)
{
    m_title = title;
    update();
}

void HeroPanel::setIdle(bool idle)
{
    m_idle = idle;
    update();
}

void HeroPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    if (!m_picture.isNull()) {
        paintCover(painter, area, m_picture);
    } else {
        QLinearGradient gradient(area.topLeft(), area.bottomRight());
        gradient.setColorAt(0.0, AppTheme::primary());
        gradient.setColorAt(1.0, AppTheme::accentDark());
        painter.fillRect(area, gradient);
        const int size = 96;
        authGlyph(AuthGlyph::restaurantMenu)
                .paint(painter,
                       QRectF(area.center().x() - size / 2.0, area.center().y() - size / 2.0, size,
                              size),
                       QColor(255, 255, 255, 90));
    }
    const QColor dot = m_idle ? QColor(0x22C55E) : AppTheme::textMuted();
    paintHeroBadge(painter, QPointF(24, 24), m_title, dot, false);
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
            appIcon.fill(Qt::transparent);
            QPainter painter(&appIcon);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppTheme::primary());
            painter.drawRoundedRect(appIcon.rect(), iconSize / 2.5, iconSize / 2.5);
            QFont font = AppTheme::current().textTheme.headlineLarge.font();
            font.setPixelSize(iconSize);
            font.setWeight(QFont::Black);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(appIcon.rect(), Qt::AlignCenter, QStringLiteral("V"));
            painter.end();
            appIcon.setDevicePixelRatio(2);
        }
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
        name->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::textPrimary2().name()));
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
    chip->setIcon(authGlyph(AuthGlyph::headset).icon(AppTheme::controlText()));
    chip->setText(t(tr::flowAuthSupport));
    return chip;
}

SetupTopBar::SetupTopBar(std::function<void()> onSupport, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 16, 20, 8);
    m_support = makeSupportChip(this);
    connect(m_support, &QPushButton::clicked, this, [onSupport] {
        if (onSupport)
            onSupport();
    });
    row->addWidget(m_support);
    row->addStretch();
    row->addWidget(new LanguageSelectorButton(this));
    row->addSpacing(8);
    row->addWidget(glyphLabel(AuthGlyph::wifi, 20, AppTheme::textSecondary(), this));
}

void SetupTopBar::retranslate()
{
    m_support->setText(t(tr::flowAuthSupport));
}

QWidget *thinSeparator(QWidget *parent)
{
    auto *bar = new QFrame(parent);
    bar->setFixedSize(1, 14);
    bar->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::borderColor().name()));
    return bar;
}

SetupBottomInfo::SetupBottomInfo(const QString &step, const QString &stepName, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::borderColor().name()));
    column->addWidget(line);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 12, 16, 14);
    row->setSpacing(10);
    row->addStretch();
    const QStringList parts = {AppVersion::current(), step, stepName};
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            row->addWidget(thinSeparator(this));
        auto *label = new QLabel(parts[i], this);
        label->setProperty("hint", true);
        row->addWidget(label);
    }
    row->addStretch();
    column->addLayout(row);
}

void showSetupAbout(QWidget *context)
{
    auto *box = new QMessageBox(context);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Velmora 2.0"));
    box->setIconPixmap(QPixmap());
    box->setTextFormat(Qt::PlainText);
    box->setText(
            QStringLiteral("Velmora 2.0\n%1\n\n© 2025 Velmora. Bütün hüquqlar qorunur.\n\n%2\n%3")
                    .arg(AppVersion::current(), t(tr::flowAuthAboutSupport),
                         t(tr::flowAuthAboutDocs)));
    box->setStandardButtons(QMessageBox::Close);
    // Qt has no Azerbaijani texts of its own: the button is named from the text table.
    box->button(QMessageBox::Close)->setText(t(tr::flowAuthClose));
    box->open();
}

QPushButton *makePrimaryButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setMinimumHeight(52);
    button->setMaximumHeight(52);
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
    QPen pen(m_color, std::max(2.0, width() / 9.0));
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal inset = pen.widthF();
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -m_angle * 16, 270 * 16);
}

void SmallSpinner::showEvent(QShowEvent *)
{
    if (!m_timer)
        m_timer = startTimer(40);
}

void SmallSpinner::hideEvent(QHideEvent *)
{
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

void SmallSpinner::timerEvent(QTimerEvent *)
{
    m_angle = (m_angle + 24) % 360;
    update();
}

namespace {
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
            QTimer::singleShot(0, m_field.data(), [field = m_field] {
                if (field && field->isVisible())
                    field->setFocus(Qt::OtherFocusReason);
            });
            parent()->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_field;
};
} // namespace

void focusWhenShown(QWidget *screen, QWidget *field)
{
    screen->installEventFilter(new FocusOnShow(screen, field));
}

QColor authErrorRed()
{
    return QColor::fromRgba(kDangerRed);
}

void showErrorToast(QWidget *context, const QString &text)
{
    TopToast::showSnack(context, SnackBar{text, authErrorRed(), std::nullopt});
}

QCoro::Task<std::optional<QString>> readCustomBackground()
{
    try {
        const std::optional<QString> value =
                co_await AppSecureStorage::instance().read(SecureStoreKeys::kLoginBackgroundUrl);
        if (value && !value->trimmed().isEmpty())
            co_return QString(*value);
    } catch (const std::exception &e) {
        qCWarning(lcAuthScreens) << "custom background not read:" << e.what();
    }
    co_return std::nullopt;
}

SetupFrame buildSetupFrame(QWidget *screen)
{
    SetupFrame frame;
    auto *row = new QHBoxLayout(screen);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    frame.hero = new HeroPanel(screen);
    frame.hero->setBackgroundAddress(AuthBrand::defaultHeroPhoto);
    row->addWidget(frame.hero, 1);

    frame.side = new QWidget(screen);
    frame.side->setObjectName(QStringLiteral("sidePanel"));
    frame.side->setFixedWidth(480);
    frame.side->setAutoFillBackground(true);
    QPalette sidePalette = frame.side->palette();
    sidePalette.setColor(QPalette::Window, AppTheme::surface());
    frame.side->setPalette(sidePalette);
    frame.column = new QVBoxLayout(frame.side);
    frame.column->setContentsMargins(0, 0, 0, 0);
    frame.column->setSpacing(0);
    frame.topBar = new SetupTopBar([screen] { showSetupAbout(screen); }, frame.side);
    frame.column->addWidget(frame.topBar);
    frame.column->addStretch(1);
    row->addWidget(frame.side);
    return frame;
}
