#pragma once

#include "core/audit/AuditRecords.h"

#include <QAbstractListModel>
#include <QColor>
#include <QStyledItemDelegate>

#include <functional>

namespace velmora::pos {

// How an action word is drawn in the log: its icon and its colour.
struct AuditActionLook
{
    QString icon;
    QColor colour;
};
AuditActionLook auditActionLook(const QString &action);

// Red for "high", orange for "medium", amber for any other severity.
QColor auditSeverityColour(const QString &severity);

// The three summary cards' values and labels, in the language shown.
struct AuditSummaryFigures
{
    QString total;
    QString firstUser;      // the first counted user's e-mail up to "@", or "—"
    QString firstUserLabel; // "<count> operations", or "no user"
    QString anomalies;
    QString anomaliesLabel; // "<n> critical" when any is "high"
    bool anyAnomaly = false;
};
AuditSummaryFigures auditSummaryFigures(const AuditSummary &summary);

// One "key: value" line per changed field, nested maps as {k: v} and lists as
// [a, b], a null as null; trimmed.
QString auditPrettyChanges(const QVariantMap &changes);

// The rows of one of the screen's lists, shown in the order received.
template<class Row>
class AuditRowsModel : public QAbstractListModel
{
public:
    using Describe = std::function<QString(const Row &)>;
    AuditRowsModel(Describe describe, QObject *parent)
        : QAbstractListModel(parent)
        , m_describe(std::move(describe))
    {
    }
    void setRows(QList<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const QList<Row> &rows() const { return m_rows; }
    const Row &row(int index) const { return m_rows.at(index); }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_describe(m_rows.at(index.row()));
        return {};
    }

private:
    Describe m_describe;
    QList<Row> m_rows;
};

using AuditLogModel = AuditRowsModel<AuditEntry>;
using AuditSessionModel = AuditRowsModel<StaffSessionEntry>;
using AuditAnomalyModel = AuditRowsModel<Anomaly>;

// One operation: its action's icon, the action and entity words, who did it,
// and the time and day.
class LogTileDelegate : public QStyledItemDelegate
{
public:
    static constexpr int kHeight = 72; // 6 apart
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// One staff session: open ones marked in the accent colour, with its duration.
class SessionTileDelegate : public QStyledItemDelegate
{
public:
    static constexpr int kHeight = 72;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// One suspicious pattern, tinted in its severity's colour.
class AnomalyTileDelegate : public QStyledItemDelegate
{
public:
    static constexpr int kHeight = 92; // 8 apart
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace velmora::pos
