/*
 * Shows the cart's sums and the buttons that act on it, and keeps a button disabled while its
 * action runs. refresh() derives the lines, texts, visibility and enabled states from the cart and
 * the settings, and is called again whenever a running flag changes. A press goes through run(),
 * which raises the button's flag, starts the action and lowers the flag when the action reports
 * back. TotalsLine and PaymentButton only display the values handed to them.
 */
#include "CartTotals.h"

#include "CartFigures.h"
#include "CartPanelStyle.h"
#include "uikit/ClampedText.h"

#include "core/cart/CartNotifier.h"
#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "core/settings/SettingsService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/bill.h"
#include "platform/i18n/keys/cart.h"
#include "platform/i18n/keys/pos.h"
#include "uikit/AnimatedAmount.h"
#include "uikit/PressScale.h"
#include "uikit/WidgetStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

using namespace CartPanelStyle;

namespace {
const QString kManat = QStringLiteral(" ₼");
} // namespace

// A line gets either an animated amount or a plain text label for its value, never both, so
// setAmount() and setText() first check that their widget is there.
TotalsLine::TotalsLine(const char *name, bool animated, bool emphasised, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("totalsLabel"));
    setTextStyle(m_label, emphasised ? 17 : 13, emphasised ? QFont::Bold : QFont::Normal);
    if (!emphasised)
        setTextColor(m_label, AppTheme::textSecondary());
    row->addWidget(m_label, 1);
    if (animated) {
        AppTextStyle style = emphasised ? AppTheme::current().textTheme.titleLarge
                                        : AppTheme::current().textTheme.bodyMedium;
        // The amount paints with a style of its own, so weight and colour are set in that style
        // and not through the label helpers used for the plain value.
        style = style.withWeight(emphasised ? 800 : 500).withColor(AppTheme::textPrimary2());
        m_amount = new AnimatedAmount(0, kManat, style, 2, this);
        m_amount->setObjectName(QStringLiteral("totalsAmount"));
        row->addWidget(m_amount);
    } else {
        m_text = new QLabel(this);
        m_text->setObjectName(QStringLiteral("totalsValue"));
        m_text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setTextStyle(m_text, emphasised ? 17 : 13, emphasised ? QFont::Bold : QFont::DemiBold);
        row->addWidget(m_text);
    }
}

void TotalsLine::setLabel(const QString &label)
{
    m_label->setText(label);
}

void TotalsLine::setText(const QString &value)
{
    if (m_text)
        m_text->setText(value);
}

void TotalsLine::setAmount(double value)
{
    if (m_amount)
        m_amount->setValue(value);
}

QString TotalsLine::label() const
{
    return m_label->text();
}

QString TotalsLine::valueText() const
{
    // Builds the text with the two decimals and the suffix that the animated amount was given, so
    // both kinds of line can be read as text.
    if (m_amount)
        return AnimatedAmount::format(m_amount->value(), 2) + kManat;
    return m_text->text();
}

// The face is made of child widgets in a layout and not of the button's own text and icon.
// Enabling or disabling the button therefore has to recolour them by hand, which recolour() does.
PaymentButton::PaymentButton(QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("cartPay"));
    setMinimumHeight(kActionHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    // This stretch and the one after the label keep the icon and label together in the middle.
    top->addStretch(1);
    m_icon = new QLabel(this);
    top->addWidget(m_icon);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("cartPayLabel"));
    setTextStyle(m_label, 15, QFont::Bold);
    top->addWidget(m_label);
    top->addStretch(1);
    column->addLayout(top);
    m_bill = new AnimatedAmount(0, kManat, AppTheme::current().textTheme.titleMedium, 2, this);
    m_bill->setObjectName(QStringLiteral("cartPayAmount"));
    column->addWidget(m_bill, 0, Qt::AlignHCenter);
    // The button takes every press; its parts only show.
    for (QWidget *part : {static_cast<QWidget *>(m_icon), static_cast<QWidget *>(m_label),
                          static_cast<QWidget *>(m_bill)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A change event comes only when the enabled state changes, so the first colours are set here.
    recolour();
}

void PaymentButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // The event arrives after the state has changed, so recolour() already reads the new one from
    // isEnabled().
    if (event->type() == QEvent::EnabledChange)
        recolour();
}

// The theme greys a disabled button's fill, so its parts write in the
// disabled text colour then, else they would vanish on the grey.
void PaymentButton::recolour()
{
    const QColor ink = isEnabled() ? AppTheme::onControl() : AppTheme::onDisabled();
    // The colour is drawn into the pixmap, so the icon has to be made again for each ink; the
    // pixel ratio keeps it sharp on dense screens.
    m_icon->setPixmap(
            AppIcons::named(QStringLiteral("payment")).pixmap(20, ink, devicePixelRatioF()));
    setTextColor(m_label, ink);
    m_bill->setStyle(AppTheme::current().textTheme.titleMedium.withWeight(700).withColor(ink));
}

void PaymentButton::setLabel(const QString &label)
{
    m_label->setText(label);
}

void PaymentButton::setBill(double bill)
{
    m_bill->setValue(bill);
}

// Keeps references to the cart and settings, which must outlive this widget. `panel` is what the
// actions get as their context and may differ from the parent.
CartTotals::CartTotals(CartNotifier &cart, const SettingsService &settings,
                       CartPanelActions actions, QWidget *panel, QWidget *parent)
    : QWidget(parent)
    , m_cart(cart)
    , m_settings(settings)
    , m_actions(std::move(actions))
    , m_panel(panel)
{
    setObjectName(QStringLiteral("cartTotals"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kSideMargin, 8, kSideMargin, 12);
    column->setSpacing(6);

    m_discount = new TotalsLine("cartDiscountLine", false, false, this);
    m_service = new TotalsLine("cartServiceLine", false, false, this);
    m_delivery = new TotalsLine("cartDeliveryLine", false, false, this);
    m_bill = new TotalsLine("cartBillLine", true, true, this);
    column->addWidget(m_discount);
    column->addWidget(m_service);
    column->addWidget(m_delivery);
    column->addWidget(m_bill);

    QColor bannerFill = AppTheme::accent();
    // The banner is filled with the accent at 12 % opacity, while its other colour argument stays
    // the full accent.
    bannerFill.setAlphaF(0.12);
    auto *banner = new RoundedPanel(bannerFill, AppTheme::accent(), 10, this);
    m_attached = banner;
    m_attached->setObjectName(QStringLiteral("cartAttachedBanner"));
    auto *bannerRow = new QHBoxLayout(m_attached);
    bannerRow->setContentsMargins(10, 2, 2, 2);
    bannerRow->setSpacing(8);
    auto *addIcon = new QLabel(m_attached);
    addIcon->setPixmap(AppIcons::named(QStringLiteral("playlist_add"))
                               .pixmap(20, AppTheme::controlText(), devicePixelRatioF()));
    bannerRow->addWidget(addIcon);
    m_attachedText = new ClampedText(QString(), 1, m_attached);
    m_attachedText->setObjectName(QStringLiteral("cartAttachedText"));
    setTextStyle(m_attachedText, 13, QFont::DemiBold);
    bannerRow->addWidget(m_attachedText, 1);
    m_detach = new QToolButton(m_attached);
    m_detach->setObjectName(QStringLiteral("cartDetach"));
    m_detach->setProperty("bare", true);
    m_detach->setIcon(AppIcons::named(QStringLiteral("close")).icon(AppTheme::textSecondary()));
    m_detach->setFixedSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
    // The lines stay in the cart; only the link to the open order goes.
    connect(m_detach, &QToolButton::clicked, this, [this] { m_cart.clearAttached(); });
    bannerRow->addWidget(m_detach);
    column->addWidget(m_attached);

    m_printBill = new QPushButton(this);
    m_printBill->setObjectName(QStringLiteral("cartPrintBill"));
    m_printBill->setProperty("outlined", true);
    m_printBill->setIcon(AppIcons::named(QStringLiteral("receipt")).icon(AppTheme::controlText()));
    m_printBill->setMinimumHeight(kPrintBillHeight);
    connect(m_printBill, &QPushButton::clicked, this, [this] { run(Running::printBill); });
    column->addWidget(m_printBill);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_send = new QPushButton(this);
    m_send->setObjectName(QStringLiteral("cartSend"));
    m_send->setProperty("outlined", true);
    m_send->setIcon(AppIcons::named(QStringLiteral("send")).icon(AppTheme::controlText()));
    m_send->setMinimumHeight(kActionHeight);
    // Whether the icon fits depends on the width the layout gives the button, which can change
    // without a refresh(), so resizes are watched too.
    m_send->installEventFilter(this);
    connect(m_send, &QPushButton::clicked, this, [this] { run(Running::send); });
    m_pay = new PaymentButton(this);
    connect(m_pay, &QPushButton::clicked, this, [this] { run(Running::pay); });
    // Payment takes twice Send's width whatever their texts need.
    for (QPushButton *button : {m_send, static_cast<QPushButton *>(m_pay)})
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_sendPress = new PressScale(m_send, 0.97, false, this);
    m_payPress = new PressScale(m_pay, 0.97, false, this);
    for (PressScale *press : {m_sendPress, m_payPress})
        press->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // With size hints ignored, the stretch factors alone divide the width. In a row 308 wide, 8 go
    // to the gap, 100 to Send and 200 to Payment.
    buttons->addWidget(m_sendPress, 1);
    buttons->addWidget(m_payPress, 2);
    column->addLayout(buttons);
    refresh();
}

bool CartTotals::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_send && event->type() == QEvent::Resize)
        fitSend();
    // The resize is only observed: the base filter lets it pass, so the button still handles it.
    return QWidget::eventFilter(watched, event);
}

// Drops Send's icon when text and icon together need more width than the button has, and brings it
// back once they fit. The button's width does not follow its hint, so changing the icon cannot set
// off another round of resizing.
void CartTotals::fitSend()
{
    // The icon goes back before measuring, as the hint must include it; otherwise an icon once
    // dropped would never return. With a hint of 120, a width of 100 drops it and a later width of
    // 130 keeps it.
    if (m_send->icon().isNull())
        m_send->setIcon(AppIcons::named(QStringLiteral("send")).icon(AppTheme::controlText()));
    if (m_send->sizeHint().width() > m_send->width())
        m_send->setIcon(QIcon());
}

// Safe to call at any time, since nothing is carried over from the last call except the running
// flags.
void CartTotals::refresh()
{
    const CartState &cart = m_cart.state();
    const double servicePercent = m_settings.state().serviceChargePercent;

    m_discount->setLabel(t(tr::cartTotalRowDiscount));
    m_discount->setText(CartFigures::discountText(cart));
    // The service line is hidden without a charge, while the discount line above stays visible
    // whatever its value.
    m_service->setVisible(servicePercent > 0);
    m_service->setLabel(t(tr::cartTotalRowService));
    m_service->setText(CartFigures::serviceText(cart, servicePercent));
    const double deliveryFee = cart.deliveryFee.value_or(0.0);
    // The fee is rounded before the test, so one too small to show as an amount hides the line
    // instead of showing a zero.
    m_delivery->setVisible(Money::round(deliveryFee) > 0);
    m_delivery->setLabel(t(tr::cartTotalRowDelivery));
    m_delivery->setText(Money::format(deliveryFee) + kManat);
    // Worked out once for both the bill line and the payment button, so the two cannot show
    // different sums.
    const double bill = CartFigures::bill(cart, servicePercent);
    m_bill->setLabel(t(tr::cartTotalRowBill));
    m_bill->setAmount(bill);

    const bool hasLines = !cart.items.isEmpty();
    const bool attached = cart.attachedOrderId.has_value();
    m_attached->setVisible(attached);
    m_attachedText->setText(t(tr::cartAttachModePrefix) + QLatin1Char(' ')
                            + cart.attachedOrderLabel.value_or(QString()));

    m_printBill->setText(t(tr::billPrintBtn));
    // The bill is printed from the table's open order, so the button needs a table; it is also
    // hidden while the cart is attached to an order.
    m_printBill->setVisible(cart.tableId.has_value() && !attached);
    m_printBill->setEnabled(!m_printRunning);

    m_send->setText(t(tr::cartSend));
    // Must follow setText(): a new language changes the width the text needs without resizing the
    // button.
    fitSend();
    m_send->setEnabled(hasLines && !m_sendRunning);
    m_pay->setLabel(t(tr::posPayment));
    m_pay->setBill(bill);
    // An attached cart can be sent but not paid: with two lines and an attached order, Send is
    // enabled and Payment is not.
    m_pay->setEnabled(hasLines && !attached && !m_payRunning);
    // Comes after the setEnabled() calls because the press effect copies the state they leave.
    m_sendPress->setPressEnabled(m_send->isEnabled());
    m_payPress->setPressEnabled(m_pay->isEnabled());
}

// Gives the flag by reference so that run() can both test and set it. Each button is held back by
// its own flag alone. The print case leaves the switch for the last return, so every path returns
// a flag.
bool &CartTotals::flagOf(Running which)
{
    switch (which) {
    case Running::send: return m_sendRunning;
    case Running::pay: return m_payRunning;
    case Running::printBill: break;
    }
    return m_printRunning;
}

void CartTotals::run(Running which)
{
    const CartPanelActions::Action &action = which == Running::send ? m_actions.send
            : which == Running::pay                                 ? m_actions.pay
                                                                    : m_actions.printBill;
    bool &running = flagOf(which);
    // Ignores a press while the same action is still running. An action that was not set is passed
    // over too, as calling an empty std::function throws.
    if (running || !action)
        return;
    // The flag is raised before the action starts because the action may finish within the call,
    // as Send does when nobody is signed in. Raised afterwards, it would stay up and leave the
    // button disabled.
    running = true;
    refresh();
    // The action may finish at once, later, or after the panel has gone.
    action(m_panel ? m_panel.data() : this, [self = QPointer<CartTotals>(this), which] {
        // The callback may come after this widget was destroyed; the QPointer is then null and
        // there is no flag to lower.
        if (!self)
            return;
        self->flagOf(which) = false;
        self->refresh();
    });
}

} // namespace velmora::pos
