/*
 * Shows a start-up failure with as little reliance on the rest of the program as it can: the texts
 * come from a private table with a fixed language, and colours are set on the page itself. The
 * constructor stacks a heading with a drawn icon, a caption, the details box and a footer with the
 * support address. The details are joined into one string that the box displays and detailsText()
 * returns, so both hold the same report.
 */
#include "FatalErrorPage.h"

#include "theme/TextScale.h"
#include "uikit/WidgetStyle.h"

#include "platform/i18n/Translations.h"
#include "platform/startup/CrashLog.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/fatal.h"
#include "uikit/DataLabel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#ifndef VELMORA_SUPPORT_EMAIL
// Used when the build defines no address of its own; supportEmail() lets the environment override
// either one.
#define VELMORA_SUPPORT_EMAIL "support@velmora.az"
#endif

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Draws an exclamation mark on a disc, scaled from `size`. For 48 the disc is 44 px wide, the
// stroke about 5.3 px, the bar runs from y = 12.48 to 27.84 and the dot sits at 35.52. The round
// cap is what turns the single point into a round dot.
QPixmap errorIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::color(Semantic::failure));
    p.drawEllipse(QRectF(2, 2, size - 4, size - 4));
    p.setPen(QPen(AppTheme::color(Semantic::onColour), size / 9.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(size / 2.0, size * 0.26), QPointF(size / 2.0, size * 0.58));
    p.drawPoint(QPointF(size / 2.0, size * 0.74));
    return pixmap;
}

const Translations &pageTexts()
{
    // Created at the first call and kept for the life of the process. It does not go through the
    // translations provider, so a language change has no effect on this page.
    static const Translations texts(QStringLiteral("az"));
    return texts;
}
} // namespace

QString FatalErrorPage::windowTitleText()
{
    return pageTexts().t(QString::fromLatin1(tr::fatalWindowTitle));
}

QString FatalErrorPage::supportEmail()
{
    // A variable that is set but empty counts as not set, so the footer still gets the built-in
    // address.
    const QString configured = qEnvironmentVariable("VELMORA_SUPPORT_EMAIL");
    return configured.isEmpty() ? QStringLiteral(VELMORA_SUPPORT_EMAIL) : configured;
}

FatalErrorPage::FatalErrorPage(const QString &error, const QString &stack, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FatalErrorPage"));
    setWindowTitle(windowTitleText());
    // Changes a copy of the palette and sets it back; `pal` is used again below for the caption's
    // colour. The window colour is painted only because auto-fill is switched on.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppTheme::color(Semantic::failurePage));
    pal.setColor(QPalette::WindowText, AppTheme::color(Semantic::paleInk));
    setPalette(pal);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);

    auto *headRow = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(errorIcon(48));
    headRow->addWidget(icon);
    auto *heading = new QLabel(pageTexts().t(QString::fromLatin1(tr::fatalHeading)), this);
    heading->setObjectName(QStringLiteral("fatalHeading"));
    QFont headFont = heading->font();
    headFont.setPointSizeF(TextScale::size(22));
    headFont.setWeight(QFont::ExtraBold);
    heading->setFont(headFont);
    setTextColor(heading, AppTheme::color(Semantic::failureDeep));
    headRow->addWidget(heading, 1);
    layout->addLayout(headRow);

    auto *caption = new QLabel(pageTexts().t(QString::fromLatin1(tr::fatalCaption)), this);
    QFont captionFont = caption->font();
    captionFont.setWeight(QFont::DemiBold);
    caption->setFont(captionFont);
    // Its own colour: the theme's text colour may be light, the page is always pale red.
    caption->setObjectName(QStringLiteral("fatalCaption"));
    setTextColor(caption, pal.color(QPalette::WindowText));
    layout->addWidget(caption);

    // The blank lines keep the system, the error and the stack apart when the text is copied as a
    // whole.
    m_details = QStringLiteral("OS: ") + CrashLog::osVersion() + QStringLiteral("\n\nError: ")
            + error + QStringLiteral("\n\nStack:\n") + stack;
    auto *details = new QPlainTextEdit(m_details, this);
    details->setObjectName(QStringLiteral("fatalDetails"));
    details->setReadOnly(true);
    // Read-only, but selectable by mouse and keyboard, so the report can be copied out.
    details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    details->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The page may show before any theme exists, or under any of them: the text
    // box keeps its own look on the pale red page whatever the theme says.
    details->setStyleSheet(
            QStringLiteral("QPlainTextEdit { background: %1; color: %2;"
                           " border: 1px solid %3; border-radius: 8px; padding: 8px; }")
                    .arg(AppTheme::color(Semantic::onColour).name(),
                         AppTheme::color(Semantic::paleInk).name(),
                         AppTheme::color(Semantic::failureEdge).name()));
    layout->addWidget(details, 1);

    auto *footer = new DataLabel(pageTexts().t(QString::fromLatin1(tr::fatalFooter))
                                         + QLatin1Char('\n') + supportEmail(),
                                 this);
    footer->setObjectName(QStringLiteral("fatalFooter"));
    setTextColor(footer, AppTheme::color(Semantic::failureDeep));
    footer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(footer);
}

} // namespace velmora::pos
