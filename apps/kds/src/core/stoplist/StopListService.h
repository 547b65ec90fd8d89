#pragma once

#include "platform/result/Result.h"
#include "core/stoplist/StopListRecords.h"

#include <QHash>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace velmora::platform {
class ApiClient;
}
namespace velmora::platform {
class SerialGate;
}

namespace velmora::kds {

// The kitchen's stop limits on the server: the lists the stop-list screen
// shows and the limit edits it makes. It outlives the screen, so an edit
// made while leaving still reaches the server.
//
// Edits of one product go out one at a time, in the order they were made, so
// the server ends with the last one; a refused edit answers with the value
// the server last took for that product (from a load or an edit), which the
// screen shows again. Loads may overlap: only the newest one started answers.
class StopListService
{
public:
    struct Filter
    {
        QString search; // sent trimmed, only when not blank
        std::optional<QString> categoryId;
        std::optional<QString> kitchenId;
    };

    // What became of an edit: done, or refused with the message to show and
    // the limit the server still has.
    struct LimitAnswer
    {
        velmora::platform::Result<> result;
        std::optional<qint64> kept;
    };

    explicit StopListService(velmora::platform::ApiClient &api);
    ~StopListService();
    StopListService(const StopListService &) = delete;
    StopListService &operator=(const StopListService &) = delete;

    // The products of `filter` in the server's order, or why not; none when a
    // newer load started before this one was answered.
    QCoro::Task<std::optional<velmora::platform::Result<QList<stoplist::StopProduct>>>>
    loadProducts(Filter filter);
    // The filters' choices; none when they could not be read.
    QCoro::Task<std::optional<QList<stoplist::Category>>> loadCategories();
    QCoro::Task<std::optional<QList<stoplist::Kitchen>>> loadKitchens();
    // Sets one product's limit (none: no limit). Never throws.
    QCoro::Task<LimitAnswer> setLimit(QString productId, std::optional<qint64> limit);

private:
    std::shared_ptr<velmora::platform::SerialGate> gateOf(const QString &productId);

    velmora::platform::ApiClient &m_api;
    quint64 m_lastLoad = 0;
    // The limit the server last took, per product.
    QHash<QString, std::optional<qint64>> m_accepted;
    QHash<QString, std::shared_ptr<velmora::platform::SerialGate>> m_gates;
};

} // namespace velmora::kds
