/*
 * Turns what the combo editor holds into a form that can be stored, and supplies the category
 * colours. A ComboSelection keeps at most one entry per product while the user ticks and unticks;
 * comboFormOf then checks the fields in turn and gives either the form or the text of the first
 * problem. The colour functions offer a fixed palette and read stored colour texts, falling back
 * to the default colour when a text does not parse.
 */
#include "core/catalog/ComboEditorInput.h"

#include "core/catalog/CatalogEditorInput.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/cat.h"

using namespace velmora::platform;

namespace velmora::pos {

// The first entry of a product fixes its place, the last one its quantity: A×2, B×1, A×3 becomes
// A×3, B×1.
ComboSelection ComboSelection::fromItems(const QList<ComboItem> &items)
{
    ComboSelection selection;
    for (const ComboItem &item : items) {
        auto listed =
                std::find_if(selection.m_items.begin(), selection.m_items.end(),
                             [&](const ComboItem &i) { return i.productId == item.productId; });
        if (listed == selection.m_items.end())
            selection.m_items.append(item);
        else
            listed->quantity = item.quantity;
    }
    return selection;
}

bool ComboSelection::contains(const QString &productId) const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const ComboItem &i) { return i.productId == productId; });
}

// Ticking a product already listed keeps its quantity; a new one goes to the end with quantity 1.
void ComboSelection::tick(const QString &productId)
{
    if (!contains(productId))
        m_items.append(ComboItem{productId, 1});
}

// A product that is not listed changes nothing.
void ComboSelection::untick(const QString &productId)
{
    m_items.removeIf([&](const ComboItem &i) { return i.productId == productId; });
}

// The order of the checks decides which message appears when several fields are wrong. The tenant
// is only checked here; it is not part of the form.
std::variant<ComboForm, QString> comboFormOf(const ComboFields &fields,
                                             const std::optional<QString> &tenantId)
{
    if (!fields.categoryId || fields.categoryId->isEmpty())
        return t(tr::catErrorComboCategoryRequired);
    const QString name = fields.name.trimmed();
    if (name.isEmpty())
        return t(tr::catErrorComboNameEmpty);
    // Read in cents, so what is stored is exactly what was typed.
    const std::optional<qint64> cents = priceCentsFromText(fields.price);
    // priceCentsFromText accepts 0, but a combo must cost something, so 0 is turned away here.
    if (!cents || *cents <= 0)
        return t(tr::catErrorComboPriceInvalid);
    if (fields.selection.isEmpty())
        return t(tr::catErrorComboNoItems);
    if (!tenantId || tenantId->isEmpty())
        return t(tr::catErrorTenantNotFound);
    // The division happens once, at the end: "12,50" is read as 1250 cents and stored as 12.5.
    return ComboForm{.categoryId = fields.categoryId,
                     .name = name,
                     .description = fields.description,
                     .imageUrl = fields.imageUrl,
                     .price = double(*cents) / 100.0,
                     .isActive = fields.isActive,
                     .items = fields.selection.items()};
}

// The same colour is the first swatch and the fallback in comboCategoryColorOf; change all three
// together.
QString defaultComboCategoryColor()
{
    return QStringLiteral("#EC4899");
}

const QStringList &comboCategorySwatchColors()
{
    static const QStringList colors{QStringLiteral("#EC4899"), QStringLiteral("#F97316"),
                                    QStringLiteral("#EAB308"), QStringLiteral("#A855F7"),
                                    QStringLiteral("#EF4444"), QStringLiteral("#10B981"),
                                    QStringLiteral("#06B6D4"), QStringLiteral("#8B5CF6")};
    return colors;
}

QColor comboCategoryColorOf(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    bool ok = false;
    // The FF in front is the alpha: "#EC4899" becomes FFEC4899, an opaque colour.
    const quint64 value = (QStringLiteral("FF") + digits).toULongLong(&ok, 16);
    // An empty text needs its own test, because the FF prefix alone still parses as a number.
    if (!ok || digits.isEmpty())
        return QColor::fromRgba(QRgb(0xFFEC4899u));
    return QColor::fromRgba(QRgb(quint32(value)));
}

} // namespace velmora::pos
