#pragma once

#include "core/inventory/InventoryLists.h"

#include "platform/result/Result.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

#include <QCoroTask>

namespace velmora::uikit {
class NetworkImageLoader;
}

namespace velmora::pos {

class InventoryService;

// What the inventory screens and dialogs work with and their ways out.
struct InventorySources
{
    InventoryService &service;
    // The items' and menu products' pictures: the program's one loader.
    velmora::uikit::NetworkImageLoader &pictures;
    // The lists, as held by the screens watching them (made and loaded when
    // none is held).
    std::function<std::shared_ptr<StockListHolder>()> stockList;
    std::function<std::shared_ptr<StockListHolder>()> lowStock;
    std::function<std::shared_ptr<StockCategoriesHolder>()> categories;
    // Reload a list when a screen holds it.
    std::function<void()> invalidateStockList;
    std::function<void()> invalidateLowStock;
    std::function<void()> invalidateCategories;
    // Starts a refresh of the terminal's low-stock warnings (bell, launcher).
    std::function<void()> refreshWarnings;
    // A fresh key for a create, kept for its repeats.
    std::function<QString()> newIdempotencyKey;
    // The time a movement happens by default.
    std::function<QDateTime()> now;

    // The menu product behind an item: edited in the catalog's editor when the
    // terminal's local menu has it (`done` gets whether it was saved or deleted;
    // none: not in the local menu), and deleted on the server.
    enum class Edited { notLocal, changed, unchanged };
    std::function<void(QWidget *context, const QString &productId,
                       std::function<void(Edited)> done)>
            editProduct;
    std::function<QCoro::Task<velmora::platform::Result<>>(QString productId)> deleteProduct;
    // Pushes a route's path over the current page; leaves the current page.
    std::function<void(const QString &path)> open;
    std::function<void()> back;
};

} // namespace velmora::pos
