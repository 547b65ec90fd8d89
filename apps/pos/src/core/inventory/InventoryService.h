#pragma once

#include "core/inventory/StockRecords.h"
#include "platform/result/Result.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

// A new or changed stock category as the screen sends it.
struct StockCategoryForm
{
    QString name;
    QString description;
    QString iconEmoji;
    QString color;
};

// A stock-only product (a raw material the menu never shows).
struct StockProductForm
{
    QString name;
    std::optional<QString> categoryId;
    QString unit;
    std::optional<StockQuantity> initialStock;
    std::optional<StockQuantity> reorderPoint;
    std::optional<double> cost;
    QString sku;
};

// One movement of one item. An adjustment sent after a count carries the
// count and the stock it was counted against, so the server can refuse it
// when the stock moved meanwhile (a sale while counting).
struct StockMovementForm
{
    QString productId;
    StockMovementType type = StockMovementType::purchase;
    StockQuantity quantity;
    std::optional<StockQuantity> countedQuantity;
    std::optional<StockQuantity> expectedStockQuantity;
    std::optional<double> unitCost;
    QString reason;
    QDateTime occurredAt;
    QString notes;
};

// The restaurant's stock on the server ("/inventory/stock"): the terminal keeps
// none and queues nothing, so every call either reaches the server or fails.
// Staff who are not managers are refused before anything is sent; ids reach a
// path only as one segment (an id that cannot be one sends nothing); names
// longer than 200 characters and other texts longer than 1,000 are refused
// here as the server refuses them. A failure's message is the server's
// "message" when the reply has one, else the friendly text; its kind tells an
// answer that refused (`refused`, a 4xx) from an unknown outcome
// (`unreachable`: no answer, a time-out, a 5xx), after which a POST may be
// repeated under the same idempotency key. A DELETE answered 404 is done.
class InventoryService
{
public:
    using MayManage = std::function<bool()>;

    static constexpr int kMaxNameLength = 200;
    static constexpr int kMaxTextLength = 1000;

    InventoryService(velmora::platform::ApiClient &api, MayManage mayManage);

    QCoro::Task<velmora::platform::Result<QList<StockItem>>> listStock();
    QCoro::Task<velmora::platform::Result<QList<StockItem>>> lowStock();
    QCoro::Task<velmora::platform::Result<QList<StockCategory>>> listStockCategories();
    // The menu's products ("/menu/products"), for putting one under tracking.
    QCoro::Task<velmora::platform::Result<QList<StockMenuProduct>>> listMenuProducts();
    QCoro::Task<velmora::platform::Result<StockCategory>>
    createStockCategory(StockCategoryForm form, QString idempotencyKey);
    QCoro::Task<velmora::platform::Result<>> updateStockCategory(QString id,
                                                                 StockCategoryForm form);
    QCoro::Task<velmora::platform::Result<>> deleteStockCategory(QString id);
    QCoro::Task<velmora::platform::Result<>> updateConfig(QString productId,
                                                          StockQuantity reorderPoint,
                                                          std::optional<bool> trackStock,
                                                          std::optional<QString> unit);
    QCoro::Task<velmora::platform::Result<>> createStockProduct(StockProductForm form,
                                                                QString idempotencyKey);
    QCoro::Task<velmora::platform::Result<QList<StockMovement>>> movements(MovementsQuery query);
    QCoro::Task<velmora::platform::Result<>> recordMovement(StockMovementForm form,
                                                            QString idempotencyKey);

    // The bodies as sent, keys in the server's order.
    static QByteArray categoryCreateBody(const StockCategoryForm &form);
    static QByteArray categoryUpdateBody(const StockCategoryForm &form);
    static QByteArray configBody(StockQuantity reorderPoint, std::optional<bool> trackStock,
                                 const std::optional<QString> &unit);
    static QByteArray stockProductBody(const StockProductForm &form);
    static QByteArray movementBody(const StockMovementForm &form);
    // "occurredAt": UTC, milliseconds, "Z".
    static QString utcText(const QDateTime &when);

private:
    template<class T>
    QCoro::Task<velmora::platform::Result<QList<T>>> readList(QString path, QUrlQuery query);
    // `conflictMessage`: the failure's text when the server answers 409.
    QCoro::Task<velmora::platform::Result<QJsonValue>>
    write(QByteArray method, QString path, QByteArray body, QString idempotencyKey,
          std::optional<QString> conflictMessage = std::nullopt);
    std::optional<velmora::platform::Failure> refusal() const;

    velmora::platform::ApiClient &m_api;
    MayManage m_mayManage;
};

} // namespace velmora::pos
