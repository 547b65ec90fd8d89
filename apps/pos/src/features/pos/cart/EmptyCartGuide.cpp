/*
 * Builds what an empty cart shows: an animated icon over a title, a hint and three numbered steps,
 * the first of which opens the table choice. The icon's timer only advances a frame counter and
 * asks for a repaint; painting turns the counter into a ring step and a disc step and copies their
 * pictures, drawing those not cached yet. A press on the first step opens the table dialog, whose
 * callback puts the table into the cart and may then open the guest count dialog. These callbacks
 * hold guarded pointers, because the panel or the cart may be gone when a dialog answers.
 */
#include "EmptyCartGuide.h"

#include "CartPanelStyle.h"
#include "GuestCount.h"

#include "core/cart/CartNotifier.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "features/tables/TableSelectorDialog.h"
#include "platform/i18n/keys/cart.h"
#include "platform/i18n/keys/pos.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimerEvent>
#include <QtMath>
#include <QVBoxLayout>

#include <cmath>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

using namespace CartPanelStyle;

AnimatedBrandIcon::AnimatedBrandIcon(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cartBrandIcon"));
    setFixedSize(kBrandIconSize, kBrandIconSize);
    // It paints the panel's ground beneath its pictures: a frame then redraws
    // its own square alone, not the panel and the stack under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void AnimatedBrandIcon::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Starting an active timer would restart its interval, so a repeated show event leaves it
    // alone.
    if (!m_frames.isActive())
        m_frames.start(kFrameMs, Qt::CoarseTimer, this);
}

void AnimatedBrandIcon::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // m_frame keeps its value, so the next show resumes both beats where they stopped.
    m_frames.stop();
}

namespace {
// Each beat in whole frames, so its pictures repeat.
constexpr int kPulseFrames = kPulseMs / AnimatedBrandIcon::kFrameMs;
constexpr int kHaloFrames = kHaloMs / AnimatedBrandIcon::kFrameMs;
// The division drops any remainder: a beat of 2100 ms at 200 ms a frame would give 10 frames, or
// 2000 ms. The build stops here instead of letting the beat run short.
static_assert(kPulseFrames * AnimatedBrandIcon::kFrameMs == kPulseMs
              && kHaloFrames * AnimatedBrandIcon::kFrameMs == kHaloMs);
} // namespace

// The count wraps at the product of the two lengths, a multiple of both, so neither beat jumps.
// With lengths of 10 and 15, say, 149 is step 9 of one and 14 of the other, and the 0 that follows
// starts both again.
void AnimatedBrandIcon::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_frames.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // Both beats repeat; keeping the count within their common period keeps it
    // small however long the cart stays empty.
    m_frame = (m_frame + 1) % (kPulseFrames * kHaloFrames);
    update();
}

// Keeps one drawn symbol together with the key it was drawn for. discAt asks for the same side at
// every step, so the breath alone does not change the key; a new pixel ratio, accent or icon style
// does.
const QPixmap &AnimatedBrandIcon::glyph(int side)
{
    const QColor colour = AppTheme::accent();
    const qreal ratio = devicePixelRatioF();
    const QString key = QStringLiteral("%1@%2:%3:%4")
                                .arg(side)
                                .arg(ratio)
                                .arg(colour.rgba())
                                .arg(static_cast<int>(AppTheme::iconStyle()));
    if (key != m_glyphKey) {
        m_glyph = AppIcons::named(QStringLiteral("receipt_long")).pixmap(side, colour, ratio);
        m_glyphKey = key;
        ++m_glyphsDrawn;
    }
    return m_glyph;
}

// Must run before ringAt and discAt, which index the vectors without a check. The stored key
// starts empty and so differs from the first one built, which gives the vectors their size on the
// first paint. Later a changed key replaces every picture with a null one, to be drawn again when
// its step comes up.
void AnimatedBrandIcon::followLook()
{
    const QString key = QStringLiteral("%1x%2@%3:%4:%5")
                                .arg(width())
                                .arg(height())
                                .arg(devicePixelRatioF())
                                .arg(AppTheme::accent().rgba())
                                .arg(static_cast<int>(AppTheme::iconStyle()));
    if (key == m_lookKey)
        return;
    m_lookKey = key;
    m_rings.assign(kHaloFrames, QPixmap());
    m_discs.assign(kPulseFrames, QPixmap());
}

QPixmap AnimatedBrandIcon::blankPicture() const
{
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels and then told its ratio, so callers paint in the
    // widget's own coordinates. At a ratio of 2, a 100 wide icon gets 200 pixels across.
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, and the ground and the ring must show through where
    // nothing is drawn.
    picture.fill(Qt::transparent);
    return picture;
}

const QPixmap &AnimatedBrandIcon::ringAt(int step)
{
    QPixmap &picture = m_rings[step];
    if (!picture.isNull())
        return picture;
    // A ring that spreads and fades over its beat.
    const qreal halo = static_cast<qreal>(step) / kHaloFrames;
    // For a width of 100 the radius starts at 34 with alpha 0.25; halfway it is 42 with alpha
    // 0.125. The step stays below kHaloFrames, so the radius stays under 50 and the ring is not
    // cut by the picture's edge.
    const QPointF centre = QRectF(rect()).center();
    const qreal radius = width() * 0.34;
    picture = blankPicture();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ring = AppTheme::accent();
    ring.setAlphaF(0.25 * (1.0 - halo));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ring);
    const qreal spread = radius + halo * (width() / 2.0 - radius);
    painter.drawEllipse(centre, spread, spread);
    ++m_picturesDrawn;
    return picture;
}

const QPixmap &AnimatedBrandIcon::discAt(int step)
{
    QPixmap &picture = m_discs[step];
    if (!picture.isNull())
        return picture;
    // A breath in and out per beat.
    const qreal pulse = static_cast<qreal>(step) / kPulseFrames;
    // The cosine makes breath 0 at the first step, 1 in the middle and near 0 again at the last,
    // so the beat repeats without a jump. For a width of 100 the disc's radius goes from 34 to
    // 35.7 and back.
    const qreal breath = 0.5 - 0.5 * std::cos(pulse * 2 * M_PI);
    const QPointF centre = QRectF(rect()).center();
    const qreal radius = width() * 0.34;
    picture = blankPicture();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor disc = AppTheme::accent();
    disc.setAlphaF(0.14 + 0.06 * breath);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    const qreal r = radius * (1.0 + 0.05 * breath);
    painter.drawEllipse(centre, r, r);

    // The glyph is drawn once at its largest and scaled down with the breath.
    const qreal largest = radius * 1.05 * 1.1;
    // With a radius of 34 the glyph is drawn once at 40, from 39.27 rounded up, and shown between
    // 37.4 and 39.27 wide. It is therefore scaled down and not up, which would blur it.
    const qreal side = r * 1.1;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap &symbol = glyph(qCeil(largest));
    painter.drawPixmap(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), symbol,
                       QRectF(symbol.rect()));
    ++m_picturesDrawn;
    return picture;
}

void AnimatedBrandIcon::paintEvent(QPaintEvent *)
{
    followLook();
    // Copies, not drawings: both pictures cover the icon's square unscaled.
    QPainter painter(this);
    // The widget is marked opaque, so Qt does not clear it before painting. Without this fill,
    // earlier frames would remain under the translucent pictures.
    painter.fillRect(rect(), panelGround());
    painter.drawPixmap(0, 0, ringAt(m_frame % kHaloFrames));
    // The disc comes second, so that it and its glyph lie over the ring.
    painter.drawPixmap(0, 0, discAt(m_frame % kPulseFrames));
}

// A step that is not tappable ignores the mouse altogether. In a tappable one the badge, glyph and
// text let presses through to the button, while the trailing widget keeps its own clicks. Adding
// the trailing widget to the layout makes it a child of the step, which then owns it.
EmptyCartStep::EmptyCartStep(int number, const QString &icon, bool tappable, QWidget *trailing,
                             QWidget *parent)
    : QAbstractButton(parent)
    , m_tappable(tappable)
{
    setObjectName(QStringLiteral("cartStep%1").arg(number));
    setMinimumHeight(AppTheme::kMinTouchSize + 8);
    if (tappable)
        setCursor(Qt::PointingHandCursor);
    else
        setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 10, 6);
    row->setSpacing(10);

    auto *badge = new QLabel(QString::number(number), this);
    badge->setFixedSize(24, 24);
    badge->setAlignment(Qt::AlignCenter);
    setTextStyle(badge, 12, QFont::Bold);
    setTextColor(badge, AppTheme::onControl());
    // paintEvent finds the badge by this name to draw the disc behind its number, so both places
    // must use the same one.
    badge->setObjectName(QStringLiteral("stepBadge"));
    auto *glyph = new QLabel(this);
    glyph->setPixmap(
            AppIcons::named(icon).pixmap(20, AppTheme::controlText(), devicePixelRatioF()));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("stepText"));
    m_text->setWordWrap(true);
    setTextStyle(m_text, 14, QFont::Medium);
    for (QLabel *label : {badge, glyph, m_text})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(badge);
    row->addWidget(glyph);
    row->addWidget(m_text, 1);
    if (trailing)
        row->addWidget(trailing);
}

void EmptyCartStep::setLabel(const QString &text)
{
    m_text->setText(text);
}

QString EmptyCartStep::label() const
{
    return m_text->text();
}

void EmptyCartStep::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on pixel centres, where it is sharp and not
    // cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = AppTheme::accent();
    fill.setAlphaF(isDown() ? 0.14 : 0.06);
    painter.setBrush(fill);
    painter.setPen(m_tappable ? AppTheme::controlOutline() : AppTheme::borderColor());
    painter.drawRoundedRect(box, 10, 10);
    // The number badge's disc sits under its label.
    if (auto *badge = findChild<QLabel *>(QStringLiteral("stepBadge"))) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::controlFill());
        // The badge is a direct child, so its geometry is already in this painter's coordinates,
        // and its 24 by 24 square makes the ellipse a circle. Children are painted after their
        // parent, which leaves the number on top.
        painter.drawEllipse(QRectF(badge->geometry()));
    }
}

// Keeps a reference to the data, which must outlive the guide. The stretches above and below the
// content centre it vertically.
EmptyCartGuide::EmptyCartGuide(SellingScreenData &data, TablePickerServices tables, QWidget *panel,
                               QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_tables(std::move(tables))
    , m_panel(panel)
{
    setObjectName(QStringLiteral("emptyCartGuide"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 12);
    column->setSpacing(10);
    column->addStretch(1);
    m_icon = new AnimatedBrandIcon(this);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("cartEmptyTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    setTextStyle(m_title, 18, QFont::Bold);
    column->addWidget(m_title);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("cartEmptyHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setProperty("secondary", true);
    setTextStyle(m_hint, 13);
    column->addWidget(m_hint);
    column->addSpacing(6);

    m_table = new EmptyCartStep(1, QStringLiteral("table_restaurant"), true,
                                new GuestChip(m_data.cart()), this);
    connect(m_table, &QAbstractButton::clicked, this, &EmptyCartGuide::chooseTable);
    m_add = new EmptyCartStep(2, QStringLiteral("add_shopping_cart"), false, nullptr, this);
    m_send = new EmptyCartStep(3, QStringLiteral("send"), false, nullptr, this);
    for (EmptyCartStep *step : {m_table, m_add, m_send})
        column->addWidget(step);
    column->addStretch(1);
    // Needs all the labels and steps to exist, so it comes last.
    retranslate();
}

// Sets every text of the guide in one place, so it can be called again after a change of language
// without rebuilding the widgets.
void EmptyCartGuide::retranslate()
{
    m_title->setText(t(tr::cartNewOrderTitle));
    m_hint->setText(t(tr::cartEmptyHint));
    m_table->setLabel(t(tr::posSelectTable));
    m_add->setLabel(t(tr::cartStepAddProduct));
    m_send->setLabel(t(tr::cartStepSendOrPay));
}

void EmptyCartGuide::chooseTable()
{
    QWidget *context = m_panel ? m_panel.data() : this;
    // The callback captures the panel and the cart but not the guide, so it does not depend on the
    // guide still existing when a table is chosen.
    showTableSelectorDialog(context, m_data, m_tables,
                            [panel = m_panel, held = QPointer<CartNotifier>(&m_data.cart())](
                                    std::optional<RestaurantTableEntity> table) {
                                // An empty result means no table was chosen, and the cart is left
                                // as it was.
                                if (!table || !held)
                                    return;
                                CartNotifier &cart = *held;
                                cart.setTable(table->id());
                                // The count is asked once per cart, and only while the panel is
                                // there.
                                if (!panel || !panel->isVisible() || cart.state().guestCount)
                                    return;
                                // The picker starts at 0 because the cart has no count here. An
                                // answer of 0 or none leaves the count unset, and the cart is
                                // checked again since it may have gone while this second dialog
                                // was open.
                                showGuestCountPicker(panel, 0, [held](std::optional<int> count) {
                                    if (held && count && *count > 0)
                                        held->setGuestCount(*count);
                                });
                            });
}

} // namespace velmora::pos
