#include "core/inventory/StockListModel.h"

#include <QHash>

#include <algorithm>
#include <numeric>

StockCounts StockGrouping::countsOf(const QList<StockItem> &items, const QList<int> &indices)
{
    StockCounts counts;
    counts.total = int(indices.size());
    for (int index : indices) {
        const StockLevel level = items.at(index).level();
        if (level == StockLevel::low)
            ++counts.low;
        else if (level == StockLevel::outOfStock)
            ++counts.out;
    }
    return counts;
}

QList<StockGroup> StockGrouping::groupsOf(const QList<StockItem> &items)
{
    QList<StockGroup> groups;
    QHash<QString, int> byName;
    std::optional<int> uncategorised;
    for (int i = 0; i < int(items.size()); ++i) {
        const std::optional<QString> &category = items.at(i).categoryName;
        int at = 0;
        if (!category) {
            if (!uncategorised) {
                uncategorised = int(groups.size());
                groups.append(StockGroup{});
            }
            at = *uncategorised;
        } else if (const auto found = byName.constFind(*category); found != byName.cend()) {
            at = *found;
        } else {
            at = int(groups.size());
            byName.insert(*category, at);
            groups.append(StockGroup{.category = *category});
        }
        groups[at].items.append(i);
    }
    for (StockGroup &group : groups)
        group.counts = countsOf(items, group.items);
    std::stable_sort(groups.begin(), groups.end(), [](const StockGroup &a, const StockGroup &b) {
        if (!a.category || !b.category)
            return a.category.has_value() && !b.category.has_value();
        return a.category->toLower() < b.category->toLower();
    });
    return groups;
}

bool StockGrouping::isSearch(const QString &text)
{
    return !text.trimmed().isEmpty();
}

QList<StockItem> StockGrouping::lowStockOrder(QList<StockItem> items)
{
    const StockQuantity zero;
    std::stable_sort(items.begin(), items.end(), [zero](const StockItem &a, const StockItem &b) {
        const bool aEmpty = a.stockQuantity <= zero;
        const bool bEmpty = b.stockQuantity <= zero;
        if (aEmpty != bEmpty)
            return aEmpty;
        const bool aThreshold = a.reorderPoint > zero;
        const bool bThreshold = b.reorderPoint > zero;
        if (aThreshold != bThreshold)
            return aThreshold;
        if (aThreshold) {
            // a.stock / a.point against b.stock / b.point, without division.
            const __int128 left =
                    __int128(a.stockQuantity.thousandths()) * b.reorderPoint.thousandths();
            const __int128 right =
                    __int128(b.stockQuantity.thousandths()) * a.reorderPoint.thousandths();
            if (left != right)
                return left < right;
        }
        if (a.name != b.name)
            return a.name < b.name;
        return a.id < b.id;
    });
    return items;
}

void StockListModel::setItems(QList<StockItem> items)
{
    const std::optional<QString> open =
            m_openGroup ? m_groups.value(*m_openGroup).category : std::optional<QString>();
    const bool hadOpen = m_openGroup.has_value();
    m_items = std::move(items);
    m_lowerNames.clear();
    m_lowerSkus.clear();
    m_lowerNames.reserve(m_items.size());
    m_lowerSkus.reserve(m_items.size());
    for (const StockItem &item : m_items) {
        m_lowerNames.append(item.name.toLower());
        m_lowerSkus.append(item.sku ? item.sku->toLower() : QString());
    }
    m_groups = StockGrouping::groupsOf(m_items);
    QList<int> all(m_items.size());
    std::iota(all.begin(), all.end(), 0);
    m_counts = StockGrouping::countsOf(m_items, all);
    // A reload keeps the open category; one whose items all went shows none.
    m_openGroup = hadOpen ? groupOf(open) : std::nullopt;
    if (hadOpen && !m_openGroup)
        m_openGroup = -1;
    rebuild();
}

std::optional<int> StockListModel::groupOf(const std::optional<QString> &category) const
{
    for (int i = 0; i < int(m_groups.size()); ++i)
        if (m_groups.at(i).category == category)
            return i;
    return std::nullopt;
}

void StockListModel::setOpenGroup(std::optional<int> group)
{
    m_openGroup = group;
    rebuild();
}

void StockListModel::setSearch(const QString &text)
{
    if (text == m_search)
        return;
    m_search = text;
    rebuild();
}

void StockListModel::rebuild()
{
    beginResetModel();
    m_rows.clear();
    if (searching()) {
        const QString needle = m_search.toLower();
        for (int i = 0; i < int(m_items.size()); ++i) {
            if (m_lowerNames.at(i).contains(needle)
                || (!m_lowerSkus.at(i).isEmpty() && m_lowerSkus.at(i).contains(needle)))
                m_rows.append(Row{Row::Kind::item, i});
        }
    } else if (m_openGroup) {
        if (*m_openGroup >= 0 && *m_openGroup < int(m_groups.size()))
            for (int index : m_groups.at(*m_openGroup).items)
                m_rows.append(Row{Row::Kind::item, index});
    } else {
        for (int i = 0; i < int(m_groups.size()); ++i)
            m_rows.append(Row{Row::Kind::group, i});
    }
    endResetModel();
}

int StockListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant StockListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()) || role != Qt::DisplayRole)
        return {};
    const Row row = m_rows.at(index.row());
    if (row.kind == Row::Kind::item)
        return m_items.at(row.index).name;
    return m_groups.at(row.index).category.value_or(QString());
}
