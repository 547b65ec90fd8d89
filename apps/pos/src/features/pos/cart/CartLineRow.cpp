/*
 * Draws the cart's lines as a scrolling list and turns presses on them into cart changes.
 * CartLineList makes one CartLineRow per item and replaces them all on each showLines. The stepper
 * and the delete button change the cart by the line's position, while a tap or a long press
 * elsewhere on the row opens the item dialog. A row's position and figures are fixed when it is
 * built, so the list must be shown anew after a cart change, or its rows would address the wrong
 * lines. Deleting leaves a toast whose undo puts the line back.
 */
#include "CartLineRow.h"

#include "CartFigures.h"
#include "CartPanelStyle.h"
#include "theme/TextScale.h"
#include "uikit/ClampedText.h"
#include "ItemActionDialog.h"

#include "core/cart/CartNotifier.h"
#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "core/checkout/SellingScreenData.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/cart.h"
#include "platform/i18n/keys/common.h"
#include "uikit/SlideFadeIn.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

using namespace CartPanelStyle;

namespace {

// A line is a combo when its product id starts with this, case included: "combo:7" is one, "7" is
// not.
const QString kComboPrefix = QStringLiteral("combo:");

// The small "KOMBO" mark before a combo line's name.
class ComboBadge : public QWidget
{
public:
    explicit ComboBadge(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("lineComboBadge"));
        m_font = font();
        m_font.setPixelSize(TextScale::pixels(10));
        m_font.setWeight(QFont::Bold);
        // The width is measured once, for the word in the language at construction, plus 5 pixels
        // on either side. The paint reads the word afresh, so a language change calls for new
        // rows.
        setFixedSize(QFontMetrics(m_font).horizontalAdvance(text()) + 10, 16);
    }
    static QString text() { return t(tr::cartComboBadge); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::color(Semantic::combo));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
        painter.setFont(m_font);
        painter.setPen(AppTheme::color(Semantic::onColour));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QFont m_font;
};

// The header and the rows both make their figure columns with this and the same width constants,
// which is what keeps the headings above the figures.
QLabel *columnLabel(const QString &text, int width, Qt::Alignment alignment, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedWidth(width);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

ClampedText *detail(const char *name, const QString &text, int lines, QWidget *parent)
{
    auto *label = new ClampedText(text, lines, parent);
    label->setObjectName(QString::fromLatin1(name));
    setTextStyle(label, 12);
    setTextColor(label, AppTheme::textSecondary());
    return label;
}

// An icon button of a line's fixed columns: its column's width and the
// row's whole height, so a finger that lands a little off the icon still
// presses it rather than the row.
class LineIconButton : public QAbstractButton
{
public:
    LineIconButton(const char *name, const char *icon, QColor color, int width, QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(AppIcons::named(QString::fromLatin1(icon)))
        , m_color(std::move(color))
    {
        setObjectName(QString::fromLatin1(name));
        setFixedWidth(width);
        setMinimumHeight(AppTheme::kMinTouchSize);
        // Expanding vertically makes the button fill the row's height; with a fixed height the
        // finger room above and below the icon would be lost to the row.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown()) {
            QColor pressed = m_color;
            pressed.setAlphaF(0.12);
            painter.setPen(Qt::NoPen);
            painter.setBrush(pressed);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 4, -1, -4), 6, 6);
        }
        constexpr qreal kGlyph = 20;
        // The glyph is centred in the button whatever its size: in a width of 48 it starts at (48
        // - 20) / 2 = 14.
        m_icon.paint(painter,
                     QRectF((width() - kGlyph) / 2, (height() - kGlyph) / 2, kGlyph, kGlyph),
                     m_color);
    }

private:
    AppIcon m_icon;
    QColor m_color;
};

} // namespace

// The number shown is the one given at construction and is not changed by the buttons. They only
// call back; the new quantity appears when the list is built again from the cart.
QtyStepper::QtyStepper(double quantity, std::function<void()> onMinus, std::function<void()> onPlus,
                       QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("lineStepper"));
    setFixedWidth(kQtyColumn);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *minus =
            new LineIconButton("qtyMinus", "remove", AppTheme::controlText(), kStepperButton, this);
    connect(minus, &QAbstractButton::clicked, this, [onMinus = std::move(onMinus)] { onMinus(); });
    auto *value = new QLabel(CartFigures::quantityText(quantity), this);
    value->setObjectName(QStringLiteral("lineQty"));
    value->setAlignment(Qt::AlignCenter);
    setTextStyle(value, 14, QFont::DemiBold);
    auto *plus =
            new LineIconButton("qtyPlus", "add", AppTheme::controlText(), kStepperButton, this);
    connect(plus, &QAbstractButton::clicked, this, [onPlus = std::move(onPlus)] { onPlus(); });
    row->addWidget(minus);
    row->addWidget(value, 1);
    row->addWidget(plus);
}

// A press on the quantity or between the buttons is no tap on the line.
void QtyStepper::mousePressEvent(QMouseEvent *event)
{
    // An ignored mouse event travels on to the parent widget, here the row, so accepting it ends
    // it at the stepper.
    event->accept();
}

void QtyStepper::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

// Uses the same side margins, column gap and column widths as CartLineRow; changing them on one
// side only would shift the headings off their columns.
CartListHeader::CartListHeader(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cartListHeader"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kSideMargin, 6, kSideMargin, 6);
    row->setSpacing(kColumnGap);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("cartColName"));
    m_qty = columnLabel(QString(), kQtyColumn, Qt::AlignHCenter, this);
    m_qty->setObjectName(QStringLiteral("cartColQty"));
    m_price = columnLabel(QString(), kPriceColumn, Qt::AlignRight, this);
    m_price->setObjectName(QStringLiteral("cartColPrice"));
    m_total = columnLabel(QString(), kTotalColumn, Qt::AlignRight, this);
    m_total->setObjectName(QStringLiteral("cartColTotal"));
    for (QLabel *label : {m_name, m_qty, m_price, m_total}) {
        setTextStyle(label, 11, QFont::DemiBold);
        setTextColor(label, AppTheme::textSecondary());
    }
    row->addWidget(m_name, 1);
    row->addWidget(m_qty);
    row->addWidget(m_price);
    row->addWidget(m_total);
    // Above the delete buttons: empty, but a column like theirs.
    auto *deleteColumn = new QWidget(this);
    deleteColumn->setFixedWidth(kDeleteColumn);
    row->addWidget(deleteColumn);
    retranslate();
}

// The header does not listen for language changes itself, so its owner has to call this when the
// language changes.
void CartListHeader::retranslate()
{
    m_name->setText(t(tr::cartColName));
    m_qty->setText(t(tr::cartColQty));
    m_price->setText(t(tr::cartColPrice));
    m_total->setText(t(tr::cartColTotal));
}

CartLineRow::CartLineRow(SellingScreenData &data, int index, const CartItem &item,
                         std::function<bool()> isManager, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_index(index)
    , m_item(item)
    , m_isManager(std::move(isManager))
{
    setObjectName(QStringLiteral("cartLine"));
    setMinimumHeight(kRowMinHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    row->setSpacing(kColumnGap);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, kRowTextMargin, 0, kRowTextMargin);
    texts->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    const bool combo = item.product.id.startsWith(kComboPrefix);
    if (combo)
        nameRow->addWidget(new ComboBadge(this), 0, Qt::AlignTop);
    auto *name = new ClampedText(item.product.name, 2, this);
    name->setObjectName(QStringLiteral("lineName"));
    setTextStyle(name, 14, QFont::DemiBold);
    nameRow->addWidget(name, 1);
    texts->addLayout(nameRow);
    // Only a combo shows its product description, as the list of what it contains; for other
    // products the description is left out of the row.
    const QString components = item.product.description.value_or(QString());
    if (combo && !components.isEmpty())
        texts->addWidget(detail("lineComponents", QStringLiteral("🍱 ") + components, 2, this));
    if (!item.modifiers.isEmpty()) {
        QStringList names;
        for (const ModifierSelection &modifier : item.modifiers)
            names << modifier.name;
        texts->addWidget(detail("lineModifiers", names.join(QStringLiteral(", ")), 2, this));
    }
    // Only the shown figure is rounded: a discount of 12.5 reads 13%. A line without a discount
    // gets no such text, which keeps the row low.
    if (item.discountPercent > 0) {
        ClampedText *discount = detail(
                "lineDiscount",
                QStringLiteral("↓ ") + QString::number(std::round(item.discountPercent), 'f', 0)
                        + QStringLiteral("% ") + t(tr::cartDiscountSuffix),
                1, this);
        setTextColor(discount, AppTheme::signalText(AppTheme::color(Semantic::discount)));
        texts->addWidget(discount);
    }
    // hasNote() has to come first, since the note is dereferenced right below.
    if (item.hasNote()) {
        ClampedText *note = detail("lineNote", QStringLiteral("✎ ") + *item.notes, 2, this);
        QFont italic = note->font();
        italic.setItalic(true);
        note->setFont(italic);
        texts->addWidget(note);
    }
    row->addLayout(texts, 1);

    // Every change is addressed by the line's position; the holder removes the
    // line when the quantity falls to 0 or below.
    const double quantity = item.quantity;
    m_stepper = new QtyStepper(
            quantity,
            [this, index, quantity] { m_data.cart().updateQuantity(index, quantity - 1); },
            [this, index, quantity] { m_data.cart().updateQuantity(index, quantity + 1); }, this);
    row->addWidget(m_stepper);
    QLabel *price =
            columnLabel(Money::format(item.unitPrice()), kPriceColumn, Qt::AlignRight, this);
    price->setObjectName(QStringLiteral("linePrice"));
    setTextStyle(price, 13);
    row->addWidget(price);
    QLabel *total = columnLabel(Money::format(item.lineAfterDiscount()), kTotalColumn,
                                Qt::AlignRight, this);
    total->setObjectName(QStringLiteral("lineTotal"));
    setTextStyle(total, 13, QFont::Bold);
    row->addWidget(total);

    auto *remove = new LineIconButton("lineDelete", "delete_outline",
                                      AppTheme::color(Semantic::danger), kDeleteColumn, this);
    remove->setToolTip(t(tr::commonDelete));
    connect(remove, &QAbstractButton::clicked, this,
            [this] { deleteCartLineWithUndo(this, m_data.cart(), m_index, m_item); });
    row->addWidget(remove);
    // Kept so that besideControls can hold presses near the delete button away from the line.
    m_delete = remove;

    // Opens the sheet while the finger is still down, after the platform's own press-and-hold
    // time. m_pressed is cleared first, so the release that follows is not taken for a tap and
    // does not open the sheet twice.
    m_hold = new QTimer(this);
    m_hold->setSingleShot(true);
    m_hold->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(m_hold, &QTimer::timeout, this, [this] {
        m_pressed = false;
        openSheet();
    });
}

// Both controls are direct children of the row, so their geometry is in the same coordinates as
// the press. With a gap of 8, a control covering x from 100 to 199 claims 92 to 207. The price and
// total columns are not covered beyond that, so a press there counts as one on the line.
bool CartLineRow::besideControls(QPoint at) const
{
    // The gaps between the columns belong to the controls beside them.
    for (const QWidget *control : {m_stepper, m_delete})
        if (control->geometry().adjusted(-kColumnGap, 0, kColumnGap, 0).contains(at))
            return true;
    return false;
}

void CartLineRow::mousePressEvent(QMouseEvent *event)
{
    // Other buttons and presses near the controls start neither a tap nor a hold: m_pressed stays
    // false and the timer is not started.
    if (event->button() != Qt::LeftButton || besideControls(event->position().toPoint()))
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_hold->start();
}

void CartLineRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A press already held long enough has opened the sheet; a release
    // elsewhere is no tap.
    const bool tapped = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    // Without this the timer would still run out after a short tap and open the sheet a second
    // time.
    m_hold->stop();
    if (tapped)
        openSheet();
}

void CartLineRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A one-pixel line along the bottom, inset on both sides: a row 300 wide with margins of 12
    // gets a line of 276 starting at 12.
    painter.fillRect(QRect(kSideMargin, height() - 1, width() - 2 * kSideMargin, 1),
                     AppTheme::borderColor());
}

void CartLineRow::openSheet()
{
    showItemActionDialog(this, m_data, m_index, m_item, m_isManager);
}

void deleteCartLineWithUndo(QWidget *context, CartNotifier &cart, int index, const CartItem &line)
{
    // When a row calls this, `line` and `context` belong to that row. If the removal redraws the
    // list at once, showLines only hides the row and leaves its deletion for later, so both can
    // still be used below.
    cart.removeItem(index);
    // The undo puts back the very line (quantity, modifiers, discount and
    // note); the holder clamps the position to the lines there are by then.
    TopToast::showSnack(
            context,
            SnackBar{.content = line.product.name + QLatin1Char(' ') + t(tr::cartItemDeleted),
                     .action = SnackBarAction{
                             .label = t(tr::cartUndo),
                             .textColor = AppTheme::color(Semantic::onColour),
                             // The toast can outlast the cart when its session ends.
                             .onPressed = [held = QPointer<CartNotifier>(&cart), index, line] {
                                 // The item was captured by value, so the undo works after the row
                                 // is gone. Once the cart has been destroyed the pointer is null
                                 // and the press does nothing.
                                 if (held)
                                     held->restoreItemAt(index, line);
                             }}});
}

CartLineList::CartLineList(SellingScreenData &data, std::function<bool()> isManager,
                           QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_isManager(std::move(isManager))
{
    setObjectName(QStringLiteral("cartLines"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the rows fit it and long names have to wrap or
    // be cut, as the horizontal bar is off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget(m_scroll);
    m_content->setObjectName(QStringLiteral("cartLinesContent"));
    m_rows = new QVBoxLayout(m_content);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // The stretch holds a short list at the top. It must stay the last item of this layout:
    // showLines and rows() both leave exactly one item out on its account.
    m_rows->addStretch(1);
    m_scroll->setWidget(m_content);
    layout->addWidget(m_scroll);
}

// The position tells apart two lines of the same product ("0-a" and "1-a"). It also means that
// deleting the first of a, b, c turns "1-b" into "0-b", so b counts as new and slides in again,
// while a change of quantity keeps the key.
QString CartLineList::keyOf(int index, const CartItem &item)
{
    return QString::number(index) + QLatin1Char('-') + item.product.id;
}

void CartLineList::showLines(const QList<CartItem> &items)
{
    // The old rows may be in the middle of the click that led here: they go
    // from the screen now and are deleted once that event has been handled.
    while (m_rows->count() > 1) {
        QLayoutItem *item = m_rows->takeAt(0);
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands over the layout item, which has to be deleted here; that does not delete
        // the widget, which goes by deleteLater.
        delete item;
    }
    QSet<QString> keys;
    for (int i = 0; i < items.size(); ++i) {
        const QString key = keyOf(i, items[i]);
        auto *row = new CartLineRow(m_data, i, items[i], m_isManager);
        // Only lines whose key was not on screen last time slide in, so a mere change of quantity
        // or note does not set the list moving. On the first call every line is new.
        const bool entering = !m_shownKeys.contains(key);
        row->setProperty("entering", entering);
        QWidget *placed = entering ? static_cast<QWidget *>(new SlideFadeIn(row)) : row;
        // Rows 0 to i - 1 are already in place, so position i is right before the stretch.
        m_rows->insertWidget(i, placed);
        keys.insert(key);
    }
    // Replaced and not added to: a line that was deleted and then shown without is forgotten, and
    // slides in again when the undo brings it back.
    m_shownKeys = keys;
}

// Lists the rows from top to bottom, taking those that slid in out of their SlideFadeIn wrapper.
// With no lines only the stretch is left, the loop does not run and the list is empty.
QList<CartLineRow *> CartLineList::rows() const
{
    QList<CartLineRow *> out;
    for (int i = 0; i < m_rows->count() - 1; ++i) {
        QWidget *widget = m_rows->itemAt(i)->widget();
        if (auto *slide = qobject_cast<SlideFadeIn *>(widget))
            widget = slide->child();
        if (auto *row = qobject_cast<CartLineRow *>(widget))
            out << row;
    }
    return out;
}

} // namespace velmora::pos
