#include "FatalErrorPage.h"

#include "ui/theme/WidgetLook.h"

#include "core/startup/CrashLog.h"
#include "ui/kit/DataLabel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#ifndef VELMORA_SUPPORT_EMAIL
#define VELMORA_SUPPORT_EMAIL "support@velmora.az"
#endif

namespace {
const QColor kPaleRed(0xFE, 0xF2, 0xF2);
const QColor kDarkRed(0x99, 0x1B, 0x1B);
const QColor kRed(0xDC, 0x26, 0x26);
const QColor kLightRed(0xFC, 0xA5, 0xA5);

QPixmap errorIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawEllipse(QRectF(2, 2, size - 4, size - 4));
    p.setPen(QPen(Qt::white, size / 9.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(size / 2.0, size * 0.26), QPointF(size / 2.0, size * 0.58));
    p.drawPoint(QPointF(size / 2.0, size * 0.74));
    return pixmap;
}
} // namespace

QString FatalErrorPage::supportEmail()
{
    const QString configured = qEnvironmentVariable("VELMORA_SUPPORT_EMAIL");
    return configured.isEmpty() ? QStringLiteral(VELMORA_SUPPORT_EMAIL) : configured;
}

FatalErrorPage::FatalErrorPage(const QString &error, const QString &stack, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FatalErrorPage"));
    setWindowTitle(windowTitleText());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kPaleRed);
    pal.setColor(QPalette::WindowText, QColor(0x1F, 0x29, 0x37));
    setPalette(pal);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);

    auto *headRow = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(errorIcon(48));
    headRow->addWidget(icon);
    auto *heading = new QLabel(QStringLiteral("POS başladıla bilmədi"), this);
    heading->setObjectName(QStringLiteral("fatalHeading"));
    QFont headFont = heading->font();
    headFont.setPointSizeF(22);
    headFont.setWeight(QFont::ExtraBold);
    heading->setFont(headFont);
    setTextColor(heading, kDarkRed);
    headRow->addWidget(heading, 1);
    layout->addLayout(headRow);

    auto *caption = new QLabel(
            QStringLiteral("Texniki məlumat (Velmora-Crashes qovluğuna yazıldı):"), this);
    QFont captionFont = caption->font();
    captionFont.setWeight(QFont::DemiBold);
    caption->setFont(captionFont);
    // Its own colour: the theme's text colour may be light, the page is always pale red.
    caption->setObjectName(QStringLiteral("fatalCaption"));
    setTextColor(caption, pal.color(QPalette::WindowText));
    layout->addWidget(caption);

    m_details = QStringLiteral("OS: ") + CrashLog::osVersion() + QStringLiteral("\n\nError: ")
            + error + QStringLiteral("\n\nStack:\n") + stack;
    auto *details = new QPlainTextEdit(m_details, this);
    details->setObjectName(QStringLiteral("fatalDetails"));
    details->setReadOnly(true);
    details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    details->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The page may show before any theme exists, or under any of them: the text
    // box keeps its own look on the pale red page whatever the theme says.
    details->setStyleSheet(
            QStringLiteral("QPlainTextEdit { background: white; color: #1F2937;"
                           " border: 1px solid %1; border-radius: 8px; padding: 8px; }")
                    .arg(kLightRed.name()));
    layout->addWidget(details, 1);

    auto *footer = new DataLabel(
            QStringLiteral("Bu mesajı çəkib texniki dəstəyə göndərin:\n") + supportEmail(), this);
    footer->setObjectName(QStringLiteral("fatalFooter"));
    setTextColor(footer, kDarkRed);
    footer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(footer);
}
