/*
 * Lays out the launcher's top line and paints its two custom widgets, the capsule and the round
 * initial. Data enters through DashboardHeader::setTexts and setUserName, which hand it to the
 * labels, the chip and the avatar. The chip and the avatar keep what they were given and ask for a
 * repaint only when it differs. The chip's size follows from its text, while the avatar's is
 * fixed. Both read the colours they paint with at each paint, but the avatar's shadow colour is
 * set once, in its constructor.
 */
#include "DashboardHeader.h"

#include "platform/i18n/LanguageCase.h"
#include "LauncherStyle.h"

#include "theme/AppTheme.h"
#include "uikit/DataLabel.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

QString avatarLetter(const QString &userName)
{
    const QString name = userName.trimmed();
    if (name.isEmpty())
        return QStringLiteral("?");
    // One character as people see it: keep a surrogate pair together.
    const int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return upperInLanguage(name.left(length));
}

QString launcherDate(const QDate &date)
{
    return QLocale(QLocale::Azerbaijani, QLocale::LatinScript, QLocale::Azerbaijan)
            .toString(date, QStringLiteral("dddd, d MMMM"));
}

ShiftStatusChip::ShiftStatusChip(QWidget *parent)
    : QWidget(parent)
{
    // With a fixed policy the size hint is the exact size: a layout neither stretches the capsule
    // nor squeezes its text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ShiftStatusChip::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    // The width depends on the text, so the layout has to ask for sizeHint again; update() alone
    // would repaint the new text in the old width.
    updateGeometry();
    update();
}

QSize ShiftStatusChip::sizeHint() const
{
    // This must be the font paintEvent draws with, or the measured width would not fit the text.
    const QFontMetricsF metrics(LauncherStyle::font(13, QFont::Medium, -0.1));
    // Left padding 14, halo 14, gap 8, the text, right padding 14: a text 60 wide gives 110.
    // paintEvent starts its text at the same 14 + 14 + 8 = 36, so the two have to change together.
    const qreal width = 14 + 14 + 8 + metrics.horizontalAdvance(m_text) + 14;
    const qreal height = 8 + std::max<qreal>(14, metrics.height()) + 8;
    return QSize(qCeil(width), qCeil(height));
}

void ShiftStatusChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-pixel outline, which is centred on the path, inside the
    // widget instead of cut at its edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height gives fully round ends, up to a radius of 20. A widget 33 high has a box of
    // 32 and a radius of 16.
    const qreal radius = std::min<qreal>(20, box.height() / 2);
    QPainterPath capsule;
    capsule.addRoundedRect(box, radius, radius);
    QColor fill(AppTheme::color(Semantic::onColour));
    fill.setAlphaF(0.72);
    painter.fillPath(capsule, fill);
    painter.setPen(QPen(AppTheme::color(Semantic::launcherHairline), 1));
    painter.drawPath(capsule);

    const QColor green = AppTheme::color(Semantic::launcherGreen);
    // The centre lies one halo radius past the left padding, at 21, so the halo spans 14 to 28 and
    // leaves the 8-pixel gap before the text at 36.
    const QPointF dot(14 + 7, height() / 2.0);
    QColor halo = green;
    halo.setAlphaF(0.25);
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(dot, 7, 7);
    painter.setBrush(green);
    painter.drawEllipse(dot, 4, 4);

    const QFont font = LauncherStyle::font(13, QFont::Medium, -0.1);
    painter.setFont(font);
    painter.setPen(AppTheme::color(Semantic::launcherText));
    painter.drawText(QRectF(14 + 14 + 8, 0, width() - 36, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

UserAvatar::UserAvatar(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(38, 38);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    QColor glow = AppTheme::color(Semantic::launcherIndigo);
    glow.setAlphaF(0.30);
    shadow->setColor(glow);
    shadow->setOffset(0, 4);
    shadow->setBlurRadius(12);
    setGraphicsEffect(shadow);
}

void UserAvatar::setUserName(const QString &userName)
{
    const QString letter = avatarLetter(userName);
    // Different names can share an initial, so the letters are compared and not the names; an
    // equal one needs no repaint.
    if (letter == m_letter)
        return;
    m_letter = letter;
    update();
}

void UserAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, AppTheme::color(Semantic::launcherIndigo));
    gradient.setColorAt(1, AppTheme::color(Semantic::launcherViolet));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QRectF(rect()));
    painter.setFont(LauncherStyle::font(16, QFont::Bold, -0.3));
    painter.setPen(AppTheme::surface());
    painter.drawText(rect(), Qt::AlignCenter, m_letter);
}

DashboardHeader::DashboardHeader(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    m_title = new DataLabel(this);
    m_title->setObjectName(QStringLiteral("dashboardTitle"));
    m_title->setFont(LauncherStyle::font(34, QFont::DemiBold, -0.8));
    LauncherStyle::setTextColor(*m_title, AppTheme::color(Semantic::launcherText));
    m_subtitle = new DataLabel(this);
    m_subtitle->setObjectName(QStringLiteral("dashboardSubtitle"));
    m_subtitle->setFont(LauncherStyle::font(14, QFont::Normal, -0.1));
    LauncherStyle::setTextColor(*m_subtitle, AppTheme::color(Semantic::launcherTextSecondary));
    for (QLabel *label : {m_title, m_subtitle}) {
        // An ignored width lets the labels become narrower than their text, so a long title cannot
        // widen the header or push the chip and avatar out. The stretch on their column gives them
        // the width that is left.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);

    m_chip = new ShiftStatusChip(this);
    m_avatar = new UserAvatar(this);
    row->addWidget(m_chip, 0, Qt::AlignVCenter);
    row->addSpacing(14);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
}

void DashboardHeader::setTexts(const QString &title, const QString &subtitle,
                               const QString &shiftText)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    m_chip->setText(shiftText);
}

void DashboardHeader::setUserName(const QString &userName)
{
    m_avatar->setUserName(userName);
}

QString DashboardHeader::title() const
{
    return m_title->text();
}

QString DashboardHeader::subtitle() const
{
    return m_subtitle->text();
}

} // namespace velmora::pos
