#pragma once

#include "core/inventory/StockRecords.h"

#include <QAbstractListModel>

#include <optional>

namespace velmora::pos {

// Counts of the levels over some items: low and out exactly, by StockLevel
// (an item without a threshold is in neither).
struct StockCounts
{
    int total = 0;
    int low = 0;
    int out = 0;
};

// The items of one stock category, or of none. Items without a category form
// their own group whatever a category is called.
struct StockGroup
{
    std::optional<QString> category; // none: the uncategorised group
    QList<int> items;                // indices into the list, in the server's order
    StockCounts counts;
};

namespace StockGrouping {
StockCounts countsOf(const QList<StockItem> &items, const QList<int> &indices);
// Groups by category name: by the name in lower case, code unit by code unit,
// the uncategorised group last.
QList<StockGroup> groupsOf(const QList<StockItem> &items);
// Whether `text` is a search: blanks alone are none.
bool isSearch(const QString &text);
// The low list most urgent first: empty items first, then by the share of
// the threshold still in stock (compared exactly); items without a threshold
// last; ties by name, then id.
QList<StockItem> lowStockOrder(QList<StockItem> items);
} // namespace StockGrouping

// The inventory list's rows: the category list, the items of one open
// category, or the items a search finds (in every category). A search matches
// the name or the SKU in lower case against the text in lower case, blanks
// kept; the lower-case texts are made once per list, so a keystroke over
// thousands of items only compares.
class StockListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    struct Row
    {
        enum class Kind { group, item } kind = Kind::item;
        int index = -1; // into groups() or items()
    };

    using QAbstractListModel::QAbstractListModel;

    void setItems(QList<StockItem> items);
    // None shows the category list.
    void setOpenGroup(std::optional<int> group);
    void setSearch(const QString &text);

    const QList<StockItem> &items() const { return m_items; }
    const QList<StockGroup> &groups() const { return m_groups; }
    const StockCounts &counts() const { return m_counts; }
    std::optional<int> openGroup() const { return m_openGroup; }
    // The open group of the same category after a reload, if it still exists.
    std::optional<int> groupOf(const std::optional<QString> &category) const;
    bool searching() const { return StockGrouping::isSearch(m_search); }
    Row row(int index) const { return m_rows.at(index); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void rebuild();

    QList<StockItem> m_items;
    // The names and SKUs in lower case, one after another in one text: one
    // allocation for thousands of items instead of two each.
    struct LowerSpans
    {
        qsizetype nameAt = 0;
        qsizetype nameSize = 0;
        qsizetype skuAt = 0;
        qsizetype skuSize = 0; // 0: no SKU, or an empty one
    };
    QString m_lowered;
    QList<LowerSpans> m_lowerSpans;
    QList<StockGroup> m_groups;
    StockCounts m_counts;
    std::optional<int> m_openGroup;
    QString m_search;
    QList<Row> m_rows;
};

} // namespace velmora::pos
