/*
 * Holds the offered products once and shows a filtered view of them through a list of positions,
 * so a search copies no products. The choices live apart from both, as an ordered list for the
 * caller and a set for quick lookups, and the two change together. New products or a new search
 * rebuild the positions under a model reset, while ticking only reports changed check states.
 */
#include "ModifierProductsModel.h"

namespace velmora::pos {

ModifierProductsModel::ModifierProductsModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ModifierProductsModel::setProducts(const QList<OfferedProduct> &products)
{
    m_products = products;
    // Each lower-cased name keeps its product's position, which refilter() relies on.
    m_lowerNames.clear();
    m_lowerNames.reserve(products.size());
    for (const OfferedProduct &product : products)
        m_lowerNames << product.name.toLower();
    refilter();
}

void ModifierProductsModel::setSearch(const QString &search)
{
    const QString needle = search.trimmed().toLower();
    // Compared after trimming, so an added space does not reset the list.
    if (needle == m_needle)
        return;
    m_needle = needle;
    refilter();
}

void ModifierProductsModel::setChosen(const QStringList &ids)
{
    m_chosen.clear();
    m_chosenSet.clear();
    // Duplicates are dropped at their second appearance: b, a, b becomes b, a.
    for (const QString &id : ids)
        if (!m_chosenSet.contains(id)) {
            m_chosenSet.insert(id);
            m_chosen << id;
        }
    // With no rows the last index would be row -1.
    if (!m_shown.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(m_shown.size()) - 1),
                         {Qt::CheckStateRole});
    emit chosenChanged();
}

void ModifierProductsModel::refilter()
{
    beginResetModel();
    m_shown.clear();
    // Cola, Fanta and Cola Zero searched for "cola" give positions 0 and 2, so row 1 is product 2.
    for (int i = 0; i < m_products.size(); ++i)
        if (m_needle.isEmpty() || m_lowerNames.at(i).contains(m_needle))
            m_shown << i;
    endResetModel();
}

int ModifierProductsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant ModifierProductsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const OfferedProduct &product = m_products.at(m_shown.at(index.row()));
    switch (role) {
    case Qt::DisplayRole: return product.name;
    case Qt::CheckStateRole: return m_chosenSet.contains(product.id) ? Qt::Checked : Qt::Unchecked;
    case kIdRole: return product.id;
    default: return {};
    }
}

bool ModifierProductsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= m_shown.size())
        return false;
    const QString id = m_products.at(m_shown.at(index.row())).id;
    const bool check = value.value<Qt::CheckState>() == Qt::Checked;
    // Already in the wanted state, so no id is added twice and no signal is sent.
    if (check == m_chosenSet.contains(id))
        return true;
    if (check) {
        m_chosenSet.insert(id);
        m_chosen << id;
    } else {
        m_chosenSet.remove(id);
        m_chosen.removeOne(id);
    }
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit chosenChanged();
    return true;
}

Qt::ItemFlags ModifierProductsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

} // namespace velmora::pos
