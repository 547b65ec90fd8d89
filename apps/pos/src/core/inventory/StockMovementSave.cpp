/*
 * Runs one save as two requests in turn, the movement and then the threshold, stopping at the
 * first failure and naming its step.
 */
#include "core/inventory/StockMovementSave.h"

using namespace velmora::platform;

namespace velmora::pos {

// The save and the product id come by value, so the coroutine keeps them across each co_await; the
// service is a reference and must outlive the task.
QCoro::Task<StockMovementSaved> saveStockMovement(InventoryService &service, StockMovementSave save,
                                                  QString productId)
{
    if (save.movement) {
        const Result<> recorded =
                co_await service.recordMovement(*save.movement, save.idempotencyKey);
        if (!recorded)
            co_return StockMovementSaved{StockMovementSaved::Step::movementFailed,
                                         recorded.failure()};
    }
    if (save.newReorderPoint) {
        const Result<> configured = co_await service.updateConfig(productId, *save.newReorderPoint,
                                                                  std::nullopt, std::nullopt);
        if (!configured)
            co_return StockMovementSaved{StockMovementSaved::Step::thresholdFailed,
                                         configured.failure()};
    }
    co_return StockMovementSaved{};
}

} // namespace velmora::pos
