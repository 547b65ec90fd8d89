/*
 * Holds the cart's state and changes it by building a new one and swapping it in, with a signal
 * after each swap. Changes to the lines, the customer or the balance also pass through a step that
 * works out a running points redemption again, because its discount is a percent of a subtotal
 * that has just moved. Points therefore act as one equal percent on every line, and that percent
 * overrides what single lines carried. Edits that touch neither lines nor points, such as the
 * table, notes or delivery details, swap the state directly.
 */
#include "core/cart/CartNotifier.h"

#include <QStringList>

#include <algorithm>

using namespace velmora::orders;

namespace velmora::pos {

CartNotifier::CartNotifier(QObject *parent)
    : QObject(parent)
{
}

// The lower bounds are inclusive and tested from the top down: 500 is Gold, 499.99 is Silver. A
// balance of zero or less has no tier.
std::optional<QString> CartNotifier::tierFor(double balance)
{
    if (balance >= 2000.0)
        return QStringLiteral("Platinum");
    if (balance >= 500.0)
        return QStringLiteral("Gold");
    if (balance >= 100.0)
        return QStringLiteral("Silver");
    if (balance > 0.0)
        return QStringLiteral("Bronze");
    return std::nullopt;
}

// The one place where the state is assigned. The new state is in place before the signal goes out,
// so a listener that reads the cart sees the result. The signal is sent even when the new state
// equals the old one.
void CartNotifier::replace(CartState next)
{
    m_state = std::move(next);
    emit changed();
}

namespace {

// Overwrites the discount of each line, including one given by hand.
QList<CartItem> withDiscount(const QList<CartItem> &items, double percent)
{
    QList<CartItem> discounted;
    discounted.reserve(items.size());
    for (const CartItem &item : items)
        discounted.append(item.copyWith({.discountPercent = percent}));
    return discounted;
}

// `points` at `pointsPerUnit` as one discount on every line, or none when the
// cart has nothing to discount. The points are limited to the balance and to
// what the subtotal can absorb: points beyond that stay with the customer
// instead of being spent on a discount that stops at 100 %.
std::optional<CartState> redeemed(const CartState &state, double points, double pointsPerUnit)
{
    const double subtotal = state.subtotal();
    // Written as "not greater" so that a NaN subtotal is turned away too, before it can reach the
    // division.
    if (state.items.isEmpty() || !(subtotal > 0.0))
        return std::nullopt;
    double used = 0.0;
    double percent = 0.0;
    if (pointsPerUnit > 0.0) {
        // A missing or negative balance counts as 0. That also keeps the clamp's lower bound from
        // exceeding its upper one, which std::clamp requires.
        const double balance = std::max(0.0, state.customerLoyaltyPoints.value_or(0.0));
        // At 10 points per unit and a subtotal of 40, at most 400 points can be used. From a
        // balance of 800, asking for 100 uses 100 and gives 10 / 40 = 25 %; asking for 500 uses
        // 400 and gives 100 %.
        used = std::min(std::clamp(points, 0.0, balance), subtotal * pointsPerUnit);
        percent = std::clamp(used / pointsPerUnit / subtotal * 100.0, 0.0, 100.0);
    }
    return state.copyWith({
            .items = withDiscount(state.items, percent),
            .redeemedPoints = used,
            .redemptionPointsPerManat = pointsPerUnit,
    });
}

} // namespace

// Keeps the points fixed and lets the percent follow the cart: 100 points at 10 per unit are 25 %
// of 40, and 20 % once the subtotal is 50. If the points no longer fit the subtotal or the
// balance, the lower figure is stored and later calls start from it.
CartState CartNotifier::withRedemptionKept(CartState state)
{
    if (!(state.redeemedPoints > 0.0))
        return state;
    if (std::optional<CartState> kept =
                redeemed(state, state.redeemedPoints, state.redemptionPointsPerManat))
        return *std::move(kept);
    // Nothing left to discount: the redemption ends with its discount.
    return state.copyWith({.items = withDiscount(state.items, 0.0), .redeemedPoints = 0.0});
}

// The way in for changes to the set of lines, their quantities or their products. With points
// redeemed, a newly added line receives the shared percent here.
void CartNotifier::replaceLines(QList<CartItem> items)
{
    replace(withRedemptionKept(m_state.copyWith({.items = std::move(items)})));
}

bool CartNotifier::isValidIndex(int index) const
{
    return index >= 0 && index < m_state.items.size();
}

void CartNotifier::addProduct(const CartProduct &product, const AddOptions &options)
{
    QList<CartItem> items = m_state.items;
    // An empty note counts as no note, so it does not force a separate line.
    const bool plain = options.modifiers.isEmpty() && (!options.notes || options.notes->isEmpty());
    if (plain) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            const CartItem &line = items.at(i);
            // Only a line without modifiers and note takes the extra quantity: 2 of a product plus
            // 1 more makes one line of 3, in its old place. A customised line of the same product
            // is passed over.
            if (line.product.id == product.id && line.modifiers.isEmpty() && !line.hasNote()) {
                items[i] = line.copyWith({.quantity = line.quantity + options.quantity});
                replaceLines(std::move(items));
                return;
            }
        }
    }
    items.append(CartItem{
            .product = product,
            .quantity = options.quantity,
            .modifiers = options.modifiers,
            .discountPercent = 0.0,
            .notes = options.notes,
    });
    replaceLines(std::move(items));
}

// Builds the description from the component names: one Burger and two Fries read "Burger • Fries
// ×2". The combo always gets a line of its own, even when the same combo is already in the cart.
void CartNotifier::addCombo(const CartCombo &combo, const QList<CartProduct> &products)
{
    QStringList parts;
    for (const CartComboComponent &component : combo.components) {
        const auto found =
                std::find_if(products.cbegin(), products.cend(),
                             [&](const CartProduct &p) { return p.id == component.productId; });
        // A component whose product is not in the given list is left out of the description only;
        // the line is added all the same.
        if (found == products.cend())
            continue;
        if (component.quantity < 2)
            parts.append(found->name);
        else
            parts.append(found->name + QStringLiteral(" ") + QChar(0x00D7)
                         + QString::number(component.quantity));
    }
    const QString joined = parts.join(QStringLiteral(" ") + QChar(0x2022) + QStringLiteral(" "));

    // The line carries a synthetic product: VAT 0, id "combo:<combo id>", which
    // the order service recognises and expands into the components.
    CartProduct product = combo.item;
    product.id = QStringLiteral("combo:") + combo.item.id;
    // When no component was found, the combo's own description stays.
    if (!joined.isEmpty())
        product.description = joined;
    product.vatRate = 0.0;

    QList<CartItem> items = m_state.items;
    items.append(CartItem{.product = product});
    replaceLines(std::move(items));
}

void CartNotifier::updateQuantity(int index, double quantity)
{
    if (!isValidIndex(index))
        return;
    // Zero, a negative number and NaN all remove the line, so no line is left with a quantity that
    // is not positive.
    if (!(quantity > 0.0)) {
        removeItem(index);
        return;
    }
    QList<CartItem> items = m_state.items;
    items[index] = items.at(index).copyWith({.quantity = quantity});
    replaceLines(std::move(items));
}

void CartNotifier::removeItem(int index)
{
    if (!isValidIndex(index))
        return;
    QList<CartItem> items = m_state.items;
    items.removeAt(index);
    replaceLines(std::move(items));
}

void CartNotifier::restoreItemAt(int index, const CartItem &item)
{
    QList<CartItem> items = m_state.items;
    // Unlike the other index methods, this one moves a bad index to the nearest end: in a cart of
    // 3 lines, 7 appends and -1 inserts at the front. The cart may have shrunk since the line was
    // taken out, and the line must still come back.
    const qsizetype at = std::clamp<qsizetype>(index, 0, items.size());
    items.insert(at, item);
    replaceLines(std::move(items));
}

// While points are redeemed, the discount inside `item` does not survive: the shared percent is
// written over it.
void CartNotifier::updateItem(int index, const CartItem &item)
{
    if (!isValidIndex(index))
        return;
    QList<CartItem> items = m_state.items;
    items[index] = item;
    replaceLines(std::move(items));
}

void CartNotifier::applyDiscountToItem(int index, double percentage)
{
    if (!isValidIndex(index))
        return;
    QList<CartItem> items = m_state.items;
    items[index] = items.at(index).copyWith({.discountPercent = percentage});
    // Swapped in directly, since replaceLines() would put the redemption's percent back over the
    // one just given.
    replace(m_state.copyWith({.items = items}));
}

void CartNotifier::setCustomer(const std::optional<CartCustomer> &customer)
{
    if (!customer) {
        // The points discount leaves with the customer; a discount given by
        // hand (nothing redeemed) stays.
        QList<CartItem> items =
                m_state.redeemedPoints > 0.0 ? withDiscount(m_state.items, 0.0) : m_state.items;
        replace(m_state.copyWith({.items = std::move(items), .clearCustomer = true}));
        return;
    }
    // The tier is written explicitly: a customer without one must not inherit
    // the previous customer's tier.
    CartState next = m_state.copyWith({
            .customerId = customer->id,
            .customerName = customer->fullName,
            .customerLoyaltyPoints = customer->loyaltyPoints,
    });
    next.customerTier = tierFor(customer->loyaltyPoints);
    // A running redemption is limited to the new customer's balance: 300 redeemed points become
    // 120 if that is all this customer has.
    replace(withRedemptionKept(std::move(next)));
}

void CartNotifier::setCustomerLite(const std::optional<QString> &name,
                                   const std::optional<QString> &id)
{
    replace(m_state.copyWith({.customerId = id, .customerName = name}));
}

// A lower balance can shrink a running redemption, and a balance of 0 brings its discount down to
// 0 %.
void CartNotifier::updateLoyaltyPoints(double points)
{
    CartState next = m_state.copyWith({.customerLoyaltyPoints = points});
    next.customerTier = tierFor(points);
    replace(withRedemptionKept(std::move(next)));
}

void CartNotifier::redeemPoints(double points, double pointsPerUnit)
{
    // Refuses NaN as well as negative points.
    if (!(points >= 0.0))
        return;
    // Without a positive rate points are worth nothing: only 0 (which clears
    // the lines' discounts) is taken; anything else would divide by zero.
    if (!(pointsPerUnit > 0.0) && points != 0.0)
        return;
    // With nothing to discount there is no new state, so the cart stays as it is and no signal is
    // sent.
    if (std::optional<CartState> next = redeemed(m_state, points, pointsPerUnit))
        replace(*std::move(next));
}

void CartNotifier::setOrderType(const QString &orderType)
{
    // The sales channel is dropped for every type, delivery included. setSalesChannel() sets the
    // delivery type itself, so a call to this method after it would lose the channel.
    CartState next = m_state.copyWith({.orderType = orderType, .clearSalesChannel = true});
    // A fee is what a delivery costs: a cart turned into a dine-in or a
    // take-away no longer owes it (the address and phone stay for a way back).
    if (orderType != orderTypeWord(OrderType::delivery))
        next.deliveryFee.reset();
    replace(std::move(next));
}

void CartNotifier::setSalesChannel(const QString &id, const QString &name)
{
    replace(m_state.copyWith({
            .orderType = orderTypeWord(OrderType::delivery),
            .salesChannelId = id,
            .salesChannelName = name,
    }));
}

void CartNotifier::setTable(const std::optional<QString> &tableId)
{
    if (tableId)
        replace(m_state.copyWith({.tableId = tableId}));
    else
        replace(m_state.copyWith({.clearTable = true}));
}

void CartNotifier::attachToOrder(const std::optional<QString> &label,
                                 const std::optional<QString> &orderId,
                                 const std::optional<QString> &orderType,
                                 const std::optional<QString> &tableId)
{
    // All four values go in with one swap, so listeners get one signal and never see a
    // half-attached cart.
    replace(m_state.copyWith({
            .tableId = tableId,
            .attachedOrderId = orderId,
            .attachedOrderLabel = label,
            .orderType = orderType,
    }));
}

void CartNotifier::clearAttached()
{
    replace(m_state.copyWith({.clearAttached = true}));
}

void CartNotifier::setGuestCount(std::optional<int> count)
{
    replace(m_state.copyWith({.guestCount = count}));
}

void CartNotifier::clearGuestCount()
{
    replace(m_state.copyWith({.clearGuestCount = true}));
}

void CartNotifier::setOrderNotes(const std::optional<QString> &notes)
{
    replace(m_state.copyWith({.notes = notes}));
}

void CartNotifier::clearOrderNotes()
{
    replace(m_state.copyWith({.clearNotes = true}));
}

void CartNotifier::setDeliveryDetails(const DeliveryDetails &details)
{
    CartState next = m_state.copyWith({
            .deliveryAddress = details.address,
            .deliveryPhone = details.phone,
            .courierId = details.courierId,
            .courierName = details.courierName,
            .deliveryFee = details.deliveryFee,
            .estimatedDeliveryAt = details.estimatedDeliveryAt,
    });
    // The clear flags are applied last, so they win over a phone or fee given in the same call.
    if (details.clearPhone)
        next.deliveryPhone.reset();
    if (details.clearFee)
        next.deliveryFee.reset();
    replace(std::move(next));
}

void CartNotifier::clear()
{
    // A default state drops everything at once: lines, customer, redemption, table, attached order
    // and delivery details.
    replace(CartState{});
}

} // namespace velmora::pos
