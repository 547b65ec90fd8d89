#pragma once

#include "core/database/tables/Categories.h"
#include "core/database/tables/ComboCategories.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QTimer>

#include <optional>

namespace velmora::uikit {
class NetworkImageFades;
}
namespace velmora::uikit {
class NetworkImageLoader;
}

namespace velmora::pos {

// The scrolling body of the catalog's home: the combo categories, then the
// product categories, as painted cards. Only the cards in view are drawn. It
// reports taps and, in edit mode, a product-category card held for 200 ms and
// dropped on another one; what they do is the owner's business.
class CategoryGridView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // What the body shows instead of cards while there are none to show.
    enum class Phase { loading, failed, empty, cards };

    static constexpr int kHoldMs = 200;
    static constexpr int kComboCellMaxWidth = 160;

    // The cards' pictures come from `pictures`, which outlives the view.
    explicit CategoryGridView(velmora::uikit::NetworkImageLoader &pictures,
                              QWidget *parent = nullptr);

    void setContent(QList<ComboCategoryEntity> combos, QList<CategoryEntity> categories);
    void setPhase(Phase phase, QString message = {});
    void setEditMode(bool on);
    bool editMode() const { return m_editMode; }
    Phase phase() const { return m_phase; }

    // The product-category columns for the width the cards have now.
    int productColumns() const;
    // Where a card is on the viewport ("card-<id>", "combo-cat-<id>"); empty
    // when there is no such card.
    QRect cardRect(const QString &cardKey) const;
    bool isDragging() const { return m_dragging; }

signals:
    void productCategoryTapped(int index);
    void comboCategoryTapped(int index);
    // A product-category card dropped on the cell of another position.
    void productCategoryDropped(int from, int to);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Hit
    {
        bool combo = false;
        int index = -1;
        friend bool operator==(const Hit &, const Hit &) = default;
    };

    void relayout();
    void paintPhase(QPainter &painter);
    std::optional<Hit> hitAt(const QPoint &viewportPos) const;
    QPointF contentPos(const QPoint &viewportPos) const;
    QRectF toViewport(const QRectF &contentRect) const;
    void startDrag();
    void endPointer();

    velmora::uikit::NetworkImageLoader &m_pictures;
    velmora::uikit::NetworkImageFades *m_fades = nullptr;
    QList<ComboCategoryEntity> m_combos;
    QList<CategoryEntity> m_categories;
    Phase m_phase = Phase::loading;
    QString m_message;
    bool m_editMode = false;

    // The layout, in content coordinates.
    std::optional<QRectF> m_comboHeader;
    QList<QRectF> m_comboCells;
    std::optional<QRectF> m_divider;
    std::optional<QRectF> m_productHeader;
    QList<QRectF> m_productCells;
    int m_contentHeight = 0;

    // The pointer: a press on a card, then perhaps a drag.
    std::optional<Hit> m_pressed;
    QPoint m_pressPos;
    QPoint m_pointerPos;
    QTimer m_hold;
    bool m_pointerDown = false;
    bool m_panning = false; // a swipe scrolls the cards
    QPoint m_panFrom;
    bool m_dragging = false;
    int m_hover = -1;
    QTimer m_spinner;
    int m_spinnerAngle = 0;
};

} // namespace velmora::pos
