#pragma once

#include "core/catalog/CatalogRepository.h"
#include "core/database/tables/Categories.h"
#include "core/database/tables/Products.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace velmora::pos {

// What the catalog editors' fields hold, read into what the repository sends.

// A price as typed: digits with at most two decimals after "," or ".", from 0
// to 999 999.99; no sign, exponent, "inf" or "nan". Blanks around it are
// ignored. None when it does not read.
std::optional<qint64> priceCentsFromText(const QString &text);
// A VAT rate as typed: empty is 0, else read as a price within 0 to 100.
std::optional<double> vatRateFromText(const QString &text);
// A stored VAT rate as the field shows it: 18 as "18", 18.5 as "18.5".
QString vatFieldText(double rate);
// A stored price as the field shows it, with two decimals.
QString priceFieldText(double price);

// The fields of the category editor.
struct CategoryFields
{
    QString name;
    QString description;
    QString color;
    std::optional<QString> imageUrl;
    QString vat;
    QString sort;
};

// The fields of the product editor.
struct ProductFields
{
    QString name;
    QString price;
    QString vat;
    QString unit;
    QString description;
    std::optional<QString> categoryId;
    std::optional<QString> imageUrl;
    bool trackStock = true;
};

// The form to send, or the text of the first field that stops the save
// (nothing is sent then). For an existing record, a VAT field still showing
// the stored rate sends the stored rate, so a rate with more decimals than the
// field shows is kept.
std::variant<CategoryForm, QString> categoryFormOf(const CategoryFields &fields,
                                                   const std::optional<CategoryEntity> &stored);
std::variant<ProductForm, QString> productFormOf(const ProductFields &fields,
                                                 const std::optional<ProductEntity> &stored);

// The fields an editor opens with.
CategoryFields categoryFieldsOf(const std::optional<CategoryEntity> &stored);
ProductFields productFieldsOf(const std::optional<ProductEntity> &stored);

// The colours the category editor offers, as the server stores them; the
// first is a new category's.
const QStringList &categorySwatchColors();

} // namespace velmora::pos
