#pragma once

#include <QHash>
#include <QPainterPath>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace velmora::uikit {
class NetworkImageFades;
}
namespace velmora::uikit {
class NetworkImageLoader;
}

namespace velmora::pos {

class ProductEntity;

// Draws one product of ProductListModel: a square card in grid mode, a row in
// list mode. Only the cells the view shows are drawn; pictures come from the
// shared loader and fade in when they arrive.
class ProductCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Mode { card, row };

    static constexpr int kCardMargin = 6;
    static constexpr int kRowHeight = 72;
    static constexpr int kRowGap = 8;

    ProductCardDelegate(velmora::uikit::NetworkImageLoader &loader,
                        velmora::uikit::NetworkImageFades &fades, QObject *parent = nullptr);

    void setMode(Mode mode) { m_mode = mode; }
    Mode mode() const { return m_mode; }
    void setEditMode(bool on) { m_editMode = on; }
    void setPressed(const QModelIndex &index) { m_pressed = index; }
    void setCellSize(QSize size) { m_cellSize = size; }

    // Where a finger toggles the favourite star of the card in `cell`.
    static QRect favoriteHitRect(const QRect &cell);

    // How many cells have been drawn (the grid draws only those in view).
    int paintCount() const { return m_paintCount; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintCard(QPainter &p, const QRect &cell, const ProductEntity &product,
                   bool favorite) const;
    void paintRow(QPainter &p, const QRect &cell, const ProductEntity &product,
                  bool favorite) const;
    // The picture (or its placeholder) into the top part of a card.
    void paintPicture(QPainter &p, const QRect &area, const ProductEntity &product) const;
    QPixmap placeholderPixmap(const QSize &size, const QString &productName, qreal dpr) const;
    static QPainterPath topRounded(const QRectF &area);

    velmora::uikit::NetworkImageLoader &m_loader;
    velmora::uikit::NetworkImageFades &m_fades;
    Mode m_mode = Mode::card;
    bool m_editMode = false;
    QPersistentModelIndex m_pressed;
    QSize m_cellSize{180, 180};
    mutable int m_paintCount = 0;
    mutable QHash<QString, QPixmap> m_placeholders;
};

// The picture of a product without an image: a light diagonal gradient with
// the icon its name suggests.
void paintProductPlaceholder(QPainter &p, const QRectF &area, const QString &productName);

} // namespace velmora::pos
