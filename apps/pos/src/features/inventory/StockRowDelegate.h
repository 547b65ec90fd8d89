#pragma once

#include <QStyledItemDelegate>

namespace velmora::uikit {
class NetworkImageLoader;
}

namespace velmora::pos {

class StockListModel;

// Paints the inventory list's rows: a category with its item count and the
// badge of its empty or low items, or an item with its category and SKU, its
// stock in the level's colour and the badge of a low or empty level. Names,
// SKUs and categories are drawn as plain text.
class StockRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 64;

    // `pictures`: where items' pictures come from; none draws the icon only.
    StockRowDelegate(const StockListModel &model, velmora::uikit::NetworkImageLoader *pictures,
                     QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The item's "more" mark tells what it opens.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    // Where the chevron or the "more" mark is painted in a row's rectangle.
    static QRect trailingMarkRect(const QRect &row);

    // The texts of a row as painted, for tests: title, second line, value, badge.
    QStringList rowTexts(int row) const;

private:
    const StockListModel &m_model;
    velmora::uikit::NetworkImageLoader *m_pictures = nullptr;
};

} // namespace velmora::pos
