/*
 * Lists fiscal receipt records as painted tiles, with status counts, filter chips, a detail dialog
 * and a retry for failed records. Data takes one path: load() asks the service for the records of
 * m_filter, and the reply fills the model and the counts. showState() then picks the page from
 * m_loading and the model's row count. The delegate reports a click as a row number, which the
 * constructor's connections turn into an entry of the model for retry() or showDetail(). A retry
 * that succeeds ends in load(), so the list is read afresh rather than patched in place.
 */
#include "features/integrations/EkassaReceiptsScreen.h"

#include "theme/TextScale.h"
#include "platform/i18n/LanguageCase.h"
#include "platform/api/FriendlyErrors.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/integrations/ekassa/EkassaService.h"
#include "orders/Money.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "features/integrations/IntegrationsStyle.h"
#include "features/integrations/IntegrationsTexts.h"
#include "platform/i18n/keys/mod.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/LoadStates.h"
#include "uikit/PullToReload.h"
#include "uikit/WidgetStyle.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// These strings are matched against a record's status, handed to the service as the filter and
// built into object names such as ekassaChip_sent, so a change to one of them reaches all three
// uses.
const QString kSent = QStringLiteral("sent");
const QString kPending = QStringLiteral("pending");
const QString kFailed = QStringLiteral("failed");

QString amountText(double amount)
{
    return Money::format(amount) + QStringLiteral(" ₼");
}

// The fixed-width font for identifiers and error text. The size goes through TextScale like the
// other sizes in the tile, so callers pass the unscaled pixel value.
QFont receiptMono(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(TextScale::pixels(pixelSize));
    return font;
}

// A row of the detail: its label and value; a copyable one has a copy button.
void addDetailRow(QGridLayout *grid, QWidget *parent, const QString &label, const QString &value,
                  const QString &name, bool copyable = false)
{
    // Read before anything is added, so that label, value and button share one row. A new
    // QGridLayout already counts one row, so the first pair lands in row 1, the next in row 2, and
    // row 0 stays empty and takes no height.
    const int row = grid->rowCount();
    auto *labelText = new DataLabel(label, parent);
    setTextStyle(labelText, 13);
    setTextColor(labelText, AppTheme::textSecondary());
    grid->addWidget(labelText, row, 0, Qt::AlignTop);
    auto *valueText = new DataLabel(value, parent);
    valueText->setObjectName(name);
    valueText->setWordWrap(true);
    valueText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Copyable values are set in the fixed-width font, the others in the normal one at DemiBold.
    // Both can also be selected with the mouse.
    if (copyable)
        valueText->setFont(receiptMono(13));
    else
        setTextStyle(valueText, 13, QFont::DemiBold);
    grid->addWidget(valueText, row, 1);
    if (!copyable)
        return;
    QToolButton *copy =
            makeBareIconButton(QString(), AppIcons::named(QStringLiteral("content_copy")),
                               AppTheme::textSecondary(), 18, parent);
    copy->setObjectName(name + QStringLiteral("Copy"));
    copy->setToolTip(t(tr::modEkassaCopy));
    // The lambda holds its own copy of the value, because the argument is a reference that need
    // not outlive this call. With parent as the context, the connection ends when the dialog's
    // content is destroyed.
    QObject::connect(copy, &QToolButton::clicked, parent, [parent, value] {
        QApplication::clipboard()->setText(value);
        IntegrationsStyle::toast(parent, t(tr::modEkassaCopied));
    });
    grid->addWidget(copy, row, 2);
}

} // namespace

EkassaStatusLook ekassaStatusLook(const QString &status)
{
    if (status == kSent)
        return {IntegrationsTexts::kStatusSent, AppTheme::accent(), QStringLiteral("check_circle")};
    if (status == kPending)
        return {IntegrationsTexts::kStatusPending, AppTheme::color(Semantic::pending),
                QStringLiteral("hourglass_empty")};
    if (status == kFailed)
        return {IntegrationsTexts::kStatusFailed, AppTheme::color(Semantic::danger),
                QStringLiteral("error")};
    // A status outside the three above still gets a look: its raw string as the word, in slate
    // with the receipt icon. A status the service adds later therefore shows up as text instead of
    // being dropped.
    return {status, AppTheme::color(Semantic::slate), QStringLiteral("receipt")};
}

// Replaces the whole list inside a model reset, so the view forgets its old rows and indexes.
// References obtained from entry() before this call no longer hold afterwards; whoever needs a
// record for longer has to copy it, as showDetail() does.
void EkassaReceiptsModel::setEntries(QList<EkassaReceiptEntry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int EkassaReceiptsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: rows exist under the invalid root index alone, and a valid parent has no
    // children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant EkassaReceiptsModel::data(const QModelIndex &index, int role) const
{
    // A negative row makes the index invalid, so checking the upper bound is enough before at(),
    // which does not tolerate a row out of range.
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const EkassaReceiptEntry &e = m_entries.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        // Order number 57 gives "#57 " followed by the status word; without an order number the
        // word stands alone. The delegate paints from entry() and not from this text, which is
        // there for accessibility and other users of the display role.
        QString text =
                e.orderNumber ? QStringLiteral("#") + *e.orderNumber + QLatin1Char(' ') : QString();
        return text + ekassaStatusLook(e.status).word;
    }
    return {};
}

// paint() and editorEvent() both call this with option.rect, the full row and not the inset card;
// if one of them passed another rectangle, the link would be drawn in one place and answer in
// another. For a row 600 wide and 84 high at the origin, right() is 599 and bottom() 83, so the
// link covers x 487 to 586 and y 53 to 76.
QRect ReceiptTileDelegate::retryRect(const QRect &tile)
{
    return QRect(tile.right() - 112, tile.bottom() - 30, 100, 24);
}

// The height is the same for all rows, which the list's setUniformItemSizes(true) relies on.
// paint() takes 4 pixels off at the top and bottom, so an 84 pixel row shows a card of 76 with a
// gap of 8 to its neighbour.
QSize ReceiptTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kTileHeight);
}

void ReceiptTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    // The cast is unchecked: this delegate works on a view whose model is an EkassaReceiptsModel
    // itself. A proxy model placed between them would break it here and in editorEvent().
    const auto *model = static_cast<const EkassaReceiptsModel *>(index.model());
    const EkassaReceiptEntry &e = model->entry(index.row());
    const EkassaStatusLook look = ekassaStatusLook(e.status);
    const QRect tile = option.rect.adjusted(0, 4, 0, -4);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(tile, 10, 10);
    painter->fillPath(card, AppTheme::surface());
    painter->setPen(AppTheme::borderColor());
    painter->drawPath(card);

    // The square is 44 pixels wide and the icon is inset by 10 on each side, which leaves 24 for
    // the icon. The fill is the status colour mixed into the surface at 0.15, the same tint as the
    // badge.
    const QRect square(tile.left() + 12, tile.top() + 14, 44, 44);
    QPainterPath squarePath;
    squarePath.addRoundedRect(square, 8, 8);
    painter->fillPath(squarePath, AppTheme::mix(AppTheme::surface(), look.colour, 0.15));
    AppIcons::named(look.icon).icon(look.colour).paint(painter, square.adjusted(10, 10, -10, -10));

    // The text starts 14 pixels past the right edge of the square. With a card 600 wide at x 0,
    // square.right() is 55, textLeft 69 and textWidth 599 - 130 - 69 - 8 = 392, the width at which
    // the fiscal id and the error are cut.
    const int textLeft = square.right() + 14;
    const int rightWidth = 130;
    const int textWidth = tile.right() - rightWidth - textLeft - 8;
    QFont bold = option.font;
    bold.setPixelSize(TextScale::pixels(15));
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(AppTheme::textPrimary2());
    // x moves along the first line: past the order number when there is one, otherwise the badge
    // starts at textLeft itself.
    int x = textLeft;
    // This is a baseline and not a top edge, because drawText() with a point places the baseline
    // there. The badge therefore starts 14 pixels above it, while the two lines below are
    // rectangles counted down from it.
    const int firstLine = tile.top() + 24;
    if (e.orderNumber) {
        const QString number = QStringLiteral("#") + *e.orderNumber;
        painter->drawText(QPoint(x, firstLine), number);
        x += painter->fontMetrics().horizontalAdvance(number) + 10;
    }
    QFont badgeFont = option.font;
    badgeFont.setPixelSize(TextScale::pixels(11));
    badgeFont.setBold(true);
    painter->setFont(badgeFont);
    // fontMetrics() measures with the font the painter holds now, so badgeFont has to be set
    // first. The extra 14 pixels leave 7 on each side of the centred word.
    const int badgeWidth = painter->fontMetrics().horizontalAdvance(look.word) + 14;
    const QRect badge(x, firstLine - 14, badgeWidth, 18);
    QPainterPath badgePath;
    badgePath.addRoundedRect(badge, 9, 9);
    painter->fillPath(badgePath, AppTheme::mix(AppTheme::surface(), look.colour, 0.15));
    painter->setPen(AppTheme::signalText(look.colour));
    painter->drawText(badge, Qt::AlignCenter, look.word);

    painter->setFont(receiptMono(13));
    const bool hasId = e.hasFiscalId();
    painter->setPen(hasId ? AppTheme::textPrimary2() : AppTheme::textMuted());
    const QString fiscal = e.fiscalId ? *e.fiscalId : t(tr::modEkassaNoFiscalId);
    // The id is cut with an ellipsis at textWidth, measured in the fixed-width font set just
    // above. The whole id can be read and copied in the detail dialog.
    painter->drawText(QRect(textLeft, firstLine + 6, textWidth, 18),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(fiscal, Qt::ElideRight, textWidth));
    // The third line exists for records that carry an error message, whatever their status. It too
    // is cut to one line; the dialog shows it wrapped in full.
    if (e.errorMessage) {
        QFont italic = option.font;
        italic.setPixelSize(TextScale::pixels(12));
        italic.setItalic(true);
        painter->setFont(italic);
        painter->setPen(AppTheme::signalText(AppTheme::color(Semantic::danger)));
        painter->drawText(
                QRect(textLeft, firstLine + 26, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                painter->fontMetrics().elidedText(*e.errorMessage, Qt::ElideRight, textWidth));
    }

    const QRect right(tile.right() - rightWidth - 12, tile.top() + 8, rightWidth, 22);
    painter->setFont(bold);
    painter->setPen(AppTheme::textPrimary2());
    painter->drawText(right, Qt::AlignRight | Qt::AlignVCenter, amountText(e.totalAmount));
    QFont small = option.font;
    small.setPixelSize(TextScale::pixels(12));
    painter->setFont(small);
    painter->setPen(AppTheme::textSecondary());
    // The date sits 20 pixels below the amount in the same right-hand column. Year and seconds are
    // left out here and shown in the detail.
    painter->drawText(right.translated(0, 20), Qt::AlignRight | Qt::AlignVCenter,
                      e.createdAt.toString(QStringLiteral("dd.MM HH:mm")));
    // The link is drawn under the same isFailed() test that editorEvent() uses, so a row without
    // the link has no hidden spot that would start a retry.
    if (e.isFailed()) {
        QFont link = small;
        link.setUnderline(true);
        link.setBold(true);
        painter->setFont(link);
        painter->setPen(AppTheme::controlText());
        painter->drawText(retryRect(option.rect), Qt::AlignRight | Qt::AlignVCenter,
                          t(tr::modEkassaRetry));
    }
    // Undoes the pen, font and render hint set above, since the view goes on to paint further rows
    // with the same painter.
    painter->restore();
}

// Handles clicks without opening an editor. It acts on the release of the left button, swallows
// nothing for other buttons, and leaves other event types to the base class. The signals carry a
// row number, which is good until the model is next reset, so receivers look the entry up at once.
bool ReceiptTileDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                      const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *press = static_cast<QMouseEvent *>(event);
    if (press->button() != Qt::LeftButton)
        return false;
    const auto *receipts = static_cast<const EkassaReceiptsModel *>(model);
    // Event position and option.rect are both in the viewport's coordinates, so they can be
    // compared directly. In a failed row 600 wide at the origin, a release at (500, 60) hits the
    // link, while one at (400, 60) opens the detail.
    if (receipts->entry(index.row()).isFailed()
        && retryRect(option.rect).contains(press->position().toPoint()))
        emit retryRequested(index.row());
    else
        emit detailRequested(index.row());
    return true;
}

// Builds the widgets from top to bottom and starts the first load at the end. The order matters:
// showState() and load() use the chips, pages, model, empty text and pull handler without testing
// them for null.
EkassaReceiptsScreen::EkassaReceiptsScreen(Sources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("ekassaReceipts"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // topBar() is given the address of m_refresh and sets it, so this call must come before the
    // connection below.
    column->addWidget(IntegrationsStyle::topBar(this, QStringLiteral("ekassaReceipts"),
                                                t(tr::modEkassaAppBarTitle), m_sources.back,
                                                &m_refresh, t(tr::modEkassaRefresh)));
    // The lambda drops the bool that clicked carries; load() takes a callback as its argument, not
    // a checked state.
    connect(m_refresh, &QToolButton::clicked, this, [this] { load(); });

    auto *content = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(16, 8, 16, 8);
    contentLayout->setSpacing(10);
    column->addWidget(content, 1);

    auto *summary = new QHBoxLayout;
    summary->setSpacing(10);
    // The position in this array is the position in m_counts. load() writes sent, pending and
    // failed to 0, 1 and 2, so a new order here needs the same change there and in labels.
    const QString statuses[3] = {kSent, kPending, kFailed};
    const char *labels[3] = {tr::modEkassaSummarySent, tr::modEkassaSummaryPending,
                             tr::modEkassaSummaryFailed};
    for (int i = 0; i < 3; ++i) {
        const EkassaStatusLook look = ekassaStatusLook(statuses[i]);
        auto *card = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 10, content);
        card->setObjectName(QStringLiteral("ekassaSummary_") + statuses[i]);
        auto *cardLine = new QHBoxLayout(card);
        cardLine->setContentsMargins(14, 10, 14, 10);
        cardLine->addWidget(IntegrationsStyle::glyph(look.icon, look.colour, 26, card));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        m_counts[i] = new DataLabel(QStringLiteral("0"), card);
        m_counts[i]->setObjectName(QStringLiteral("ekassaCount_") + statuses[i]);
        setTextStyle(m_counts[i], 24, QFont::ExtraBold);
        texts->addWidget(m_counts[i]);
        auto *label = new DataLabel(t(labels[i]), card);
        setTextStyle(label, 12);
        setTextColor(label, AppTheme::textSecondary());
        texts->addWidget(label);
        cardLine->addLayout(texts, 1);
        summary->addWidget(card, 1);
    }
    contentLayout->addLayout(summary);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The same order as the array in showState(), which marks m_chips[i] as chosen by comparing
    // entry i with m_filter. The entry without a value stands for all records.
    const std::optional<QString> filters[4] = {std::nullopt, kSent, kPending, kFailed};
    const char *chipTexts[4] = {tr::modEkassaFilterAll, tr::modEkassaSummarySent,
                                tr::modEkassaSummaryPending, tr::modEkassaSummaryFailed};
    for (int i = 0; i < 4; ++i) {
        m_chips[i] =
                makeChip(QStringLiteral("ekassaChip_") + filters[i].value_or(QStringLiteral("all")),
                         t(chipTexts[i]), content);
        // A copy for the lambda, because the filters array is gone once the constructor returns.
        const std::optional<QString> filter = filters[i];
        connect(m_chips[i], &QPushButton::clicked, this, [this, filter] { setFilter(filter); });
        chips->addWidget(m_chips[i]);
    }
    chips->addStretch();
    contentLayout->addLayout(chips);

    auto *body = new QWidget(content);
    m_pages.emplace(body);
    m_pages->setPage(LoadStates::State::loading,
                     makeLoadingPage(QStringLiteral("ekassaLoading"), body, QSize(200, 0)));

    m_list = new QListView(body);
    m_list->setObjectName(QStringLiteral("ekassaList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row instead of all of them, which holds because sizeHint() gives a
    // fixed height.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Model and delegate get the list as parent since neither setModel() nor setItemDelegate()
    // takes ownership; they are deleted together with it.
    m_model = new EkassaReceiptsModel(m_list);
    m_delegate = new ReceiptTileDelegate(m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    connect(m_delegate, &ReceiptTileDelegate::retryRequested, this,
            [this](int row) { retry(m_model->entry(row).id); });
    connect(m_delegate, &ReceiptTileDelegate::detailRequested, this,
            [this](int row) { showDetail(m_model->entry(row)); });
    m_pages->setPage(LoadStates::State::content, m_list);
    m_pull = new PullToReload(m_list);
    connect(m_pull, &PullToReload::reloadRequested, this, [this] { load(); });

    auto *emptyPage = new QWidget(body);
    emptyPage->setObjectName(QStringLiteral("ekassaEmpty"));
    auto *emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->addStretch();
    emptyLayout->addWidget(IntegrationsStyle::glyph(QStringLiteral("receipt_long"),
                                                    AppTheme::textMuted(), 48, emptyPage),
                           0, Qt::AlignHCenter);
    // Left blank here: showState() sets the text, because it depends on whether a filter is
    // active.
    m_emptyText = new DataLabel(emptyPage);
    m_emptyText->setObjectName(QStringLiteral("ekassaEmptyText"));
    setTextColor(m_emptyText, AppTheme::textSecondary());
    emptyLayout->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    emptyLayout->addStretch();
    m_pages->setPage(LoadStates::State::empty, emptyPage);
    contentLayout->addWidget(body, 1);

    showState();
    load();
}

// Pressing the chip already chosen starts no load; showState() just sets the chips from m_filter
// again. A different filter loads at once, even while another load is running, since load() drops
// the older reply.
void EkassaReceiptsScreen::setFilter(std::optional<QString> filter)
{
    if (filter == m_filter) {
        showState();
        return;
    }
    m_filter = std::move(filter);
    load();
}

// Starts a read for the current filter and shows the loading page until the latest read has
// answered. Loads may overlap, and the number taken here decides which reply counts.
void EkassaReceiptsScreen::load(std::function<void()> then)
{
    m_loading = true;
    showState();
    const int number = ++m_loadNumber;
    // With this as the context, the callback is not run if the screen is destroyed before the
    // reply arrives.
    QCoro::connect(m_sources.service.loadReceipts(m_filter), this,
                   [this, number, then](Result<EkassaReceiptsLoad> loaded) {
                       // If load 4 starts while load 3 is under way, m_loadNumber is 4 and the
                       // reply to 3 is dropped whole: list, counts and m_loading stay untouched,
                       // and its callback is not run. The loading page thus stays up until reply
                       // 4.
                       if (number != m_loadNumber)
                           return;
                       m_loading = false;
                       // Called for whichever load has ended, also one that no pull began, and
                       // before the failure check, so that a failed reload ends the pull as well.
                       m_pull->finished();
                       // On failure the model and the counts keep their former contents.
                       // showState() brings the earlier rows back if there are some, with the
                       // toast as the sign that they were not renewed.
                       if (!loaded) {
                           IntegrationsStyle::toast(this,
                                                    t(tr::modEkassaLoadErrorPrefix)
                                                            + QLatin1Char(' ')
                                                            + loaded.failure().message,
                                                    AppTheme::color(Semantic::danger));
                           showState();
                           if (then)
                               then();
                           return;
                       }
                       const EkassaReceiptsLoad &value = loaded.value();
                       m_model->setEntries(value.items);
                       // The counts come from the reply's own fields and are not counted from the
                       // items, which hold just the rows of the chosen filter.
                       m_counts[0]->setText(QString::number(value.sent));
                       m_counts[1]->setText(QString::number(value.pending));
                       m_counts[2]->setText(QString::number(value.failed));
                       // Has to follow setEntries(), because showState() chooses between the list
                       // and the empty page by the model's row count.
                       showState();
                       if (then)
                           then();
                   });
}

void EkassaReceiptsScreen::retry(const QString &id)
{
    // One retry at a time: a second press while one runs sends nothing.
    if (m_retrying)
        return;
    m_retrying = true;
    // Shows the loading page during the retry too, which takes the tiles out of view and disables
    // the refresh button until the outcome is known.
    m_loading = true;
    showState();
    // m_retrying is cleared first on both paths, so a later retry is possible after a failure as
    // well. On failure no load follows, so m_loading has to be cleared here; on success load()
    // takes the flag over and clears it with its own reply.
    QCoro::connect(m_sources.service.retry(id), this, [this](Result<> retried) {
        m_retrying = false;
        if (!retried) {
            m_loading = false;
            showState();
            IntegrationsStyle::toast(this, retried.failure().message,
                                     AppTheme::color(Semantic::danger));
            return;
        }
        // The reload reports its own failure; the retry's toast comes after it.
        load([this] {
            IntegrationsStyle::toast(this, t(tr::modEkassaRetried), AppTheme::accent());
        });
    });
}

// Brings the chips, the refresh button and the visible page in line with the members. It starts
// nothing itself, so it can be called after any change to m_filter, m_loading or the model.
void EkassaReceiptsScreen::showState()
{
    // Optionals compare by presence and then by value, so the first entry matches just when no
    // filter is set. As m_filter takes its values from the same four, exactly one chip is chosen.
    const std::optional<QString> filters[4] = {std::nullopt, kSent, kPending, kFailed};
    for (int i = 0; i < 4; ++i)
        setChipChosen(m_chips[i], filters[i] == m_filter);
    m_refresh->setEnabled(!m_loading);
    // Loading comes before the row count, so the old rows stay hidden while new ones are on their
    // way.
    if (m_loading) {
        m_pages->show(LoadStates::State::loading);
        return;
    }
    if (m_model->rowCount() > 0) {
        m_pages->show(LoadStates::State::content);
        return;
    }
    m_emptyText->setText(m_filter ? t(tr::modEkassaEmptyFiltered) : t(tr::modEkassaEmptyNone));
    m_pages->show(LoadStates::State::empty);
}

// Opens the dialog for one record and retries it if the dialog closes with true. The list may be
// reloaded while the dialog is open, so the dialog works on copies and keeps showing the record as
// it was when pressed.
void EkassaReceiptsScreen::showDetail(const EkassaReceiptEntry &entry)
{
    // Captured by value: the caller passes a reference into the model's list, which the next
    // setEntries() replaces.
    const auto builder = [entry](AppDialog &dialog) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("ekassaDetail"));
        content->setMinimumWidth(460);
        DialogScaffold scaffold(*content, dialog, {.titleSize = 18, .titleWeight = QFont::Bold});
        const EkassaStatusLook look = ekassaStatusLook(entry.status);
        scaffold.setIcon(AppIcons::named(look.icon), look.colour);
        scaffold.setTitle((entry.orderNumber
                                   ? QStringLiteral("#") + *entry.orderNumber + QLatin1Char(' ')
                                   : QString())
                          + look.word);
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(8);
        const auto full = [](const QDateTime &at) {
            return at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        };
        addDetailRow(grid, content, t(tr::modEkassaRowDate), full(entry.createdAt),
                     QStringLiteral("ekassaDetailDate"));
        addDetailRow(grid, content, t(tr::modEkassaRowAdapter), upperAscii(entry.adapter),
                     QStringLiteral("ekassaDetailAdapter"));
        addDetailRow(grid, content, t(tr::modEkassaRowAmount), amountText(entry.totalAmount),
                     QStringLiteral("ekassaDetailAmount"));
        // Optional fields without a value get no row at all rather than an empty one, and a retry
        // count of 0 is left out in the same way.
        if (entry.taxpayerId)
            addDetailRow(grid, content, t(tr::modEkassaRowTaxpayer), *entry.taxpayerId,
                         QStringLiteral("ekassaDetailTaxpayer"));
        if (entry.fiscalId)
            addDetailRow(grid, content, t(tr::modEkassaRowFiscalId), *entry.fiscalId,
                         QStringLiteral("ekassaDetailFiscalId"), true);
        if (entry.qrUrl)
            addDetailRow(grid, content, t(tr::modEkassaRowQrUrl), *entry.qrUrl,
                         QStringLiteral("ekassaDetailQrUrl"), true);
        if (entry.submittedAt)
            addDetailRow(grid, content, t(tr::modEkassaRowSubmitted), full(*entry.submittedAt),
                         QStringLiteral("ekassaDetailSubmitted"));
        if (entry.retryCount > 0)
            addDetailRow(grid, content, t(tr::modEkassaRowRetryCount),
                         QString::number(entry.retryCount), QStringLiteral("ekassaDetailRetries"));
        // The labels were created with content as their parent; setLayout() moves them under rows,
        // so they scroll along with it.
        auto *rows = new QWidget(content);
        rows->setLayout(grid);
        auto *scroll = new QScrollArea(content);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(rows);
        // Caps the rows at 420 pixels and lets them scroll beyond that. The error box and the
        // buttons are added outside the scroll area and stay in view.
        scroll->setMaximumHeight(420);
        scaffold.body()->addWidget(scroll);
        if (entry.errorMessage) {
            const QColor danger = AppTheme::color(Semantic::danger);
            auto *label = new DataLabel(t(tr::modEkassaErrorLabel), content);
            setTextColor(label, AppTheme::signalText(danger));
            setTextStyle(label, 13, QFont::Bold);
            scaffold.body()->addWidget(label);
            auto *box = new RoundedPanel(AppTheme::mix(AppTheme::surface(), danger, 0.1), QColor(),
                                         8, content);
            auto *boxLine = new QHBoxLayout(box);
            boxLine->setContentsMargins(10, 8, 10, 8);
            auto *message = new DataLabel(*entry.errorMessage, box);
            message->setObjectName(QStringLiteral("ekassaDetailError"));
            message->setWordWrap(true);
            message->setFont(receiptMono(12));
            boxLine->addWidget(message);
            scaffold.body()->addWidget(box);
        }
        scaffold.actions()->addStretch();
        if (entry.isFailed()) {
            // The QVariant is the dialog's result: true from this button and false from Close,
            // received as again in the callback below.
            QPushButton *again = scaffold.addClosingAction(
                    ButtonRole::secondary, QStringLiteral("ekassaDetailRetry"),
                    t(tr::modEkassaRetryAction), QVariant(true));
            again->setIcon(
                    AppIcons::named(QStringLiteral("refresh")).icon(AppTheme::controlText()));
        }
        scaffold.addClosingAction(ButtonRole::primary, QStringLiteral("ekassaDetailClose"),
                                  t(tr::modEkassaClose), QVariant(false));
        return content;
    };
    const QString id = entry.id;
    // A dialog closed without a result gives an empty optional, which value_or(false) treats as
    // Close. The retry starts after the dialog has answered, and retry() still turns it away if
    // another one is running.
    openAppDialogOf<bool>(builder, this, [this, id](std::optional<bool> again) {
        if (again.value_or(false))
            retry(id);
    });
}

} // namespace velmora::pos
