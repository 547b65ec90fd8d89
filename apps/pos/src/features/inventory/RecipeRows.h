#pragma once

#include <QAbstractListModel>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

namespace velmora::pos {

// One row of the recipe screens' lists: a title, a line under it and the
// icon on its tinted square.
struct IconRow
{
    QString title;
    QString subtitle;
};

// The rows of a recipe list or picker, as given.
class IconRowsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int kSubtitleRole = Qt::UserRole + 1;
    // The title in lower case, made once per list, for the search.
    static constexpr int kLowerTitleRole = Qt::UserRole + 2;

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<IconRow> rows);
    const QList<IconRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<IconRow> m_rows;
    QList<QString> m_lowerTitles;
};

// Keeps the rows whose title in lower case contains the search in lower case,
// as typed (a leading blank is part of the search); an empty search keeps all.
class TitleSearchModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setSearch(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_needle;
};

// Paints an IconRow: the icon on its tinted square, the title cut to one line,
// the line under it, a divider, and a chevron when the row opens something.
class IconRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 64;

    IconRowDelegate(QString iconName, bool chevron, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QString m_iconName;
    bool m_chevron;
};

} // namespace velmora::pos
