#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velmora::pos {

// A product the modifier dialog offers.
struct OfferedProduct
{
    QString id;
    QString name;
};

// The modifier dialog's product list: the products whose name contains the
// search text (both lower-cased; all of them for an empty search), each with a
// check box for whether the modifier is linked to it. The chosen ids are kept
// in the order they were chosen and outlive the search: a product hidden by it,
// or no longer offered at all, stays chosen.
class ModifierProductsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int kIdRole = Qt::UserRole + 1;

    explicit ModifierProductsModel(QObject *parent = nullptr);

    void setProducts(const QList<OfferedProduct> &products);
    void setSearch(const QString &search);
    void setChosen(const QStringList &ids);
    const QStringList &chosen() const { return m_chosen; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void chosenChanged();

private:
    void refilter();

    QList<OfferedProduct> m_products;
    QStringList m_lowerNames;
    QList<int> m_shown; // indices into m_products
    QString m_needle;
    QStringList m_chosen;
    QSet<QString> m_chosenSet;
};

} // namespace velmora::pos
