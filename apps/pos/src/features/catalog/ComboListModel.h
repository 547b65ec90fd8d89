#pragma once

#include "core/database/tables/Combos.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStringList>

namespace velmora::pos {

// The combos of the open combo category with what their cards show of their
// components: the labels of the components whose product is active, and how
// many components the combo has in all.
class ComboListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    struct Row
    {
        ComboEntity combo;
        QStringList labels;
        int itemCount = 0;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const Row &row(int row) const { return m_rows.at(row); }

    // `productNames` maps the active products' ids to their names.
    void setCombos(const QList<ComboEntity> &combos, const QHash<QString, QString> &productNames);

private:
    QList<Row> m_rows;
};

} // namespace velmora::pos
