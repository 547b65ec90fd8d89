/*
 * Lists, creates, updates and deletes modifiers through the API and hands request errors back as a
 * Failure in the Result. load sends its own request; create and update test the price and then,
 * like remove, go through write. Both load and write ask refusal() before anything is sent, and
 * both log a caught error before modifiersFailureOf converts it. No modifiers are kept between
 * calls.
 */
#include "core/catalog/ModifiersService.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiClient.h"
#include "platform/api/ApiException.h"
#include "platform/api/FriendlyErrors.h"
#include "core/catalog/CatalogBodies.h"
#include "core/catalog/CatalogRepository.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/cat.h"

#include <QLoggingCategory>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcModifiers, "velmora.catalog.modifiers")

namespace {

const QString kModifiersPath = QStringLiteral("/menu/modifiers");

Failure modifiersFailureOf(const std::exception &error)
{
    // A blank "message" says nothing: the friendly text stands instead.
    const QString text = CatalogRepository::errorText(error).trimmed();
    return Failure{failureKindOf(error), text.isEmpty() ? friendlyMessageOf(error) : text};
}

} // namespace

// The client is held by reference, so it must outlive this service and the requests still running.
ModifiersService::ModifiersService(ApiClient &api, MayManage mayManage)
    : m_api(api)
    , m_mayManage(std::move(mayManage))
{
}

QCoro::Task<Result<QList<ModifierRecord>>> ModifiersService::load()
{
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    try {
        const QJsonValue answer = co_await m_api.get(kModifiersPath);
        co_return modifierRecordsOf(answer);
    } catch (const std::exception &error) {
        qCWarning(lcModifiers) << "modifiers not loaded:" << error.what();
        co_return modifiersFailureOf(error);
    }
}

// The arguments are taken by value because the coroutine can go on after the caller's own objects
// are gone.
QCoro::Task<Result<>> ModifiersService::create(ModifierForm form, QString idempotencyKey)
{
    // Comes before the role check in write, so a price that cannot be sent is reported first,
    // whoever is signed in.
    if (!isSendablePrice(form.priceCents))
        co_return Failure{FailureKind::refused, t(tr::catModifiersPriceInvalid)};
    co_return co_await write("POST", std::nullopt, modifierBody(form), idempotencyKey);
}

QCoro::Task<Result<>> ModifiersService::update(QString id, ModifierForm form)
{
    if (!isSendablePrice(form.priceCents))
        co_return Failure{FailureKind::refused, t(tr::catModifiersPriceInvalid)};
    co_return co_await write("PATCH", id, modifierBody(form), QString());
}

QCoro::Task<Result<>> ModifiersService::remove(QString id)
{
    co_return co_await write("DELETE", id, std::nullopt, QString());
}

QCoro::Task<Result<>> ModifiersService::write(QByteArray method, std::optional<QString> id,
                                              std::optional<QByteArray> body,
                                              QString idempotencyKey)
{
    if (const std::optional<Failure> refused = refusal())
        co_return *refused;
    QString path = kModifiersPath;
    if (id) {
        const std::optional<QString> segment = apiPathSegment(*id);
        // The error is built only to get its kind and message through modifiersFailureOf; it is
        // never thrown.
        if (!segment)
            co_return modifiersFailureOf(DataFormatError("modifier: the id cannot be sent"));
        path += QLatin1Char('/') + *segment;
    }
    // A write whose caller keeps no key of its own still repeats as one.
    ApiRequestOptions options{.idempotent = true};
    // update and remove pass an empty text, which leaves the key in `options` unset.
    if (!idempotencyKey.isEmpty())
        options.idempotencyKey = idempotencyKey;
    try {
        // Whatever is neither POST nor PATCH ends in a delete, so a further method needs its own
        // branch here.
        if (method == "POST")
            co_await m_api.postJsonText(path, body.value_or(QByteArray()), options);
        else if (method == "PATCH")
            co_await m_api.patchJsonText(path, body.value_or(QByteArray()), options);
        else
            co_await m_api.del(path, {}, options);
    } catch (const ApiException &error) {
        // A modifier already gone is what the delete wanted.
        const bool goneAlready = method == "DELETE" && error.kind() == ApiErrorKind::badResponse
                && error.status() == 404;
        // A 404 for a PATCH stays a failure, since nothing was updated, and so does a DELETE that
        // failed in another way. Only the forgiven case runs on to the success at the end.
        if (!goneAlready) {
            qCWarning(lcModifiers) << "modifier write not taken:" << method << error.what();
            co_return modifiersFailureOf(error);
        }
    } catch (const std::exception &error) {
        qCWarning(lcModifiers) << "modifier write not taken:" << method << error.what();
        co_return modifiersFailureOf(error);
    }
    co_return Result<>{};
}

std::optional<Failure> ModifiersService::refusal() const
{
    // Asked anew on each call, so a changed role counts from the next one. An empty m_mayManage
    // means no; calling it would throw std::bad_function_call.
    if (m_mayManage && m_mayManage())
        return std::nullopt;
    qCInfo(lcModifiers) << "modifiers refused here: the signed-in role may not manage them";
    return Failure{FailureKind::refused, t(tr::catErrorNotAllowed)};
}

} // namespace velmora::pos
