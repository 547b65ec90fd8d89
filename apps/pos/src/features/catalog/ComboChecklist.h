#pragma once

#include "core/catalog/ComboEditorInput.h"
#include "core/database/tables/Products.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStyledItemDelegate>

namespace velmora::uikit {
class NetworkImageLoader;
}

namespace velmora::pos {

// The combo editor's product list: the components whose product is no longer
// among the active ones first (ticked, so they can be unticked), then every
// active product with whether it is ticked. Ticking or unticking a row asks
// through `toggled`; the editor changes its selection and hands it back.
class ComboChecklistModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { PriceRole = Qt::UserRole + 1, ImageRole, GoneRole, ProductIdRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setProducts(const QList<ProductEntity> &products);
    void setSelection(const ComboSelection &selection);
    // The row of a product id, or -1.
    int rowOf(const QString &productId) const;
    // How many rows are gone components above the products.
    int goneCount() const { return int(m_gone.size()); }

signals:
    void toggled(const QString &productId, bool ticked);

private:
    QList<QString> goneIdsOf(const ComboSelection &selection) const;

    QList<ProductEntity> m_products;
    QHash<QString, int> m_productRow;
    QList<QString> m_gone;
    ComboSelection m_selection;
};

// One row of the checklist: a check box, the picture (or a restaurant sign),
// the name and the price; a gone component says so under its id.
class ComboChecklistDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 60;

    explicit ComboChecklistDelegate(velmora::uikit::NetworkImageLoader &loader,
                                    QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    velmora::uikit::NetworkImageLoader &m_loader;
};

} // namespace velmora::pos
