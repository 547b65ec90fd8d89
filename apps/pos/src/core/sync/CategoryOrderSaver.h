#pragma once

#include "platform/async/SerialGate.h"
#include "core/database/tables/Categories.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

class AppDatabase;
class PendingServerWrites;

// How a new category order ended.
enum class CategoryOrderSaved {
    sent,        // stored here and taken by the server
    keptLocally, // stored here; the server gets it with the next sync
    // The local store refused it, or the server was out of reach and the order
    // could not be kept for the next sync: the order stays as it was, nothing sent.
    notSaved,
};

// Stores the order of the menu categories a catalog editor dragged into place
// and tells the server. Saves run one at a time in the order they were asked
// for, so the server receives quick successive orders in the order they were
// made. An order the server did not take waits in the pending server writes
// under one key (a newer order replaces it); until it has gone out the
// master-data pull leaves the local order alone.
class CategoryOrderSaver
{
public:
    // The key of the waiting order among the pending server writes.
    static const QString kPendingKey;
    static const QString kPath; // "/menu/categories/reorder"

    CategoryOrderSaver(AppDatabase &db, velmora::platform::ApiClient &api,
                       PendingServerWrites &pending);
    CategoryOrderSaver(const CategoryOrderSaver &) = delete;
    CategoryOrderSaver &operator=(const CategoryOrderSaver &) = delete;

    // Gives every category its position in `ordered` as its sort order (rows
    // already there are not written) in one transaction, then sends the ids in
    // that order. Never fails.
    QCoro::Task<CategoryOrderSaved> save(QList<CategoryEntity> ordered);
    bool isSaving() const { return m_turns.isBusy(); }

    // A category's sort order the server took from an editor. While an order
    // made here waits, it goes out as the categories stand here, so the
    // position is written to the local row too (else the waiting order would
    // undo it); otherwise the next pull brings it. Never fails.
    QCoro::Task<> keepSavedPosition(QString categoryId, qint64 sortOrder);

    // {"orderedIds":[…]}.
    static QByteArray requestBody(const QStringList &orderedIds);

private:
    QCoro::Task<std::optional<QByteArray>> currentOrderBody(QByteArray stored);

    AppDatabase &m_db;
    velmora::platform::ApiClient &m_api;
    PendingServerWrites &m_pending;
    velmora::platform::SerialGate m_turns;
};

} // namespace velmora::pos
