#pragma once

#include "platform/async/CoalescingRun.h"
#include "platform/async/Loadable.h"
#include "platform/async/Observable.h"
#include "core/payments/SalesChannel.h"
#include "platform/result/Result.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

// The server's sales channels ("/menu/sales-channels"). The list of the last
// fetch of the active channels is kept in the preference store
// ("sales_channels_cache") for working offline.
class SalesChannelService
{
public:
    // The changes `update` sends; a member left out is not sent.
    struct Changes
    {
        std::optional<QString> name;
        std::optional<bool> requiresAddress;
        std::optional<bool> isActive;
    };

    // A fetched list and whether it is the cached one standing in for the
    // server's (which then lacks the inactive channels).
    struct Listing
    {
        QList<SalesChannel> channels;
        bool fromCache = false;
    };

    explicit SalesChannelService(velmora::platform::ApiClient &api);

    // The server's list in its order (the active channels, or all of them
    // with `includeInactive`). A fetch of the active ones replaces the cache
    // with what came. Never fails: any failure gives the cached list (empty
    // when there is none or it cannot be read).
    QCoro::Task<QList<SalesChannel>> fetch(bool includeInactive = false);
    // The same, saying whether the list came from the cache.
    QCoro::Task<Listing> list(bool includeInactive = false);

    // A new channel; one created switched off sends "isActive": false, and is
    // switched off afterwards when the answer still says active; when that
    // fails, it is deleted again and the failure given (when the delete fails
    // too: the channel as the server holds it, active).
    QCoro::Task<velmora::platform::Result<SalesChannel>> create(QString name, bool requiresAddress,
                                                                bool isActive = true);
    QCoro::Task<velmora::platform::Result<SalesChannel>> update(QString id, Changes changes);
    QCoro::Task<velmora::platform::Result<>> remove(QString id);

    // The cached list; an absent, unreadable or broken cache gives none.
    static QList<SalesChannel> readCache();

private:
    static void writeCache(const QList<SalesChannel> &channels);

    velmora::platform::ApiClient &m_api;
};

// The active sales channels the selling screen shows: loading until the first
// fetch has answered, then its list (the cached one while the server cannot
// be reached). Read again on `reload` (the selling screen opens, the channel
// settings changed something); otherwise the first list stays.
class SalesChannelsNotifier : public velmora::platform::Observable
{
public:
    using State = velmora::platform::Loadable<QList<SalesChannel>>;

    explicit SalesChannelsNotifier(SalesChannelService &service, QObject *parent = nullptr);

    const State &state() const { return m_state; }

    // Fetches the list again; a reload asked for while one runs is served by
    // one more fetch after it. Never fails.
    QCoro::Task<> reload();

private:
    QCoro::Task<> fetchOnce();

    SalesChannelService &m_service;
    State m_state;
    velmora::platform::CoalescingRun m_reload{[this] { return fetchOnce(); }};
};

} // namespace velmora::pos
