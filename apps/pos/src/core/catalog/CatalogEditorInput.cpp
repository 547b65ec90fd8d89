/*
 * Converts between the text fields of the catalog editors and the forms that are sent. The
 * fieldsOf functions fill an editor from a stored entity, or with starting values when there is
 * none. The formOf functions go the other way and return either a complete form or the translated
 * message of the first field that fails. They also take the stored entity, because an update must
 * express removed values that a create simply leaves out.
 */
#include "core/catalog/CatalogEditorInput.h"

#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/cat.h"

#include <QRegularExpression>

#include <cmath>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

// Both limits count hundredths, since prices and VAT rates share centsOf: 10000 stands for a rate
// of 100.00 %.
constexpr qint64 kMostPriceCents = 99999999;
constexpr qint64 kMostVatCents = 10000;

const QString kDefaultCategoryColor = QStringLiteral("#3C6EF5");

// Whole cents of a plain decimal text; none for anything else.
std::optional<qint64> centsOf(const QString &text, qint64 largest)
{
    // Takes one to nine digits, then optionally a point or comma with up to two decimals, so "12,"
    // reads as 12.00. Signs, grouping, exponents and a missing whole part (".5") do not match. The
    // nine-digit cap keeps the multiplication below far inside qint64.
    static const QRegularExpression plain(QStringLiteral("^([0-9]{1,9})(?:[.,]([0-9]{0,2}))?$"));
    const QRegularExpressionMatch match = plain.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 whole = match.captured(1).toLongLong();
    // Padding on the right gives a single decimal its proper weight: "12,5" yields "50" and so
    // 1250 cents, not 1205. Without decimals the fraction becomes "00".
    const QString fraction = match.captured(2).leftJustified(2, QLatin1Char('0'));
    const qint64 cents = whole * 100 + fraction.toLongLong();
    if (cents > largest)
        return std::nullopt;
    return cents;
}

std::optional<QString> emptyAsNone(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The VAT to send: the stored rate while the field still shows it.
std::optional<double> vatToSend(const QString &typed, std::optional<double> stored)
{
    // Typed rates are limited to two decimals, but a stored one may have more. With 7.125 stored,
    // the untouched field shows "7.125", which vatRateFromText would refuse; comparing the texts
    // first keeps the exact rate, so the other fields can still be saved.
    if (stored && typed.trimmed() == vatFieldText(*stored))
        return *stored;
    return vatRateFromText(typed);
}

} // namespace

std::optional<qint64> priceCentsFromText(const QString &text)
{
    return centsOf(text, kMostPriceCents);
}

std::optional<double> vatRateFromText(const QString &text)
{
    // A blank rate means no VAT, unlike a blank price, which is refused.
    if (text.trimmed().isEmpty())
        return 0.0;
    const std::optional<qint64> cents = centsOf(text, kMostVatCents);
    if (!cents)
        return std::nullopt;
    return double(*cents) / 100.0;
}

QString vatFieldText(double rate)
{
    // Shortest text that reads back as the same rate: 18, 18.5, 7.25.
    return QString::number(rate, 'g', 15);
}

// Always two decimals with a point, a shape priceCentsFromText can read back: 12.5 shows as
// "12.50".
QString priceFieldText(double price)
{
    return QString::number(price, 'f', 2);
}

CategoryFields categoryFieldsOf(const std::optional<CategoryEntity> &stored)
{
    CategoryFields fields;
    if (!stored) {
        fields.color = kDefaultCategoryColor;
        fields.vat = QStringLiteral("0");
        fields.sort = QStringLiteral("0");
        return fields;
    }
    fields.name = stored->name();
    fields.description = stored->description().value_or(QString());
    fields.color = stored->color();
    fields.imageUrl = stored->imageUrl();
    fields.vat = vatFieldText(stored->vatRate());
    fields.sort = QString::number(stored->sortOrder());
    return fields;
}

// A new product starts with an empty price on purpose of the check in productFormOf: it cannot be
// saved until a price is typed.
ProductFields productFieldsOf(const std::optional<ProductEntity> &stored)
{
    ProductFields fields;
    if (!stored) {
        fields.vat = QStringLiteral("0");
        fields.trackStock = true;
        return fields;
    }
    fields.name = stored->name();
    fields.price = priceFieldText(stored->price());
    fields.vat = vatFieldText(stored->vatRate());
    fields.unit = stored->unit().value_or(QString());
    fields.description = stored->description().value_or(QString());
    fields.categoryId = stored->categoryId();
    fields.imageUrl = stored->imageUrl();
    fields.trackStock = stored->trackStock();
    return fields;
}

// The name is checked before the VAT rate, and the first failure ends the conversion, so one
// message is returned at a time.
std::variant<CategoryForm, QString> categoryFormOf(const CategoryFields &fields,
                                                   const std::optional<CategoryEntity> &stored)
{
    CategoryForm form;
    form.name = fields.name.trimmed();
    if (form.name.isEmpty())
        return t(tr::catErrorNameEmpty);
    const std::optional<double> vat =
            vatToSend(fields.vat, stored ? std::optional<double>(stored->vatRate()) : std::nullopt);
    if (!vat)
        return t(tr::catErrorVatInvalid);
    form.vatRate = *vat;
    bool readable = false;
    const int sort = fields.sort.trimmed().toInt(&readable);
    // An empty or unreadable sort order is no error; it becomes 0.
    form.sortOrder = readable ? sort : 0;
    form.description = fields.description;
    form.color = fields.color;
    // An update sends "" for a removed picture, which removes it on the server.
    if (stored)
        form.imageUrl = fields.imageUrl.value_or(QString());
    else
        form.imageUrl = fields.imageUrl;
    return form;
}

// Checks name, price and VAT rate in that order. After that only the unit and the picture depend
// on whether a product is stored.
std::variant<ProductForm, QString> productFormOf(const ProductFields &fields,
                                                 const std::optional<ProductEntity> &stored)
{
    ProductForm form;
    form.name = fields.name.trimmed();
    if (form.name.isEmpty())
        return t(tr::catErrorNameEmpty);
    const std::optional<qint64> price = priceCentsFromText(fields.price);
    if (!price)
        return t(tr::catErrorPriceInvalid);
    form.priceCents = *price;
    const std::optional<double> vat =
            vatToSend(fields.vat, stored ? std::optional<double>(stored->vatRate()) : std::nullopt);
    if (!vat)
        return t(tr::catErrorVatInvalid);
    form.vatRate = *vat;
    form.categoryId = fields.categoryId;
    form.description = fields.description;
    form.trackStock = fields.trackStock;
    const QString unit = fields.unit.trimmed();
    // For a new product an empty unit becomes absent, so the create body omits it. The early
    // return also means `stored` holds a value in everything below.
    if (!stored) {
        form.unit = emptyAsNone(unit);
        form.imageUrl = fields.imageUrl;
        return form;
    }
    // An emptied unit reaches the server as "".
    form.unit = unit;
    // A picture removed from a product that had one is sent as ""; no picture
    // before and none now leaves the member out.
    if (fields.imageUrl && !fields.imageUrl->isEmpty())
        form.imageUrl = fields.imageUrl;
    else if (!stored->imageUrl().value_or(QString()).isEmpty())
        form.imageUrl = QString();
    return form;
}

// The list starts with the colour a new category is given, so that default is always among the
// swatches. It is built on the first call, and the returned reference stays valid afterwards.
const QStringList &categorySwatchColors()
{
    static const QStringList colors{kDefaultCategoryColor,     QStringLiteral("#7C4DFF"),
                                    QStringLiteral("#27AE60"), QStringLiteral("#F39C12"),
                                    QStringLiteral("#E74C3C"), QStringLiteral("#1ABC9C"),
                                    QStringLiteral("#9B59B6"), QStringLiteral("#34495E"),
                                    QStringLiteral("#E67E22"), QStringLiteral("#F5C518")};
    return colors;
}

} // namespace velmora::pos
