/*
 * Routes a catalog product into the cart by looking at its modifier JSON. A product with modifiers
 * is handed to the picker dialog, which adds the line itself, while any other is turned into a
 * cart record and added here.
 */
#include "ProductAdd.h"

#include "ModifierChoiceDialog.h"
#include "core/cart/CartNotifier.h"
#include "core/checkout/SellingScreenData.h"

namespace velmora::pos {

bool productHasModifiers(const ProductEntity &product)
{
    // An absent value counts as empty. The text is compared, not parsed, so anything but an exact
    // "[]" counts as modifiers.
    const QString json = product.modifiersJson().value_or(QString());
    return !json.isEmpty() && json != QStringLiteral("[]");
}

CartProduct cartProductFrom(const ProductEntity &product)
{
    CartProduct cart;
    cart.id = product.id();
    cart.tenantId = product.tenantId();
    cart.categoryId = product.categoryId();
    cart.name = product.name();
    cart.description = product.description();
    cart.imageUrl = product.imageUrl();
    cart.price = product.price();
    cart.vatRate = product.vatRate();
    return cart;
}

void addProductToCart(QWidget *context, SellingScreenData &data, const ProductEntity &product,
                      std::function<void()> done)
{
    if (productHasModifiers(product)) {
        showModifierChoiceDialog(context, data, product,
                                 [done = std::move(done)](std::optional<bool>) {
                                     if (done)
                                         done();
                                 });
        // Without this return the product would also be added as a plain line.
        return;
    }
    data.cart().addProduct(cartProductFrom(product));
    if (done)
        done();
}

} // namespace velmora::pos
