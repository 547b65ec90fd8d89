/*
 * Shows the current sign-in background and lets a person replace it with a built-in template or a
 * picture of their own. A tap on a card or button becomes a request to LoginBackgroundService, and
 * only a failure is handled when that request ends. The new choice arrives separately:
 * SettingsService emits changed, and showChoice brings the preview, the status text, the ticked
 * card and the reset button in line with it. The choice travels as one string whose prefix tells a
 * template id from a file path. m_busy is shared by both kinds of request, so a second one cannot
 * start before the first has ended.
 */
#include "features/settings/MainScreenSettingsScreen.h"

#include "theme/TextScale.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/settings/LoginBackgroundService.h"
#include "core/settings/SettingsService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/set.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/PageFrame.h"
#include "uikit/WidgetStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroCore>

#include <algorithm>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kPreviewHeight = 220;
constexpr int kCardGap = 12;
// Width divided by height: a card 210 wide becomes 150 high.
constexpr qreal kCardAspect = 1.4;
constexpr int kCardFrame = 3;

// The two forms a stored choice can have, such as "template:teal" or "file:" followed by a path.
// BackgroundPreview::setChoice and showChoice both cut the value by the length of these prefixes,
// so they must match what is stored in the settings.
const QString kTemplatePrefix = QStringLiteral("template:");
const QString kFilePrefix = QStringLiteral("file:");

// Scales the picture by the larger of the two ratios and centres it, so it fills the area without
// distortion and what sticks out is left to the caller's clip. A 400 x 400 picture in an area of
// 400 x 220 gets max(1, 0.55) = 1, stays 400 high and loses 90 at the top and 90 at the bottom.
// The picture must not be null, because its width and height are divisors.
void paintCovering(QPainter &painter, const QRectF &area, const QImage &picture)
{
    const qreal scale = std::max(area.width() / picture.width(), area.height() / picture.height());
    const QSizeF size(picture.width() * scale, picture.height() * scale);
    painter.drawImage(QRectF(area.center().x() - size.width() / 2,
                             area.center().y() - size.height() / 2, size.width(), size.height()),
                      picture);
}

} // namespace

// --- BackgroundPreview ------------------------------------------------------

BackgroundPreview::BackgroundPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("backgroundPreview"));
    setFixedHeight(kPreviewHeight);
}

void BackgroundPreview::setChoice(const QString &value)
{
    // showChoice runs on any change of the settings, so an unchanged value stops here instead of
    // decoding the picture file again. An empty value on a new preview also stops here, which is
    // right because m_template starts as teal.
    if (value == m_value)
        return;
    m_value = value;
    // Both results are reset before the prefix is looked at. A value with neither prefix therefore
    // ends as teal, and a picture from the previous choice cannot stay in front of a newly chosen
    // template.
    m_picture = QImage();
    m_template = LoginTemplate::teal();
    if (value.startsWith(kFilePrefix)) {
        // The copy was checked when it was taken; a deleted or spoiled one shows teal.
        QImageReader reader(value.mid(kFilePrefix.size()));
        // A failed read gives a null image. paintEvent then takes the template branch, where teal
        // was set above.
        m_picture = reader.read();
    } else if (value.startsWith(kTemplatePrefix)) {
        // An id the catalogue does not know falls back to teal here, while the status line of the
        // screen still shows the unknown id.
        m_template = LoginTemplate::byId(value.mid(kTemplatePrefix.size()))
                             .value_or(LoginTemplate::teal());
    }
    update();
}

void BackgroundPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moved in by half a pixel so that the border, one pixel wide and centred on this outline,
    // stays inside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath rounded;
    rounded.addRoundedRect(area, 16, 16);
    painter.save();
    painter.setClipPath(rounded);
    if (!m_picture.isNull()) {
        paintCovering(painter, area, m_picture);
        // The badge: an image icon and the words on a half-transparent pill.
        const QString words = t(tr::setBgOwnImageBadge);
        QFont font = painter.font();
        font.setPixelSize(TextScale::pixels(12));
        font.setBold(true);
        painter.setFont(font);
        const int textWidth = QFontMetrics(font).horizontalAdvance(words);
        // The sum is left margin, icon, gap, text and right margin. For words 100 wide the pill is
        // 148 wide: the icon spans 12 to 28, the text starts at 12 + 16 + 6 = 34 and ends at 134.
        // The offsets 12 and 34 used below must change together with this sum.
        const QRectF pill(area.left() + 12, area.top() + 12, 14 + 16 + 6 + textWidth + 12, 28);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::shade(128));
        painter.drawRoundedRect(pill, 14, 14);
        AppIcons::named(QStringLiteral("image"))
                .paint(painter, QRectF(pill.left() + 12, pill.top() + 6, 16, 16),
                       AppTheme::color(Semantic::onColour));
        painter.setPen(AppTheme::color(Semantic::onColour));
        painter.drawText(QRectF(pill.left() + 34, pill.top(), textWidth + 4, pill.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, words);
    } else {
        m_template.build(painter, area);
    }
    // Lifts the clip before the border is drawn. With the clip still set, the outer half of the
    // line would be cut away.
    painter.restore();
    painter.setPen(QPen(AppTheme::borderColor(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded);
}

// --- TemplateCard ------------------------------------------------------------

TemplateCard::TemplateCard(LoginTemplate tmpl, QWidget *parent)
    : QAbstractButton(parent)
    , m_template(std::move(tmpl))
{
    // The initializer list has moved from tmpl, so the id and the name are read from m_template.
    setObjectName(QStringLiteral("templateCard_") + m_template.id);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_template.name);
}

void TemplateCard::setCurrent(bool current)
{
    if (current == m_current)
        return;
    m_current = current;
    update();
}

void TemplateCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath rounded;
    rounded.addRoundedRect(area, 12, 12);
    painter.save();
    // The clip gives the template and the lower corners of the name strip the card's rounded
    // shape.
    painter.setClipPath(rounded);
    m_template.build(painter, area);

    // The dark strip with the name and, under it, the tag.
    QFont nameFont = font();
    nameFont.setPixelSize(TextScale::pixels(14));
    nameFont.setBold(true);
    QFont tagFont = font();
    tagFont.setPixelSize(TextScale::pixels(11));
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics tagMetrics(tagFont);
    const bool hasTag = !m_template.tag.isEmpty();
    // Padding of 8 above and below the name, plus the tag line and a gap of 2 when there is a tag.
    // With a name 17 high and a tag 13 high the strip is 8 + 17 + 15 + 8 = 48, and the tag starts
    // at 10 + 17 = 27. A card without a tag gets a strip of 33.
    const qreal stripHeight = 8 + nameMetrics.height() + (hasTag ? tagMetrics.height() + 2 : 0) + 8;
    const QRectF strip(area.left(), area.bottom() - stripHeight, area.width(), stripHeight);
    painter.fillRect(strip, AppTheme::shade(115));
    // Leaves 10 free on either side. Longer names and tags are shortened with an ellipsis to this
    // width.
    const qreal textWidth = strip.width() - 20;
    painter.setPen(AppTheme::color(Semantic::onColour));
    painter.setFont(nameFont);
    painter.drawText(QRectF(strip.left() + 10, strip.top() + 8, textWidth, nameMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_template.name, Qt::ElideRight, int(textWidth)));
    if (hasTag) {
        painter.setFont(tagFont);
        painter.setPen(AppTheme::veil(200));
        painter.drawText(QRectF(strip.left() + 10, strip.top() + 10 + nameMetrics.height(),
                                textWidth, tagMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         tagMetrics.elidedText(m_template.tag, Qt::ElideRight, int(textWidth)));
    }
    painter.restore();

    // Drawn after the restore, so the frame and the tick lie over the strip and are not clipped.
    if (m_current) {
        const QColor success = AppTheme::success();
        painter.setPen(QPen(success, kCardFrame));
        painter.setBrush(Qt::NoBrush);
        // A pen paints half its width on either side of the path. Moving the path in by 1.5 keeps
        // the whole frame, 3 wide, within the card's area.
        painter.drawRoundedRect(area.adjusted(kCardFrame / 2.0, kCardFrame / 2.0, -kCardFrame / 2.0,
                                              -kCardFrame / 2.0),
                                11, 11);
        const QRectF badge(area.right() - 10 - 26, area.top() + 10, 26, 26);
        painter.setPen(Qt::NoPen);
        painter.setBrush(success);
        painter.drawEllipse(badge);
        AppIcons::named(QStringLiteral("check"))
                .paint(painter, badge.adjusted(5, 5, -5, -5), AppTheme::color(Semantic::onColour));
    }
}

// --- MainScreenSettingsScreen -----------------------------------------------

MainScreenSettingsScreen::MainScreenSettingsScreen(MainScreenSettingsSources sources,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("mainScreenSettingsScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The top bar sits outside the scroll area, so the way back stays in view while the templates
    // scroll.
    column->addWidget(buildTopBar());

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("mainScreenBody"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(m_scroll);
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(16, 12, 16, 24);
    pageColumn->setSpacing(12);

    m_preview = new BackgroundPreview(page);
    pageColumn->addWidget(m_preview);

    auto *statusLine = new QHBoxLayout;
    statusLine->setSpacing(8);
    auto *info = new QLabel(page);
    info->setPixmap(AppIcons::named(QStringLiteral("info_outline"))
                            .pixmap(18, AppTheme::textSecondary(), devicePixelRatioF()));
    statusLine->addWidget(info);
    m_status = new DataLabel(page);
    m_status->setObjectName(QStringLiteral("backgroundStatus"));
    setTextStyle(m_status, 14, QFont::DemiBold);
    statusLine->addWidget(m_status, 1);
    pageColumn->addLayout(statusLine);

    pageColumn->addWidget(
            sectionHeader(t(tr::setBgUploadOwnTitle), t(tr::setBgUploadOwnSub), page));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_pick = makeButton(ButtonRole::primary, QStringLiteral("backgroundPick"),
                        t(tr::setBgPickImage), page);
    m_pick->setIcon(AppIcons::named(QStringLiteral("upload")).icon(AppTheme::onControl()));
    connect(m_pick, &QPushButton::clicked, this, &MainScreenSettingsScreen::pickCustomImage);
    m_reset = makeButton(ButtonRole::secondary, QStringLiteral("backgroundReset"),
                         t(tr::setBgReset), page);
    m_reset->setIcon(AppIcons::named(QStringLiteral("refresh")).icon(AppTheme::textPrimary2()));
    // Reset is an ordinary choice of the teal template, so it follows the same busy and error
    // handling as a tap on a card.
    connect(m_reset, &QPushButton::clicked, this,
            [this] { selectTemplate(QStringLiteral("teal")); });
    for (QPushButton *button : {m_pick, m_reset}) {
        button->setMinimumHeight(AppTheme::kMinTouchSize);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    pageColumn->addLayout(buttons);

    const QList<LoginTemplate> &catalogue = LoginTemplate::catalogue();
    // The number in the heading comes from the catalogue, so it follows when a template is added
    // or removed.
    pageColumn->addWidget(sectionHeader(
            t(tr::setBgTemplatesTitle) + QStringLiteral(" (") + QString::number(catalogue.size())
                    + QLatin1Char(' ') + t(tr::setBgTemplatesUnit) + QLatin1Char(')'),
            t(tr::setBgTemplatesSubtitle), page));
    // The grid has no layout of its own. Its resize events reach eventFilter, and layoutCards then
    // places the cards and sets the height the scroll area has to allow for.
    m_grid = new QWidget(page);
    m_grid->setObjectName(QStringLiteral("templateGrid"));
    m_grid->installEventFilter(this);
    for (const LoginTemplate &tmpl : catalogue) {
        auto *card = new TemplateCard(tmpl, m_grid);
        // Captures a copy of the id, so the click does not depend on the loop's reference.
        connect(card, &TemplateCard::clicked, this, [this, id = tmpl.id] { selectTemplate(id); });
        m_cards.append(card);
    }
    pageColumn->addWidget(m_grid);

    m_errorBox = new RoundedPanel(AppTheme::color(Semantic::danger, 26),
                                  AppTheme::color(Semantic::danger, 90), 10, page);
    m_errorBox->setObjectName(QStringLiteral("backgroundError"));
    auto *errorLine = new QHBoxLayout(m_errorBox);
    errorLine->setContentsMargins(12, 10, 12, 10);
    errorLine->setSpacing(8);
    auto *errorIcon = new QLabel(m_errorBox);
    errorIcon->setPixmap(
            AppIcons::named(QStringLiteral("error_outline"))
                    .pixmap(20, AppTheme::color(Semantic::danger), devicePixelRatioF()));
    errorLine->addWidget(errorIcon, 0, Qt::AlignTop);
    m_errorLabel = new DataLabel(m_errorBox);
    m_errorLabel->setWordWrap(true);
    setTextColor(m_errorLabel, AppTheme::color(Semantic::danger));
    errorLine->addWidget(m_errorLabel, 1);
    m_errorBox->hide();
    pageColumn->addWidget(m_errorBox);
    pageColumn->addStretch(1);
    m_scroll->setWidget(page);
    column->addWidget(m_scroll, 1);

    // The signal reports later changes only, so the call after it shows the state as it is now.
    // Both need the preview, status, reset button and cards, and must stay behind the code that
    // creates them.
    connect(&m_sources.settings, &SettingsService::changed, this,
            &MainScreenSettingsScreen::showChoice);
    showChoice(m_sources.settings.state());
}

// The limits are exclusive: 539 gives two columns, 540 gives three, and 1100 gives five. The width
// meant is that of the grid, not of the window.
int MainScreenSettingsScreen::columnsFor(int width)
{
    if (width < 540)
        return 2;
    if (width < 800)
        return 3;
    if (width < 1100)
        return 4;
    return 5;
}

QWidget *MainScreenSettingsScreen::buildTopBar()
{
    return makePageTopBar(
                   QStringLiteral("mainScreen"), t(tr::setMainScreenTitle),
                   [this] {
                       if (m_sources.back)
                           m_sources.back();
                   },
                   this)
            .bar;
}

QWidget *MainScreenSettingsScreen::sectionHeader(const QString &title, const QString &subtitle,
                                                 QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(2);
    auto *heading = new DataLabel(title, box);
    setTextStyle(heading, 16, QFont::Bold);
    column->addWidget(heading);
    auto *below = new DataLabel(subtitle, box);
    below->setWordWrap(true);
    setTextStyle(below, 13, QFont::Normal);
    setTextColor(below, AppTheme::textSecondary());
    column->addWidget(below);
    return box;
}

void MainScreenSettingsScreen::showChoice(const RestaurantSettings &settings)
{
    const QString value = settings.loginBackground;
    m_preview->setChoice(value);
    const bool own = value.startsWith(kFilePrefix);
    // Stays empty for an own picture and for a value with neither prefix, so no card is ticked
    // then, not even teal when the preview falls back to it.
    QString current;
    if (own) {
        m_status->setText(t(tr::setBgActiveCustom));
    } else if (value.startsWith(kTemplatePrefix)) {
        current = value.mid(kTemplatePrefix.size());
        const std::optional<LoginTemplate> known = LoginTemplate::byId(current);
        m_status->setText(t(tr::setBgActivePrefix) + QLatin1Char(' ')
                          + (known ? known->name : current));
    } else {
        m_status->setText(t(tr::setBgDefault));
    }
    for (TemplateCard *card : std::as_const(m_cards))
        card->setCurrent(!current.isEmpty() && card->loginTemplate().id == current);
    m_reset->setVisible(own);
}

// Disables the two buttons only. The cards keep their normal look, and a tap on one is dropped by
// the check in selectTemplate.
void MainScreenSettingsScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_pick->setEnabled(!busy);
    m_reset->setEnabled(!busy);
}

void MainScreenSettingsScreen::showError(const QString &text)
{
    // Kept for errorText(). A later success does not clear it; the next failure replaces the text.
    m_error = text;
    m_errorLabel->setText(text);
    m_errorBox->show();
    m_scroll->ensureWidgetVisible(m_errorBox);
}

void MainScreenSettingsScreen::selectTemplate(const QString &id)
{
    if (m_busy)
        return;
    // Set before the task is created, so that a task which ends at once still leaves the screen
    // free again. The callback is bound to this screen and is not called once the screen has been
    // destroyed.
    setBusy(true);
    QCoro::connect(m_sources.backgrounds.selectTemplate(id), this, [this](Result<> result) {
        setBusy(false);
        if (!result)
            showError(result.failure().message);
    });
}

void MainScreenSettingsScreen::pickCustomImage()
{
    if (m_busy || !m_sources.pickFile)
        return;
    const QString path = m_sources.pickFile(this);
    // Checked a second time because a file dialog runs its own event loop, during which another
    // change may have started. An empty path means the person cancelled, and nothing changes.
    if (path.isEmpty() || m_busy)
        return;
    setBusy(true);
    QCoro::connect(m_sources.backgrounds.useOwnPicture(path), this, [this](Result<QString> result) {
        setBusy(false);
        if (!result)
            showError(result.failure().message);
    });
}

// Places the cards from the width alone. At 700 there are three columns and a card is (700 - 24) /
// 3 = 225.33 wide and 160 high. Setting the minimum height can resize the grid and run this again,
// but with the same width it gives the same result and settles.
void MainScreenSettingsScreen::layoutCards()
{
    const int width = m_grid->width();
    const int columns = columnsFor(width);
    const qreal cardWidth = (width - kCardGap * (columns - 1)) / qreal(columns);
    const int cardHeight = int(cardWidth / kCardAspect);
    for (int i = 0; i < m_cards.size(); ++i) {
        const int row = i / columns;
        const int col = i % columns;
        // Both edges are cut to whole pixels from the exact position, so rounding does not add up
        // along a row. At a width of 700 the cards span 0 to 225, 237 to 462 and 474 to 700: the
        // last is one pixel wider and ends exactly at the edge.
        const int left = int(col * (cardWidth + kCardGap));
        const int right = int((col + 1) * (cardWidth + kCardGap) - kCardGap);
        m_cards[i]->setGeometry(left, row * (cardHeight + kCardGap), right - left, cardHeight);
    }
    // Rounds up, so a part-filled row counts: 20 cards in three columns give 22 / 3 = 7 rows. At a
    // card height of 160 that makes 7 * 172 - 12 = 1192, as no gap follows the last row. Without
    // cards the result would be -12, which the max turns into 0.
    const int rows = (int(m_cards.size()) + columns - 1) / columns;
    m_grid->setMinimumHeight(std::max(0, rows * (cardHeight + kCardGap) - kCardGap));
}

bool MainScreenSettingsScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The grid already has its new size when this event arrives, so layoutCards can read the width
    // from it. The event is passed on, not swallowed.
    if (watched == m_grid && event->type() == QEvent::Resize)
        layoutCards();
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora::pos
