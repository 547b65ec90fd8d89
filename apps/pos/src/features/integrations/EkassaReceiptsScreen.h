#pragma once

#include "core/integrations/ekassa/EkassaReceiptEntry.h"
#include "uikit/LoadStates.h"

#include <QAbstractListModel>
#include <QColor>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class PullToReload;
}

class QLabel;
class QListView;
class QPushButton;
class QToolButton;

namespace velmora::pos {

class EkassaService;

// How a fiscal status is shown, the same in the list and the detail.
struct EkassaStatusLook
{
    QString word;
    QColor colour;
    QString icon;
};
EkassaStatusLook ekassaStatusLook(const QString &status);

// The records shown, one row each.
class EkassaReceiptsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setEntries(QList<EkassaReceiptEntry> entries);
    const EkassaReceiptEntry &entry(int row) const { return m_entries.at(row); }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<EkassaReceiptEntry> m_entries;
};

// Paints one record as a tile; a press on a failed record's "Retry" link asks
// for the retry, a press anywhere else for the detail.
class ReceiptTileDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kTileHeight = 84;
    // The retry link's place within a tile.
    static QRect retryRect(const QRect &tile);

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void retryRequested(int row);
    void detailRequested(int row);
};

// The fiscal receipt records: the three counts, the status filter, the newest
// 200 of the filter, a record's detail with its fiscal id and QR address to
// copy, and a retry of a failed record (one at a time).
class EkassaReceiptsScreen : public QWidget
{
    Q_OBJECT
public:
    struct Sources
    {
        EkassaService &service;
        std::function<void()> back;
    };

    explicit EkassaReceiptsScreen(Sources sources, QWidget *parent = nullptr);

    // `then` runs once this load has ended (also when it failed).
    void load(std::function<void()> then = {});
    void retry(const QString &id);
    void showDetail(const EkassaReceiptEntry &entry);
    bool isLoading() const { return m_loading; }

private:
    void setFilter(std::optional<QString> filter);
    void showState();

    Sources m_sources;
    EkassaReceiptsModel *m_model = nullptr;
    ReceiptTileDelegate *m_delegate = nullptr;
    QListView *m_list = nullptr;
    velmora::uikit::PullToReload *m_pull = nullptr;
    std::optional<velmora::uikit::LoadStates> m_pages;
    QLabel *m_emptyText = nullptr;
    QToolButton *m_refresh = nullptr;
    QLabel *m_counts[3] = {};
    QPushButton *m_chips[4] = {};
    std::optional<QString> m_filter;
    bool m_loading = true;
    bool m_retrying = false;
    int m_loadNumber = 0; // only the last load started sets the list
};

} // namespace velmora::pos
