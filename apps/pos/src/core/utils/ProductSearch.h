#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::pos {

// Folds Azerbaijani letters to their plain Latin forms and lower-cases the
// rest, so product search is blind to "ə", "ı", "ş"... and to case.
QString azFold(const QString &text);

// How well a product matches the search text, 0 (no match) to 1000 (its SKU or
// barcode is the query): 1000 code equals, 500 name begins with, 300 a word of
// the name begins with, 150 name contains, 100 a code contains, else 0.
int productMatchScore(const QString &name, const QString &query,
                      const std::optional<QString> &sku = std::nullopt,
                      const std::optional<QString> &barcode = std::nullopt);

// A product's texts folded once for productMatchScore, for lists searched
// again on every keystroke: the folded name and the folded codes that are not
// blank (SKU, then barcode).
struct FoldedProductText
{
    QString name;
    QStringList codes;
};
FoldedProductText foldProductText(const QString &name, const std::optional<QString> &sku,
                                  const std::optional<QString> &barcode);
// productMatchScore of folded texts and a query already trimmed and folded.
int foldedMatchScore(const FoldedProductText &product, const QString &foldedQuery);

} // namespace velmora::pos
