#pragma once

#include "core/inventory/InventoryService.h"

#include <QCoroTask>

#include <optional>

namespace velmora::pos {

// One save of the movement dialog: the movement (unless it was recorded by an
// earlier save of the same dialog), then a changed threshold. It runs to its
// end even when the dialog that started it has closed, so a threshold change
// is never left half-sent. A movement once recorded is never sent again: when
// only the threshold failed, the next save sends the threshold alone.
struct StockMovementSave
{
    std::optional<StockMovementForm> movement; // none: already recorded
    QString idempotencyKey;
    std::optional<StockQuantity> newReorderPoint; // none: unchanged
};

struct StockMovementSaved
{
    enum class Step { done, movementFailed, thresholdFailed };
    Step step = Step::done;
    std::optional<velmora::platform::Failure> failure;
};

QCoro::Task<StockMovementSaved> saveStockMovement(InventoryService &service, StockMovementSave save,
                                                  QString productId);

} // namespace velmora::pos
