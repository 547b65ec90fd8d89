/*
 * Turns a stored modifier into the dialog's editable texts, turns those texts back into the form a
 * save sends, and words the line under a row's name. The check yields either a form or a
 * translated message, so a caller holding a form knows its price could be read. No state is kept
 * between calls.
 */
#include "ModifierInput.h"

#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/cat.h"

using namespace velmora::platform;

namespace velmora::pos {

ModifierInput modifierInputOf(const ModifierRecord &record)
{
    return ModifierInput{.name = record.name,
                         .price = modifierPriceText(record.price),
                         .description = record.description,
                         .isActive = record.isActive,
                         .categoryIds = record.categoryIds,
                         .productIds = record.productIds};
}

std::variant<ModifierForm, QString> checkModifierInput(const ModifierInput &input)
{
    // A name of spaces only counts as empty, and a blank name hides any price problem until it is
    // filled in.
    if (input.name.trimmed().isEmpty())
        return t(tr::catModifiersNameEmpty);
    const std::optional<qint64> cents = readModifierPrice(input.price);
    if (!cents)
        return t(tr::catModifiersPriceInvalid);
    if (input.categoryIds.isEmpty() && input.productIds.isEmpty())
        return t(tr::catModifiersNoTarget);
    // Only the form is trimmed; the input stays as typed.
    return ModifierForm{.name = input.name.trimmed(),
                        .priceCents = *cents,
                        .description = input.description.trimmed(),
                        .isActive = input.isActive,
                        .categoryIds = input.categoryIds,
                        .productIds = input.productIds};
}

QString modifierRowSubtitle(const ModifierRecord &record)
{
    const QString separator = QStringLiteral(" · ");
    QStringList links;
    if (!record.categoryIds.isEmpty())
        links << QString::number(record.categoryIds.size()) + t(tr::catModifiersCategoriesSuffix);
    if (!record.productIds.isEmpty())
        links << QString::number(record.productIds.size()) + t(tr::catModifiersProductsSuffix);
    // Two categories, no products, a description and an inactive modifier give three parts: the
    // category count, the description and the inactive text.
    QStringList parts{links.isEmpty() ? t(tr::catModifiersUnlinked) : links.join(separator)};
    if (!record.description.isEmpty())
        parts << record.description;
    if (!record.isActive)
        parts << t(tr::catModifiersInactive);
    return parts.join(separator);
}

} // namespace velmora::pos
