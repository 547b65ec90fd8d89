#pragma once

#include "core/catalog/ModifiersData.h"
#include "platform/result/Result.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

// The restaurant's product modifiers on the server ("/menu/modifiers"). The
// server holds them and nothing is stored here: the tills learn a change from
// their next master-data pull. Staff who are not managers are refused before
// anything is sent; ids reach a path only as one segment (an id that cannot be
// one sends nothing). A failure's message is the server's "message" when the
// reply has one, else the friendly text. A create carries the caller's
// idempotency key, so repeating one whose answer was lost makes one record. A
// delete the server answers 404 is done: the modifier is gone either way.
class ModifiersService
{
public:
    // Whether the signed-in staff member may change the modifiers.
    using MayManage = std::function<bool()>;

    ModifiersService(velmora::platform::ApiClient &api, MayManage mayManage);

    QCoro::Task<velmora::platform::Result<QList<ModifierRecord>>> load();
    QCoro::Task<velmora::platform::Result<>> create(ModifierForm form, QString idempotencyKey);
    QCoro::Task<velmora::platform::Result<>> update(QString id, ModifierForm form);
    QCoro::Task<velmora::platform::Result<>> remove(QString id);

private:
    QCoro::Task<velmora::platform::Result<>> write(QByteArray method, std::optional<QString> id,
                                                   std::optional<QByteArray> body,
                                                   QString idempotencyKey);
    std::optional<velmora::platform::Failure> refusal() const;

    velmora::platform::ApiClient &m_api;
    MayManage m_mayManage;
};

} // namespace velmora::pos
