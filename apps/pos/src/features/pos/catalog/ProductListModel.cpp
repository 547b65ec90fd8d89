/*
 * Holds the products and the set of favourite ids apart, joining them by id when a row is read.
 * Both setters compare before they signal, so that a refresh with nothing new costs the view
 * little.
 */
#include "ProductListModel.h"

namespace velmora::pos {

int ProductListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_products.size());
}

QVariant ProductListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_products.size())
        return {};
    const ProductEntity &p = m_products.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return p.name();
    case ProductIdRole: return p.id();
    case FavoriteRole: return m_favorites.contains(p.id());
    default: return {};
    }
}

void ProductListModel::setProducts(const QList<ProductEntity> &products)
{
    // Only ids and their order are compared; a changed name or price still counts as the same rows
    // and goes out through dataChanged.
    bool sameRows = products.size() == m_products.size();
    for (qsizetype i = 0; sameRows && i < products.size(); ++i)
        sameRows = products.at(i).id() == m_products.at(i).id();
    if (sameRows) {
        m_products = products;
        // An empty list has no last row to name in the signal.
        if (!m_products.isEmpty())
            emit dataChanged(index(0), index(int(m_products.size()) - 1));
        return;
    }
    beginResetModel();
    m_products = products;
    endResetModel();
}

void ProductListModel::setFavorites(const QSet<QString> &favorites)
{
    if (favorites == m_favorites)
        return;
    m_favorites = favorites;
    if (!m_products.isEmpty())
        emit dataChanged(index(0), index(int(m_products.size()) - 1), {FavoriteRole});
}

} // namespace velmora::pos
