/*
 * Turns combo entities into rows that already hold their component labels and item count, so
 * painting a card parses no JSON, and refills them with as little disturbance to the view as the
 * new list allows.
 */
#include "ComboListModel.h"

#include "CatalogGridRules.h"

#include "core/catalog/ComboItem.h"

namespace velmora::pos {

int ComboListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ComboListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_rows.at(index.row()).combo.name();
    return {};
}

void ComboListModel::setCombos(const QList<ComboEntity> &combos,
                               const QHash<QString, QString> &productNames)
{
    QList<Row> rows;
    rows.reserve(combos.size());
    for (const ComboEntity &combo : combos) {
        const QList<ComboItem> items = parseComboItems(combo.itemsJson());
        rows << Row{combo, CatalogGridRules::comboComponentLabels(items, productNames),
                    int(items.size())};
    }
    // Ids 1, 2, 3 against 1, 3, 2 or 1, 2 count as a different list and take the reset, which
    // invalidates the indexes a view holds. Comparing lengths first keeps m_rows.at(i) in range.
    bool sameRows = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameRows && i < rows.size(); ++i)
        sameRows = rows.at(i).combo.id() == m_rows.at(i).combo.id();
    if (sameRows) {
        m_rows = rows;
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

} // namespace velmora::pos
