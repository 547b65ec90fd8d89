#pragma once

#include "InventorySources.h"
#include "uikit/LoadStates.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace velmora::uikit {
class DataLabel;
}
namespace velmora::uikit {
class PullToReload;
}

class QLineEdit;
class QListView;
class QPushButton;

namespace velmora::pos {

class StockListModel;
class StockRowDelegate;

// The inventory's home ("/settings/inventory"): every tracked item grouped by
// stock category with the counts of low and empty items, a search over names
// and SKUs, and the doors to the low-stock list, the categories and the
// dialogs. It changes nothing itself: each change goes through a dialog and is
// followed by reloads. The search and the open category survive a reload and
// a change of theme; a reload keeps the list or the error shown until its
// answer comes. After its first frame and after each movement dialog it
// refreshes the terminal's low-stock warnings.
class InventoryListScreen : public QWidget
{
    Q_OBJECT
public:
    explicit InventoryListScreen(InventorySources sources, QWidget *parent = nullptr);
    ~InventoryListScreen() override;

    StockListModel &model() const { return *m_model; }
    QListView *view() const { return m_view; }
    StockRowDelegate *delegate() const { return m_delegate; }
    QString title() const;
    bool categoryOpen() const { return m_openTitle.has_value(); }

    void setSearch(const QString &text);
    void openRow(int row);
    void goBack();
    void openMovementDialog(const StockItem &item);
    void openItemActions(const StockItem &item);
    void openAddMenu();
    void openProductEdit(const StockItem &item);
    void confirmDeleteProduct(const StockItem &item);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    QWidget *buildTopBar();
    QWidget *buildListPage();
    void showState();
    void showSummary();
    void afterMovement();

    InventorySources m_sources;
    std::shared_ptr<StockListHolder> m_list;
    StockListModel *m_model = nullptr;
    StockRowDelegate *m_delegate = nullptr;
    std::optional<std::optional<QString>> m_openCategory;
    std::optional<QString> m_openTitle;
    QString m_search;
    bool m_warningsRefreshed = false;

    QWidget *m_content = nullptr;
    velmora::uikit::DataLabel *m_title = nullptr;
    std::optional<velmora::uikit::LoadStates> m_pages;
    QWidget *m_errorPage = nullptr;
    velmora::uikit::DataLabel *m_errorText = nullptr;
    QWidget *m_emptyPage = nullptr;
    QWidget *m_listPage = nullptr;
    QWidget *m_summary = nullptr;
    QPushButton *m_totalChip = nullptr;
    QPushButton *m_lowChip = nullptr;
    QPushButton *m_outChip = nullptr;
    QLineEdit *m_searchField = nullptr;
    QListView *m_view = nullptr;
    velmora::uikit::PullToReload *m_pull = nullptr;
    velmora::uikit::DataLabel *m_noneFound = nullptr;
};

} // namespace velmora::pos
