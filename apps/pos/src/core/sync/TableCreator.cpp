#include "core/sync/TableCreator.h"

#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/api/FriendlyErrors.h"
#include "platform/async/Detached.h"
#include "core/database/AppDatabase.h"
#include "core/sync/PendingServerWrites.h"
#include "core/sync/SyncService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUuid>

using namespace velmora::platform;

namespace velmora::pos {

Q_DECLARE_LOGGING_CATEGORY(lcSync)

namespace {
const QString kTablePendingKind = QStringLiteral("table");
} // namespace

const QString TableCreator::kPath = QStringLiteral("/tables");

TableCreator::TableCreator(AppDatabase &db, ApiClient &api, PendingServerWrites &pending)
    : m_db(db)
    , m_api(api)
    , m_pending(pending)
{
    // Refused when it was finally sent: the table never existed for the
    // server, so it goes here too (the replay has noted the refusal).
    m_pending.setRefusalHook(kTablePendingKind,
                             [this](const PendingServerWrite &write, int, const QString &) {
                                 startDetached(removeRow(write.id()), "remove a refused table");
                             });
}

QByteArray TableCreator::requestBody(const QString &id, const NewTable &table)
{
    return QJsonDocument(QJsonObject{{"id", id},
                                     {"number", table.number},
                                     {"floor", table.floor},
                                     {"seats", table.seats}})
            .toJson(QJsonDocument::Compact);
}

QCoro::Task<> TableCreator::removeRow(QString id)
{
    const RestaurantTablesTable &tables = m_db.restaurantTables();
    co_await tables.deleteWhere(tables.col(QStringLiteral("id")).eq(id));
}

QCoro::Task<TableCreation> TableCreator::create(NewTable table, std::optional<QString> tenantId)
{
    if (!tenantId || tenantId->isEmpty())
        co_return TableCreation{TableCreation::Outcome::notSignedIn, {}};
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        co_await m_db.restaurantTables().insertOnConflictUpdate(RestaurantTablesCompanion::insert(
                id, *tenantId, table.number,
                {.floor = table.floor, .capacity = table.seats, .status = QStringLiteral("FREE")}));
    } catch (const std::exception &error) {
        // The server may still take it; the next pull brings it here then.
        qCWarning(lcSync) << "table" << id << "not stored here:" << error.what();
    }

    const QByteArray body = requestBody(id, table);
    // The kept write repeats this try under its key.
    const QString idempotencyKey = PendingServerWrites::newIdempotencyKey();
    std::optional<QString> refusal;
    QString unsent; // why the server did not get it, when it did not refuse
    try {
        co_await m_api.postJsonText(kPath, body, {.idempotencyKey = idempotencyKey});
        co_return TableCreation{TableCreation::Outcome::sent, {}};
    } catch (const ApiException &error) {
        const int status = error.status().value_or(0);
        if (status >= 400 && status < 500) {
            refusal = friendlyApiError(error, QStringLiteral("Masa yaradıla bilmədi"));
        } else {
            qCWarning(lcSync) << "table" << id
                              << "not sent, kept for the next sync:" << error.what();
            unsent = friendlyMessageOf(error);
        }
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "table" << id << "not sent, kept for the next sync:" << error.what();
        unsent = friendlyMessageOf(error);
    }
    // Kept only here, without the request for the next sync, the table would
    // never reach the server: it goes as a refused one does, with the reason
    // it was not sent.
    if (!refusal
        && !m_pending.add(PendingServerWrite{kTablePendingKind + QLatin1Char(':') + id, "POST",
                                             kPath, body, std::nullopt, idempotencyKey})) {
        qCWarning(lcSync) << "table" << id << "could not be kept for the next sync";
        refusal = unsent;
    }
    if (refusal) {
        try {
            co_await removeRow(id);
        } catch (const std::exception &removal) {
            qCWarning(lcSync) << "refused table" << id << "not removed:" << removal.what();
        }
        co_return TableCreation{TableCreation::Outcome::refused, *refusal};
    }
    co_return TableCreation{TableCreation::Outcome::keptLocally, {}};
}

} // namespace velmora::pos
