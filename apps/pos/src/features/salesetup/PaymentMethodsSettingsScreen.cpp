/*
 * Shows the payment methods of the catalogue as cards with switches and lets the user turn them on
 * and off. The screen keeps no copy of the choice: the switches and the two buttons in the top bar
 * only call the service, and the service's change signal leads to showState(). That method throws
 * the old cards away, builds new ones with methodCard() and renews the count at the bottom. What
 * is on screen thus comes from the service, whoever made the change.
 */
#include "features/salesetup/PaymentMethodsSettingsScreen.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/payments/PaymentMethods.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/set.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/PageFrame.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/WidgetStyle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Side of the square behind the emoji; it leaves a margin around the 28 pixel picture made by
// emojiPicture().
constexpr int kMethodTilePx = 40;

// Collects the code of every catalogue entry, so the button that enables all methods also covers
// entries added to the catalogue later.
QStringList allMethodCodes()
{
    QStringList codes;
    for (const PaymentMethodOption &option : PaymentMethodOption::catalogue())
        codes.append(option.code);
    return codes;
}

// Draws the emoji into a transparent square of 28 logical pixels. The pixmap holds more real
// pixels on a dense screen: with a ratio of 2 it is 56 by 56, and the emoji stays sharp.
QPixmap emojiPicture(const QString &emoji, qreal ratio)
{
    constexpr int side = 28;
    QPixmap picture(QSize(side, side) * ratio);
    // Has to be set before the painter is opened, so that the font size and the rectangle below
    // count in logical pixels.
    picture.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(AppTheme::textPrimary2());
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, emoji);
    return picture;
}

} // namespace

PaymentMethodsSettingsScreen::PaymentMethodsSettingsScreen(PaymentMethodsSources sources,
                                                           QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("paymentMethodsScreen"));
    setAutoFillBackground(true);
    const PageFrame frame =
            buildPageFrame(this, QStringLiteral("paymentMethods"), t(tr::setPaymentMethodsTitle),
                           m_sources.back, {.bottomBar = true});
    QHBoxLayout *topLine = frame.top.line;
    QPushButton *all = makeButton(ButtonRole::text, QStringLiteral("paymentMethodsAll"),
                                  t(tr::setPaymentAll), frame.top.bar);
    all->setIcon(AppIcons::named(QStringLiteral("check")).icon(AppTheme::controlText()));
    // Nothing is redrawn here: the cards follow when the service reports the change.
    connect(all, &QPushButton::clicked, this,
            [this] { m_sources.service.setEnabled(allMethodCodes()); });
    topLine->addWidget(all);
    QPushButton *cashOnly = makeButton(ButtonRole::text, QStringLiteral("paymentMethodsOnlyCash"),
                                       t(tr::setPaymentOnlyCash), frame.top.bar);
    cashOnly->setIcon(AppIcons::named(QStringLiteral("close")).icon(AppTheme::controlText()));
    // Passes a list with the single code CASH, so the other methods are not in the new choice.
    connect(cashOnly, &QPushButton::clicked, this,
            [this] { m_sources.service.setEnabled({QStringLiteral("CASH")}); });
    topLine->addWidget(cashOnly);
    QWidget *page = frame.content;
    QVBoxLayout *pageColumn = frame.column;

    const QColor primary = AppTheme::primary();
    auto *info = new RoundedPanel(AppTheme::mix(AppTheme::surface(), primary, 0.08),
                                  AppTheme::mix(AppTheme::surface(), primary, 0.3), 10, page);
    auto *infoLine = new QHBoxLayout(info);
    infoLine->setContentsMargins(14, 10, 14, 10);
    infoLine->setSpacing(10);
    auto *infoIcon = new QLabel(info);
    infoIcon->setPixmap(AppIcons::named(QStringLiteral("info_outline"))
                                .pixmap(22, AppTheme::signalText(primary), devicePixelRatioF()));
    infoLine->addWidget(infoIcon, 0, Qt::AlignTop);
    auto *infoText = new DataLabel(t(tr::setPaymentInfo), info);
    infoText->setObjectName(QStringLiteral("paymentMethodsInfo"));
    infoText->setWordWrap(true);
    setTextStyle(infoText, 13);
    infoLine->addWidget(infoText, 1);
    pageColumn->addWidget(info);

    m_cards = new QWidget(page);
    // Two cards a row: all ten in view on the terminal's landscape screen.
    m_cardsLayout = new QGridLayout(m_cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(8);
    // Equal stretch keeps both columns the same width, whatever the length of the labels in them.
    m_cardsLayout->setColumnStretch(0, 1);
    m_cardsLayout->setColumnStretch(1, 1);
    pageColumn->addWidget(m_cards);

    const QColor green = AppTheme::success();
    auto *summary =
            new RoundedPanel(AppTheme::mix(AppTheme::surface(), green, 0.1), QColor(), 10, page);
    auto *summaryLine = new QHBoxLayout(summary);
    summaryLine->setContentsMargins(14, 10, 14, 10);
    summaryLine->setSpacing(10);
    auto *summaryIcon = new QLabel(summary);
    summaryIcon->setPixmap(AppIcons::named(QStringLiteral("payments"))
                                   .pixmap(22, AppTheme::signalText(green), devicePixelRatioF()));
    summaryLine->addWidget(summaryIcon);
    // Created without text; showState() fills it, at the end of the constructor and after each
    // change.
    m_summary = new DataLabel(summary);
    m_summary->setObjectName(QStringLiteral("paymentMethodsSummary"));
    setTextStyle(m_summary, 14, QFont::Bold);
    setTextColor(m_summary, AppTheme::textPrimary2());
    summaryLine->addWidget(m_summary, 1);
    pageColumn->addStretch();
    // The count stays in view under the scrolling cards.
    frame.bottom->addWidget(summary);

    // With the screen as receiver, the connection ends when the screen is destroyed, so the
    // service cannot call into a screen that is gone.
    connect(&m_sources.service, &Observable::changed, this,
            &PaymentMethodsSettingsScreen::showState);
    // The first drawing needs m_cards, m_cardsLayout and m_summary, so it comes after all of them
    // have been made.
    showState();
}

// Builds the card of one catalogue entry from the service's present state. The card is a snapshot:
// it does not follow later changes and is replaced by showState(). `index` must be a valid
// position in the catalogue.
QWidget *PaymentMethodsSettingsScreen::methodCard(int index, QWidget *parent)
{
    const PaymentMethodOption &option = PaymentMethodOption::catalogue().at(index);
    const bool enabled = m_sources.service.enabled().contains(option.code);
    const bool locked = m_sources.service.isLocked(option.code);
    const QColor primary = AppTheme::primary();
    auto *card = new RoundedPanel(AppTheme::surface(),
                                  enabled ? AppTheme::mix(AppTheme::surface(), primary, 0.6)
                                          : AppTheme::borderColor(),
                                  12, parent);
    card->setObjectName(QStringLiteral("paymentMethodCard_") + option.code);
    card->setProperty("enabledMethod", enabled);
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(enabled ? 14 : 13, 8, 12, 8);
    line->setSpacing(12);

    auto *tile = new RoundedPanel(AppTheme::lightBg(), QColor(), 8, card);
    tile->setFixedSize(kMethodTilePx, kMethodTilePx);
    auto *tileLine = new QHBoxLayout(tile);
    tileLine->setContentsMargins(0, 0, 0, 0);
    // The emoji is a picture in its own colours, drawn once into the tile.
    auto *emoji = new QLabel(tile);
    emoji->setAlignment(Qt::AlignCenter);
    emoji->setPixmap(emojiPicture(option.emoji, devicePixelRatioF()));
    tileLine->addWidget(emoji);
    line->addWidget(tile);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *label = new DataLabel(option.label, card);
    setTextStyle(label, 15, QFont::Bold);
    texts->addWidget(label);
    auto *under = new DataLabel(card);
    under->setObjectName(QStringLiteral("paymentMethodNote"));
    setTextStyle(under, 12);
    // At most one note is shown, and being locked comes first: a locked method that also works
    // offline says only that it cannot be turned off. A method that is not locked and needs the
    // internet gets no note.
    if (locked) {
        under->setText(t(tr::setPaymentCannotDisable));
        setTextColor(under, AppTheme::textSecondary());
    } else if (!option.requiresInternet) {
        under->setText(t(tr::setPaymentOfflineWorks));
        setTextColor(under, AppTheme::signalText(AppTheme::success()));
    }
    // An empty note is hidden, so it takes up no line under the label.
    under->setVisible(!under->text().isEmpty());
    texts->addWidget(under);
    line->addLayout(texts, 1);

    auto *toggle = new ToggleSwitch(card);
    toggle->setObjectName(QStringLiteral("paymentMethodSwitch"));
    toggle->setChecked(enabled);
    // A locked method keeps its switch in view, showing its state, but the switch cannot be
    // operated.
    toggle->setEnabled(!locked);
    // The click comes long after this function has returned, so the lambda holds its own copy of
    // the code and not the local reference `option`.
    const QString code = option.code;
    connect(toggle, &ToggleSwitch::clicked, this, [this, code] { m_sources.service.toggle(code); });
    line->addWidget(toggle);
    return card;
}

// Rebuilds all cards and does not look for the one that changed, since one call such as enabling
// all methods can alter many of them.
void PaymentMethodsSettingsScreen::showState()
{
    while (QLayoutItem *item = m_cardsLayout->takeAt(0)) {
        // A switch of the old cards may be the sender of this change: the
        // cards leave at once and are deleted after it returns.
        if (QWidget *widget = item->widget()) {
            // Hidden and taken off m_cards straight away, so that the old cards neither show nor
            // count as children beside the new ones while they wait for deletion.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() gives up ownership of the layout item, so it is deleted here; this does not
        // delete the widget.
        delete item;
    }
    const qsizetype total = PaymentMethodOption::catalogue().size();
    // Fills the grid row by row in catalogue order: entry 3 goes to row 1, column 1, and entry 4
    // to row 2, column 0.
    for (int i = 0; i < total; ++i)
        m_cardsLayout->addWidget(methodCard(i, m_cards), i / 2, i % 2);
    // The count is taken from visible(), whereas the switches on the cards follow enabled().
    const qsizetype on = m_sources.service.visible().size();
    // With three of ten methods counted, the text begins with "3 / 10 " and the translated suffix
    // follows.
    m_summary->setText(QStringLiteral("%1 / %2 ").arg(on).arg(total)
                       + t(tr::setPaymentActiveCountSuffix));
}

} // namespace velmora::pos
