#pragma once

#include "uikit/LoadStates.h"

#include "core/database/tables/RestaurantTables.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class DataLabel;
}

class QVBoxLayout;

namespace velmora::pos {

class AllTablesFeed;
class AppDatabase;
class TableStatusOverride;

struct TableStatusSources
{
    TableStatusOverride &service;
    AppDatabase &db;
    // Back to the screen it was opened from (the settings hub).
    std::function<void()> back;
};

// Sets a stuck table's status by hand ("/settings/table-status"): every table
// of the store with its status, a menu of the four words per table, a
// confirmation, then the change through `TableStatusOverride`. The rows come
// from the store, so a change shows when the local row is written. Several
// tables may change at once; each shows a spinner in place of its menu while
// its change is out.
class TableStatusScreen : public QWidget
{
    Q_OBJECT
public:
    explicit TableStatusScreen(TableStatusSources sources, QWidget *parent = nullptr);

    // What the row of a status shows after "Hazırda: " (the word itself when unknown).
    static QString statusLabel(const QString &status);
    static QColor statusColor(const QString &status);

    // Asks to set `table` to `status` (nothing when it already has it).
    void changeStatus(const RestaurantTableEntity &table, const QString &status);

    const QSet<QString> &inFlight() const { return m_inFlight; }

private:
    QWidget *buildTopBar();
    QWidget *buildListPage();
    QWidget *tableRow(const RestaurantTableEntity &table, QWidget *parent);
    void send(const RestaurantTableEntity &table, const QString &status);
    void showState();

    TableStatusSources m_sources;
    AllTablesFeed *m_feed = nullptr;
    QSet<QString> m_inFlight;

    std::optional<velmora::uikit::LoadStates> m_states;
    velmora::uikit::DataLabel *m_emptyText = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
};

} // namespace velmora::pos
