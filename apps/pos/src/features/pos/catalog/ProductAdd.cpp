#include "ProductAdd.h"

bool productHasModifiers(const ProductEntity &product)
{
    const QString json = product.modifiersJson().value_or(QString());
    return !json.isEmpty() && json != QStringLiteral("[]");
}

void addProductToCart(QWidget *context, const ProductEntity &product)
{
    Q_UNUSED(context);
    Q_UNUSED(product);
}
