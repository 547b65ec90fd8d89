#include "core/payments/SalesChannelService.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/FriendlyErrors.h"
#include "platform/storage/PreferenceStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrlQuery>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcSalesChannels, "velmora.payments.saleschannels")

namespace {

const QString kPath = QStringLiteral("/menu/sales-channels");

Failure failureOf(const std::exception &error)
{
    return Failure{failureKindOf(error), friendlyMessageOf(error)};
}

// The object elements of a list, read in order; other elements are skipped.
// A channel that cannot be read fails the whole list.
QList<SalesChannel> channelsOf(const QJsonArray &array)
{
    QList<SalesChannel> channels;
    for (const QJsonValue &element : array) {
        if (element.isObject())
            channels.append(SalesChannel::fromJson(element.toObject()));
    }
    return channels;
}

// One channel of a create or update answer: the object under "data" when it
// is one, else the body itself, which must be an object.
SalesChannel channelOf(const QJsonValue &body)
{
    if (!body.isObject())
        throw DataFormatError("sales channel: the answer is no object");
    const QJsonValue data = body.toObject().value(QLatin1String("data"));
    return SalesChannel::fromJson(data.isObject() ? data.toObject() : body.toObject());
}

} // namespace

SalesChannelService::SalesChannelService(ApiClient &api)
    : m_api(api)
{
}

QCoro::Task<QList<SalesChannel>> SalesChannelService::fetch(bool includeInactive)
{
    co_return (co_await list(includeInactive)).channels;
}

QCoro::Task<SalesChannelService::Listing> SalesChannelService::list(bool includeInactive)
{
    QUrlQuery query;
    if (includeInactive)
        query.addQueryItem(QStringLiteral("includeInactive"), QStringLiteral("1"));
    try {
        QJsonValue body = co_await m_api.get(kPath, query, {.silent = true});
        // Text is an answer that is no JSON at all (a sign-in page of a
        // hotspot): unreadable, so it must not empty the cache.
        if (body.isString())
            throw DataFormatError("sales channels: the answer is no JSON");
        if (body.isObject()) {
            const QJsonValue data = body.toObject().value(QLatin1String("data"));
            if (!data.isUndefined())
                body = data;
        }
        const QList<SalesChannel> channels =
                body.isArray() ? channelsOf(body.toArray()) : QList<SalesChannel>{};
        if (!includeInactive)
            writeCache(channels);
        co_return Listing{channels, false};
    } catch (const std::exception &error) {
        qCInfo(lcSalesChannels) << "sales channels not fetched, the cached list stands in:"
                                << error.what();
    }
    co_return Listing{readCache(), true};
}

QCoro::Task<Result<SalesChannel>> SalesChannelService::create(QString name, bool requiresAddress,
                                                              bool isActive)
{
    QJsonObject body{{QStringLiteral("name"), name},
                     {QStringLiteral("requiresAddress"), requiresAddress}};
    if (!isActive)
        body.insert(QStringLiteral("isActive"), false);
    SalesChannel created;
    try {
        created = channelOf(co_await m_api.post(kPath, body, {.idempotent = true}));
    } catch (const std::exception &error) {
        qCWarning(lcSalesChannels) << "sales channel not created:" << error.what();
        co_return failureOf(error);
    }
    // A server that ignores the flag made it active: the owner asked for it
    // switched off, so that is asked for at once. When that fails the channel
    // is taken back and the failure given; when that fails too, the channel
    // the server holds is given as it is (active), so the screen lists what
    // the server has instead of saying nothing was saved.
    if (!isActive && created.isActive) {
        Result<SalesChannel> switchedOff = co_await update(created.id, Changes{.isActive = false});
        if (switchedOff || co_await remove(created.id))
            co_return switchedOff;
        qCWarning(lcSalesChannels) << "sales channel" << created.id
                                   << "stays active: neither switched off nor taken back";
    }
    co_return created;
}

QCoro::Task<Result<SalesChannel>> SalesChannelService::update(QString id, Changes changes)
{
    const std::optional<QString> segment = apiPathSegment(id);
    if (!segment)
        co_return failureOf(DataFormatError("sales channel: the id cannot be sent"));
    QJsonObject body;
    if (changes.name)
        body.insert(QStringLiteral("name"), *changes.name);
    if (changes.requiresAddress)
        body.insert(QStringLiteral("requiresAddress"), *changes.requiresAddress);
    if (changes.isActive)
        body.insert(QStringLiteral("isActive"), *changes.isActive);
    try {
        co_return channelOf(co_await m_api.patch(kPath + QLatin1Char('/') + *segment, body,
                                                 {.idempotent = true}));
    } catch (const std::exception &error) {
        qCWarning(lcSalesChannels) << "sales channel not changed:" << error.what();
        co_return failureOf(error);
    }
}

QCoro::Task<Result<>> SalesChannelService::remove(QString id)
{
    const std::optional<QString> segment = apiPathSegment(id);
    if (!segment)
        co_return failureOf(DataFormatError("sales channel: the id cannot be sent"));
    try {
        co_await m_api.del(kPath + QLatin1Char('/') + *segment, {}, {.idempotent = true});
    } catch (const std::exception &error) {
        qCWarning(lcSalesChannels) << "sales channel not removed:" << error.what();
        co_return failureOf(error);
    }
    co_return Result<>{};
}

QList<SalesChannel> SalesChannelService::readCache()
{
    try {
        const QString text =
                PreferenceStore::text(PreferenceKeys::kSalesChannelsCache).value_or(QString());
        if (text.isEmpty())
            return {};
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        if (!document.isArray())
            return {};
        return channelsOf(document.array());
    } catch (const std::exception &error) {
        qCWarning(lcSalesChannels) << "the cached sales channels cannot be read:" << error.what();
    }
    return {};
}

void SalesChannelService::writeCache(const QList<SalesChannel> &channels)
{
    QJsonArray array;
    for (const SalesChannel &channel : channels)
        array.append(channel.toJson());
    const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    if (!PreferenceStore::write(PreferenceKeys::kSalesChannelsCache, text))
        qCWarning(lcSalesChannels) << "the sales channels were not cached";
}

SalesChannelsNotifier::SalesChannelsNotifier(SalesChannelService &service, QObject *parent)
    : Observable(parent)
    , m_service(service)
{
}

QCoro::Task<> SalesChannelsNotifier::reload()
{
    co_await m_reload.run();
}

QCoro::Task<> SalesChannelsNotifier::fetchOnce()
{
    State next = State::loaded(co_await m_service.fetch());
    if (next == m_state)
        co_return;
    m_state = std::move(next);
    emit changed();
}

} // namespace velmora::pos
