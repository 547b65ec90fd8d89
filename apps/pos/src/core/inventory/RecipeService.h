#pragma once

#include "core/inventory/RecipeRecords.h"
#include "platform/result/Result.h"

#include <QCoroTask>
#include <QJsonValue>

#include <functional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

// The restaurant's recipes on the server ("/inventory/recipes"). The server
// takes the stock a sale uses up; the terminal keeps no copy of a recipe and
// queues nothing, so each call reaches the server or fails. Staff who are not
// managers are refused before anything is sent, and a recipe id reaches a path
// only as one segment. A failure's message is the server's "message" when the
// reply has one, else the friendly text; its kind tells a refusal (a 4xx)
// from an unknown outcome, after which a create may be repeated under the
// same idempotency key and gives the recipe the first one made.
class RecipeService
{
public:
    using MayManage = std::function<bool()>;

    RecipeService(velmora::platform::ApiClient &api, MayManage mayManage);

    QCoro::Task<velmora::platform::Result<QList<Recipe>>> listAll();
    // The recipe the answer holds, or none when it holds none (the caller
    // needs only to know that it was made).
    QCoro::Task<velmora::platform::Result<std::optional<Recipe>>>
    create(QString productId, StockQuantity yieldQuantity, std::optional<QString> notes,
           QList<RecipeIngredient> ingredients, QString idempotencyKey);
    // The whole recipe as edited; the product never changes.
    QCoro::Task<velmora::platform::Result<>> update(QString recipeId, StockQuantity yieldQuantity,
                                                    QString notes,
                                                    QList<RecipeIngredient> ingredients);
    QCoro::Task<velmora::platform::Result<>> remove(QString recipeId);

    // The bodies as sent, keys in the server's order.
    static QByteArray createBody(const QString &productId, StockQuantity yieldQuantity,
                                 const std::optional<QString> &notes,
                                 const QList<RecipeIngredient> &ingredients);
    static QByteArray updateBody(StockQuantity yieldQuantity, const QString &notes,
                                 const QList<RecipeIngredient> &ingredients);

    // The recipes of a list answer: a bare array, or an array under "data";
    // any other shape holds none. Throws DataFormatError for an element that
    // is no object or cannot be read, which fails the whole list.
    static QList<Recipe> unwrapList(const QJsonValue &answer);
    // The recipe object of a create answer: the object under "data"; none
    // when "data" is absent or null beside "success"; else the answer itself
    // when it has an "id"; else none.
    static std::optional<QJsonObject> unwrapObject(const QJsonValue &answer);

private:
    std::optional<velmora::platform::Failure> refusal() const;

    velmora::platform::ApiClient &m_api;
    MayManage m_mayManage;
};

} // namespace velmora::pos
