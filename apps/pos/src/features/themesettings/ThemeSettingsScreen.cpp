/*
 * Offers the themes as a column of cards and marks the one in use. A click goes through choose to
 * the coroutine chooseVariant, which asks the shared notifier to set the variant. The screen does
 * not mark the card itself but waits for the notifier's changed signal, on which showCards
 * replaces all cards. A card mixes two sources of colour: its own theme's palette for preview, tag
 * and swatches, and the current theme for surface and borders.
 */
#include "features/themesettings/ThemeSettingsScreen.h"

#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppPalette.h"
#include "theme/AppTheme.h"
#include "core/theme/ThemeService.h"
#include "platform/i18n/keys/set.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/PageFrame.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcThemeSettings, "velmora.settings.theme")

namespace {

constexpr int kPreviewWidth = 120;
constexpr int kPreviewHeight = 80;
constexpr int kCardHeight = 112;

struct ThemeTexts
{
    const char *description;
    const char *tag;
};

// Picks translation keys, not finished texts; the card translates them. orvanta and darkMode leave
// the switch and share the texts below it, as would a variant added without a case.
ThemeTexts textsOf(ThemeVariant variant)
{
    switch (variant) {
    case ThemeVariant::corvel: return {tr::setThemeCorvelSub, tr::setThemeTagNew};
    case ThemeVariant::obsidian: return {tr::setThemeObsidianSub, tr::setThemeObsidianTag};
    case ThemeVariant::kontrast: return {tr::setThemeKontrastSub, tr::setThemeKontrastTag};
    case ThemeVariant::espresso: return {tr::setThemeEspressoSub, tr::setThemeEspressoTag};
    case ThemeVariant::orvanta:
    case ThemeVariant::darkMode: break;
    }
    return {tr::setThemeOrvantaSub, tr::setThemeTagDefault};
}

// The four colours a card shows of its theme.
struct CardColours
{
    QColor primary;
    QColor sidebar;
    QColor accent;
    QColor background;
};

// The sidebar colour comes from primaryDark and the background from pageBg. fromRgb ignores the
// alpha bits, so the colours come out opaque.
CardColours coloursOf(ThemeVariant variant)
{
    const AppPalette &palette = AppPalette::of(variant);
    return {QColor::fromRgb(palette.primary), QColor::fromRgb(palette.primaryDark),
            QColor::fromRgb(palette.accent), QColor::fromRgb(palette.pageBg)};
}

// Stores and applies the variant; a store that refuses leaves the theme and
// the marked card as they were.
QCoro::Task<> chooseVariant(std::shared_ptr<ThemeVariantNotifier> variants, ThemeVariant variant)
{
    // co_await rethrows a std::exception from set, and it ends here as a log entry instead of
    // travelling on to choose.
    try {
        // The coroutine holds its own shared pointer, taken by value, so the notifier lives until
        // set has finished even if the screen closes first.
        co_await variants->set(variant);
    } catch (const std::exception &error) {
        qCWarning(lcThemeSettings) << "the theme was not changed:" << error.what();
    }
}

} // namespace

ThemeCard::ThemeCard(ThemeVariant variant, bool current, QWidget *parent)
    : QAbstractButton(parent)
    , m_variant(variant)
    , m_current(current)
{
    setObjectName(QStringLiteral("themeCard_") + themeVariantId(variant));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kCardHeight);
    const CardColours colours = coloursOf(variant);
    const ThemeTexts texts = textsOf(variant);

    auto *line = new QHBoxLayout(this);
    // Keeps the texts clear of what paintEvent draws. The preview ends at 14 + 120 = 134, so a
    // margin of 148 leaves a gap of 14; the ring reaches at most 30 + 12 = 42 from the right edge,
    // so 56 leaves 14 there too.
    line->setContentsMargins(kPreviewWidth + 28, 14, 56, 14);
    line->setSpacing(8);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *name = new DataLabel(ThemeVariantLabel::title(variant), this);
    setTextStyle(name, 18, QFont::Bold);
    head->addWidget(name);
    auto *tag = new DataLabel(t(texts.tag), this);
    tag->setObjectName(QStringLiteral("themeCardTag"));
    tag->setContentsMargins(8, 2, 8, 2);
    tag->setAutoFillBackground(true);
    const QColor tagFill = AppTheme::mix(AppTheme::surface(), colours.primary, 0.1);
    // The theme's own primary, darkened or lightened until it reads on the tint.
    const QColor tagText =
            AppTheme::withContrast(colours.primary, AppTheme::textPrimary2(), {tagFill}, 5.0);
    // The label fills its background from the Window role, so the tint goes there.
    QPalette tagPalette = tag->palette();
    tagPalette.setColor(QPalette::Window, tagFill);
    tag->setPalette(tagPalette);
    setTextColor(tag, tagText);
    setTextStyle(tag, 11, QFont::Bold);
    head->addWidget(tag);
    head->addStretch();
    column->addLayout(head);
    auto *description = new DataLabel(t(texts.description), this);
    description->setWordWrap(true);
    setTextStyle(description, 13);
    setTextColor(description, AppTheme::textSecondary());
    column->addWidget(description);
    auto *swatches = new QHBoxLayout;
    swatches->setSpacing(14);
    const std::pair<QColor, const char *> swatchList[] = {
            {colours.primary, tr::setThemeSwatchPrimary},
            {colours.accent, tr::setThemeSwatchAccent},
            {colours.sidebar, tr::setThemeSwatchSidebar}};
    for (const auto &[colour, label] : swatchList) {
        auto *dot = new QLabel(this);
        dot->setObjectName(QStringLiteral("themeSwatch"));
        // The pixmap is sized in device pixels, 24 by 24 at a ratio of 2, and then told the ratio,
        // so the painting below can stay in 12 by 12 units.
        QPixmap disc(QSize(12, 12) * devicePixelRatioF());
        disc.setDevicePixelRatio(devicePixelRatioF());
        disc.fill(Qt::transparent);
        QPainter painter(&disc);
        painter.setRenderHint(QPainter::Antialiasing);
        // An outline that stands out on the card, so a swatch as dark (or as
        // light) as the card keeps its shape.
        painter.setPen(QPen(AppTheme::controlOutline(), 1.5));
        painter.setBrush(colour);
        // Inset by half the 1.5 pen: the outline then spans 0 to 12 and is not cut at the pixmap's
        // edge.
        painter.drawEllipse(QRectF(0.75, 0.75, 10.5, 10.5));
        painter.end();
        dot->setPixmap(disc);
        swatches->addWidget(dot);
        auto *text = new DataLabel(t(label), this);
        setTextStyle(text, 11);
        setTextColor(text, AppTheme::textSecondary());
        swatches->addWidget(text);
    }
    swatches->addStretch();
    column->addLayout(swatches);
    line->addLayout(column, 1);
}

// Draws the frame, the preview and the ring by hand; name, tag, description and swatches are child
// widgets.
void ThemeCard::paintEvent(QPaintEvent *)
{
    const CardColours colours = coloursOf(m_variant);
    // The theme's primary as a mark that stands out on the current surface
    // (a dark theme's primary is close to a dark surface).
    const QColor mark = AppTheme::withContrast(colours.primary, AppTheme::textPrimary2(),
                                               {AppTheme::surface()}, 3.0);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the thickest frame inside the widget, as a 2.5 pen reaches 1.25 beyond the
    // rectangle.
    const QRectF card = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(m_current ? QPen(mark, 2.5) : QPen(AppTheme::borderColor(), 1));
    p.setBrush(AppTheme::surface());
    p.drawRoundedRect(card, 14, 14);

    // The picture of the layout in the theme's colours.
    const QRectF preview(14, (height() - kPreviewHeight) / 2.0, kPreviewWidth, kPreviewHeight);
    QPainterPath clip;
    clip.addRoundedRect(preview, 8, 8);
    // The clip rounds off the corners of the fills. The matching restore has to come before the
    // ring, which lies outside the preview and would otherwise be clipped away.
    p.save();
    p.setClipPath(clip);
    p.fillRect(preview, colours.background);
    p.fillRect(QRectF(preview.left(), preview.top(), 16, preview.height()), colours.sidebar);
    p.fillRect(QRectF(preview.left() + 16, preview.top(), preview.width() - 16, 14),
               colours.primary);
    p.setPen(QPen(AppTheme::borderColor(), 0.8));
    p.setBrush(AppTheme::surface());
    // Two rows of three tiles: i = 4 is column 1, row 1, at 52 from the left and 44 from the top.
    // The last tile ends at 108 by 64, inside the 120 by 80 preview.
    for (int i = 0; i < 6; ++i) {
        const qreal x = preview.left() + 22 + (i % 3) * 30;
        const qreal y = preview.top() + 20 + (i / 3) * 24;
        p.drawRoundedRect(QRectF(x, y, 26, 20), 3, 3);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colours.accent);
    p.drawRoundedRect(QRectF(preview.right() - 26, preview.bottom() - 10, 22, 7), 3.5, 3.5);
    p.restore();

    // The selection ring.
    const QPointF centre(width() - 30, height() / 2.0);
    p.setBrush(Qt::NoBrush);
    if (m_current) {
        // A 6 px pen on radius 9 covers 6 to 12 from the centre, a thick ring with an open middle;
        // the unselected one is a thin circle.
        p.setPen(QPen(mark, 6));
        p.drawEllipse(centre, 9, 9);
    } else {
        p.setPen(QPen(AppTheme::borderColor(), 2));
        p.drawEllipse(centre, 10, 10);
    }
}

// Fixes which cards appear and in what order. darkMode is not among them, so no card is marked
// while it is the current variant.
const std::array<ThemeVariant, 5> &ThemeSettingsScreen::offered()
{
    static const std::array<ThemeVariant, 5> variants = {
            ThemeVariant::orvanta, ThemeVariant::corvel, ThemeVariant::obsidian,
            ThemeVariant::kontrast, ThemeVariant::espresso};
    return variants;
}

ThemeSettingsScreen::ThemeSettingsScreen(ThemeSettingsSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("themeSettingsScreen"));
    setAutoFillBackground(true);
    const PageFrame frame = buildPageFrame(this, QStringLiteral("themeSettings"),
                                           t(tr::setThemeTitle), m_sources.back);
    QWidget *page = frame.content;
    QVBoxLayout *pageColumn = frame.column;
    auto *heading = new DataLabel(t(tr::setThemeChooseTitle), page);
    setTextStyle(heading, 16, QFont::Bold);
    pageColumn->addWidget(heading);
    auto *sub = new DataLabel(t(tr::setThemeChooseSub), page);
    sub->setWordWrap(true);
    setTextStyle(sub, 13);
    setTextColor(sub, AppTheme::textSecondary());
    pageColumn->addWidget(sub);

    m_cards = new QWidget(page);
    m_cardsLayout = new QVBoxLayout(m_cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(10);
    pageColumn->addWidget(m_cards);

    const QColor primary = AppTheme::primary();
    auto *info =
            new RoundedPanel(AppTheme::mix(AppTheme::surface(), primary, 0.08), QColor(), 10, page);
    auto *infoLine = new QHBoxLayout(info);
    infoLine->setContentsMargins(14, 10, 14, 10);
    infoLine->setSpacing(10);
    auto *infoIcon = new QLabel(info);
    infoIcon->setPixmap(AppIcons::named(QStringLiteral("info_outline"))
                                .pixmap(20, AppTheme::signalText(primary), devicePixelRatioF()));
    infoLine->addWidget(infoIcon, 0, Qt::AlignTop);
    auto *infoText = new DataLabel(t(tr::setThemeInfoBanner), info);
    infoText->setObjectName(QStringLiteral("themeSettingsInfo"));
    infoText->setWordWrap(true);
    setTextStyle(infoText, 13);
    infoLine->addWidget(infoText, 1);
    pageColumn->addWidget(info);
    pageColumn->addStretch();

    // m_sources keeps the notifier alive as long as the screen and must hold one, as showCards
    // reads it unchecked. The direct call below draws the first cards.
    connect(m_sources.variants.get(), &ThemeVariantNotifier::changed, this,
            &ThemeSettingsScreen::showCards);
    showCards();
}

void ThemeSettingsScreen::choose(ThemeVariant variant)
{
    // The callback is empty because a change reaches the cards through the changed signal, not
    // through the end of this task.
    QCoro::connect(chooseVariant(m_sources.variants, variant), this, [] {});
}

void ThemeSettingsScreen::showCards()
{
    while (QLayoutItem *item = m_cardsLayout->takeAt(0)) {
        // A card may be the sender of the tap that changed the theme.
        if (QWidget *widget = item->widget()) {
            // Taken out of sight and off its parent at once, but deleted only when control is back
            // in the event loop, after the click handler has returned.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    const ThemeVariant current = m_sources.variants->state();
    for (ThemeVariant variant : offered()) {
        auto *card = new ThemeCard(variant, variant == current, m_cards);
        connect(card, &QAbstractButton::clicked, this, [this, variant] { choose(variant); });
        m_cardsLayout->addWidget(card);
    }
}

} // namespace velmora::pos
