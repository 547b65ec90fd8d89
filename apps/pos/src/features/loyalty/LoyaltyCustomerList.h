#pragma once

#include "core/loyalty/LoyaltyRecords.h"

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>

namespace velmora::pos {

// The loyalty customers as list rows: what each row shows, ready to paint.
class LoyaltyCustomerModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        TitleRole = Qt::UserRole + 1, // the name, or "—"
        InitialsRole,
        SubtitleRole, // phone and e-mail present, " · " between
        PointsRole,   // whole points and " bal"
        TierRole,     // the server's word
        TierColourRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setCustomers(QList<LoyaltyCustomer> customers);
    const LoyaltyCustomer &customerAt(int row) const { return m_customers.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<LoyaltyCustomer> m_customers;
};

// Paints one customer row: the initials square in the tier's tint, the name
// and contact, the points and the tier badge, a chevron.
class LoyaltyCustomerDelegate : public QStyledItemDelegate
{
public:
    static constexpr int kRowHeight = 72;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace velmora::pos
