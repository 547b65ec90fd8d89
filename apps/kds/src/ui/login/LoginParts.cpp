/*
 * Builds and paints the small pieces of the sign-in screen: the rounded program icon with its
 * titles, the step dots, the box for a failure and the filter for the brand field. The widgets
 * hold no sign-in logic; their owner pushes state in through setStage and setText, and painting
 * follows from it. The filter is a validator that rewrites the input instead of refusing it, with
 * `kept` as the one rule behind both validate and fixup.
 */
#include "ui/login/LoginParts.h"

#include "theme/AppIcons.h"
#include "uikit/DataLabel.h"
#include "ui/login/LoginTexts.h"
#include "ui/theme/KdsTheme.h"
#include "uikit/WidgetStyle.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::kds {

namespace {
// Clips the app icon to a rounded square at full screen resolution. The pixmap holds side times
// ratio real pixels (72 at a ratio of 1.5 gives 108), while the drawing stays in logical units
// because the ratio is set before the painter opens.
QPixmap roundedIcon(int side, int radius, qreal ratio)
{
    const QPixmap source(QStringLiteral(":/assets/branding/app-icon.png"));
    QPixmap out(QSize(side, side) * ratio);
    out.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, which would otherwise show in the corners outside the
    // clip.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    painter.setClipPath(clip);
    painter.drawPixmap(QRect(0, 0, side, side), source);
    return out;
}
} // namespace

Logo::Logo(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("logoIcon"));
    icon->setFixedSize(loginStyle::kLogoSide, loginStyle::kLogoSide);
    icon->setPixmap(
            roundedIcon(loginStyle::kLogoSide, loginStyle::kLogoRadius, devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new QLabel(texts::kLogoTitle, this);
    setTextStyle(title, loginStyle::kTitleText, QFont::ExtraBold);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto *subtitle = new QLabel(texts::kLogoSubtitle, this);
    setTextStyle(subtitle, loginStyle::kBodyText);
    setTextColor(subtitle, AppTheme::label());
    layout->addWidget(subtitle, 0, Qt::AlignHCenter);
}

StepIndicator::StepIndicator(QWidget *parent)
    : QWidget(parent)
    , m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("stepIndicator"));
    auto *layout = new QHBoxLayout(this);
    // Room on the left for the two dots, painted.
    layout->setContentsMargins(2 * loginStyle::kDotSide + 18, 0, 0, 0);
    setTextStyle(m_text, loginStyle::kBodyText);
    setTextColor(m_text, AppTheme::label());
    layout->addWidget(m_text);
    // Fills the label at once, so the widget is complete before its owner's first call.
    setStage(AuthStage::brand);
}

// Any stage but brand counts as step 2, ready included.
void StepIndicator::setStage(AuthStage stage)
{
    m_secondLit = stage != AuthStage::brand;
    m_text->setText(t(tr::kdsLoginStepPrefix) + QString::number(m_secondLit ? 2 : 1)
                    + texts::kStepSuffix);
    // The label repaints itself on new text, but the dots belong to this widget and need their own
    // request.
    update();
}

QString StepIndicator::text() const
{
    return m_text->text();
}

void StepIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int side = loginStyle::kDotSide;
    const int y = (height() - side) / 2;
    painter.setBrush(AppTheme::primary());
    painter.drawEllipse(QRect(0, y, side, side));
    painter.setBrush(m_secondLit ? AppTheme::primary() : AppTheme::line());
    // With a side of 8 the dots span 0 to 8 and 14 to 22, so the left margin of 34 leaves 12
    // before the text.
    painter.drawEllipse(QRect(side + 6, y, side, side));
}

ErrorBox::ErrorBox(QWidget *parent)
    : QWidget(parent)
    , m_text(new DataLabel(this))
{
    setObjectName(QStringLiteral("errorBox"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcons::named(QStringLiteral("error_outline"))
                            .pixmap(22, AppTheme::error(), devicePixelRatioF()));
    // Keeps the icon beside the first line when a long message wraps.
    layout->addWidget(icon, 0, Qt::AlignTop);
    m_text->setWordWrap(true);
    setTextStyle(m_text, loginStyle::kBodyText, QFont::DemiBold);
    setTextColor(m_text, AppTheme::error());
    layout->addWidget(m_text, 1);
}

void ErrorBox::setText(const QString &text)
{
    m_text->setText(text);
}

QString ErrorBox::text() const
{
    return m_text->text();
}

void ErrorBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(AppTheme::errorTint());
    painter.setPen(QPen(AppTheme::error(), 1));
    // A pen of width 1 is centred on its path, so the half-pixel inset keeps the whole edge inside
    // the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppTheme::kButtonRadius,
                            AppTheme::kButtonRadius);
}

BrandCharacters::BrandCharacters(int maxLength, QObject *parent)
    : QValidator(parent)
    , m_maxLength(maxLength)
{
}

// Copies the permitted characters in order until maxLength is reached; dropped ones do not use up
// the limit. The ranges are plain ASCII, so a letter such as "ə" is dropped, and case stays as
// typed.
QString BrandCharacters::kept(const QString &text, int maxLength)
{
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
                || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_';
        if (allowed && out.size() < maxLength)
            out.append(c);
    }
    return out;
}

// Never rejects: unwanted characters are taken out of the input itself, and an empty field is
// acceptable too. The cursor lands behind the kept characters that stood before it: "ab cd" with
// the cursor at 3 becomes "abcd" with the cursor at 2.
QValidator::State BrandCharacters::validate(QString &input, int &pos) const
{
    // Taken before the input is overwritten, because pos counts in the unfiltered text.
    const QString before = input.left(pos);
    const QString filtered = kept(input, m_maxLength);
    if (filtered != input) {
        pos = std::min<int>(kept(before, m_maxLength).size(), filtered.size());
        input = filtered;
    }
    return Acceptable;
}

void BrandCharacters::fixup(QString &input) const
{
    input = kept(input, m_maxLength);
}

} // namespace velmora::kds
