#pragma once

#include "core/database/tables/RestaurantTables.h"
#include "core/orders/TablePicking.h"
#include "features/tables/TablePickerServices.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;

namespace velmora::pos {

class SellingScreenData;

// The full-window table picker: the active tables floor by floor, each with its
// seats and the status the local open orders give it, filtered by status. A
// tap on any table closes it with that table; back and close give nothing.
class TableSelectorDialog : public QWidget
{
    Q_OBJECT
public:
    TableSelectorDialog(velmora::uikit::AppDialog &dialog, SellingScreenData &data,
                        TablePickerServices services, QWidget *parent = nullptr);

    TablePicking::Filter filter() const { return m_filter; }
    // The floor shown: the chosen one while it exists, else the first.
    QString currentFloor() const;

private:
    void rebuild();
    void rebuildTexts();
    void choose(const RestaurantTableEntity &table);
    QWidget *tileFor(const RestaurantTableEntity &table, const QString &status);

    velmora::uikit::AppDialog &m_dialog;
    SellingScreenData &m_data;
    TablePickerServices m_services;
    TablePicking::Filter m_filter = TablePicking::Filter::all;
    std::optional<QString> m_chosenFloor;

    QLabel *m_title = nullptr;
    QToolButton *m_back = nullptr;
    QPushButton *m_new = nullptr;
    QToolButton *m_close = nullptr;
    QList<QPushButton *> m_filterChips;
    QWidget *m_tabs = nullptr;
    QHBoxLayout *m_tabRow = nullptr;
    QScrollArea *m_bodyScroll = nullptr;
    QStackedLayout *m_area = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_failure = nullptr;
    QWidget *m_content = nullptr;
};

// Opens the picker over the window of `context`, working with `services`;
// `done` gets the table tapped, or none when it was closed without a choice.
void showTableSelectorDialog(QWidget *context, SellingScreenData &data,
                             TablePickerServices services,
                             std::function<void(std::optional<RestaurantTableEntity>)> done);

} // namespace velmora::pos
