#pragma once

#include "core/catalog/ComboItem.h"
#include "core/catalog/ComboRepository.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QString>

#include <optional>
#include <variant>

namespace velmora::pos {

// The components ticked in the combo editor, in the order they were ticked.
// A combo read from the store keeps its stored order and quantities; a
// product listed twice there keeps its first place and its last quantity.
class ComboSelection
{
public:
    ComboSelection() = default;
    static ComboSelection fromItems(const QList<ComboItem> &items);

    bool contains(const QString &productId) const;
    // Adds the product with quantity 1 at the end; one already in stays as it is.
    void tick(const QString &productId);
    void untick(const QString &productId);
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QList<ComboItem> &items() const { return m_items; }

private:
    QList<ComboItem> m_items;
};

// What the combo editor's fields hold.
struct ComboFields
{
    std::optional<QString> categoryId;
    QString name;
    QString price; // as typed: "12,5" is 12.50
    QString description;
    std::optional<QString> imageUrl;
    bool isActive = true;
    ComboSelection selection;
};

// The combo to save, or the text of the first check that failed, in this
// order: a category, a name, a price above 0 (at most two decimals), a
// component, a signed-in restaurant.
std::variant<ComboForm, QString> comboFormOf(const ComboFields &fields,
                                             const std::optional<QString> &tenantId);

// The colour a new combo category gets, as stored.
QString defaultComboCategoryColor();
// The colours the combo category editor offers, as stored, in their order.
const QStringList &comboCategorySwatchColors();
// A stored colour text as a colour: every "#" dropped, "FF" put in front and
// read as hexadecimal ARGB (so eight digits keep their own alpha); a text that
// reads as no number is the default colour.
QColor comboCategoryColorOf(const QString &text);

} // namespace velmora::pos
