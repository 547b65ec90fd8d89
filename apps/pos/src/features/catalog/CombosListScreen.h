#pragma once

#include "CatalogEditorServices.h"
#include "core/database/tables/ComboCategories.h"
#include "core/database/tables/Combos.h"
#include "uikit/LoadStates.h"

#include <QAbstractButton>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class DataLabel;
}
namespace velmora::uikit {
class NetworkImageFades;
}
namespace velmora::uikit {
class NetworkImageLoader;
}

class QHBoxLayout;
class QLabel;
class QListView;
class QPushButton;
class QTimer;

namespace velmora::pos {

class SellingScreenData;
class AppRouter;
class ComboCategoriesFeed;
class ComboListModel;
class CombosFeed;
class ProductsFeed;

// What the combos list reads and opens.
struct CombosListSources
{
    ComboCategoriesFeed &categories;              // every combo category, active or not
    CombosFeed &combos;                           // every combo
    ProductsFeed &products;                       // the active products, to name components
    velmora::uikit::NetworkImageLoader &pictures; // the combos' pictures on the cards
    // The combo editor: a combo (none: a new one) and the group to preselect.
    std::function<void(QWidget *context, std::optional<ComboEntity> combo,
                       std::optional<QString> category)>
            openCombo;
    // The combo category editor (none: a new one).
    std::function<void(QWidget *context, std::optional<ComboCategoryEntity> category)> openCategory;
    std::function<void()> back;
};

// The program's own, over `data`; its cards load pictures and its editors
// write through and pick pictures with `services`, and its way back goes
// through `router`.
CombosListSources liveCombosListSources(SellingScreenData &data,
                                        const CatalogEditorServices &services, AppRouter &router);

// A pill of the combos list's group strip: an icon and a label in its colour,
// filled when selected, faded with a no-entry sign when inactive. A press
// held for half a second is a long press, not a tap.
class ComboChip : public QAbstractButton
{
    Q_OBJECT
public:
    ComboChip(const QString &objectName, const QString &label, const QString &icon, QColor colour,
              QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setInactive(bool inactive);
    bool isInactive() const { return m_inactive; }
    QSize sizeHint() const override;

signals:
    void tapped();
    void held();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_icon;
    QColor m_colour;
    bool m_selected = false;
    bool m_inactive = false;
    bool m_heldFired = false;
    QTimer *m_hold = nullptr;
};

// One combo of ComboListModel as the management card: picture (or a sign),
// item count, name, component names, price and status.
class ComboListCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kCardHeight = 268;
    static constexpr int kGap = 14;

    ComboListCardDelegate(velmora::uikit::NetworkImageLoader &loader, QObject *parent = nullptr);

    void setCardWidth(int width) { m_width = width; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {m_width + kGap, kCardHeight + kGap};
    }

private:
    velmora::uikit::NetworkImageLoader &m_loader;
    int m_width = 280;
};

// The management page of combos ("/catalog/combos"): the combo categories as
// a strip of chips filtering a grid of combo cards, leading to the combo and
// combo category editors. It reads the local store only, follows it live and
// writes nothing itself, so it works offline. A selected category that
// vanishes sets the selection back to all.
class CombosListScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CombosListScreen(CombosListSources sources, QWidget *parent = nullptr);

    std::optional<QString> selectedCategory() const { return m_selected; }
    QListView *grid() const { return m_grid; }
    ComboListModel *model() const { return m_model; }
    QPushButton *newComboButton() const { return m_newCombo; }
    int columnCount() const;

    // The card's tap and long press, as the grid's pointer gives them.
    void tapCombo(int row);
    void holdCombo(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildChips();
    void refreshGrid();
    void layoutGrid();
    void select(std::optional<QString> categoryId);
    void newCombo();
    void promptCreateCategoryFirst();
    void showInactiveCategory(const QString &name);
    void showInactiveCombo(const ComboEntity &combo);
    void placeNewComboButton();

    CombosListSources m_sources;
    std::optional<QString> m_selected;
    QHBoxLayout *m_chipRow = nullptr;
    std::optional<velmora::uikit::LoadStates> m_chipArea;
    velmora::uikit::DataLabel *m_chipError = nullptr;
    QWidget *m_chips = nullptr;
    std::optional<velmora::uikit::LoadStates> m_gridArea;
    velmora::uikit::DataLabel *m_gridError = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyBody = nullptr;
    QListView *m_grid = nullptr;
    ComboListModel *m_model = nullptr;
    ComboListCardDelegate *m_delegate = nullptr;
    QPushButton *m_newCombo = nullptr;
    QTimer *m_gridHold = nullptr;
    QPersistentModelIndex m_gridPressed;
    bool m_gridHeld = false;
};

} // namespace velmora::pos
