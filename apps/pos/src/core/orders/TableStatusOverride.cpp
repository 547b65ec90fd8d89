/*
 * Sets a table's status by hand, on the server first and then in the local row, and supplies the
 * sorted list of tables. A change passes its checks, is entered in m_inFlight, and is stored here
 * only after the server took it, so a refusal by the server leaves the local row as it was.
 */
#include "core/orders/TableStatusOverride.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/api/FriendlyErrors.h"
#include "core/database/AppDatabase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/tstat.h"

#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcTableStatus, "velmora.tables.status")

TableStatusOverride::TableStatusOverride(ApiClient &api, AppDatabase &db)
    : m_api(api)
    , m_db(db)
{
}

const QStringList &TableStatusOverride::statusWords()
{
    static const QStringList words = {QStringLiteral("FREE"), QStringLiteral("OCCUPIED"),
                                      QStringLiteral("RESERVED"), QStringLiteral("CLEANING")};
    return words;
}

// One change per table at a time; changes to different tables may overlap.
QCoro::Task<Result<>> TableStatusOverride::change(QString tableId, QString status)
{
    if (!statusWords().contains(status))
        co_return Failure{FailureKind::refused, t(tr::tstatUnknownStatus)};
    // The id becomes part of the request path, so one that cannot be a path segment is refused
    // before anything is sent.
    const std::optional<QString> segment = apiPathSegment(tableId);
    if (!segment)
        co_return Failure{FailureKind::refused, t(tr::tstatTableNotSendable)};
    if (m_inFlight.contains(tableId))
        co_return Failure{FailureKind::refused, t(tr::tstatChangeRunning)};
    // No co_await lies between the check and this insert, so a second call on the same thread
    // cannot slip in. The guard is made only after it; a refused call therefore never removes the
    // entry of the one still running.
    m_inFlight.insert(tableId);
    // Taken out however this ends, the coroutine's frame included.
    const auto release = qScopeGuard([this, tableId] { m_inFlight.remove(tableId); });
    try {
        co_await m_api.patch(QStringLiteral("/tables/") + *segment + QStringLiteral("/status"),
                             QJsonObject{{QStringLiteral("status"), status}}, {.idempotent = true});
    } catch (const std::exception &error) {
        qCWarning(lcTableStatus) << "table status not taken by the server:" << error.what();
        co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
    }
    // Has its own try because a failure here means something else: the server already has the new
    // status, and the caller still gets a failure.
    try {
        co_await m_db.restaurantTables().update(
                RestaurantTablesCompanion{.status = status},
                m_db.restaurantTables().col(QStringLiteral("id")).eq(tableId));
    } catch (const std::exception &error) {
        // The server holds the new word; the next master-data pull brings it.
        qCWarning(lcTableStatus) << "table status taken by the server, not stored here:"
                                 << error.what();
        co_return Failure{FailureKind::unexpected, QString::fromUtf8(error.what())};
    }
    co_return Result<>{};
}

AllTablesFeed::AllTablesFeed(AppDatabase &db, QObject *parent)
    : WatchedRows<RestaurantTableEntity>(db.restaurantTables(), Query{}, &AllTablesFeed::arrange,
                                         parent)
{
}

// Numbers compare as text, so "10" comes before "2". Tables with equal numbers are ordered by id,
// which keeps their places the same from one read to the next.
void AllTablesFeed::arrange(QList<RestaurantTableEntity> &tables)
{
    std::stable_sort(tables.begin(), tables.end(),
                     [](const RestaurantTableEntity &a, const RestaurantTableEntity &b) {
                         if (const int byNumber = QString::compare(a.number(), b.number()))
                             return byNumber < 0;
                         return a.id() < b.id();
                     });
}

} // namespace velmora::pos
