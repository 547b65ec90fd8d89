/*
 * Turns a caught exception into text for the user and into a coarse class of failure. Each
 * function tests by dynamic_cast whether the error is an ApiException, then decides by its kind
 * and, for an HTTP answer, by its status and decoded body. Short texts and panel descriptions
 * follow separate paths, each with its own way of reading the server's message, so the same
 * failure can be worded differently in the two. Nothing here keeps state.
 */
#include "platform/api/FriendlyErrors.h"

#include "platform/api/ApiBase.h"
#include "platform/api/ApiException.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/err.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace velmora::platform {

namespace {
// The server's own message as toasts take it: unchanged, "error"."message" first.
std::optional<QString> extractApiMessage(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    const QJsonObject object = body.toObject();
    const QJsonValue error = object.value(QStringLiteral("error"));
    // Only a string counts here: with {"error":{"message":5},"message":"Closed"} the test fails
    // and the top-level "Closed" is used.
    if (error.isObject() && error.toObject().value(QStringLiteral("message")).isString())
        return error.toObject().value(QStringLiteral("message")).toString();
    if (object.value(QStringLiteral("message")).isString())
        return object.value(QStringLiteral("message")).toString();
    return std::nullopt;
}

// The server's message as panels take it: trimmed text, or a list joined.
std::optional<QString> serverMessage(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    const QJsonObject object = body.toObject();
    const QJsonValue error = object.value(QStringLiteral("error"));
    // A "message" member inside "error" wins whatever its type, so one that is neither text nor a
    // list gives no message, even when a top-level one exists.
    const QJsonValue raw =
            (error.isObject() && error.toObject().contains(QStringLiteral("message")))
            ? error.toObject().value(QStringLiteral("message"))
            : object.value(QStringLiteral("message"));
    if (raw.isString()) {
        const QString text = raw.toString().trimmed();
        // Blank text counts as no message, so the caller's own wording takes its place.
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    }
    if (raw.isArray() && !raw.toArray().isEmpty()) {
        QStringList parts;
        // Items that are not text are converted through QVariant: ["Name missing", 5] becomes
        // "Name missing, 5".
        for (const QJsonValue &item : raw.toArray())
            parts << (item.isString() ? item.toString() : item.toVariant().toString());
        return parts.join(QStringLiteral(", "));
    }
    return std::nullopt;
}

// The server's own words are shown for 400, 404, 409, 422 and statuses not listed; 401, 403, 429
// and the listed 5xx codes always get the translated text. A 409 with {"message":"Table taken"}
// gives "Table taken", a 503 with the same body does not.
QString forStatus(int status, const QJsonValue &body)
{
    const std::optional<QString> message = extractApiMessage(body);
    switch (status) {
    case 400: return message.value_or(t(tr::errApiBadRequest));
    case 401: return t(tr::errApiSessionExpired);
    case 403: return t(tr::errApiForbidden);
    case 404: return message.value_or(t(tr::errApiNotFound));
    case 409: return message.value_or(t(tr::errApiConflict));
    case 422: return message.value_or(t(tr::errApiInvalidData));
    case 429: return t(tr::errApiTooManyRequests);
    case 500:
    case 502:
    case 503:
    case 504: return t(tr::errApiServerUnavailable);
    default: return message.value_or(t(tr::errApiServerError).arg(status));
    }
}
} // namespace

QString friendlyApiError(const std::exception &error, const std::optional<QString> &fallback)
{
    const auto *api = dynamic_cast<const ApiException *>(&error);
    if (!api) {
        if (dynamic_cast<const NetworkSocketError *>(&error))
            return t(tr::errApiNoInternet);
        if (dynamic_cast<const DataFormatError *>(&error))
            return t(tr::errApiBadFormat);
        // The fallback serves only errors of no known type and, further down, API failures of
        // unknown kind; a more specific text is preferred to it.
        return fallback.value_or(t(tr::errApiUnknown));
    }
    switch (api->kind()) {
    case ApiErrorKind::connectionTimeout:
    case ApiErrorKind::sendTimeout: return t(tr::errApiConnectTimeout);
    case ApiErrorKind::receiveTimeout: return t(tr::errApiReceiveTimeout);
    case ApiErrorKind::badCertificate: return t(tr::errApiBadCertificate);
    // A missing status becomes 0, which lands in the default branch of forStatus.
    case ApiErrorKind::badResponse: return forStatus(api->status().value_or(0), api->body());
    case ApiErrorKind::cancelled: return t(tr::errApiCancelled);
    case ApiErrorKind::connectionError: return t(tr::errApiConnectionError);
    case ApiErrorKind::insecureAddress:
        return t(tr::errApiInsecureAddress).arg(serverAddressOf(api->url()));
    case ApiErrorKind::redirectRefused: return t(tr::errApiRedirectRefused);
    case ApiErrorKind::replyTooLarge: return t(tr::errApiReplyTooLarge);
    case ApiErrorKind::unknown: break;
    }
    // Only the unknown kind gets here, since the other cases return. The exception's text is then
    // the sole clue, compared in lower case so that "Network unreachable" matches too.
    const QString lower = api->message().toLower();
    if (lower.contains(QLatin1String("socket")) || lower.contains(QLatin1String("network"))
        || lower.contains(QLatin1String("failed host lookup")))
        return t(tr::errApiNetworkLost);
    return fallback.value_or(t(tr::errApiNetworkError));
}

// The parameter t hides the free function t() used above, so these texts come from the
// translations passed in.
FriendlyError describeError(const std::exception &error, const Translations &t)
{
    const auto *api = dynamic_cast<const ApiException *>(&error);
    // Built before the type check because several cases below reuse its title and message.
    const FriendlyError generic{FriendlyIcon::errorCircle, t.t(tr::errGenericTitle),
                                t.t(tr::errGenericMsg), FriendlyTone::danger, true};
    if (!api)
        return generic;
    switch (api->kind()) {
    case ApiErrorKind::connectionTimeout:
    case ApiErrorKind::sendTimeout:
    case ApiErrorKind::receiveTimeout:
        return {FriendlyIcon::clock, t.t(tr::errSlowTitle), t.t(tr::errSlowMsg),
                FriendlyTone::warning, true};
    case ApiErrorKind::badCertificate:
        return {FriendlyIcon::padlock, generic.title, generic.message, FriendlyTone::danger, true};
    case ApiErrorKind::insecureAddress:
        return {FriendlyIcon::padlock, t.t(tr::errInsecureServerTitle),
                t.t(tr::errInsecureServerMsg).arg(serverAddressOf(api->url())),
                FriendlyTone::danger, false};
    case ApiErrorKind::redirectRefused:
        return {FriendlyIcon::padlock, generic.title, t.t(tr::errApiRedirectRefused),
                FriendlyTone::danger, false};
    case ApiErrorKind::replyTooLarge:
        return {FriendlyIcon::errorCircle, generic.title, t.t(tr::errApiReplyTooLarge),
                FriendlyTone::danger, true};
    case ApiErrorKind::cancelled:
        return {FriendlyIcon::circularArrow, generic.title, generic.message, FriendlyTone::warning,
                true};
    case ApiErrorKind::connectionError:
        return {FriendlyIcon::wifiOff, t.t(tr::errNoInternetTitle), t.t(tr::errNoInternetMsg),
                FriendlyTone::warning, true};
    case ApiErrorKind::unknown:
        return {FriendlyIcon::wifiOff, generic.title, t.t(tr::errNoInternetMsg),
                FriendlyTone::warning, true};
    case ApiErrorKind::badResponse: break;
    }
    // Only badResponse leaves the switch without returning, so the order of the status tests from
    // here on decides the result.
    const int status = api->status().value_or(0);
    const std::optional<QString> message = serverMessage(api->body());
    // Both statuses give the session panel and ignore the server's message, whereas forStatus
    // words 401 and 403 differently.
    if (status == 401 || status == 403)
        return {FriendlyIcon::padlock, t.t(tr::errSessionTitle), t.t(tr::errSessionMsg),
                FriendlyTone::info, true};
    if (status == 404)
        return {FriendlyIcon::inboxTray, t.t(tr::errNotFoundTitle),
                message.value_or(t.t(tr::errNotFoundMsg)), FriendlyTone::neutral, false};
    // Tested before the message, so a 5xx answer never shows the server's text; this covers codes
    // such as 501, which forStatus leaves to its default branch.
    if (status >= 500)
        return {FriendlyIcon::cloudOff, t.t(tr::errServerDownTitle), t.t(tr::errServerDownMsg),
                FriendlyTone::warning, true};
    // The server's message becomes the title and the second text stays empty; a 422 listing two
    // problems shows both, joined by a comma.
    if (message)
        return {FriendlyIcon::errorCircle, *message, QString(), FriendlyTone::danger, false};
    return {FriendlyIcon::errorCircle, t.t(tr::errOpFailedTitle), t.t(tr::errGenericMsg),
            FriendlyTone::danger, true};
}

QString friendlyMessageOf(const std::exception &error)
{
    // A text already attached to the exception wins; otherwise, and for other exception types, it
    // is worked out now.
    if (const auto *api = dynamic_cast<const ApiException *>(&error))
        if (api->friendlyMessage())
            return *api->friendlyMessage();
    return friendlyApiError(error);
}

FailureKind failureKindOf(const std::exception &error)
{
    const auto *api = dynamic_cast<const ApiException *>(&error);
    if (!api)
        return FailureKind::unexpected;
    const std::optional<int> status = api->status();
    // Only an answer from 400 to 499 is a refusal: 409 is refused, while 503, a time-out or an
    // oversized reply falls through to unreachable.
    if (api->kind() == ApiErrorKind::badResponse && status && *status >= 400 && *status < 500)
        return FailureKind::refused;
    return FailureKind::unreachable;
}

} // namespace velmora::platform
