/*
 * Builds the dialog that offers the companion apps as cards, each with a QR code and two buttons.
 * The static show functions open it, the shorter one filling in the environment's links and the
 * desktop's URL opener. The constructor puts a header band above a scrolling page, makes a card
 * for each app and leaves their placing to a layout whose height depends on its width; the scroll
 * area passes that need for height on, up to a limit. Both buttons end in one method that checks
 * the address again before using the opener.
 */
#include "AppDownloadDialog.h"

#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/qrd.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/QrView.h"
#include "uikit/WidgetStyle.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kCardGap = 16;
// Empty border between the QR code and the edge of its box; scanners need some clear space around
// a code.
constexpr int kQrMargin = 8;

// The app cards: side by side at a fixed width and centred, wrapping, when the
// width allows; otherwise one under the other at the whole width.
class CompanionCardsLayout : public QLayout
{
public:
    explicit CompanionCardsLayout(QWidget *parent)
        : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    // QLayout leaves its items to the subclass, so they are deleted here. The card widgets are
    // not: they belong to their parent widget.
    ~CompanionCardsLayout() override { qDeleteAll(m_items); }

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // value() gives null for an index out of range, which is how Qt's own loops over a layout find
    // the end.
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        // The caller owns the item from here on, as the destructor no longer sees it.
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    // Runs the same arithmetic as the real placing, only without moving anything, so the height
    // promised and the height used cannot drift apart.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override
    {
        // The width of all cards in one row, without a gap after the last: three cards would give
        // 3 * 256 - 16 = 752.
        const int width =
                int(m_items.size()) * (AppDownloadDialog::kCardWidth + kCardGap) - kCardGap;
        return {width, heightForWidth(width)};
    }
    QSize minimumSize() const override
    {
        // Only the widest card limits the width, since cards can stack. The height is left at 0
        // because it depends on the width and comes from heightForWidth().
        int width = 0;
        for (QLayoutItem *item : m_items)
            width = std::max(width, item->minimumSize().width());
        return {width, 0};
    }
    void setGeometry(const QRect &rect) override
    {
        // The base class stores the rectangle that geometry() reports.
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // Walks the cards row by row and returns the total height; `place` decides whether they are
    // moved as well. It changes no member, so the size queries can call it at any time.
    int arrange(const QRect &rect, bool place) const
    {
        // Strictly wider: at exactly 640 the cards are still stacked.
        const bool sideBySide = rect.width() > AppDownloadDialog::kSideBySideFrom;
        const int cardWidth = sideBySide ? AppDownloadDialog::kCardWidth : rect.width();
        // One gap is added to the width because the last card of a row needs none after it: 752
        // gives 768 / 256 = 3 cards, where 752 / 256 would give 2. The lower bound of 1 keeps the
        // loop's step from ever being 0.
        const int perRow =
                sideBySide ? std::max(1, (rect.width() + kCardGap) / (cardWidth + kCardGap)) : 1;
        int y = rect.y();
        for (qsizetype first = 0; first < m_items.size(); first += perRow) {
            const int inRow = int(std::min<qsizetype>(perRow, m_items.size() - first));
            const int rowWidth = inRow * cardWidth + (inRow - 1) * kCardGap;
            // Each row is centred by the cards it really holds. In a width of 820, a full row of
            // three starts at 34 and a single card left over at 290.
            int x = rect.x() + (rect.width() - rowWidth) / 2;
            int rowHeight = 0;
            for (int i = 0; i < inRow; ++i) {
                QLayoutItem *item = m_items.at(first + i);
                const int height = item->hasHeightForWidth() ? item->heightForWidth(cardWidth)
                                                             : item->sizeHint().height();
                if (place)
                    item->setGeometry(QRect(x, y, cardWidth, height));
                // Cards keep their own height and line up at the top; the tallest one decides
                // where the next row starts.
                rowHeight = std::max(rowHeight, height);
                x += cardWidth + kCardGap;
            }
            y += rowHeight + kCardGap;
        }
        // After the loop `y` stands one gap below the last row and includes the rectangle's
        // offset, so both are taken off. Without cards there is no such gap, and the result would
        // be -16.
        return m_items.isEmpty() ? 0 : y - kCardGap - rect.y();
    }

    QList<QLayoutItem *> m_items;
};

// The scrolling body asks for the height its page needs at the dialog's width,
// up to what the dialog may take; beyond that it scrolls.
class FittingScrollArea : public QScrollArea
{
public:
    FittingScrollArea(int maximumHeight, QWidget *parent)
        : QScrollArea(parent)
        , m_maximumHeight(maximumHeight)
    {
        QSizePolicy policy = sizePolicy();
        // A parent layout asks a widget without a layout of its own for heightForWidth() only when
        // its size policy says so.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    int heightForWidth(int width) const override
    {
        // The page answers through its layout, and so through the cards' arrangement. With a limit
        // of 576, a page needing 300 gets 300, while one needing 900 gets 576 and scrolls. The
        // lower bound also catches the 0 of a missing page and the -1 Qt gives when height does
        // not depend on width.
        const int wanted = widget() ? widget()->heightForWidth(width) : 0;
        return std::clamp(wanted, 1, m_maximumHeight);
    }

private:
    int m_maximumHeight;
};

} // namespace

AppDownloadDialog::AppDownloadDialog(AppDialog &dialog, const CompanionAppLinks &links,
                                     Opener opener, QWidget *parent)
    : QWidget(parent)
    , m_opener(std::move(opener))
{
    setObjectName(QStringLiteral("appDownloadDialog"));
    setMaximumSize(860, 640);
    const QColor onBand = AppTheme::color(Semantic::onColour);
    DialogScaffold scaffold(*this, dialog,
                            {.titleSize = 18,
                             .titleWeight = QFont::Bold,
                             .band = AppTheme::color(Semantic::darkBand),
                             .onBand = onBand});
    scaffold.setIcon(AppIcons::named(QStringLiteral("qr_code_2")), onBand);
    scaffold.setTitle(t(tr::qrdTitle), QStringLiteral("appDownloadTitle"));
    scaffold.header()->addStretch();
    scaffold.addCloseButton(QStringLiteral("appDownloadClose"),
                            AppIcons::named(QStringLiteral("close")), onBand);

    // The header band takes about 64 of the dialog's 640.
    auto *scroll = new FittingScrollArea(640 - 64, this);
    scroll->setObjectName(QStringLiteral("appDownloadScroll"));
    // Makes the page follow the viewport's width, which the wrapping of the cards and of the hint
    // relies on.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget(scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(16);
    auto *hint = new DataLabel(page);
    hint->setObjectName(QStringLiteral("appDownloadHint"));
    hint->setText(QString(t(tr::qrdHint)).arg(addressWithoutScheme(links.webApp)));
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    setTextColor(hint, AppTheme::textSecondary());
    column->addWidget(hint);
    auto *cards = new QWidget(page);
    cards->setObjectName(QStringLiteral("appDownloadCards"));
    auto *cardsLayout = new CompanionCardsLayout(cards);
    int index = 0;
    // The running index only goes into the cards' object names: "appCard0", "appCard1" and so on,
    // in the order of the list.
    for (const CompanionApp &app : links.apps())
        cardsLayout->addWidget(makeCard(app, links, index++));
    column->addWidget(cards);
    // Takes up spare height, so the cards stay at the top.
    column->addStretch();
    scroll->setWidget(page);
    scaffold.body()->addWidget(scroll, 1);
}

QWidget *AppDownloadDialog::makeCard(const CompanionApp &app, const CompanionAppLinks &links,
                                     int index)
{
    // Made without a parent; adding it to the cards' layout gives it one.
    auto *card = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 14);
    card->setObjectName(QStringLiteral("appCard%1").arg(index));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    auto *name = new DataLabel(card);
    name->setObjectName(QStringLiteral("appCardName"));
    name->setText(t(app.nameKey));
    name->setAlignment(Qt::AlignHCenter);
    setTextStyle(name, 16, QFont::Bold);
    setTextColor(name, AppTheme::textPrimary2());
    column->addWidget(name);
    auto *sub = new DataLabel(card);
    sub->setObjectName(QStringLiteral("appCardSub"));
    sub->setText(t(app.subKey));
    sub->setAlignment(Qt::AlignHCenter);
    setTextColor(sub, AppTheme::textSecondary());
    column->addWidget(sub);

    // A store address that is not https is neither encoded nor opened.
    const bool storeOpenable = isOpenableCompanionAddress(app.android);
    const bool webOpenable = isOpenableCompanionAddress(links.webApp);
    auto *box = new RoundedPanel(AppTheme::color(Semantic::onColour),
                                 AppTheme::color(Semantic::qrEdge), 10, card);
    box->setObjectName(QStringLiteral("appCardQrBox"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(kQrMargin, kQrMargin, kQrMargin, kQrMargin);
    // The code and the Play button depend on the same flag: an address that fails the check leaves
    // the code's text empty and the button disabled.
    auto *qr = new QrView(storeOpenable ? app.android : QString(), kQrSide, box);
    qr->setObjectName(QStringLiteral("appCardQr"));
    boxLayout->addWidget(qr);
    column->addWidget(box, 0, Qt::AlignHCenter);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QPushButton *play = makeButton(ButtonRole::primary, QStringLiteral("appCardPlay"),
                                   QStringLiteral("Play"), card);
    play->setIcon(
            AppIcons::named(QStringLiteral("android")).icon(AppTheme::color(Semantic::darkInk)));
    // The disabled colour is written with HexArgb because the plain name() drops the alpha, and
    // the button would then keep its full green.
    play->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                           " border-radius: 10px; padding: 8px 12px;"
                           " font-weight: 600; }"
                           "QPushButton:disabled { background: %3; }")
                    .arg(AppTheme::color(Semantic::storeGreen).name(),
                         AppTheme::color(Semantic::darkInk).name(),
                         AppTheme::color(Semantic::storeGreen, 90).name(QColor::HexArgb)));
    play->setMinimumHeight(AppTheme::kMinTouchSize);
    play->setEnabled(storeOpenable);
    // The address is copied into the handler, since `app` refers to an element of the list being
    // looped over and must not be used once the loop has moved on.
    connect(play, &QPushButton::clicked, this, [this, address = app.android] { open(address); });
    buttons->addWidget(play, 1);
    QPushButton *ios = makeButton(ButtonRole::secondary, QStringLiteral("appCardIos"),
                                  QStringLiteral("iOS"), card);
    ios->setIcon(AppIcons::named(QStringLiteral("phone_iphone")).icon(AppTheme::control()));
    // Independent of the store address: a card whose Play button is disabled can still open the
    // web application.
    ios->setEnabled(webOpenable);
    connect(ios, &QPushButton::clicked, this, [this, address = links.webApp] { open(address); });
    buttons->addWidget(ios, 1);
    column->addLayout(buttons);
    return card;
}

void AppDownloadDialog::open(const QString &address)
{
    // An empty std::function throws when called, hence the second test. The address is trimmed
    // below because strict parsing does not accept spaces around it.
    if (!isOpenableCompanionAddress(address) || !m_opener)
        return;
    // A failure to open is not reported: the dialog simply stays.
    (void)m_opener(QUrl(address.trimmed(), QUrl::StrictMode));
}

AppDialog *AppDownloadDialog::show(QWidget *context, std::function<void()> closed)
{
    return show(
            context, CompanionAppLinks::fromEnvironment(),
            [](const QUrl &url) { return QDesktopServices::openUrl(url); }, std::move(closed));
}

AppDialog *AppDownloadDialog::show(QWidget *context, const CompanionAppLinks &links, Opener opener,
                                   std::function<void()> closed)
{
    // The builder holds its own copies of the links and the opener, so it does not depend on the
    // caller's objects when it runs. The opener is copied into the dialog, as captures are const
    // in a lambda that is not mutable.
    return openAppDialog(
            [links, opener = std::move(opener)](AppDialog &dialog) -> QWidget * {
                return new AppDownloadDialog(dialog, links, opener);
            },
            context,
            [closed = std::move(closed)](const std::optional<QVariant> &) {
                // The dialog's result is ignored, so each way of closing counts the same. The
                // callback is empty by default and is tested before the call.
                if (closed)
                    closed();
            });
}

} // namespace velmora::pos
