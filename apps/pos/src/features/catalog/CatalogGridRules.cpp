/*
 * Works out what the product and combo cards show from the records alone: texts, colours, icons
 * and the column count. The functions keep no state besides a constant icon table, so they can be
 * called in any order. A stock badge takes its text from stockBadgeText() and its colour from
 * stockLevel() passed through stockColor().
 */
#include "CatalogGridRules.h"

#include "orders/Money.h"
#include "theme/AppTheme.h"

#include <array>
#include <cmath>

using namespace velmora::orders;
using namespace velmora::theme;

namespace velmora::pos {

namespace CatalogGridRules {

// The bounds are tested in rising order and belong to the wider step: 539 gives 2 columns, 540
// gives 3 and 1100 gives 5.
int columnsForWidth(int width)
{
    if (width < 540)
        return 2;
    if (width < 760)
        return 3;
    if (width < 1100)
        return 4;
    return 5;
}

QString stockBadgeText(const ProductEntity &product)
{
    double quantity = product.stockQuantity();
    if (quantity == 0.0)
        quantity = 0.0; // no "-0"
    QString text;
    // The fraction is looked for before rounding, so 12.0 reads "12" but 2.04 reads "2.0".
    if (std::isfinite(quantity) && quantity == std::floor(quantity))
        text = QString::number(quantity, 'f', 0);
    else
        text = QString::number(quantity, 'f', 1);
    const QString unit = product.unit().value_or(QString());
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    return text;
}

StockLevel stockLevel(const ProductEntity &product)
{
    if (!product.trackStock())
        return StockLevel::none;
    const double quantity = product.stockQuantity();
    // Tested before the reorder point, since an empty stock is also under it. With a reorder point
    // of 5, 0 is out, 5 is low and 6 is ok.
    if (quantity <= 0.0)
        return StockLevel::out;
    if (product.reorderPoint() > 0.0 && quantity <= product.reorderPoint())
        return StockLevel::low;
    return StockLevel::ok;
}

QColor stockColor(StockLevel level)
{
    switch (level) {
    case StockLevel::out: return AppTheme::color(Semantic::danger);
    case StockLevel::low: return AppTheme::color(Semantic::warning);
    case StockLevel::ok:
    case StockLevel::none: break;
    }
    return AppTheme::color(Semantic::inStock);
}

QString iconForName(const QString &productName)
{
    struct Row
    {
        // Keep the words in lower case: they are compared with the lowered name.
        std::initializer_list<const char16_t *> words;
        const char *icon;
    };
    // Row order matters: a tea ("çay") is a cafe drink before anything else,
    // and short words such as "su" match inside longer names.
    static const std::array<Row, 8> rows = {{
            {{u"çay", u"tea"}, "local_cafe"},
            {{u"kofe", u"qəhvə", u"coffee", u"espresso"}, "coffee"},
            {{u"su", u"water"}, "water_drop"},
            {{u"pizza"}, "local_pizza"},
            {{u"burger", u"hamburger"}, "lunch_dining"},
            {{u"salat", u"salad"}, "eco"},
            {{u"şirniyyat", u"cake", u"tort"}, "cake"},
            {{u"içki", u"drink", u"cocktail"}, "local_bar"},
    }};
    const QString name = productName.toLower();
    // The first hit ends the search, so "Coffee cake" gets the coffee icon and not the cake.
    for (const Row &row : rows)
        for (const char16_t *word : row.words)
            if (name.contains(QString::fromUtf16(word)))
                return QString::fromLatin1(row.icon);
    return QStringLiteral("restaurant_menu");
}

QString priceText(double amount)
{
    return Money::format(amount) + QStringLiteral(" ₼");
}

QStringList comboComponentLabels(const QList<ComboItem> &items,
                                 const QHash<QString, QString> &productNames)
{
    QStringList labels;
    // Labels follow the order of the items, and a product listed twice gives two labels.
    for (const ComboItem &item : items) {
        const auto found = productNames.constFind(item.productId);
        if (found == productNames.cend())
            continue;
        if (item.quantity >= 2)
            labels << *found + QStringLiteral(" ×") + QString::number(item.quantity);
        else
            labels << *found;
    }
    return labels;
}

bool editModeInEffect(bool editModeFlag, const AuthState &auth)
{
    return editModeFlag && auth.isCatalogEditor();
}

} // namespace CatalogGridRules

} // namespace velmora::pos
