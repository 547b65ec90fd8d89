#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace velmora::uikit {
class NetworkImageFades;
}
namespace velmora::uikit {
class NetworkImageLoader;
}

namespace velmora::pos {

// Draws one combo of ComboListModel as a square card in the combo colour.
class ComboCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kCardMargin = 6;

    ComboCardDelegate(velmora::uikit::NetworkImageLoader &loader,
                      velmora::uikit::NetworkImageFades &fades, QObject *parent = nullptr);

    void setEditMode(bool on) { m_editMode = on; }
    void setPressed(const QModelIndex &index) { m_pressed = index; }
    void setCellSize(QSize size) { m_cellSize = size; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return m_cellSize;
    }

    // The picture of a combo without an image: a diagonal gradient from the
    // combo colour towards the main text colour.
    static void paintPlaceholder(QPainter &p, const QRectF &area);

private:
    velmora::uikit::NetworkImageLoader &m_loader;
    velmora::uikit::NetworkImageFades &m_fades;
    bool m_editMode = false;
    QPersistentModelIndex m_pressed;
    QSize m_cellSize{180, 180};
};

} // namespace velmora::pos
