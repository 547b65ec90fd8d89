/*
 * Turns the category and product forms into the JSON bytes of the catalog requests. The create
 * bodies leave out optional members that are empty, while the update bodies mostly send them as ""
 * so that a cleared field overwrites the stored one. The two range checks at the end stand apart:
 * no body function calls them, and the amounts are written as the form holds them.
 */
#include "core/catalog/CatalogBodies.h"

#include "core/sync/SyncJson.h"

#include <cmath>

namespace velmora::pos {

namespace {

constexpr qint64 kLargestPriceCents = 99'999'999;

// The description goes only when something was typed; a description of
// blanks is still sent, trimmed to "".
void addTypedDescription(SyncJson &body, const QString &description)
{
    if (!description.isEmpty())
        body.text(QStringLiteral("description"), description.trimmed());
}

// Absent and empty are treated alike here: neither writes the member. A value that is written goes
// out untrimmed.
void addGivenText(SyncJson &body, const QString &key, const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        body.text(key, *value);
}

// Forms hold prices as whole cents and the body carries manat: 1999 becomes 19.99.
double priceOf(qint64 cents)
{
    return static_cast<double>(cents) / 100.0;
}

} // namespace

QByteArray categoryCreateBody(const CategoryForm &form)
{
    SyncJson body;
    body.text(QStringLiteral("name"), form.name.trimmed());
    addTypedDescription(body, form.description);
    if (!form.color.isEmpty())
        body.text(QStringLiteral("color"), form.color);
    addGivenText(body, QStringLiteral("imageUrl"), form.imageUrl);
    body.amount(QStringLiteral("vatRate"), form.vatRate)
            .integer(QStringLiteral("sortOrder"), form.sortOrder);
    return body.bytes();
}

// An absent picture is sent as "", the same as a removed one. A form that should keep the stored
// picture therefore has to carry its URL.
QByteArray categoryUpdateBody(const CategoryForm &form)
{
    SyncJson body;
    body.text(QStringLiteral("name"), form.name.trimmed())
            .text(QStringLiteral("description"), form.description.trimmed())
            .text(QStringLiteral("color"), form.color)
            .text(QStringLiteral("imageUrl"), form.imageUrl.value_or(QString()))
            .amount(QStringLiteral("vatRate"), form.vatRate)
            .integer(QStringLiteral("sortOrder"), form.sortOrder);
    return body.bytes();
}

QByteArray productCreateBody(const ProductForm &form)
{
    SyncJson body;
    body.text(QStringLiteral("name"), form.name.trimmed())
            .amount(QStringLiteral("price"), priceOf(form.priceCents));
    // An absent category leaves the member out here, whereas the update writes it as null.
    if (form.categoryId)
        body.text(QStringLiteral("categoryId"), *form.categoryId);
    addTypedDescription(body, form.description);
    addGivenText(body, QStringLiteral("imageUrl"), form.imageUrl);
    body.amount(QStringLiteral("vatRate"), form.vatRate);
    addGivenText(body, QStringLiteral("unit"), form.unit);
    body.boolean(QStringLiteral("trackStock"), form.trackStock)
            .boolean(QStringLiteral("isActive"), true);
    return body.bytes();
}

QByteArray productUpdateBody(const ProductForm &form)
{
    SyncJson body;
    body.text(QStringLiteral("name"), form.name.trimmed())
            .amount(QStringLiteral("price"), priceOf(form.priceCents))
            .nullableText(QStringLiteral("categoryId"), form.categoryId)
            .text(QStringLiteral("description"), form.description.trimmed());
    // Three cases: an absent URL leaves the member out, an empty one is sent as "", and any other
    // replaces the picture. This differs from the category update, which always writes the member.
    if (form.imageUrl)
        body.text(QStringLiteral("imageUrl"), *form.imageUrl);
    body.amount(QStringLiteral("vatRate"), form.vatRate)
            .text(QStringLiteral("unit"), form.unit.value_or(QString()))
            .boolean(QStringLiteral("trackStock"), form.trackStock);
    return body.bytes();
}

bool isSendablePrice(qint64 priceCents)
{
    return priceCents >= 0 && priceCents <= kLargestPriceCents;
}

// Both ends are allowed; NaN and the infinities give false.
bool isSendableVat(double vatRate)
{
    return std::isfinite(vatRate) && vatRate >= 0 && vatRate <= 100;
}

} // namespace velmora::pos
