// The master-data pull of SyncService: the server's categories, products,
// combos and tables written over the local copy in one transaction.
#include "core/sync/SyncService.h"

#include "platform/api/ApiClient.h"
#include "platform/async/CoalescingRun.h"
#include "platform/async/Detached.h"
#include "core/database/AppDatabase.h"
#include "orders/OrderVocabulary.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/CategoryOrderSaver.h"
#include "core/sync/ComboPostBody.h"
#include "core/sync/MasterDataReader.h"
#include "core/sync/PendingServerWrites.h"

#include <QLoggingCategory>

using namespace velmora::orders;
using namespace velmora::platform;

namespace velmora::pos {

Q_DECLARE_LOGGING_CATEGORY(lcSync)

namespace {

const QString kSkippedMessage = QStringLiteral("Serverdən gələn qeyd oxunmadı");

QVariantList idList(const QSet<QString> &ids)
{
    QVariantList out;
    out.reserve(ids.size());
    for (const QString &id : ids)
        out << id;
    return out;
}

QString defaultComboCategoryId(const QString &tenantId)
{
    return tenantId + QStringLiteral("-default-combo");
}

// What the pull writes, taken by value onto the database worker.
struct MasterDataWrite
{
    MasterData data;
    QSet<QString> unconfirmedCombos;
    QSet<QString> unconfirmedTables;
    QDateTime now;
    // An order of the categories made here waits for the server: the order
    // stored here stays until it has gone out.
    bool keepCategoryOrder = false;
};

void writeCategories(const AppDatabase &db, Session &s,
                     const MasterDataList<CategoriesCompanion> &list, bool keepLocalOrder)
{
    const CategoriesTable &table = db.categories();
    const Col id = table.col(QStringLiteral("id"));
    for (CategoriesCompanion row : list.rows) {
        // A category new here takes the server's place for it.
        if (keepLocalOrder && table.count(s, id.eq(row.id.value())) > 0)
            row.sortOrder = Value<qint64>::absent();
        table.insertOnConflictUpdate(s, row);
    }
    // An empty list deletes nothing; one of deleted categories only deletes
    // just those.
    if (!list.deletedIds.isEmpty())
        table.deleteWhere(s, id.isIn(idList(list.deletedIds)));
    if (list.listedCount > 0 && !list.hasUnidentified)
        table.deleteWhere(s, id.isNotIn(idList(list.listedIds)));
}

void writeProducts(const AppDatabase &db, Session &s, const MasterData &data)
{
    const ProductsTable &table = db.products();
    for (const ProductsCompanion &row : data.products.rows)
        table.insertOnConflictUpdate(s, row);
    if (!data.products.deletedIds.isEmpty())
        table.deleteWhere(s,
                          table.col(QStringLiteral("id")).isIn(idList(data.products.deletedIds)));
    // An answer of combos only removes every plain product.
    const bool anyCame = data.products.listedCount > 0 || data.combos.listedCount > 0;
    if (anyCame && !data.products.hasUnidentified)
        table.deleteWhere(s,
                          table.col(QStringLiteral("id")).isNotIn(idList(data.products.listedIds)));
}

// Combos the server lists as deleted go (those made here and not yet confirmed
// stay, as in the stale pass), and with the last of them the default combo
// category they were in.
void removeDeletedCombos(const AppDatabase &db, Session &s, const MasterDataWrite &write)
{
    const QSet<QString> deleted = write.data.combos.deletedIds - write.unconfirmedCombos;
    if (deleted.isEmpty())
        return;
    const CombosTable &combos = db.combos();
    const ComboCategoriesTable &categories = db.comboCategories();
    const Col comboId = combos.col(QStringLiteral("id"));
    const QList<ComboEntity> going =
            combos.select(s, Query{.where = comboId.isIn(idList(deleted))});
    if (going.isEmpty())
        return;
    combos.deleteWhere(s, comboId.isIn(idList(deleted)));
    QSet<QString> defaultCategories;
    for (const ComboEntity &combo : going)
        if (combo.categoryId() == defaultComboCategoryId(combo.tenantId()))
            defaultCategories.insert(*combo.categoryId());
    for (const QString &categoryId : defaultCategories)
        if (combos.count(s, combos.col(QStringLiteral("category_id")).eq(categoryId)) == 0)
            categories.deleteWhere(s, categories.col(QStringLiteral("id")).eq(categoryId));
}

void writeCombos(const AppDatabase &db, Session &s, const MasterDataWrite &write)
{
    const MasterData &data = write.data;
    const CombosTable &combos = db.combos();
    const ComboCategoriesTable &categories = db.comboCategories();
    const Col comboId = combos.col(QStringLiteral("id"));
    if (data.firstComboTenant) {
        const QString categoryId = defaultComboCategoryId(*data.firstComboTenant);
        if (!categories.getSingleOrNull(s, categories.col(QStringLiteral("id")).eq(categoryId)))
            categories.insertOnConflictUpdate(
                    s,
                    ComboCategoriesCompanion{
                            .id = categoryId,
                            .tenantId = *data.firstComboTenant,
                            .name = QStringLiteral("Kombolar"),
                            .description = QStringLiteral("Sinxronlaşdırılmış kombolar"),
                            .color = QStringLiteral("#EC4899"),
                            .isActive = true,
                            .sortOrder = qint64(0),
                    });
        for (CombosCompanion row : data.combos.rows) {
            // A combo with a write waiting here is this terminal's until the
            // server has it: the server's older copy would undo the edit (or
            // bring back a combo deleted here).
            if (write.unconfirmedCombos.contains(row.id.value()))
                continue;
            const Expr same = comboId.eq(row.id.value());
            if (combos.count(s, same) == 0) {
                row.categoryId = categoryId;
                combos.insert(s, row);
            } else {
                // The category given on the terminal and the creation time stay.
                row.updatedAt = write.now;
                combos.update(s, row, same);
            }
        }
    }

    removeDeletedCombos(db, s, write);
    const bool anyCame = data.products.listedCount > 0 || data.combos.listedCount > 0;
    if (!anyCame || data.combos.hasUnidentified)
        return;
    // Combos made here that the server has not confirmed are not stale.
    combos.deleteWhere(s,
                       comboId.isNotIn(idList(data.combos.listedIds))
                               && comboId.isNotIn(idList(write.unconfirmedCombos)));
    const std::optional<QString> tenant =
            data.firstProductTenant ? data.firstProductTenant : data.firstComboTenant;
    if (!tenant)
        return;
    const QString categoryId = defaultComboCategoryId(*tenant);
    if (combos.count(s, combos.col(QStringLiteral("category_id")).eq(categoryId)) == 0)
        categories.deleteWhere(s, categories.col(QStringLiteral("id")).eq(categoryId));
}

void writeTables(const AppDatabase &db, Session &s, const MasterDataWrite &write)
{
    const RestaurantTablesTable &tables = db.restaurantTables();
    const OrdersTable &orders = db.orders();
    const Col tableId = tables.col(QStringLiteral("id"));
    const QVariantList openWords = openStatusWords();
    const MasterDataList<RestaurantTablesCompanion> &list = write.data.tables;
    for (RestaurantTablesCompanion row : list.rows) {
        const Expr same = tableId.eq(row.id.value());
        if (tables.count(s, same) == 0) {
            tables.insert(s, row);
            continue;
        }
        // A table the server thinks free stays as it is here while an order
        // of this terminal is still open on it.
        if (row.status.value() == QStringLiteral("FREE")
            && orders.count(s,
                            orders.col(QStringLiteral("table_id")).eq(row.id.value())
                                    && orders.col(QStringLiteral("status")).isIn(openWords))
                    > 0)
            row.status = Value<QString>::absent();
        tables.update(s, row, same);
    }
    const QSet<QString> deleted = list.deletedIds - write.unconfirmedTables;
    if (!deleted.isEmpty())
        tables.deleteWhere(s, tableId.isIn(idList(deleted)));
    if (list.listedCount > 0 && !list.hasUnidentified)
        tables.deleteWhere(s,
                           tableId.isNotIn(idList(list.listedIds))
                                   && tableId.isNotIn(idList(write.unconfirmedTables)));
}

} // namespace

QCoro::Task<> SyncService::pullMasterData()
{
    co_await m_masterPull->run();
}

QCoro::Task<> SyncService::pullMasterDataOnce()
{
    try {
        // Writes made here first go out before the server's copy is read.
        co_await m_pendingWrites->replay();
        const QJsonValue answer = co_await m_api.get(
                QStringLiteral("/sync/pull"), {},
                {.silent = true, .maxReplyBytes = ApiClient::kFullListMaxReplyBytes});
        MasterDataWrite write{MasterData::read(answer),
                              m_pendingWrites->unconfirmedIds(QStringLiteral("combo")),
                              m_pendingWrites->unconfirmedIds(QStringLiteral("table")), now()};
        for (const PendingServerWrite &pending : m_pendingWrites->entries())
            write.keepCategoryOrder |= pending.key == CategoryOrderSaver::kPendingKey;
        const QList<MasterDataRejection> rejected = write.data.rejected;
        co_await m_db.transaction([this, write](Session &s) {
            writeCategories(m_db, s, write.data.categories, write.keepCategoryOrder);
            writeProducts(m_db, s, write.data);
            writeCombos(m_db, s, write);
            writeTables(m_db, s, write);
        });
        for (const MasterDataRejection &skipped : rejected) {
            const QString details =
                    QStringLiteral("%1 %2: %3")
                            .arg(skipped.kind,
                                 skipped.id.isEmpty() ? QStringLiteral("(no id)") : skipped.id,
                                 skipped.reason);
            qCWarning(lcSync) << "master data: skipped" << details;
            m_diagnostics.add(QStringLiteral("sync"), QStringLiteral("warn"), kSkippedMessage,
                              details);
            startDetached(m_events.syncError(kSkippedMessage, details), "sync error report");
        }
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "master-data pull failed:" << error.what();
        throw;
    }
}

QCoro::Task<> ServiceSyncPulls::pullMasterData()
{
    co_await m_service.pullMasterData();
}

QCoro::Task<std::optional<QByteArray>> SyncService::comboPostBody(QString comboId,
                                                                  QByteArray stored)
{
    const std::optional<ComboEntity> combo = co_await m_db.combos().getSingleOrNull(
            m_db.combos().col(QStringLiteral("id")).eq(comboId));
    // Gone here since: the write as it was made.
    if (!combo)
        co_return stored;
    const std::optional<QByteArray> body = buildComboPostBody(*combo);
    if (!body)
        qCWarning(lcSync) << "combo" << comboId << "not sent: its items cannot be read";
    co_return body;
}

} // namespace velmora::pos
