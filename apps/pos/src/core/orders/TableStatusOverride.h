#pragma once

#include "core/database/WatchedRows.h"
#include "core/database/tables/RestaurantTables.h"
#include "platform/result/Result.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

class AppDatabase;

// Sets a dining table's status by hand when it got stuck (an order's opening
// and payment normally set it). The server is told first and is the commit
// point: only after it took the change is the local row's status written, and
// nothing is queued, so a change the server refused changes nothing here. A
// local write that fails after the server took the change leaves the server's
// word for the next master-data pull. One change per table at a time: a second
// change of a table whose change is still out is refused without a request.
class TableStatusOverride
{
public:
    TableStatusOverride(velmora::platform::ApiClient &api, AppDatabase &db);

    // The words a table may be set to, in the order they are offered.
    static const QStringList &statusWords();

    // Sends {"status": word} to "/tables/{id}/status", then writes the local
    // row. A word outside `statusWords` or an id that cannot be one path
    // segment sends nothing.
    QCoro::Task<velmora::platform::Result<>> change(QString tableId, QString status);

    bool inFlight(const QString &tableId) const { return m_inFlight.contains(tableId); }

private:
    velmora::platform::ApiClient &m_api;
    AppDatabase &m_db;
    QSet<QString> m_inFlight;
};

// Every dining table of the store, active or not, by number as plain text
// ("10" before "2"), then by id.
class AllTablesFeed : public WatchedRows<RestaurantTableEntity>
{
public:
    explicit AllTablesFeed(AppDatabase &db, QObject *parent = nullptr);

    static void arrange(QList<RestaurantTableEntity> &tables);
};

} // namespace velmora::pos
