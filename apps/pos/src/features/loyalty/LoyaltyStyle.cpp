/*
 * Builds the small coloured pieces of the loyalty views and holds the colour rules behind them. A
 * base colour passes through loyaltyTint to become a fill, and loyaltyTextOn then adjusts that
 * base colour until it can be read on the fill; the error card and the badge both take this path.
 * The object name a caller passes in is also the style sheet selector, and for the error card the
 * key by which its text is found again. Style sheet colours are written in as fixed values when a
 * widget is built.
 */
#include "LoyaltyStyle.h"

#include "platform/i18n/LanguageCase.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

// The match is exact and case-sensitive, so "gold" or an empty string ends up in bronze just like
// an unknown tier.
QColor loyaltyTierColour(const QString &tier)
{
    if (tier == QLatin1String("PLATINUM"))
        return AppTheme::color(Semantic::metalPlatinum);
    if (tier == QLatin1String("GOLD"))
        return AppTheme::color(Semantic::metalGold);
    if (tier == QLatin1String("SILVER"))
        return AppTheme::color(Semantic::metalSilver);
    return AppTheme::color(Semantic::metalBronze);
}

QString loyaltyInitials(const QString &name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // A name made only of blanks gives an empty list here, which is what leads to the "?" below.
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    QString initials = words.first().left(1);
    // Middle words are skipped: "Anna Maria Berg" gives "AB", while the single word "Anna" gives
    // just "A".
    if (words.size() > 1)
        initials += words.last().left(1);
    return upperInLanguage(initials);
}

// Pass the colour really painted behind the text as the fill, because the contrast is measured
// against it.
QColor loyaltyTextOn(const QColor &colour, const QColor &fill)
{
    // A little above 4.5:1: antialiased text on the tint measures slightly lower.
    return AppTheme::withContrast(colour, AppTheme::textPrimary2(), {fill}, 4.8);
}

QColor loyaltyTint(const QColor &colour, double share)
{
    return AppTheme::mix(AppTheme::surface(), colour, share);
}

namespace {

QLabel *loyaltyGlyph(const QString &icon, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::named(icon).icon(colour).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

} // namespace

QWidget *makeLoyaltyErrorCard(const QString &objectName, QWidget *parent)
{
    const QColor red = AppTheme::color(Semantic::danger);
    auto *card = new QWidget(parent);
    card->setObjectName(objectName);
    // Lets a plain QWidget paint the box that its style sheet describes.
    card->setAttribute(Qt::WA_StyledBackground);
    const QColor fill = loyaltyTint(red, 0.1);
    // The #name selector keeps the border and background off the child widgets. QColor::name()
    // writes no alpha, so both colours are drawn solid.
    card->setStyleSheet(
            QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                    .arg(objectName, fill.name(), loyaltyTint(red, 0.4).name()));
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(14, 12, 14, 12);
    line->addWidget(loyaltyGlyph(QStringLiteral("error_outline"), red, 22, card));
    auto *text = new DataLabel(card);
    // setLoyaltyErrorCardText looks the label up by this same suffix, so the two must change
    // together.
    text->setObjectName(objectName + QStringLiteral("Text"));
    text->setWordWrap(true);
    setTextColor(text, loyaltyTextOn(red, fill));
    line->addWidget(text, 1);
    return card;
}

void setLoyaltyErrorCardText(QWidget *card, const QString &message)
{
    // The name is rebuilt from the card's current object name; if the card was renamed after it
    // was built, nothing is found and the message is dropped silently.
    if (auto *text = card->findChild<QLabel *>(card->objectName() + QStringLiteral("Text")))
        text->setText(message);
}

QWidget *makeLoyaltyLoadingCard(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *card = new QWidget(parent);
    card->setObjectName(objectName);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 10px; }")
                                .arg(objectName, AppTheme::borderColor().name()));
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(14, 12, 14, 12);
    line->addWidget(makeBusyBar(QSize(22, 6), card));
    auto *label = new QLabel(text, card);
    setTextColor(label, AppTheme::textSecondary());
    line->addWidget(label, 1);
    return card;
}

QWidget *makeLoyaltyBadge(const QString &objectName, const QString &text, const QColor &colour,
                          QWidget *parent)
{
    auto *badge = new DataLabel(text, parent);
    badge->setObjectName(objectName);
    // The text colour is computed against the same 0.18 tint that fills the badge; changing one
    // share without the other would measure contrast on the wrong background.
    badge->setStyleSheet(QStringLiteral("#%1 { background: %2; color: %3; border-radius: 6px; "
                                        "padding: 2px 8px; font-weight: 700; }")
                                 .arg(objectName, loyaltyTint(colour, 0.18).name(),
                                      loyaltyTextOn(colour, loyaltyTint(colour, 0.18)).name()));
    return badge;
}

} // namespace velmora::pos
