#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora::pos {

// The kind of record a sync queue entry is about and what it does to it, as the
// entry stores them and the push sends them. Writers queue only these pairs:
// order create/update, order items add and delete, order status update, and
// create for a payment, a tip and a customer.
//
// Reading a word is an exact, case-sensitive match; anything else gives no value.
// The master terminal stores the entries that other terminals hand over with
// their words unchanged, also words it does not know: such an entry is queued
// and sent on as text, it is only not applied to the local tables.
enum class SyncEntity { order, orderItems, orderStatus, payment, tip, customer };

inline constexpr std::array<SyncEntity, 6> kAllSyncEntities = {
        SyncEntity::order,   SyncEntity::orderItems, SyncEntity::orderStatus,
        SyncEntity::payment, SyncEntity::tip,        SyncEntity::customer};

// "order", "order_items", "order_status", "payment", "tip", "customer".
QString syncEntityWord(SyncEntity entity);
std::optional<SyncEntity> syncEntityFromWord(const QString &word);

enum class SyncOperation { create, update, add, remove };

inline constexpr std::array<SyncOperation, 4> kAllSyncOperations = {
        SyncOperation::create, SyncOperation::update, SyncOperation::add, SyncOperation::remove};

// "create", "update", "add", "delete".
QString syncOperationWord(SyncOperation operation);
std::optional<SyncOperation> syncOperationFromWord(const QString &word);

} // namespace velmora::pos
