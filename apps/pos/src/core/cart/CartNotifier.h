#pragma once

#include "core/cart/CartCombo.h"
#include "core/cart/CartCustomer.h"
#include "core/cart/CartState.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace velmora::pos {

// The cart a staff member builds (one per signed-in session). Holds an immutable CartState; every
// operation builds a new state through copyWith, replaces the held one and emits `changed`.
// Operations run on the event loop and finish synchronously. The cart lives in memory only: a
// restart starts with the empty cart.
class CartNotifier : public QObject
{
    Q_OBJECT

public:
    explicit CartNotifier(QObject *parent = nullptr);

    [[nodiscard]] const CartState &state() const { return m_state; }

    // The loyalty tier of a point balance: "Platinum" from 2000, "Gold" from
    // 500, "Silver" from 100, "Bronze" above 0, none at 0 or below.
    [[nodiscard]] static std::optional<QString> tierFor(double balance);

    // --- Lines ---------------------------------------------------------------
    // While points are redeemed, every change of the lines below applies the
    // redemption again at the same points per manat, the points limited to what
    // the new lines and the customer's balance allow: the points discount and
    // the points spent never drift apart.
    struct AddOptions
    {
        QList<ModifierSelection> modifiers;
        std::optional<QString> notes;
        double quantity = 1.0;
    };
    // A plain product (no modifiers, no note) merges into the first plain line
    // of the same product; anything else appends a new line.
    void addProduct(const CartProduct &product, const AddOptions &options);
    void addProduct(const CartProduct &product) { addProduct(product, AddOptions{}); }
    // Appends one line for the combo, never merged. Its components are looked up
    // by id in `products` to describe the line.
    void addCombo(const CartCombo &combo, const QList<CartProduct> &products);
    // A quantity of 0 or below removes the line.
    void updateQuantity(int index, double quantity);
    void removeItem(int index);
    // Inserts at the index clamped to 0 .. line count (undo of a removal).
    void restoreItemAt(int index, const CartItem &item);
    void updateItem(int index, const CartItem &item);
    // Not clamped: the discount dialog limits the percentage.
    void applyDiscountToItem(int index, double percentage);

    // --- Customer and loyalty --------------------------------------------------
    // None removes the customer, the redeemed points and the discount they gave
    // the lines. A customer (or a new balance) limits redeemed points to the
    // balance.
    void setCustomer(const std::optional<CartCustomer> &customer);
    void setCustomerLite(const std::optional<QString> &name, const std::optional<QString> &id);
    void updateLoyaltyPoints(double points);
    // Turns points into one discount percentage on every line, replacing the
    // lines' own discounts. `pointsPerUnit` is how many points are worth one
    // manat; at 0 or below only 0 points can be redeemed, which clears every
    // line's discount.
    void redeemPoints(double points, double pointsPerUnit = 1.0);

    // --- Order data ------------------------------------------------------------
    void setOrderType(const QString &orderType);
    void setSalesChannel(const QString &id, const QString &name);
    void setTable(const std::optional<QString> &tableId);
    void attachToOrder(const std::optional<QString> &label, const std::optional<QString> &orderId,
                       const std::optional<QString> &orderType,
                       const std::optional<QString> &tableId);
    void clearAttached();
    // None keeps the count; `clearGuestCount` removes it.
    void setGuestCount(std::optional<int> count);
    void clearGuestCount();
    // None keeps the note; `clearOrderNotes` removes it.
    void setOrderNotes(const std::optional<QString> &notes);
    void clearOrderNotes();

    struct DeliveryDetails
    {
        std::optional<QString> address;
        std::optional<QString> phone;
        std::optional<QString> courierId;
        std::optional<QString> courierName;
        std::optional<double> deliveryFee;
        std::optional<QDateTime> estimatedDeliveryAt;
        // Removes the phone (a value given in `phone` is then ignored): the
        // delivery-address dialog confirmed with an empty phone.
        bool clearPhone = false;
        // Removes the fee (a value given in `deliveryFee` is then ignored): the
        // delivery details saved with an empty fee, an order without one.
        bool clearFee = false;
    };
    // Only the values given are replaced.
    void setDeliveryDetails(const DeliveryDetails &details);

    // Back to the empty cart.
    void clear();

signals:
    void changed();

private:
    void replace(CartState next);
    // Replaces the lines and applies a running redemption to them again.
    void replaceLines(QList<CartItem> items);
    // The state with its redeemed points limited to what its lines and balance
    // allow, turned again into every line's discount.
    [[nodiscard]] static CartState withRedemptionKept(CartState state);
    [[nodiscard]] bool isValidIndex(int index) const;

    CartState m_state;
};

} // namespace velmora::pos
