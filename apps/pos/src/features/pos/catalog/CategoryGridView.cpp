/*
 * Lays out, paints and scrolls the category cards on a single viewport and turns pointer input
 * into tap and drop signals. relayout derives the rectangles from rows, phase and viewport width
 * in content coordinates; painting and hit testing share them and add the scroll offset, so
 * scrolling needs no new layout. In the cards phase each cell has the same index as its row, and
 * the signals carry that index. A left press starts as a possible tap and becomes a pan if it
 * moves first, or a drag if the hold timer fires first; endPointer clears whichever it was.
 */
#include "CategoryGridView.h"

#include "CategoryCardStyle.h"
#include "CategoryCardPainting.h"

#include "theme/TextScale.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/catalog.h"
#include "platform/i18n/keys/common.h"
#include "uikit/NetworkImage.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <QtMath>

#include <cmath>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {
constexpr qreal kPadding = 16;
constexpr qreal kSpacing = 12;
constexpr qreal kHeaderHeight = 32;
// Width over height: a cell 115 wide is 100 high.
constexpr qreal kComboAspect = 1.15;
} // namespace

CategoryGridView::CategoryGridView(NetworkImageLoader &pictures, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_pictures(pictures)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(40);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(false);
    m_fades = new NetworkImageFades(m_pictures, viewport());
    // One press starts at most one drag. The precise timer avoids the few per cent of drift Qt
    // allows its default timers.
    m_hold.setSingleShot(true);
    m_hold.setTimerType(Qt::PreciseTimer);
    m_hold.setInterval(kHoldMs);
    connect(&m_hold, &QTimer::timeout, this, &CategoryGridView::startDrag);
    m_spinner.setInterval(50);
    connect(&m_spinner, &QTimer::timeout, this, [this] {
        // 30 degrees every 50 ms makes a full turn in 12 steps, or 600 ms.
        m_spinnerAngle = (m_spinnerAngle + 30) % 360;
        viewport()->update();
    });
    m_spinner.start();
}

void CategoryGridView::setContent(QList<ComboCategoryEntity> combos,
                                  QList<CategoryEntity> categories)
{
    // Only ids and their order are compared, and before the new lists are stored. A renamed
    // category leaves a drag running; one added, removed or moved ends it, because m_pressed and
    // m_hover are indices into the lists.
    const auto ids = [](const auto &rows) {
        QStringList out;
        for (const auto &row : rows)
            out << row.id();
        return out;
    };
    // When cards moved under the pointer a press or drag under way means
    // nothing any more; the same cards delivered again leave it alone.
    if (ids(combos) != ids(m_combos) || ids(categories) != ids(m_categories))
        endPointer();
    m_combos = std::move(combos);
    m_categories = std::move(categories);
    relayout();
}

void CategoryGridView::setPhase(Phase phase, QString message)
{
    m_phase = phase;
    m_message = std::move(message);
    if (phase == Phase::loading)
        m_spinner.start();
    else
        m_spinner.stop();
    // relayout empties the cells outside the cards phase, so a drag left running would hold an
    // index to a cell that is gone.
    if (phase != Phase::cards)
        endPointer();
    relayout();
}

void CategoryGridView::setEditMode(bool on)
{
    if (m_editMode == on)
        return;
    m_editMode = on;
    // Without this, a drag begun in edit mode could still end in a drop after the mode was
    // switched off. The cells keep their size, so a repaint is enough.
    endPointer();
    viewport()->update();
}

int CategoryGridView::productColumns() const
{
    return CategoryCardStyle::categoryColumns(viewport()->width());
}

void CategoryGridView::relayout()
{
    m_comboHeader.reset();
    m_comboCells.clear();
    m_divider.reset();
    m_productHeader.reset();
    m_productCells.clear();
    // The running top edge, in content coordinates: each section present moves it down, and an
    // absent one leaves no gap.
    qreal y = kPadding;
    const qreal width = std::max<qreal>(0, viewport()->width() - 2 * kPadding);

    if (m_phase == Phase::cards && !m_combos.isEmpty()) {
        m_comboHeader = QRectF(kPadding, y, width, kHeaderHeight);
        y += kHeaderHeight + 8;
        // As many columns as cells of at most 160 fit.
        const int columns =
                std::max(1, int(std::ceil((width + kSpacing) / (kComboCellMaxWidth + kSpacing))));
        // Rounding the column count up keeps cells within the maximum. With a width of 468, 480 /
        // 172 rounds up to 3 columns, each (468 - 24) / 3 = 148 wide and about 129 high.
        const qreal cellWidth = (width - kSpacing * (columns - 1)) / columns;
        const qreal cellHeight = cellWidth / kComboAspect;
        for (qsizetype i = 0; i < m_combos.size(); ++i) {
            const int row = int(i / columns);
            const int column = int(i % columns);
            m_comboCells << QRectF(kPadding + column * (cellWidth + kSpacing),
                                   y + row * (cellHeight + kSpacing), cellWidth, cellHeight);
        }
        // last() needs at least one cell, which the test for an empty list above ensures. The
        // divider gets 16 of space above it and, with its own height of 1 inside the 17, 16 below.
        y = m_comboCells.last().bottom() + 16;
        m_divider = QRectF(kPadding, y, width, 1);
        y += 17;
    }
    if (m_phase == Phase::cards && !m_categories.isEmpty()) {
        m_productHeader = QRectF(kPadding, y, width, kHeaderHeight);
        y += kHeaderHeight + 8;
        const int columns = productColumns();
        // Product cells are square. A viewport 500 wide has 2 columns and an inner width of 468,
        // so each cell measures (468 - 12) / 2 = 228.
        const qreal cell = (width - kSpacing * (columns - 1)) / columns;
        for (qsizetype i = 0; i < m_categories.size(); ++i) {
            const int row = int(i / columns);
            const int column = int(i % columns);
            m_productCells << QRectF(kPadding + column * (cell + kSpacing),
                                     y + row * (cell + kSpacing), cell, cell);
        }
        y = m_productCells.last().bottom();
    }
    m_contentHeight = qCeil(y + kPadding);
    verticalScrollBar()->setPageStep(viewport()->height());
    // Content 900 high in a viewport of 600 scrolls from 0 to 300; content that fits gives the
    // range 0 to 0. If the content shrinks, the scroll bar pulls its value back into the new
    // range.
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    viewport()->update();
}

QPointF CategoryGridView::contentPos(const QPoint &viewportPos) const
{
    // Scrolled by 300, a pointer at y 50 is over content at y 350. toViewport is the reverse.
    return QPointF(viewportPos) + QPointF(0, verticalScrollBar()->value());
}

QRectF CategoryGridView::toViewport(const QRectF &contentRect) const
{
    return contentRect.translated(0, -verticalScrollBar()->value());
}

// The prefix tells the two kinds apart, so equal ids in both lists do not clash. The result is in
// viewport coordinates and can lie outside the visible part; an unknown key, or a phase without
// cards, gives an empty rectangle.
QRect CategoryGridView::cardRect(const QString &cardKey) const
{
    for (qsizetype i = 0; i < m_productCells.size(); ++i) {
        if (cardKey == QStringLiteral("card-") + m_categories[i].id())
            return toViewport(m_productCells[i]).toRect();
    }
    for (qsizetype i = 0; i < m_comboCells.size(); ++i) {
        if (cardKey == QStringLiteral("combo-cat-") + m_combos[i].id())
            return toViewport(m_comboCells[i]).toRect();
    }
    return {};
}

// Works on the full cell rectangles, rounded corners included; gaps, headers and the divider give
// nothing.
std::optional<CategoryGridView::Hit> CategoryGridView::hitAt(const QPoint &viewportPos) const
{
    const QPointF at = contentPos(viewportPos);
    for (qsizetype i = 0; i < m_productCells.size(); ++i) {
        if (m_productCells[i].contains(at))
            return Hit{false, int(i)};
    }
    for (qsizetype i = 0; i < m_comboCells.size(); ++i) {
        if (m_comboCells[i].contains(at))
            return Hit{true, int(i)};
    }
    return std::nullopt;
}

void CategoryGridView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_phase != Phase::cards) {
        // Drawn before the painter is shifted, so the message stays centred in the viewport.
        paintPhase(painter);
        return;
    }
    const QRectF visible(0, verticalScrollBar()->value(), viewport()->width(),
                         viewport()->height());
    // From here on the painter works in content coordinates, as do the cells and `visible`.
    painter.translate(0, -verticalScrollBar()->value());
    const CategoryCardPainting::Pictures pictures{m_pictures, *m_fades};

    if (m_comboHeader && m_comboHeader->intersects(visible))
        CategoryCardPainting::paintSectionHeader(
                painter, *m_comboHeader, QStringLiteral("dinner_dining"), t(tr::catalogComboMenus),
                AppTheme::color(Semantic::combo));
    for (qsizetype i = 0; i < m_comboCells.size(); ++i) {
        if (m_comboCells[i].intersects(visible))
            CategoryCardPainting::paintComboCard(painter, m_comboCells[i], m_combos[i], m_editMode,
                                                 &pictures);
    }
    if (m_divider && m_divider->intersects(visible))
        painter.fillRect(*m_divider, AppTheme::borderColor());
    if (m_productHeader && m_productHeader->intersects(visible))
        CategoryCardPainting::paintSectionHeader(
                painter, *m_productHeader, QStringLiteral("restaurant_menu"),
                t(tr::catalogProductCategories), AppTheme::control());
    // -1 when nothing is dragged. The index always means a product category, since startDrag
    // refuses combos.
    const int dragged = m_dragging && m_pressed ? m_pressed->index : -1;
    for (qsizetype i = 0; i < m_productCells.size(); ++i) {
        if (!m_productCells[i].intersects(visible))
            continue;
        painter.save();
        // The card being dragged stays in its place, faded.
        if (i == dragged)
            painter.setOpacity(0.35);
        CategoryCardPainting::paintProductCard(painter, m_productCells[i], m_categories[i],
                                               m_editMode, &pictures);
        painter.restore();
        if (i == m_hover)
            CategoryCardPainting::paintDropMark(painter, m_productCells[i]);
    }
    // Painted last so that the copy passes over all the cards.
    if (dragged >= 0) {
        // A translucent copy follows the pointer.
        QRectF copy = m_productCells[dragged];
        // The pointer is kept in viewport coordinates while the painter is shifted by the scroll
        // offset, hence the conversion.
        copy.moveCenter(contentPos(m_pointerPos));
        painter.save();
        painter.setOpacity(0.75);
        CategoryCardPainting::paintProductCard(painter, copy, m_categories[dragged], m_editMode,
                                               &pictures);
        painter.restore();
    }
}

void CategoryGridView::paintPhase(QPainter &painter)
{
    const QRectF area = viewport()->rect();
    switch (m_phase) {
    case Phase::loading: {
        const QRectF ring(area.center() - QPointF(16, 16), QSizeF(32, 32));
        painter.setPen(QPen(AppTheme::control(), 4, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, counter-clockwise; the minus makes the
        // three-quarter ring turn clockwise.
        painter.drawArc(ring, -m_spinnerAngle * 16, 270 * 16);
        break;
    }
    case Phase::failed:
        painter.setPen(AppTheme::textPrimary2());
        painter.drawText(area.adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap,
                         t(tr::commonErrorPrefix) + QStringLiteral(": ") + m_message);
        break;
    case Phase::empty: {
        // The icon starts 56 above the centre and the text box ends 56 below it (16 + 12 + 28), so
        // the pair is centred as a whole.
        const QRectF icon(area.center() - QPointF(36, 56), QSizeF(72, 72));
        AppIcon category = AppIcons::named(QStringLiteral("category"));
        category.form = AppIcon::Form::outlined;
        category.paint(painter, icon, AppTheme::textMuted());
        QFont font = painter.font();
        font.setPixelSize(TextScale::pixels(17));
        painter.setFont(font);
        painter.setPen(AppTheme::textSecondary());
        painter.drawText(QRectF(area.left(), icon.bottom() + 12, area.width(), 28),
                         Qt::AlignHCenter | Qt::AlignTop, t(tr::catalogNoCategories));
        break;
    }
    case Phase::cards: break;
    }
}

void CategoryGridView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// Repaints everything instead of shifting the pixels, because a phase message and the dragged copy
// do not move with the content.
void CategoryGridView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void CategoryGridView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_phase != Phase::cards) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Clears whatever an earlier gesture left, so the new press starts from rest.
    endPointer();
    m_pressed = hitAt(event->position().toPoint());
    m_pressPos = m_pointerPos = event->position().toPoint();
    // Set even when no card was hit, so that a swipe can begin in a gap between cards.
    m_pointerDown = true;
    // Only product categories are reordered, and only in edit mode.
    if (m_pressed && !m_pressed->combo && m_editMode)
        m_hold.start();
    event->accept();
}

void CategoryGridView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pointerDown)
        return;
    m_pointerPos = event->position().toPoint();
    if (m_dragging) {
        // Looked up again at each move. Over a gap, a combo card or the dragged card itself there
        // is no target, and letting go there drops nothing.
        const std::optional<Hit> over = hitAt(m_pointerPos);
        // A card is not dropped on its own cell.
        const int hover =
                over && !over->combo && over->index != m_pressed->index ? over->index : -1;
        m_hover = hover;
        viewport()->update();
        return;
    }
    // The distance is across plus down: with a start distance of 10, a move of 6 and 5 counts, one
    // of 5 and 5 does not yet.
    if (!m_panning
        && (m_pointerPos - m_pressPos).manhattanLength() > QApplication::startDragDistance()) {
        // Moving before the hold ended is a swipe: it scrolls, it taps nothing.
        m_hold.stop();
        m_pressed.reset();
        m_panning = true;
        // Counted from the press, so the distance already moved is scrolled too.
        m_panFrom = m_pressPos;
    }
    if (m_panning) {
        QScrollBar *bar = verticalScrollBar();
        // The content follows the pointer: moving up by 15 raises the scroll value by 15, and the
        // bar stops at the ends of its range.
        bar->setValue(bar->value() - (m_pointerPos.y() - m_panFrom.y()));
        m_panFrom = m_pointerPos;
    }
}

void CategoryGridView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    // Copied because endPointer clears the members. It runs before any signal goes out, so a slot
    // that changes content or edit mode finds the view at rest.
    const std::optional<Hit> pressed = m_pressed;
    const bool dragged = m_dragging;
    const int target = m_hover;
    endPointer();
    // Empty after a swipe, after a press between cards, or when new content ended the gesture.
    if (!pressed)
        return;
    // A finished hold is never a tap: let go without a target, it does nothing at all.
    if (dragged) {
        if (target >= 0)
            emit productCategoryDropped(pressed->index, target);
        return;
    }
    // A small movement can still cross from one card to another; that counts as a tap on neither.
    if (hitAt(event->position().toPoint()) != pressed)
        return;
    if (pressed->combo)
        emit comboCategoryTapped(pressed->index);
    else
        emit productCategoryTapped(pressed->index);
}

void CategoryGridView::startDrag()
{
    // mouseMoveEvent reads m_pressed without a check while m_dragging is set, so a drag must not
    // start without a pressed product card.
    if (!m_pressed || m_pressed->combo || !m_editMode)
        return;
    m_dragging = true;
    m_hover = -1;
    viewport()->update();
}

// Puts the pointer state back to rest and may be called at any time, also when nothing is under
// way. If the button is still down, further moves are ignored and its release emits nothing, until
// a new press.
void CategoryGridView::endPointer()
{
    m_pointerDown = false;
    m_panning = false;
    m_hold.stop();
    m_pressed.reset();
    m_dragging = false;
    m_hover = -1;
    viewport()->update();
}

} // namespace velmora::pos
