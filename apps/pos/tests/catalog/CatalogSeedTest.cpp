/*
 * Checks the demo menu in two ways: the lists read from the database must be as long as the arrays
 * in the seed JSON, and the rows must fit together. Ids gathered from the categories are what the
 * products are checked against, and ids gathered from the products are what the combo's parts are
 * checked against, so the loops depend on running in this order.
 */
#include "SellingDataFixture.h"

#include "core/catalog/ComboItem.h"

#include <QSet>

using namespace velmora::pos;

// Tests throughout lean on the seed holding a whole menu: what they read back
// must be what the file says.
TEST_F(SellingDataTest, TheSeedIsAConsistentMenuAndLoadsAsWritten)
{
    const QJsonObject seed = CatalogSeed::read();
    const QList<CategoryEntity> categories = wait(db().categories().select());
    const QList<ProductEntity> products = wait(db().products().select());
    const QList<ComboEntity> combos = wait(db().combos().select());
    const QList<RestaurantTableEntity> tables = wait(db().restaurantTables().select());
    EXPECT_EQ(categories.size(), seed[QStringLiteral("categories")].toArray().size());
    EXPECT_EQ(products.size(), seed[QStringLiteral("products")].toArray().size());
    EXPECT_EQ(tables.size(), seed[QStringLiteral("tables")].toArray().size());
    // Stops the test on a wrong count, since combos.first() further down needs a combo to read.
    ASSERT_EQ(combos.size(), 1);

    QSet<QString> categoryIds;
    for (const CategoryEntity &category : categories) {
        SCOPED_TRACE(category.id().toStdString());
        // A missing kitchen id becomes empty text here, so missing and empty both fail.
        EXPECT_FALSE(category.kitchenId().value_or(QString()).isEmpty());
        categoryIds.insert(category.id());
    }
    QSet<QString> productIds;
    QSet<double> vatRates;
    for (const ProductEntity &product : products) {
        SCOPED_TRACE(product.id().toStdString());
        EXPECT_TRUE(categoryIds.contains(product.categoryId().value_or(QString())));
        EXPECT_GT(product.price(), 0);
        productIds.insert(product.id());
        vatRates.insert(product.vatRate());
    }
    // Both rates must occur and no third one may.
    EXPECT_EQ(vatRates, QSet<double>({0, 18}));

    const QList<ComboItem> components = parseComboItems(combos.first().itemsJson());
    ASSERT_FALSE(components.isEmpty());
    for (const ComboItem &component : components)
        EXPECT_TRUE(productIds.contains(component.productId)) << component.productId.toStdString();

    QSet<QString> floors;
    for (const RestaurantTableEntity &table : tables)
        floors.insert(table.floor());
    EXPECT_EQ(floors, QSet<QString>({"Salon", "Teras"}));
}
