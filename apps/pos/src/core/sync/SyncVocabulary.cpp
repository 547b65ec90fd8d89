/*
 * Translates sync entities and operations to the words stored in queue entries, and back. Only the
 * direction from enum to word is spelled out: reading passes the list of values and the word
 * function to valueOfWord, so the two directions cannot drift apart. A new enumerator needs a case
 * here and an entry in its kAll array.
 */
#include "core/sync/SyncVocabulary.h"

#include "orders/WordLookup.h"

using namespace velmora::orders;

namespace velmora::pos {

QString syncEntityWord(SyncEntity entity)
{
    switch (entity) {
    case SyncEntity::order: return QStringLiteral("order");
    case SyncEntity::orderItems: return QStringLiteral("order_items");
    case SyncEntity::orderStatus: return QStringLiteral("order_status");
    case SyncEntity::payment: return QStringLiteral("payment");
    case SyncEntity::tip: return QStringLiteral("tip");
    case SyncEntity::customer: return QStringLiteral("customer");
    }
    // Reached only by a value outside the enum. Without a default label, compilers can warn about
    // a missing case.
    return {};
}

std::optional<SyncEntity> syncEntityFromWord(const QString &word)
{
    return valueOfWord(kAllSyncEntities, &syncEntityWord, word);
}

QString syncOperationWord(SyncOperation operation)
{
    switch (operation) {
    case SyncOperation::create: return QStringLiteral("create");
    case SyncOperation::update: return QStringLiteral("update");
    case SyncOperation::add: return QStringLiteral("add");
    // The one operation whose word differs from its enumerator, since delete is a C++ keyword.
    case SyncOperation::remove: return QStringLiteral("delete");
    }
    return {};
}

std::optional<SyncOperation> syncOperationFromWord(const QString &word)
{
    return valueOfWord(kAllSyncOperations, &syncOperationWord, word);
}

} // namespace velmora::pos
