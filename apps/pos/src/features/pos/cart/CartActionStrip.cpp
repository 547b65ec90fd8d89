/*
 * Shows the cart's state as a row of icon buttons and opens the dialogs that change it. The
 * buttons do not update themselves after a choice: a dialog or picker writes to the CartNotifier,
 * whose change signal runs refresh, which derives each tooltip, highlight and visibility from the
 * state again. Changes of the feature flags and the language take the same path.
 */
#include "CartActionStrip.h"

#include "CartDiscountDialog.h"
#include "OrderNoteDialog.h"

#include "core/cart/CartNotifier.h"
#include "core/featureflags/FeatureFlagsService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "features/dashboard/LauncherServices.h"
#include "features/tables/TableSelectorDialog.h"
#include "platform/i18n/keys/cart.h"
#include "platform/i18n/keys/nav.h"
#include "platform/i18n/keys/pos.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {
constexpr int kIconSize = 22;
}

CartActionIcon::CartActionIcon(const QString &iconName, QWidget *parent)
    : QToolButton(parent)
    , m_iconName(iconName)
{
    // A dynamic property, set before the icon is first painted; it marks the button for styling
    // and has no effect on its behaviour.
    setProperty("bare", true);
    setFixedSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
    setIconSize(QSize(kIconSize, kIconSize));
    setCursor(Qt::PointingHandCursor);
    paintIcon();
}

void CartActionIcon::setHighlighted(bool highlighted)
{
    // refresh calls this on every cart change, so an unchanged value returns early and the icon is
    // not rendered again.
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    paintIcon();
}

// The colour is part of the rendered icon, so each change of the highlight needs a new icon.
void CartActionIcon::paintIcon()
{
    setIcon(AppIcons::named(m_iconName)
                    .icon(m_highlighted ? AppTheme::accent() : AppTheme::textSecondary()));
}

// The services are kept by reference and must outlive the strip. Signals are connected at the end,
// once the buttons that refresh touches exist.
CartActionStrip::CartActionStrip(SellingScreenData &data, CustomerPickerInterface &customerPicker,
                                 FeatureFlagsService &flags, std::function<bool()> isManager,
                                 TablePickerServices tables, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_customerPicker(customerPicker)
    , m_flags(flags)
    , m_isManager(std::move(isManager))
    , m_tables(std::move(tables))
{
    setObjectName(QStringLiteral("cartActionStrip"));
    // The margins of 4 above and below leave 44 px of the 52 for the controls.
    setFixedHeight(52);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);

    m_table = new CartActionIcon(QStringLiteral("table_restaurant"), this);
    m_table->setObjectName(QStringLiteral("stripTable"));
    connect(m_table, &QToolButton::clicked, this, &CartActionStrip::chooseTable);
    row->addWidget(m_table);
    row->addWidget(hairline(this, Qt::Vertical, 24));

    // The customer control has two forms; only one is shown at a time.
    m_addCustomer = new QPushButton(this);
    m_addCustomer->setObjectName(QStringLiteral("stripAddCustomer"));
    m_addCustomer->setProperty("outlined", true);
    m_addCustomer->setMinimumHeight(AppTheme::kMinTouchSize);
    m_addCustomer->setIconSize(QSize(18, 18));
    m_addCustomer->setCursor(Qt::PointingHandCursor);
    connect(m_addCustomer, &QPushButton::clicked, this, &CartActionStrip::chooseCustomer);
    row->addWidget(m_addCustomer);
    m_customer = new CartActionIcon(QStringLiteral("person"), this);
    m_customer->setObjectName(QStringLiteral("stripCustomer"));
    connect(m_customer, &QToolButton::clicked, this, &CartActionStrip::chooseCustomer);
    row->addWidget(m_customer);
    row->addWidget(hairline(this, Qt::Vertical, 24));

    m_discount = new CartActionIcon(QStringLiteral("percent"), this);
    m_discount->setObjectName(QStringLiteral("stripDiscount"));
    // The manager check is handed over as a function rather than as a value read when the strip
    // was built.
    connect(m_discount, &QToolButton::clicked, this,
            [this] { showCartDiscountDialog(this, m_data.cart(), m_isManager); });
    row->addWidget(m_discount);
    row->addWidget(hairline(this, Qt::Vertical, 24));

    m_note = new CartActionIcon(QStringLiteral("chat_bubble_outline"), this);
    m_note->setObjectName(QStringLiteral("stripNote"));
    connect(m_note, &QToolButton::clicked, this,
            [this] { showOrderNoteDialog(this, m_data.cart()); });
    row->addWidget(m_note);
    row->addStretch(1);

    // Tickets print when the order goes to the kitchen; this only says so.
    m_print = new CartActionIcon(QStringLiteral("print"), this);
    m_print->setObjectName(QStringLiteral("stripPrint"));
    connect(m_print, &QToolButton::clicked, this,
            [this] { TopToast::showSnack(this, SnackBar{t(tr::navPrintAutoHint)}); });
    row->addWidget(m_print);

    connect(&m_data.cart(), &CartNotifier::changed, this, &CartActionStrip::refresh);
    connect(&m_flags, &FeatureFlagsService::changed, this, &CartActionStrip::refresh);
    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &CartActionStrip::refresh);
    // The signals report later changes only; this call sets the first texts and the state of a
    // cart that may already be filled.
    refresh();
}

// Works from the current state alone and keeps nothing between calls, so it can run at any time
// and in any order of signals.
void CartActionStrip::refresh()
{
    const CartState &cart = m_data.cart().state();
    // A name without an id also counts as a customer.
    const bool hasCustomer = cart.customerId || cart.customerName;
    // The labelled button shows only with loyalty on and no customer in the cart. With loyalty
    // off, or once a customer is set, the plain icon takes its place; the two visibilities below
    // are exact opposites, so one of them is always chosen.
    const bool labelled = m_flags.state().loyalty.enabled && !hasCustomer;

    m_table->setToolTip(t(tr::posSelectTable));
    m_table->setHighlighted(cart.tableId.has_value());

    m_addCustomer->setText(t(tr::posCustomer));
    m_addCustomer->setIcon(
            AppIcons::named(QStringLiteral("person_add")).icon(AppTheme::controlText()));
    m_addCustomer->setVisible(labelled);
    m_customer->setVisible(!labelled);
    // The icon has no text, so the tooltip carries the customer's name, or the general label when
    // the cart has no name.
    m_customer->setToolTip(cart.customerName.value_or(t(tr::posCustomer)));
    m_customer->setHighlighted(hasCustomer);

    m_discount->setToolTip(t(tr::posDiscount));
    m_note->setToolTip(t(tr::cartNote));
    // A note that is present but empty counts as no note.
    m_note->setHighlighted(!cart.notes.value_or(QString()).isEmpty());
    m_print->setToolTip(t(tr::cartPrint));
}

// The cart is held by a guarded pointer because the answer arrives after this method has returned.
void CartActionStrip::chooseTable()
{
    // Only the table: the guest count is asked from the empty cart's guide.
    showTableSelectorDialog(this, m_data, m_tables,
                            [held = QPointer<CartNotifier>(&m_data.cart())](
                                    std::optional<RestaurantTableEntity> table) {
                                // An empty answer leaves the cart's table as it is, and a cart
                                // deleted meanwhile is not touched.
                                if (table && held)
                                    held->setTable(table->id());
                            });
}

// Both forms of the customer button lead here, so an existing customer is replaced the same way a
// first one is added. The answer is tied to the strip and is dropped if the strip is destroyed
// while the picker is open.
void CartActionStrip::chooseCustomer()
{
    // Closing the picker without a choice keeps the customer the cart has.
    QCoro::connect(m_customerPicker.show(this), this,
                   [this](const std::optional<CustomerEntity> &customer) {
                       if (!customer)
                           return;
                       // The cart is asked for at the time of the answer, not when the picker was
                       // opened.
                       m_data.cart().setCustomer(CartCustomer{customer->id(), customer->fullName(),
                                                              customer->loyaltyPoints()});
                   });
}

} // namespace velmora::pos
