/*
 * Shows the combos as a grid of painted cards under a strip of category chips and opens the
 * editors through callbacks. Three feeds drive it: a change of the categories rebuilds the chips
 * and then the grid, a change of the combos or products only the grid. Both halves read
 * m_selected, where nullopt stands for all categories, and rebuildChips may clear it, so it runs
 * before refreshGrid. refreshGrid filters the combos, fills the model and picks the page, and the
 * delegate paints from the model's rows. Chips and cards tell a tap from a hold with a timer.
 */
#include "CombosListScreen.h"

#include "CatalogEditorParts.h"
#include "ComboCategoryEditDialog.h"
#include "ComboEditScreen.h"
#include "ComboListModel.h"

#include "theme/TextScale.h"
#include "core/catalog/CatalogFeeds.h"
#include "core/catalog/ComboCategoriesFeed.h"
#include "core/catalog/CombosFeed.h"
#include "core/catalog/ComboEditorInput.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "core/router/AppRouter.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/cat.h"
#include "platform/i18n/keys/common.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/LoadStates.h"
#include "uikit/NetworkImage.h"
#include "uikit/PageFrame.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetHelpers.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Milliseconds a press must last to count as a hold. The chips and the grid share it, so both
// answer at the same moment.
constexpr int kHoldMs = 500;
// Height left for the chips themselves; the strip adds 12 above and 12 below, 80 in all.
constexpr int kChipBand = 56;
// Distance from the edge of the grid area to the visible cards, part of which the cells supply
// themselves.
constexpr int kGridMargin = 16;
// Used twice: columnCount derives the number of columns from it, and layoutGrid caps the computed
// width with it.
constexpr int kCardMaxWidth = 280;

QColor comboPink()
{
    return AppTheme::color(Semantic::combo);
}

// Centres the glyph on the area without scaling or clipping it, so size may differ from the area's
// own size. A 48 glyph in an area centred at x 140 starts at 116. The ratio is the device's pixel
// ratio, needed to render the glyph at the screen's resolution.
void drawIcon(QPainter &p, const QString &name, const QRectF &area, int size, const QColor &ink,
              qreal ratio)
{
    const QPixmap glyph = AppIcons::named(name).pixmap(size, ink, ratio);
    p.drawPixmap(QPointF(area.center().x() - size / 2.0, area.center().y() - size / 2.0), glyph);
}

} // namespace

// Wires the screen to the running application. The callbacks keep references to data and router,
// which must therefore outlive the returned sources, while services is copied into them. The
// initialisers go by position, so their order has to follow the fields of CombosListSources.
CombosListSources liveCombosListSources(SellingScreenData &data,
                                        const CatalogEditorServices &services, AppRouter &router)
{
    return {data.allComboCategories(),
            data.allCombos(),
            data.allProducts(),
            services.pictureLoader,
            [&data, services](QWidget *context, std::optional<ComboEntity> combo,
                              std::optional<QString> category) {
                ComboEditScreen::show(context, data, services, std::move(combo),
                                      std::move(category));
            },
            [&data, services](QWidget *context, std::optional<ComboCategoryEntity> category) {
                ComboCategoryEditDialog::show(context, data, services, std::move(category));
            },
            [&router] {
                // With nothing to return to, for example when this screen is the first on the
                // stack, back leads to the selling page instead of doing nothing.
                if (router.canPop())
                    router.pop();
                else
                    router.go(QStringLiteral("/pos"));
            }};
}

// ---------------------------------------------------------------------------

ComboChip::ComboChip(const QString &objectName, const QString &label, const QString &icon,
                     QColor colour, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_colour(colour)
    , m_hold(new QTimer(this))
{
    setObjectName(objectName);
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(AppTheme::kMinTouchSize);
    // One timer run per press: it fires once if the button is still down after kHoldMs, and a
    // release before that stops it.
    m_hold->setSingleShot(true);
    m_hold->setInterval(kHoldMs);
    connect(m_hold, &QTimer::timeout, this, [this] {
        // Set before the signal goes out, so that the release that follows is already known to
        // belong to a hold and gives no tap.
        m_heldFired = true;
        emit held();
    });
}

void ComboChip::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void ComboChip::setInactive(bool inactive)
{
    m_inactive = inactive;
    update();
}

// The sum mirrors paintEvent from left to right: padding 16, icon 16, space 6, the name, padding
// 16. A name 50 wide gives 104. The font set here must stay the one used for painting, or names
// get cut or leave a hole.
QSize ComboChip::sizeHint() const
{
    QFont font = this->font();
    font.setPixelSize(TextScale::pixels(13));
    font.setBold(true);
    const int text = QFontMetrics(font).horizontalAdvance(this->text());
    return {16 + 16 + 6 + text + 16, AppTheme::kMinTouchSize};
}

void ComboChip::mousePressEvent(QMouseEvent *event)
{
    // A hold leaves the flag set, so each new press clears it; otherwise the first tap after a
    // hold would be swallowed.
    m_heldFired = false;
    m_hold->start();
    QAbstractButton::mousePressEvent(event);
}

void ComboChip::mouseReleaseEvent(QMouseEvent *event)
{
    // A release after 200 ms finds the flag clear and becomes a tap; one after 700 ms finds it set
    // at 500 ms and is ignored. Sliding off the chip before letting go gives no tap either.
    const bool wasHeld = m_heldFired;
    m_hold->stop();
    QAbstractButton::mouseReleaseEvent(event);
    if (!wasHeld && rect().contains(event->position().toPoint()))
        emit tapped();
}

void ComboChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pill is 9 lower than the widget, so the touch area reaches beyond what is drawn. The
    // half pixels keep its antialiased edge inside the widget.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 4.5, -0.5, -4.5);
    QColor fill = m_colour;
    if (!m_selected)
        fill = AppTheme::mix(AppTheme::surface(), m_colour, 0.10);
    // An inactive chip is faded, but its name stays readable.
    if (m_inactive)
        p.setOpacity(0.45);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(pill, 20, 20);
    // The ink is worked out against the fill chosen above, so the fill has to be settled first. A
    // selected chip starts from the colour for text on controls, an unselected one from its own
    // colour.
    const QColor ink = m_selected
            ? AppTheme::withContrast(AppTheme::onControl(), AppTheme::textPrimary2(), {fill}, 4.5)
            : AppTheme::withContrast(m_colour, AppTheme::textPrimary2(), {fill}, 4.5);
    const QRectF iconArea(pill.left() + 16, pill.center().y() - 8, 16, 16);
    // The block sign replaces the category's icon, so an inactive chip is not told apart by fading
    // alone.
    drawIcon(p, m_inactive ? QStringLiteral("block") : m_icon, iconArea, 16, ink,
             devicePixelRatioF());
    // The fading must end here, after the pill and icon and before the name; the inactive name
    // gets the secondary text colour instead.
    p.setOpacity(1.0);
    QFont font = this->font();
    font.setPixelSize(TextScale::pixels(13));
    font.setBold(true);
    p.setFont(font);
    p.setPen(m_inactive ? AppTheme::textSecondary() : ink);
    p.drawText(QRectF(iconArea.right() + 6, pill.top(), pill.right() - iconArea.right() - 6,
                      pill.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---------------------------------------------------------------------------

ComboListCardDelegate::ComboListCardDelegate(NetworkImageLoader &loader, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_loader(loader)
{
}

// Paints one card from its row in the model, top to bottom: picture with its pills, name,
// components, then price and status. The painter is shared with the other cells, so everything set
// here lies between save and restore.
void ComboListCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // The row data is not offered through roles, so the delegate needs the model itself. With
    // another model, such as a proxy in between, the cast gives null and the cell stays blank.
    const auto *model = qobject_cast<const ComboListModel *>(index.model());
    if (!model)
        return;
    const ComboListModel::Row &row = model->row(index.row());
    const ComboEntity &combo = row.combo;
    const qreal ratio = painter->device()->devicePixelRatioF();
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Applies to all that follows until restore, so an inactive card is faded as a whole, its
    // pills and border included.
    if (!combo.isActive())
        p.setOpacity(0.45);
    // The card sits half a gap inside its cell, so two neighbouring cards end up a full gap apart.
    // Its width is the one layoutGrid handed over, not the cell's.
    const QRectF card(option.rect.left() + kGap / 2.0, option.rect.top() + kGap / 2.0, m_width,
                      kCardHeight);
    QPainterPath outline;
    outline.addRoundedRect(card, 14, 14);
    p.fillPath(outline, AppTheme::surface());
    // The clip cuts the square corners of the picture to the card's rounding, so it has to be set
    // before the picture is drawn.
    p.setClipPath(outline);

    const QColor pink = comboPink();
    // A 16:9 strip across the top: a card 280 wide gets a picture 157.5 high. What is left of
    // kCardHeight below it holds the texts, so wider cards leave them less room.
    const QRectF picture(card.left(), card.top(), card.width(), card.width() * 9.0 / 16.0);
    const QString url = combo.imageUrl().value_or(QString());
    // A null pixmap, whether there is no address or no picture to give yet, leads to the tinted
    // placeholder. The loader's ready signal repaints the grid, and this line then asks again.
    const QPixmap image = url.isEmpty() ? QPixmap() : m_loader.pixmap(url, picture.size().toSize());
    if (!image.isNull()) {
        // The pixmap's width is in device pixels while the painter works in logical ones. At a
        // ratio of 2, a pixmap of 560 is 280 wide on the card, and 560 / (2 * 2) gives the half of
        // it, 140.
        p.drawPixmap(
                QPointF(picture.center().x() - image.width() / (2 * image.devicePixelRatio()),
                        picture.center().y() - image.height() / (2 * image.devicePixelRatio())),
                image);
    } else {
        QColor tint = pink;
        tint.setAlphaF(0.10);
        p.fillRect(picture, tint);
        drawIcon(p, QStringLiteral("dinner_dining"), picture, 48, pink, ratio);
    }

    QFont small = option.font;
    small.setPixelSize(TextScale::pixels(11));
    small.setBold(true);
    // The item count at the bottom right of the picture.
    {
        // Counts every component of the combo, so it can be higher than the number of names listed
        // further down, which covers active products only.
        const QString count = QString::number(row.itemCount) + t(tr::catComboItemsCountSuffix);
        const QFontMetricsF metrics(small);
        // Placed from the right edge inwards, so a longer text grows to the left: a text 40 wide
        // gives a pill 56 wide that ends 8 before the picture's edge.
        const QRectF pill(picture.right() - 8 - metrics.horizontalAdvance(count) - 16,
                          picture.bottom() - 8 - 22, metrics.horizontalAdvance(count) + 16, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(pink);
        p.drawRoundedRect(pill, 11, 11);
        p.setFont(small);
        p.setPen(AppTheme::surface());
        p.drawText(pill, Qt::AlignCenter, count);
    }
    // "Not active" at the top left.
    if (!combo.isActive()) {
        const QString label = t(tr::catNotActive);
        const QFontMetricsF metrics(small);
        // The width adds up padding 8, icon 12, space 4, the label and padding 8, so a label 60
        // wide makes 92. The text below is shifted by the same 8 + 12 + 4; change them together.
        const QRectF pill(picture.left() + 8, picture.top() + 8,
                          8 + 12 + 4 + metrics.horizontalAdvance(label) + 8, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::shade(166));
        p.drawRoundedRect(pill, 11, 11);
        // The light one of the palette's two grounds, on the dark pill.
        const QColor dark = AppTheme::shade(255);
        const QColor ink = AppTheme::contrast(AppTheme::surface(), dark)
                        >= AppTheme::contrast(AppTheme::textPrimary2(), dark)
                ? AppTheme::surface()
                : AppTheme::textPrimary2();
        drawIcon(p, QStringLiteral("block"), QRectF(pill.left() + 8, pill.top() + 5, 12, 12), 12,
                 ink, ratio);
        p.setFont(small);
        p.setPen(ink);
        p.drawText(pill.adjusted(8 + 12 + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
    }

    // Starts 10 under the picture and ends 12 above the card's lower edge, hence the 22 taken from
    // the height.
    const QRectF text = QRectF(card.left() + 12, picture.bottom() + 10, card.width() - 24,
                               card.bottom() - picture.bottom() - 22);
    QFont nameFont = option.font;
    nameFont.setPixelSize(TextScale::pixels(15));
    nameFont.setWeight(QFont::ExtraBold);
    p.setFont(nameFont);
    p.setPen(AppTheme::textPrimary2());
    const QFontMetricsF nameMetrics(nameFont);
    // The name has a single line and is cut with an ellipsis, so the lines below keep their place
    // whatever its length.
    p.drawText(QRectF(text.left(), text.top(), text.width(), nameMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(combo.name(), Qt::ElideRight, text.width()));
    // Without labels the line is left out, and the price stays where it is because it is placed
    // from the bottom.
    if (!row.labels.isEmpty()) {
        QFont parts = option.font;
        parts.setPixelSize(TextScale::pixels(11));
        p.setFont(parts);
        p.setPen(AppTheme::textSecondary());
        const QFontMetricsF metrics(parts);
        // Two and a half line heights give two wrapped lines some slack. On a card 280 wide the
        // text is 256 wide, so the names are elided at 256 * 2 - 8 = 504 before they are wrapped.
        const QRectF area(text.left(), text.top() + nameMetrics.height() + 2, text.width(),
                          metrics.height() * 2.5);
        const QString joined = row.labels.join(QStringLiteral(" • "));
        // Two lines at most: the rest is cut with an ellipsis.
        p.drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                   metrics.elidedText(joined, Qt::ElideRight, text.width() * 2 - 8));
    }
    // The price and the status.
    QFont priceFont = option.font;
    priceFont.setPixelSize(TextScale::pixels(16));
    priceFont.setWeight(QFont::ExtraBold);
    p.setFont(priceFont);
    p.setPen(AppTheme::signalText(pink));
    // Anchored to the bottom of the text area, so prices and statuses line up across a row of
    // cards. A price of 12.5 reads 12.50.
    const QRectF bottom(text.left(), text.bottom() - 22, text.width(), 22);
    p.drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
               QString::number(combo.price(), 'f', 2) + QStringLiteral(" ₼"));
    const QString status = combo.isActive() ? t(tr::catActive) : t(tr::catInactive);
    const QColor statusInk = combo.isActive() ? AppTheme::success() : AppTheme::textSecondary();
    p.setFont(small);
    // The status is measured first because its icon stands to the left of it: 18 back from the
    // text, 14 of them for the icon and 4 for the space.
    const qreal statusWidth = QFontMetricsF(small).horizontalAdvance(status);
    p.setPen(statusInk);
    p.drawText(QRectF(bottom.right() - statusWidth, bottom.top(), statusWidth, bottom.height()),
               Qt::AlignRight | Qt::AlignVCenter, status);
    drawIcon(p, combo.isActive() ? QStringLiteral("check_circle") : QStringLiteral("block"),
             QRectF(bottom.right() - statusWidth - 18, bottom.center().y() - 7, 14, 14), 14,
             statusInk, ratio);

    // The border is stroked along the card's outline, so half of the pen falls outside it; with
    // the clip still on, that half would be cut away. It comes last so that the picture does not
    // cover it.
    p.setClipping(false);
    p.setPen(QPen(AppTheme::borderColor(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.restore();
}

// ---------------------------------------------------------------------------

CombosListScreen::CombosListScreen(CombosListSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    // The order of construction matters. The feeds are connected and the first rebuildChips and
    // refreshGrid run at the very end, because they use the pages, the model, the delegate and the
    // floating button made before.
    setObjectName(QStringLiteral("combosList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // On the surface of the chip strip under it.
    column->addWidget(makePageTopBar(QStringLiteral("combosList"), t(tr::catComboMenu),
                                     m_sources.back, this, {.ground = AppTheme::surface()})
                              .bar);

    // The chip strip.
    auto *band = new QWidget(this);
    band->setAutoFillBackground(true);
    QPalette bandPalette = band->palette();
    bandPalette.setColor(QPalette::Window, AppTheme::surface());
    band->setPalette(bandPalette);
    // A fixed height keeps the grid from jumping when the strip changes between loading, error and
    // chips.
    band->setFixedHeight(kChipBand + 24);
    auto *bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(0, 12, 0, 12);
    auto *chipHolder = new QWidget(band);
    m_chipArea.emplace(chipHolder);
    QWidget *chipLoading = comboBusyMark(chipHolder);
    m_chipError = new DataLabel(chipHolder);
    m_chipError->setObjectName(QStringLiteral("combosListCategoriesError"));
    m_chipError->setAlignment(Qt::AlignCenter);
    setTextColor(m_chipError, AppTheme::signalText(AppTheme::color(Semantic::danger)));
    auto *chipScroll = new QScrollArea(chipHolder);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_chips = new QWidget(chipScroll);
    m_chips->setObjectName(QStringLiteral("combosListChips"));
    m_chips->setMinimumHeight(AppTheme::kMinTouchSize + 4);
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(12, 0, 12, 0);
    m_chipRow->setSpacing(8);
    chipScroll->setWidget(m_chips);
    // The strip registers no empty page: without any category it still shows the chip for all and
    // the button for a new one.
    m_chipArea->setPage(LoadStates::State::loading, chipLoading);
    m_chipArea->setPage(LoadStates::State::failed, m_chipError);
    m_chipArea->setPage(LoadStates::State::content, chipScroll);
    bandLayout->addWidget(chipHolder);
    column->addWidget(band);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("QFrame { background: %1; border: none; }")
                                   .arg(AppTheme::borderColor().name()));
    column->addWidget(divider);

    // The grid.
    auto *gridHolder = new QWidget(this);
    m_gridArea.emplace(gridHolder);
    QWidget *gridLoading = comboBusyMark(gridHolder);
    m_gridError = new DataLabel(gridHolder);
    m_gridError->setObjectName(QStringLiteral("combosListError"));
    m_gridError->setAlignment(Qt::AlignCenter);
    m_gridError->setWordWrap(true);
    m_gridError->setContentsMargins(24, 24, 24, 24);
    setTextColor(m_gridError, AppTheme::textSecondary());

    auto *emptyBox = new QWidget;
    emptyBox->setMaximumWidth(360);
    auto *emptyLayout = new QVBoxLayout(emptyBox);
    emptyLayout->setSpacing(10);
    QColor tint = comboPink();
    tint.setAlphaF(0.10);
    auto *square = new RoundedPanel(tint, QColor(), 16, emptyBox);
    square->setFixedSize(64, 64);
    auto *squareLayout = new QVBoxLayout(square);
    auto *squareIcon = new QLabel(square);
    squareIcon->setPixmap(AppIcons::named(QStringLiteral("dinner_dining"))
                                  .pixmap(32, comboPink(), devicePixelRatioF()));
    squareIcon->setAlignment(Qt::AlignCenter);
    squareLayout->addWidget(squareIcon);
    m_emptyTitle = new QLabel(emptyBox);
    m_emptyTitle->setObjectName(QStringLiteral("combosListEmptyTitle"));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setWordWrap(true);
    setTextStyle(m_emptyTitle, 18, QFont::ExtraBold);
    setTextColor(m_emptyTitle, AppTheme::textPrimary2());
    m_emptyBody = new QLabel(emptyBox);
    m_emptyBody->setObjectName(QStringLiteral("combosListEmptyBody"));
    m_emptyBody->setAlignment(Qt::AlignCenter);
    m_emptyBody->setWordWrap(true);
    setTextStyle(m_emptyBody, 13);
    setTextColor(m_emptyBody, AppTheme::textSecondary());
    emptyLayout->addWidget(square, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(m_emptyTitle);
    emptyLayout->addWidget(m_emptyBody);
    QWidget *empty = centred(emptyBox, gridHolder);

    m_grid = new QListView(gridHolder);
    m_grid->setObjectName(QStringLiteral("combosListGrid"));
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setFlow(QListView::LeftToRight);
    m_grid->setWrapping(true);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    // All cards share one size, which spares the view from asking the delegate about each item.
    m_grid->setUniformItemSizes(true);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The cards' width follows the grid's own width.
    m_grid->viewport()->installEventFilter(this);
    m_model = new ComboListModel(this);
    m_delegate = new ComboListCardDelegate(m_sources.pictures, this);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(m_delegate);
    // The loader may deliver a picture long after its card was painted. A repaint of the viewport
    // is enough, as the delegate asks the loader on each paint. With the viewport as receiver, the
    // connection ends with it.
    connect(&m_sources.pictures, &NetworkImageLoader::ready, m_grid->viewport(),
            qOverload<>(&QWidget::update));
    m_gridHold = new QTimer(this);
    m_gridHold->setSingleShot(true);
    m_gridHold->setInterval(kHoldMs);
    connect(m_gridHold, &QTimer::timeout, this, [this] {
        // The rows may have been replaced while the button was down, so the index is checked again
        // when the timer fires.
        if (!m_gridPressed.isValid())
            return;
        m_gridHeld = true;
        holdCombo(m_gridPressed.row());
    });
    // Press, timer and click work together as on the chips. Released at 200 ms, the click stops
    // the timer and counts as a tap; held for 700 ms, the timer opens the combo at 500 ms and the
    // click that follows is dropped.
    connect(m_grid, &QListView::pressed, this, [this](const QModelIndex &index) {
        m_gridPressed = index;
        m_gridHeld = false;
        m_gridHold->start();
    });
    connect(m_grid, &QListView::clicked, this, [this](const QModelIndex &index) {
        m_gridHold->stop();
        if (!m_gridHeld && index.isValid())
            tapCombo(index.row());
        m_gridHeld = false;
    });

    m_gridArea->setPage(LoadStates::State::loading, gridLoading);
    m_gridArea->setPage(LoadStates::State::failed, m_gridError);
    m_gridArea->setPage(LoadStates::State::empty, empty);
    // The margin around the cards: the cells carry half a gap on each side.
    auto *gridFrame = new QWidget(gridHolder);
    auto *gridFrameLayout = new QVBoxLayout(gridFrame);
    // The cells add the missing half gap. With a gap of 12, for instance, the frame would take 10
    // and the cell 6, which makes the 16 of kGridMargin. At the bottom there is no margin, so
    // cards scroll right to the edge.
    const int frameMargin = kGridMargin - ComboListCardDelegate::kGap / 2;
    gridFrameLayout->setContentsMargins(frameMargin, frameMargin, frameMargin, 0);
    gridFrameLayout->addWidget(m_grid);
    m_gridArea->setPage(LoadStates::State::content, gridFrame);
    column->addWidget(gridHolder, 1);

    // Floats over the grid outside any layout, so placeNewComboButton has to position it by hand.
    m_newCombo = makeButton(ButtonRole::accent, QStringLiteral("combosListNewCombo"),
                            t(tr::catComboNew), this);
    const QColor onPink = AppTheme::withContrast(AppTheme::onControl(), AppTheme::textPrimary2(),
                                                 {comboPink()}, 4.5);
    m_newCombo->setIcon(AppIcons::named(QStringLiteral("add")).icon(onPink));
    m_newCombo->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2;"
                                             " border: none; border-radius: 16px;"
                                             " padding: 12px 20px; font-weight: 700; }")
                                      .arg(comboPink().name(), onPink.name()));
    m_newCombo->setMinimumHeight(AppTheme::kMinTouchSize + 8);
    connect(m_newCombo, &QPushButton::clicked, this, [this] { newCombo(); });

    // Chips first: rebuildChips may drop a selection that is gone, and the grid must be filtered
    // by what remains.
    connect(&m_sources.categories, &Observable::changed, this, [this] {
        rebuildChips();
        refreshGrid();
    });
    connect(&m_sources.combos, &Observable::changed, this, [this] { refreshGrid(); });
    connect(&m_sources.products, &Observable::changed, this, [this] { refreshGrid(); });
    // The feeds may already hold data and then give no signal for it, so the first fill is done
    // directly.
    rebuildChips();
    refreshGrid();
}

// Rebuilds the whole strip from the categories feed. Data wins over an error: once categories are
// there, a failed reload leaves the chips in place, and the error shows only when there is nothing
// else to show.
void CombosListScreen::rebuildChips()
{
    const auto &state = m_sources.categories.state();
    // Whether a combo can be added depends on the categories, so the button waits until they are
    // loaded.
    m_newCombo->setVisible(state.hasData());
    if (!state.hasData()) {
        if (state.hasError()) {
            m_chipError->setText(t(tr::commonErrorPrefix) + QStringLiteral(": ") + state.error);
            m_chipArea->show(LoadStates::State::failed);
        } else {
            m_chipArea->show(LoadStates::State::loading);
        }
        return;
    }
    // A selected category that is gone: back to all (an empty page helps nobody).
    if (m_selected
        && std::none_of(state.value.begin(), state.value.end(),
                        [&](const ComboCategoryEntity &c) { return c.id() == *m_selected; }))
        m_selected.reset();

    // takeAt passes on the layout item but not the widget in it, so both are deleted. The stretch
    // at the end has no widget, and deleting null does nothing. An empty row returns null and ends
    // the loop.
    while (QLayoutItem *item = m_chipRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto *all = new ComboChip(QStringLiteral("combosListChipAll"), t(tr::catCategoryAll),
                              QStringLiteral("apps"), comboPink(), m_chips);
    all->setSelected(!m_selected);
    connect(all, &ComboChip::tapped, this, [this] { select(std::nullopt); });
    m_chipRow->addWidget(all);
    for (const ComboCategoryEntity &category : state.value) {
        auto *chip = new ComboChip(QStringLiteral("combosListChip_") + category.id(),
                                   category.name(), QStringLiteral("dinner_dining"),
                                   comboCategoryColorOf(category.color()), m_chips);
        chip->setSelected(m_selected && *m_selected == category.id());
        chip->setInactive(!category.isActive());
        // The category is captured by value, as the feed's list may be replaced while the chip
        // lives. An inactive category cannot be selected: a tap only explains why and leaves the
        // grid as it was.
        connect(chip, &ComboChip::tapped, this, [this, category] {
            if (category.isActive())
                select(category.id());
            else
                showInactiveCategory(category.name());
        });
        // Holding opens the editor for inactive categories too, which is how one can be reached
        // here.
        connect(chip, &ComboChip::held, this, [this, category] {
            if (m_sources.openCategory)
                m_sources.openCategory(this, category);
        });
        m_chipRow->addWidget(chip);
    }
    QPushButton *add = makeButton(ButtonRole::secondary, QStringLiteral("combosListNewCategory"),
                                  t(tr::catCategoryNewChip), m_chips);
    const QColor addInk = AppTheme::signalText(comboPink());
    add->setIcon(AppIcons::named(QStringLiteral("add")).icon(addInk));
    add->setFixedHeight(AppTheme::kMinTouchSize);
    add->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1;"
                                      " border-radius: 20px; padding: 6px 14px;"
                                      " background: transparent; }")
                               .arg(addInk.name()));
    connect(add, &QPushButton::clicked, this, [this] {
        // No category passed means a new one.
        if (m_sources.openCategory)
            m_sources.openCategory(this, std::nullopt);
    });
    m_chipRow->addWidget(add);
    m_chipRow->addStretch();
    m_chipArea->show(LoadStates::State::content);
    placeNewComboButton();
}

// Takes nullopt for all categories. The chips are built anew, as the selected look is set only
// when they are made.
void CombosListScreen::select(std::optional<QString> categoryId)
{
    m_selected = std::move(categoryId);
    rebuildChips();
    refreshGrid();
}

// Brings the grid in line with the feeds and the selection. Only the combos are required: as long
// as they are missing, the loading or error page shows and the model keeps its rows.
void CombosListScreen::refreshGrid()
{
    const auto &combos = m_sources.combos.state();
    if (!combos.hasData()) {
        if (combos.hasError()) {
            m_gridError->setText(t(tr::catCombosLoadFailedPrefix) + QLatin1Char('\n')
                                 + combos.error);
            m_gridArea->show(LoadStates::State::failed);
        } else {
            m_gridArea->show(LoadStates::State::loading);
        }
        return;
    }
    QList<ComboEntity> shown;
    for (const ComboEntity &combo : combos.value)
        if (!m_selected || combo.categoryId() == m_selected)
            shown << combo;
    // Product names are an extra. Until the products load, the map stays empty and the cards
    // appear anyway; the products' change signal then runs this again.
    QHash<QString, QString> names;
    const auto &products = m_sources.products.state();
    if (products.hasData())
        for (const ProductEntity &product : products.value)
            names.insert(product.id(), product.name());
    // Runs before the test for an empty list, so that rows of the previous selection do not stay
    // in the model behind the empty page.
    m_model->setCombos(shown, names);
    if (!shown.isEmpty()) {
        m_gridArea->show(LoadStates::State::content);
        layoutGrid();
        return;
    }
    // Three cases: categories not loaded gives a title only, as nothing can be advised yet; no
    // category at all asks for one first; otherwise the title depends on whether a category is
    // selected.
    const auto &categories = m_sources.categories.state();
    if (!categories.hasData()) {
        m_emptyTitle->setText(t(tr::catEmptyNoCombosAllTitle));
        m_emptyBody->clear();
    } else if (categories.value.isEmpty()) {
        m_emptyTitle->setText(t(tr::catEmptyNoComboCategoriesTitle));
        m_emptyBody->setText(t(tr::catEmptyNoComboCategoriesBody));
    } else {
        m_emptyTitle->setText(m_selected ? t(tr::catEmptyNoCombosCategoryTitle)
                                         : t(tr::catEmptyNoCombosAllTitle));
        m_emptyBody->setText(t(tr::catEmptyNoCombosBody));
    }
    // A cleared body is hidden, or it would still take up its place and spacing in the box.
    m_emptyBody->setVisible(!m_emptyBody->text().isEmpty());
    m_gridArea->show(LoadStates::State::empty);
}

// Rounding up prefers one more column over cards wider than the maximum. Supposing a gap of 16 and
// 1000 inside, 1000 / 296 is 3.4, so there are 4 columns. The result is at least 1, even before
// the grid has a real width.
int CombosListScreen::columnCount() const
{
    // The width inside the margin; each column takes a card of at most 280 and a gap.
    const int inside = std::max(1, m_grid->viewport()->width() - ComboListCardDelegate::kGap);
    return std::max(1,
                    int(std::ceil(double(inside) / (kCardMaxWidth + ComboListCardDelegate::kGap))));
}

// Shares the width among the columns. Supposing a gap of 16 and 1000 inside, 4 columns leave (1000
// - 48) / 4 = 238 for each card. With 592 inside, 2 columns would give 288, which is why the
// maximum is applied again; 120 is the floor for a very narrow grid.
void CombosListScreen::layoutGrid()
{
    const int columns = columnCount();
    // One gap is taken off for the two half gaps at the outer edges; the gaps between the columns
    // come off in the next step.
    const int inside = std::max(1, m_grid->viewport()->width() - ComboListCardDelegate::kGap);
    const int width = (inside - ComboListCardDelegate::kGap * (columns - 1)) / columns;
    m_delegate->setCardWidth(std::min(kCardMaxWidth, std::max(120, width)));
    // The size is asked for without an item, so the delegate must be able to answer from the card
    // width just set.
    m_grid->setGridSize(m_delegate->sizeHint({}, {}));
    m_grid->doItemsLayout();
}

void CombosListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutGrid();
    placeNewComboButton();
}

// The viewport also changes width without the screen being resized, for example when a scroll bar
// appears. The filter is installed before the delegate exists, hence the test for it. The event is
// passed on, not consumed.
bool CombosListScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (m_delegate && watched == m_grid->viewport() && event->type() == QEvent::Resize)
        layoutGrid();
    return QWidget::eventFilter(watched, event);
}

// Keeps the button 24 from the lower right corner. adjustSize comes first because the position
// depends on the button's size, and raise keeps it above the grid.
void CombosListScreen::placeNewComboButton()
{
    m_newCombo->adjustSize();
    m_newCombo->move(width() - m_newCombo->width() - 24, height() - m_newCombo->height() - 24);
    m_newCombo->raise();
}

void CombosListScreen::tapCombo(int row)
{
    // The row comes from an index the view reported, so it is checked against the rows the model
    // has now.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // A copy, not a reference: the editor may lead to a change of the combos, and setCombos then
    // replaces the rows the reference would point into.
    const ComboEntity combo = m_model->row(row).combo;
    if (combo.isActive()) {
        if (m_sources.openCombo)
            m_sources.openCombo(this, combo, combo.categoryId());
    } else {
        showInactiveCombo(combo);
    }
}

// Unlike a tap, a hold opens the editor whether or not the combo is active.
void CombosListScreen::holdCombo(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const ComboEntity combo = m_model->row(row).combo;
    if (m_sources.openCombo)
        m_sources.openCombo(this, combo, combo.categoryId());
}

// A combo needs an active category, so without one the user is first led to create it. Categories
// that are not loaded count as none. The selected category goes along as the editor's starting
// choice, or nullopt when all are shown.
void CombosListScreen::newCombo()
{
    const auto &state = m_sources.categories.state();
    const bool anyActive = state.hasData()
            && std::any_of(state.value.begin(), state.value.end(),
                           [](const ComboCategoryEntity &c) { return c.isActive(); });
    if (!anyActive) {
        promptCreateCategoryFirst();
        return;
    }
    if (m_sources.openCombo)
        m_sources.openCombo(this, std::nullopt, m_selected);
}

// Offers two ways out: Close gives false, Create gives true and goes on to the category editor.
void CombosListScreen::promptCreateCategoryFirst()
{
    // The answer arrives after this method has returned, and the screen may be gone by then; the
    // pointer turns null in that case.
    QPointer<CombosListScreen> self(this);
    openAppDialogOf<bool>(
            [](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("combosListCreateCategoryFirst"));
                content->setMaximumWidth(460);
                DialogScaffold scaffold(*content, dialog);
                scaffold.setTitle(t(tr::catCreateCategoryFirstTitle));
                auto *text = new DataLabel(t(tr::catCreateCategoryFirstBody), content);
                text->setWordWrap(true);
                scaffold.body()->addWidget(text);
                scaffold.actions()->addStretch();
                scaffold.addClosingAction(ButtonRole::secondary,
                                          QStringLiteral("combosListCreateCategoryFirstClose"),
                                          t(tr::commonClose), false);
                scaffold.addClosingAction(ButtonRole::accent,
                                          QStringLiteral("combosListCreateCategoryFirstCreate"),
                                          t(tr::catCreateCategory), true);
                return content;
            },
            this,
            [self](std::optional<bool> create) {
                // No answer at all is treated like Close.
                if (self && create.value_or(false) && self->m_sources.openCategory)
                    self->m_sources.openCategory(self, std::nullopt);
            });
}

void CombosListScreen::showInactiveCategory(const QString &name)
{
    TopToast::showSnack(this,
                        SnackBar{.content = QLatin1Char('"') + name + QLatin1Char('"')
                                         + t(tr::catInactiveCategorySnackSuffix),
                                 .backgroundColor = AppTheme::color(Semantic::neutral)});
}

// Names the combo and offers to edit it, so an inactive card leads to the editor in two steps. The
// action may be pressed after the screen has closed, so it holds a guarded pointer and its own
// copy of the combo.
void CombosListScreen::showInactiveCombo(const ComboEntity &combo)
{
    QPointer<CombosListScreen> self(this);
    TopToast::showSnack(this,
                        SnackBar{.content = QLatin1Char('"') + combo.name() + QLatin1Char('"')
                                         + t(tr::catInactiveComboSnackSuffix),
                                 .backgroundColor = AppTheme::color(Semantic::neutral),
                                 .action = SnackBarAction{.label = t(tr::catEdit),
                                                          .textColor = std::nullopt,
                                                          .onPressed = [self, combo] {
                                                              if (self && self->m_sources.openCombo)
                                                                  self->m_sources.openCombo(
                                                                          self, combo,
                                                                          combo.categoryId());
                                                          }}});
}

} // namespace velmora::pos
