/*
 * Builds and paints the parts that stack up to an order card. The strips, the header and the
 * footer are built once with fonts for scale 1.0, then refilled through present() and resized
 * through setScale(). The item lines, tags, category sections and notes take their data and scale
 * in the constructor and have no update method, so a change there takes a new widget. Texts, icons
 * and colours come mostly from rule functions such as stageStrip, lineTag and actionFor, and the
 * parts lay them out. Child widgets have their part as parent and are deleted with it.
 */
#include "ui/board/CardParts.h"

#include "ui/board/BoardColors.h"
#include "ui/board/BoardStyle.h"
#include "ui/board/BoardTexts.h"
#include "ui/board/GroundLabel.h"
#include "uikit/DataLabel.h"
#include "ui/settings/KdsSettings.h"

#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::uikit;

namespace velmora::kds {

namespace {

using namespace BoardStyle;

// The top corners rounded as the card's, the bottom square.
QPainterPath topRounded(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    // The rounded rectangle and the plain one overlap. Winding fill counts the overlap as inside,
    // where the default odd-even rule would leave it as a hole.
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(rect, radius, radius);
    // Starts one radius below the top and reaches the bottom, so it fills in the two lower corners
    // and leaves the upper ones round. simplified() then merges both shapes into one outline.
    path.addRect(rect.adjusted(0, radius, 0, 0));
    return path.simplified();
}

// The size goes through px(), so the smallest readable size holds here too.
void setPlainFont(QWidget *label, int referencePx, double scale, bool bold)
{
    label->setFont(BoardStyle::font(px(referencePx, scale), bold));
}

// The one source of the cancelled tint. The row paints it, ground() reports it and the name's ink
// is chosen to be readable on it, so a change here keeps all three in step.
QColor cancelledGround()
{
    return BoardColors::over(BoardColors::danger(), 0.12, BoardColors::cardPanel());
}

// Works on a copy of the widget's palette and changes the text role alone, so its other colours
// stay as they were.
void setInk(QWidget *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

void fitSideBySide(QBoxLayout &row, const QWidget &first, QWidget &second, int width)
{
    const QMargins margins = row.contentsMargins();
    // The width both need on one line, from their size hints. With hints of 150 and 90, a spacing
    // of 4 and side margins of 6 and 8 that is 258: a width of 258 keeps them side by side, 257
    // stacks them. The hints must be current, so set the texts before calling.
    const int needed = first.sizeHint().width() + row.spacing() + second.sizeHint().width()
            + margins.left() + margins.right();
    const auto direction = needed <= width ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // This also runs from a resize event, so the layout is touched only when the direction really
    // changes; otherwise each resize would trigger another layout pass.
    if (row.direction() == direction)
        return;
    row.setDirection(direction);
    // Stacked, `second` would stretch across the whole width; aligning it left keeps a chip at its
    // own size. Back on one line the alignment is cleared, so that the layout fills the cell
    // again.
    row.setAlignment(&second,
                     direction == QBoxLayout::LeftToRight ? Qt::Alignment() : Qt::AlignLeft);
}

StageBanner::StageBanner(QWidget *parent)
    : QWidget(parent)
    , m_title(new GroundLabel(QStringLiteral("stageTitle"), this))
    , m_timer(new GroundLabel(QStringLiteral("stageTimer"), this))
{
    // One line whatever the timer reads: the timer stays whole at the right
    // and the stage gives way, cut with "…".
    m_title->setElided(true);
    m_timer->setIcon(QStringLiteral("timer"));
    m_timer->setRadius(8);
    m_row = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_row->setContentsMargins(6, 6, 8, 6);
    m_row->setSpacing(6);
    // The stretch of 1 gives the title the spare width, and 0 holds the timer to the width it asks
    // for.
    m_row->addWidget(m_title, 1);
    m_row->addWidget(m_timer, 0);
    // Gives both labels their fonts right away, so the strip has valid sizes before the board sets
    // its own scale.
    setScale(1.0);
}

void StageBanner::present(const StageMeta &stage, UrgencyLevel urgency,
                          std::chrono::milliseconds elapsed)
{
    const StageStrip strip = stageStrip(urgency, stage);
    // The ground starts out invalid, so the first real colour counts as a change and gives the
    // chip its ground. Afterwards the chip's ground and the repaint are skipped while the colour
    // stays, since this widget paints nothing but the ground; the texts below are set on each
    // call.
    if (strip.ground != m_ground) {
        m_ground = strip.ground;
        // A translucent white chip, as one sees it on the strip.
        m_timer->setGround(BoardColors::over(BoardColors::white(), 0.22, m_ground));
        update();
    }
    m_title->setTextColour(BoardColors::onGround(m_ground));
    m_title->setIcon(stage.icon);
    m_title->setText(strip.text);
    m_timer->setText(elapsedText(elapsed));
}

void StageBanner::setScale(double scale)
{
    m_title->setTextFont(BoardStyle::font(px(kStrong, scale), true));
    m_timer->setTextFont(BoardStyle::font(px(kFigure, scale), true));
}

void StageBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The radius is 10, two less than the card's 12.
    painter.fillPath(topRounded(rect(), kCardRadius - 2), m_ground);
}

SourceStrip::SourceStrip(QWidget *parent)
    : QWidget(parent)
    , m_label(new GroundLabel(QStringLiteral("sourceLabel"), this))
    , m_chip(new GroundLabel(QStringLiteral("sourceChip"), this))
{
    m_label->setWrapped(true);
    m_chip->setRadius(8);
    m_row = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_row->setContentsMargins(6, 4, 8, 6);
    m_row->setSpacing(4);
    m_row->addWidget(m_label, 1);
    m_row->addWidget(m_chip, 0);
    setScale(1.0);
}

void SourceStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can change which arrangement fits, even when the texts stay the same.
    fitSideBySide(*m_row, *m_label, *m_chip, width());
}

void SourceStrip::present(const SourceMeta &source, std::optional<OrderType> orderType)
{
    m_ground = source.colour;
    m_label->setTextColour(BoardColors::onGround(m_ground));
    m_label->setIcon(source.icon);
    m_label->setText(sourceStripText(source, displayLanguage()));
    m_chip->setGround(BoardColors::over(BoardColors::page(), 0.25, m_ground));
    m_chip->setText(courierChipText(orderType));
    // Comes after both texts are set, because the fit is measured from their size hints. A longer
    // source name can need stacking without any resize.
    fitSideBySide(*m_row, *m_label, *m_chip, width());
    update();
}

void SourceStrip::setScale(double scale)
{
    m_label->setTextFont(BoardStyle::font(px(kStrong, scale), true));
    m_chip->setTextFont(BoardStyle::font(px(kStrong, scale), true));
}

void SourceStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_ground);
}

OrderHeader::OrderHeader(QWidget *parent)
    : QWidget(parent)
    , m_number(new GroundLabel(QStringLiteral("receiptNumber"), this))
    , m_paidTag(new GroundLabel(QStringLiteral("paidTag"), this))
    , m_lateTag(new GroundLabel(QStringLiteral("lateTag"), this))
    , m_place(new GroundLabel(QStringLiteral("place"), this))
    , m_guests(new GroundLabel(QStringLiteral("guests"), this))
    , m_waiter(new GroundLabel(QStringLiteral("waiter"), this))
{
    m_number->setElided(true);
    m_number->setPadding(0, 0);
    m_paidTag->setGround(BoardColors::success());
    m_paidTag->setIcon(QStringLiteral("payments"));
    m_paidTag->hide();
    m_lateTag->setGround(BoardColors::danger());
    m_lateTag->setText(t(tr::kdsLateTag));
    m_place->setPadding(0, 0);
    m_place->setTextColour(BoardColors::text());
    m_guests->setPadding(0, 0);
    m_guests->setIcon(QStringLiteral("people"));
    m_guests->setTextColour(BoardColors::label());
    m_waiter->setPadding(0, 0);
    m_waiter->setElided(true);
    m_waiter->setIcon(QStringLiteral("person"));
    m_waiter->setTextColour(BoardColors::signalOnPanel(BoardColors::accent()));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 4);
    column->setSpacing(4);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    // The number takes the spare width and is cut when the tags need room; the tags have no
    // stretch and keep their own width.
    first->addWidget(m_number, 1);
    first->addWidget(m_paidTag, 0);
    first->addWidget(m_lateTag, 0);
    column->addLayout(first);
    auto *second = new QHBoxLayout;
    second->setSpacing(14);
    second->addWidget(m_place, 0);
    second->addWidget(m_guests, 0);
    second->addStretch(1);
    column->addLayout(second);
    column->addWidget(m_waiter);
    setScale(1.0);
}

// Sets each field on every call, hiding what the order lacks, so nothing of an earlier order stays
// visible when the header is reused.
void OrderHeader::present(const KdsOrder &order, UrgencyLevel urgency)
{
    m_number->setTextColour(BoardColors::text());
    m_number->setText(receiptTitle(order));
    m_paidTag->setText(t(tr::kdsPaidBadge));
    m_paidTag->setVisible(order.paid);
    // Follows the urgency passed in and not the order's own state, so the caller decides when an
    // order turns late.
    m_lateTag->setVisible(urgency == UrgencyLevel::critical);
    const PlaceLine line = placeLine(order);
    m_place->setIcon(line.icon);
    m_place->setText(line.text);
    // A missing guest count is treated as 0, and both hide the label instead of showing "0".
    const int guests = order.guestCount.value_or(0);
    m_guests->setVisible(guests > 0);
    m_guests->setText(QString::number(guests));
    // An absent name and an empty one are treated alike. The flag also guards the dereference
    // below, which is reached only when a name is there.
    const bool hasWaiter = order.waiterName && !order.waiterName->isEmpty();
    m_waiter->setVisible(hasWaiter);
    m_waiter->setText(hasWaiter ? t(tr::kdsWaiterPrefix) + *order.waiterName : QString());
}

void OrderHeader::setScale(double scale)
{
    m_number->setTextFont(BoardStyle::font(px(kFigure, scale), true));
    m_paidTag->setTextFont(BoardStyle::font(px(kStrong, scale), true));
    m_lateTag->setTextFont(BoardStyle::font(px(kStrong, scale), true));
    m_place->setTextFont(BoardStyle::font(px(kLineText, scale), true));
    m_guests->setTextFont(BoardStyle::font(px(kLineText, scale), false));
    m_waiter->setTextFont(BoardStyle::font(px(kSmallest + 1, scale), false));
}

StatusBadge::StatusBadge(const LineTag &tag, double scale, QWidget *parent)
    : QWidget(parent)
    , m_label(new GroundLabel(QStringLiteral("statusBadge"), this))
{
    m_label->setGround(tag.colour);
    m_label->setText(tag.text);
    m_label->setTextFont(BoardStyle::font(px(kStrong, scale), true));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_label);
    // Takes up the height left over when the product name wraps, so the tag stays at the top
    // beside the first line.
    box->addStretch(1);
}

// Builds the whole line once from the item. The badge, modifiers and note are created only when
// the item has them, so their accessors return null otherwise and callers must check.
ItemRow::ItemRow(const KdsOrderItem &item, double scale, QWidget *parent)
    : QWidget(parent)
    , m_cancelled(isCancelledLine(item))
    , m_quantity(new GroundLabel(QStringLiteral("quantity"), this))
    , m_name(new DataLabel(item.productName, this))
{
    setObjectName(QStringLiteral("itemRow"));
    m_quantity->setGround(BoardColors::accent());
    m_quantity->setText(qty(item.quantity) + boardtexts::kQuantitySign);
    m_quantity->setTextFont(BoardStyle::font(px(kLineText, scale), true));

    m_name->setObjectName(QStringLiteral("productName"));
    m_name->setWordWrap(true);
    // A cancelled name is bold as well as struck out; an ordinary one is neither.
    QFont nameFont = BoardStyle::font(px(kLineText, scale), m_cancelled);
    nameFont.setStrikeOut(m_cancelled);
    m_name->setFont(nameFont);
    // The cancelled ink is picked against the tint that paintEvent draws, not against the plain
    // card, as the tint is what lies behind the text.
    setInk(m_name,
           m_cancelled ? BoardColors::readableOn(BoardColors::danger(), cancelledGround())
                       : BoardColors::text());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(2);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    auto *chipBox = new QVBoxLayout;
    chipBox->addWidget(m_quantity);
    // Keeps the quantity chip at the top, level with the first line of a name that wraps.
    chipBox->addStretch(1);
    first->addLayout(chipBox);
    first->addWidget(m_name, 1);
    if (const auto tag = lineTag(item)) {
        m_badge = new StatusBadge(*tag, scale, this);
        first->addWidget(m_badge, 0);
    }
    column->addLayout(first);
    if (!item.modifiers.isEmpty()) {
        m_modifiers = new DataLabel(modifiersText(item.modifiers), this);
        m_modifiers->setObjectName(QStringLiteral("modifiers"));
        m_modifiers->setWordWrap(true);
        // One pixel above the smallest size, so the floor in px() does not come into play at scale
        // 1.0 or above.
        setPlainFont(m_modifiers, kSmallest + 1, scale, false);
        setInk(m_modifiers, BoardColors::label());
        column->addWidget(m_modifiers);
    }
    if (item.notes && !item.notes->isEmpty()) {
        m_note = new DataLabel(boardtexts::kLineNotePrefix + *item.notes, this);
        m_note->setObjectName(QStringLiteral("lineNote"));
        m_note->setWordWrap(true);
        setPlainFont(m_note, kSmallest + 1, scale, true);
        setInk(m_note, BoardColors::signalOnPanel(BoardColors::warning()));
        column->addWidget(m_note);
    }
}

QColor ItemRow::ground() const
{
    return m_cancelled ? cancelledGround() : QColor();
}

void ItemRow::paintEvent(QPaintEvent *)
{
    // An ordinary line paints no ground, so whatever lies behind the row shows through.
    if (!m_cancelled)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
            QPen(BoardColors::over(BoardColors::danger(), 0.5, BoardColors::cardPanel()), 1));
    painter.setBrush(cancelledGround());
    // Half a pixel in on each side, because the 1 px pen is centred on the outline. In a row 200
    // wide the outline runs from 0.5 to 199.5 and the stroke covers 0 to 200, so no edge is cut
    // off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

CategorySection::CategorySection(const CategoryGroup &group, double scale, QWidget *parent)
    : QWidget(parent)
    , m_heading(new GroundLabel(QStringLiteral("categoryHeading"), this))
{
    setObjectName(QStringLiteral("categorySection"));
    m_heading->setGround(BoardColors::category(group.heading));
    m_heading->setText(group.heading);
    m_heading->setElided(true);
    m_heading->setTextFont(BoardStyle::font(px(kStrong, scale), true));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(m_heading);
    // Rows follow the group's order and belong to the section as their parent, so no pointers are
    // kept. A group without items leaves just the heading.
    for (const KdsOrderItem &item : group.items)
        column->addWidget(new ItemRow(item, scale, this));
}

OrderNoteBox::OrderNoteBox(const QString &note, double scale, QWidget *parent)
    : QWidget(parent)
    , m_text(new DataLabel(note, this))
{
    setObjectName(QStringLiteral("orderNote"));
    // Needs no member: the box owns it as its parent, and it is not changed after this
    // constructor.
    auto *icon = new GroundLabel(QStringLiteral("orderNoteIcon"), this);
    icon->setIcon(QStringLiteral("sticky_note_2"));
    icon->setPadding(0, 0);
    icon->setTextColour(BoardColors::warning());
    icon->setTextFont(BoardStyle::font(px(kLineText, scale), false));
    m_text->setWordWrap(true);
    setPlainFont(m_text, kSmallest + 1, scale, false);
    setInk(m_text, BoardColors::text());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    auto *iconBox = new QVBoxLayout;
    iconBox->addWidget(icon);
    iconBox->addStretch(1);
    row->addLayout(iconBox);
    row->addWidget(m_text, 1);
}

// The tint is mixed with the card's colour at 12 %, as for a cancelled line, but from the warning
// colour; paintEvent fills with this same value.
QColor OrderNoteBox::ground() const
{
    return BoardColors::over(BoardColors::warning(), 0.12, BoardColors::cardPanel());
}

void OrderNoteBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
            QPen(BoardColors::over(BoardColors::warning(), 0.4, BoardColors::cardPanel()), 1));
    painter.setBrush(ground());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// A label and not a button, so it has no click to connect. The footer shows it when the order's
// status offers no next action.
ServedIndicator::ServedIndicator(QWidget *parent)
    : GroundLabel(QStringLiteral("servedIndicator"), parent)
{
    setGround(BoardColors::inputFill());
    setTextColour(BoardColors::text());
    setIcon(QStringLiteral("payments"));
    setText(t(tr::kdsAwaitingPayment));
    setWrapped(true);
    setRadius(10);
}

ActionFooter::ActionFooter(QWidget *parent)
    : QWidget(parent)
    , m_elapsed(new GroundLabel(QStringLiteral("footerElapsed"), this))
    , m_main(new CardButton(QStringLiteral("mainButton"), CardButton::Look::filled, this))
    , m_served(new ServedIndicator(this))
    , m_remove(new CardButton(QStringLiteral("removeButton"), CardButton::Look::outlined, this))
{
    m_elapsed->setIcon(QStringLiteral("timer"));
    m_elapsed->setRadius(10);
    m_remove->setLook(QString(), QStringLiteral("close"), BoardColors::danger());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 10);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(m_elapsed, 0);
    top->addStretch(1);
    top->addWidget(m_remove, 0);
    column->addLayout(top);
    // Both share the column. present() shows exactly one of them, and the layout gives a hidden
    // widget no space.
    column->addWidget(m_main);
    column->addWidget(m_served);
    // The footer passes clicks on as its own signals and does not touch the order itself; whoever
    // listens decides what happens.
    connect(m_main, &QAbstractButton::clicked, this, &ActionFooter::advancePressed);
    connect(m_remove, &QAbstractButton::clicked, this, &ActionFooter::removePressed);
    setScale(1.0);
}

// The chip's colour follows the elapsed time, while the order's status decides the main button.
// The remove button is left as it is, so it stays available for a served order too.
void ActionFooter::present(const KdsOrder &order, std::chrono::milliseconds elapsed)
{
    const QColor colour = elapsedColour(elapsed);
    m_elapsed->setGround(BoardColors::over(colour, 0.18, BoardColors::cardPanel()));
    m_elapsed->setTextColour(colour);
    m_elapsed->setText(elapsedText(elapsed));
    const ActionConfig action = actionFor(order.status);
    m_main->setVisible(action.present);
    m_served->setVisible(!action.present);
    // Without an action there is nothing to label, so the hidden button keeps its last look until
    // an action comes back.
    if (action.present)
        m_main->setLook(action.label, action.icon, action.colour);
}

void ActionFooter::setScale(double scale)
{
    // Buttons grow with the scale but do not shrink below their reference height: with 48 px, a
    // scale of 1.25 gives 60 and 0.5 still gives 48. px() alone would allow 24 there.
    const int height = std::max(kCardButton, px(kCardButton, scale));
    m_elapsed->setTextFont(BoardStyle::font(px(kFigure, scale), true));
    m_elapsed->setFixedHeight(height);
    m_main->setTextFont(BoardStyle::font(px(kStrong, scale), true));
    m_main->setHeight(height);
    m_served->setTextFont(BoardStyle::font(px(kStrong, scale), true));
    // A minimum and not a fixed height, because this text may wrap and then needs room to grow.
    // The elapsed chip has a fixed height that matches the remove button beside it.
    m_served->setMinimumHeight(height);
    m_remove->setTextFont(BoardStyle::font(px(kFigure, scale), true));
    m_remove->setHeight(height);
}

} // namespace velmora::kds
