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

class QListWidget;

namespace velmora::pos {

// The items the server lists at or under their threshold
// ("/settings/inventory/low-stock"), most urgent first; a tap opens the
// movement dialog on a purchase. After the dialog the low list, the stock list
// and the terminal's low-stock warnings are read again, so the bell and the
// launcher drop a restocked item. A failed load shows why and no stale list.
class LowStockScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LowStockScreen(InventorySources sources, QWidget *parent = nullptr);

    const QList<StockItem> &rows() const { return m_rows; }
    QListWidget *list() const { return m_list; }
    void openRow(int row);
    // The three lines of a row as shown: name and badge, current and minimum, shortfall.
    static QStringList rowTexts(const StockItem &item);

private:
    void showState();

    InventorySources m_sources;
    std::shared_ptr<StockListHolder> m_low;
    QList<StockItem> m_rows;
    std::optional<velmora::uikit::LoadStates> m_pages;
    velmora::uikit::DataLabel *m_error = nullptr;
    QWidget *m_allNormal = nullptr;
    QListWidget *m_list = nullptr;
    velmora::uikit::PullToReload *m_pull = nullptr;
};

} // namespace velmora::pos
