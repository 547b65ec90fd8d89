/*
 * Shows the cart's order type as three chips and writes the user's choice back to the cart. Taps
 * do not touch the chips: they change the cart, whose changed signal runs refresh(), and refresh()
 * sets every label, visibility and highlight from the current state. The feature switches and the
 * language lead to the same refresh(), so the chips hold no state of their own to keep in step.
 */
#include "OrderTypeSelector.h"

#include "core/cart/CartNotifier.h"
#include "core/featureflags/FeatureFlagsService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "orders/OrderVocabulary.h"
#include "core/checkout/SellingScreenData.h"
#include "features/tables/TableSelectorDialog.h"
#include "features/pos/topbar/OrderTypeChip.h"
#include "platform/i18n/keys/pos.h"

#include <QHBoxLayout>
#include <QPointer>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

OrderTypeSelector::OrderTypeSelector(SellingScreenData &data, FeatureFlagsService &flags,
                                     TablePickerServices tables, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_tables(std::move(tables))
    , m_flags(flags)
{
    setObjectName(QStringLiteral("orderTypeSelector"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Created without a label; refresh() at the end of the constructor supplies the texts.
    m_dineIn = new OrderTypeChip(QString(), this);
    m_dineIn->setObjectName(QStringLiteral("orderTypeDineIn"));
    m_takeaway = new OrderTypeChip(QString(), this);
    m_takeaway->setObjectName(QStringLiteral("orderTypeTakeaway"));
    m_delivery = new OrderTypeChip(QString(), this);
    m_delivery->setObjectName(QStringLiteral("orderTypeDelivery"));
    for (OrderTypeChip *chip : {m_dineIn, m_takeaway, m_delivery})
        row->addWidget(chip);

    connect(m_dineIn, &QAbstractButton::clicked, this, &OrderTypeSelector::chooseDineIn);
    connect(m_takeaway, &QAbstractButton::clicked, this,
            [this] { chooseWithoutTable(orderTypeWord(OrderType::takeaway)); });
    connect(m_delivery, &QAbstractButton::clicked, this,
            [this] { chooseWithoutTable(orderTypeWord(OrderType::delivery)); });

    connect(&m_data.cart(), &CartNotifier::changed, this, &OrderTypeSelector::refresh);
    connect(&m_flags, &FeatureFlagsService::changed, this, &OrderTypeSelector::refresh);
    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &OrderTypeSelector::refresh);
    // The signals report later changes only, so the first state has to be read here.
    refresh();
}

void OrderTypeSelector::refresh()
{
    const Translations &texts = translationsProvider().state();
    const CartState &cart = m_data.cart().state();
    const FeatureFlags &flags = m_flags.state();

    m_dineIn->setText(texts.t(tr::posDineIn));
    m_takeaway->setText(texts.t(tr::posTakeawayAlt));
    m_delivery->setText(texts.t(tr::posDelivery));
    for (OrderTypeChip *chip : {m_dineIn, m_takeaway, m_delivery})
        chip->updateGeometry();

    // Hiding a chip leaves the cart alone: an order that already has this type keeps it when the
    // switch goes off.
    m_takeaway->setVisible(flags.takeaway.enabled);
    m_delivery->setVisible(flags.delivery.enabled);

    // The cart holds the type as a word, so a word that matches none of the three leaves every
    // chip unselected. So does a delivery order with a sales channel set.
    m_dineIn->setSelected(cart.orderType == orderTypeWord(OrderType::dineIn));
    m_takeaway->setSelected(cart.orderType == orderTypeWord(OrderType::takeaway));
    // A chosen sales channel is highlighted on its own chip instead.
    m_delivery->setSelected(cart.orderType == orderTypeWord(OrderType::delivery)
                            && !cart.salesChannelId);
}

void OrderTypeSelector::chooseDineIn()
{
    const CartState &cart = m_data.cart().state();
    // Both parts are needed: a dine-in order without a table still opens the picker, although its
    // chip is already highlighted.
    if (cart.orderType == orderTypeWord(OrderType::dineIn) && cart.tableId)
        return;
    // Nothing changes until a table is chosen: closing the picker keeps the
    // order as it was.
    showTableSelectorDialog(this, m_data, m_tables,
                            [held = QPointer<CartNotifier>(&m_data.cart())](
                                    std::optional<RestaurantTableEntity> table) {
                                // The answer comes through a callback that may run after the cart
                                // is gone, hence the guarded pointer. No table means the picker
                                // was closed without a choice.
                                if (!table || !held)
                                    return;
                                CartNotifier &cart = *held;
                                cart.setOrderType(orderTypeWord(OrderType::dineIn));
                                cart.setTable(table->id());
                            });
}

// Serves take-away and delivery alike. The table is read after the type has been set, so the check
// sees the cart as setOrderType left it, and a cart without a table is spared a needless setTable
// call.
void OrderTypeSelector::chooseWithoutTable(const QString &orderType)
{
    CartNotifier &cart = m_data.cart();
    cart.setOrderType(orderType);
    if (cart.state().tableId)
        cart.setTable(std::nullopt);
}

} // namespace velmora::pos
