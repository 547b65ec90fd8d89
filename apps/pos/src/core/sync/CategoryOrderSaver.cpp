#include "core/sync/CategoryOrderSaver.h"

#include "platform/api/ApiClient.h"
#include "core/database/AppDatabase.h"
#include "core/sync/PendingServerWrites.h"
#include "core/sync/SyncService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

using namespace velmora::platform;

namespace velmora::pos {

Q_DECLARE_LOGGING_CATEGORY(lcSync)

namespace {
const QString kCategoryOrderPendingKind = QStringLiteral("categoryOrder");
} // namespace

const QString CategoryOrderSaver::kPendingKey = kCategoryOrderPendingKind + QStringLiteral(":menu");
const QString CategoryOrderSaver::kPath = QStringLiteral("/menu/categories/reorder");

CategoryOrderSaver::CategoryOrderSaver(AppDatabase &db, ApiClient &api,
                                       PendingServerWrites &pending)
    : m_db(db)
    , m_api(api)
    , m_pending(pending)
{
    // A waiting order goes out as the categories stand when it is sent: an
    // edit made since (a category added or deactivated) is part of it.
    m_pending.setBodyMaker(kCategoryOrderPendingKind, [this](PendingServerWrite write) {
        return currentOrderBody(write.body);
    });
}

QByteArray CategoryOrderSaver::requestBody(const QStringList &orderedIds)
{
    return QJsonDocument(QJsonObject{{"orderedIds", QJsonArray::fromStringList(orderedIds)}})
            .toJson(QJsonDocument::Compact);
}

QCoro::Task<std::optional<QByteArray>> CategoryOrderSaver::currentOrderBody(QByteArray stored)
{
    const CategoriesTable &table = m_db.categories();
    const QList<CategoryEntity> active =
            co_await table.select(Query{table.col(QStringLiteral("is_active")).eq(true),
                                        {table.col(QStringLiteral("sort_order")).asc()},
                                        std::nullopt,
                                        0});
    if (active.isEmpty())
        co_return stored;
    QStringList ids;
    for (const CategoryEntity &category : active)
        ids << category.id();
    co_return requestBody(ids);
}

QCoro::Task<CategoryOrderSaved> CategoryOrderSaver::save(QList<CategoryEntity> ordered)
{
    const auto turn = co_await m_turns.enter();
    QStringList ids;
    for (const CategoryEntity &category : ordered)
        ids << category.id();

    const CategoriesTable table = m_db.categories();
    // `back`: each row's position as it was, to undo the new order.
    const auto renumber = [table, ordered](bool back) {
        return [table, ordered, back](Session &s) {
            const Col id = table.col(QStringLiteral("id"));
            for (qsizetype i = 0; i < ordered.size(); ++i) {
                if (ordered[i].sortOrder() == i)
                    continue;
                // Only the order: the row's update time stays.
                CategoriesCompanion change;
                change.sortOrder = back ? ordered[i].sortOrder() : qint64(i);
                table.update(s, change, id.eq(ordered[i].id()));
            }
        };
    };
    try {
        co_await m_db.transaction(renumber(false));
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "category order not stored:" << error.what();
        co_return CategoryOrderSaved::notSaved;
    }

    const QByteArray body = requestBody(ids);
    // The kept write repeats this try under its key.
    const QString idempotencyKey = PendingServerWrites::newIdempotencyKey();
    try {
        co_await m_api.postJsonText(kPath, body, {.idempotencyKey = idempotencyKey});
        co_return CategoryOrderSaved::sent;
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "category order not sent, kept for the next sync:" << error.what();
    }
    if (m_pending.add(
                PendingServerWrite{kPendingKey, "POST", kPath, body, std::nullopt, idempotencyKey}))
        co_return CategoryOrderSaved::keptLocally;
    // Not waiting for the server, the new order would last here only until the
    // next pull: the order as it was comes back instead.
    qCWarning(lcSync) << "category order could not be kept for the next sync";
    try {
        co_await m_db.transaction(renumber(true));
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "the former category order was not put back:" << error.what();
    }
    co_return CategoryOrderSaved::notSaved;
}

QCoro::Task<> CategoryOrderSaver::keepSavedPosition(QString categoryId, qint64 sortOrder)
{
    // After a save under way: one that fails now leaves its order waiting.
    const auto turn = co_await m_turns.enter();
    bool waiting = false;
    for (const PendingServerWrite &write : m_pending.entries())
        waiting |= write.key == kPendingKey;
    if (!waiting)
        co_return;
    CategoriesCompanion change;
    change.sortOrder = sortOrder;
    try {
        co_await m_db.categories().update(
                change, m_db.categories().col(QStringLiteral("id")).eq(categoryId));
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "a saved category position was not stored here:" << error.what();
    }
}

} // namespace velmora::pos
