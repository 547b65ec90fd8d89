#pragma once

#include "core/database/tables/Products.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>

namespace velmora::pos {

// The products the grid shows, one row each, with whether each is a
// favourite. The view asks only for the rows it draws.
class ProductListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { ProductIdRole = Qt::UserRole + 1, FavoriteRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const ProductEntity &product(int row) const { return m_products.at(row); }
    bool isFavorite(int row) const { return m_favorites.contains(m_products.at(row).id()); }

    // The same products in the same order only refresh the rows drawn (the
    // scroll position stays, as when a star is tapped); any other list
    // replaces them.
    void setProducts(const QList<ProductEntity> &products);
    void setFavorites(const QSet<QString> &favorites);

private:
    QList<ProductEntity> m_products;
    QSet<QString> m_favorites;
};

} // namespace velmora::pos
