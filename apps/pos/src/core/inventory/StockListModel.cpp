/*
 * Keeps the loaded stock items and turns them into the rows of the inventory list. setItems lowers
 * the texts, builds the groups and counts, and restores the open category; rebuild then picks the
 * rows from the search, the open group or the group list, in that order. Rows and groups hold
 * positions into m_items and m_groups, not copies, so a change to the items, the search or the
 * open group has to end in rebuild. m_lowerSpans runs parallel to m_items.
 */
#include "core/inventory/StockListModel.h"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace velmora::pos {

namespace {

// Appends `text` in lower case as QString::toLower makes it, by hand when the
// text is plain ASCII (where lower case only maps A-Z): the list lowers the
// name and SKU of thousands of items on every load, and Qt's general case
// mapping costs most of that. Answers where it starts and its length.
std::pair<qsizetype, qsizetype> appendStockLowered(QString &to, const QString &text)
{
    const qsizetype at = to.size();
    for (const QChar c : text) {
        // One unit past ASCII hands the whole text to Qt. Its lower case can differ in length, so
        // the size is measured after the append.
        if (c.unicode() >= 0x80) {
            to.append(text.toLower());
            return {at, to.size() - at};
        }
    }
    // Grown before data() is taken, because resize may move the buffer.
    to.resize(at + text.size());
    QChar *out = to.data() + at;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        *out++ = QChar(unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit);
    }
    return {at, text.size()};
}

// A cheap hash of a category name: a list names a few dozen categories over
// thousands of items, and Qt's string hash is far slower on these short texts.
struct StockCategoryHash
{
    size_t operator()(QStringView text) const noexcept
    {
        // Xor, then multiply, in the manner of FNV-1a but over whole UTF-16 units. The product
        // wraps, as unsigned arithmetic allows; a collision costs only time, since the map still
        // compares the names.
        size_t hash = 14695981039346656037ULL;
        for (const QChar c : text) {
            hash ^= c.unicode();
            hash *= 1099511628211ULL;
        }
        return hash;
    }
};

} // namespace

StockCounts StockGrouping::countsOf(const QList<StockItem> &items, const QList<int> &indices)
{
    StockCounts counts;
    counts.total = int(indices.size());
    for (int index : indices) {
        const StockLevel level = items.at(index).level();
        // The other levels count in the total alone, so low and out need not add up to it.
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
    // Views into the items' own names, which outlive the grouping.
    std::unordered_map<QStringView, int, StockCategoryHash> byName;
    // Held outside the map, so an item whose category is an empty text gets a named group of its
    // own.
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
        } else if (const auto found = byName.find(QStringView(*category)); found != byName.end()) {
            at = found->second;
        } else {
            // The size before the append is the new group's position. Categories "Bar", none,
            // "Bar" give group 0 with items 0 and 2, and group 1 with item 1.
            at = int(groups.size());
            byName.emplace(QStringView(*category), at);
            groups.append(StockGroup{.category = *category});
        }
        groups[at].items.append(i);
    }
    for (StockGroup &group : groups)
        group.counts = countsOf(items, group.items);
    // Each name lowered once, not at every comparison.
    QList<QString> lowered;
    lowered.reserve(groups.size());
    for (const StockGroup &group : groups)
        lowered.append(group.category ? group.category->toLower() : QString());
    // Positions are sorted instead of the groups, so that `lowered` and `groups` still match by
    // index while comparing.
    QList<int> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const bool aNamed = groups.at(a).category.has_value();
        const bool bNamed = groups.at(b).category.has_value();
        // With two unnamed sides this answers false both ways, as a strict ordering must.
        if (!aNamed || !bNamed)
            return aNamed && !bNamed;
        // "Bar" and "BAR" are separate groups but equal here; the stable sort leaves them in order
        // of first appearance.
        return lowered.at(a) < lowered.at(b);
    });
    QList<StockGroup> sorted;
    sorted.reserve(groups.size());
    for (int index : order)
        sorted.append(std::move(groups[index]));
    return sorted;
}

bool StockGrouping::isSearch(const QString &text)
{
    return !text.trimmed().isEmpty();
}

QList<StockItem> StockGrouping::lowStockOrder(QList<StockItem> items)
{
    const StockQuantity zero;
    std::stable_sort(items.begin(), items.end(), [zero](const StockItem &a, const StockItem &b) {
        // Stock below zero ranks as empty, together with zero.
        const bool aEmpty = a.stockQuantity <= zero;
        const bool bEmpty = b.stockQuantity <= zero;
        if (aEmpty != bEmpty)
            return aEmpty;
        const bool aThreshold = a.reorderPoint > zero;
        const bool bThreshold = b.reorderPoint > zero;
        if (aThreshold != bThreshold)
            return aThreshold;
        // Both thresholds are above zero here, so multiplying across keeps the direction: 2 of 10
        // against 3 of 12 compares 2000 * 12000 with 3000 * 10000, and the first is more urgent.
        // Factors near 10^15 need the 128 bits.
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
    // Read before m_groups is replaced, since the same index may mean another category after the
    // reload.
    const std::optional<QString> open =
            m_openGroup ? m_groups.value(*m_openGroup).category : std::optional<QString>();
    // Tells "nothing open" from "the uncategorised group open"; `open` is empty in both cases.
    const bool hadOpen = m_openGroup.has_value();
    m_items = std::move(items);
    qsizetype letters = 0;
    for (const StockItem &item : m_items)
        letters += item.name.size() + (item.sku ? item.sku->size() : 0);
    m_lowered.clear();
    m_lowered.reserve(letters);
    m_lowerSpans.clear();
    m_lowerSpans.reserve(m_items.size());
    for (const StockItem &item : m_items) {
        LowerSpans spans;
        std::tie(spans.nameAt, spans.nameSize) = appendStockLowered(m_lowered, item.name);
        if (item.sku)
            std::tie(spans.skuAt, spans.skuSize) = appendStockLowered(m_lowered, *item.sku);
        m_lowerSpans.append(spans);
    }
    m_groups = StockGrouping::groupsOf(m_items);
    QList<int> all(m_items.size());
    std::iota(all.begin(), all.end(), 0);
    m_counts = StockGrouping::countsOf(m_items, all);
    // A reload keeps the open category; one whose items all went shows none.
    m_openGroup = hadOpen ? groupOf(open) : std::nullopt;
    // -1 counts as open but names no group, so rebuild shows no rows instead of the category list.
    if (hadOpen && !m_openGroup)
        m_openGroup = -1;
    rebuild();
}

std::optional<int> StockListModel::groupOf(const std::optional<QString> &category) const
{
    // The match is exact, including case; none finds the uncategorised group.
    for (int i = 0; i < int(m_groups.size()); ++i)
        if (m_groups.at(i).category == category)
            return i;
    return std::nullopt;
}

void StockListModel::setOpenGroup(std::optional<int> group)
{
    // Not checked here: rebuild gives no rows for an index out of range.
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
    // A search leaves m_openGroup as it is, so clearing the text returns to the open category.
    if (searching()) {
        const QString needle = m_search.toLower();
        const QStringView lowered(m_lowered);
        for (int i = 0; i < int(m_items.size()); ++i) {
            const LowerSpans &spans = m_lowerSpans.at(i);
            // Name and SKU are searched as separate slices, so a match cannot run from one text
            // into the next.
            if (lowered.sliced(spans.nameAt, spans.nameSize).contains(needle)
                || (spans.skuSize > 0
                    && lowered.sliced(spans.skuAt, spans.skuSize).contains(needle)))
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
    // A valid parent is a row of this flat list and has no children.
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

} // namespace velmora::pos
