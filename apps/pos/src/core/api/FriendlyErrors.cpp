/*
 * Turns a caught exception into words for the user, either as one ready line of text or as a
 * titled description with an icon and a tone taken from the translations. Both ways look for an
 * ApiException first, choose by its kind, and turn to the HTTP status and the server's body only
 * for badResponse. Each way reads the body with its own helper, so one answer can give two
 * different texts. A text already attached to the exception can be used instead of working one out
 * again.
 */
#include "core/api/FriendlyErrors.h"

#include "core/api/ApiBase.h"
#include "core/api/ApiException.h"
#include "i18n/TextKeys.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace {
// The server's own message as toasts take it: unchanged, "error"."message" first.
std::optional<QString> extractApiMessage(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    const QJsonObject object = body.toObject();
    const QJsonValue error = object.value(QStringLiteral("error"));
    // Only a string is accepted here, so a number under "error"."message" falls through to the
    // top-level "message". An empty string still counts as a message, and the default texts of
    // forStatus are then not used.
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
    // The presence of the key decides, not its type: with {"error":{"message":null},"message":"x"}
    // the null is taken, "x" is not looked at, and the result is no message.
    const QJsonValue raw =
            (error.isObject() && error.toObject().contains(QStringLiteral("message")))
            ? error.toObject().value(QStringLiteral("message"))
            : object.value(QStringLiteral("message"));
    if (raw.isString()) {
        const QString text = raw.toString().trimmed();
        // Blank text counts as no message, so describeError shows its own texts rather than an
        // empty title.
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    }
    if (raw.isArray() && !raw.toArray().isEmpty()) {
        QStringList parts;
        // Items that are not strings go through QVariant: ["a", 5] becomes "a, 5", while a nested
        // object or list adds an empty part.
        for (const QJsonValue &item : raw.toArray())
            parts << (item.isString() ? item.toString() : item.toVariant().toString());
        return parts.join(QStringLiteral(", "));
    }
    return std::nullopt;
}

// The texts for 401, 403, 429, 500, 502, 503 and 504 are fixed and drop the server's message; the
// other statuses prefer that message and use their own text only without one.
QString forStatus(int status, const QJsonValue &body)
{
    const std::optional<QString> message = extractApiMessage(body);
    switch (status) {
    case 400:
        return message.value_or(
                QStringLiteral("⚠ Sorğuda problem var. Daxil etdiyiniz məlumatları yoxlayın."));
    case 401: return QStringLiteral("🔐 İcazə müddətiniz bitib. Yenidən daxil olun.");
    case 403:
        return QStringLiteral("🔒 Bu əməliyyat üçün icazəniz yoxdur. Menecerə müraciət edin.");
    case 404: return message.value_or(QStringLiteral("🔍 Axtarılan məlumat tapılmadı."));
    case 409:
        return message.value_or(QStringLiteral("⚠ Bu əməliyyat artıq edilib və ya konflikt var."));
    case 422: return message.value_or(QStringLiteral("⚠ Daxil etdiyiniz məlumatlar düzgün deyil."));
    case 429: return QStringLiteral("⏳ Çox tez-tez sorğu göndərirsiniz. Bir az gözləyin.");
    case 500:
    case 502:
    case 503:
    case 504:
        return QStringLiteral(
                "🔧 Server hazırda mövcud deyil. Bir neçə dəqiqə sonra yenidən cəhd edin.");
    default:
        // Codes such as 501 end here, and so does the 0 that stands for a missing status, which
        // shows as "(0)" when the server sent no message.
        return message.value_or(
                QStringLiteral("⚠ Server xətası (%1). Sonra yenidən cəhd edin.").arg(status));
    }
}
} // namespace

QString friendlyApiError(const std::exception &error, const std::optional<QString> &fallback)
{
    // Casting the pointer gives null for other exception types instead of throwing. It needs the
    // original object by reference, since a copy made as std::exception would lose the type.
    const auto *api = dynamic_cast<const ApiException *>(&error);
    if (!api) {
        if (dynamic_cast<const NetworkSocketError *>(&error))
            return QStringLiteral("📡 İnternet bağlantısı yoxdur.");
        if (dynamic_cast<const DataFormatError *>(&error))
            return QStringLiteral("⚠ Server cavabı düzgün formatda deyil. Orvanta-ə xəbər verin.");
        // The caller's fallback replaces only this text and the last one of the function; a
        // recognised failure keeps its own wording.
        return fallback.value_or(QStringLiteral("⚠ Naməlum xəta baş verdi. Yenidən cəhd edin."));
    }
    switch (api->kind()) {
    case ApiErrorKind::connectionTimeout:
    case ApiErrorKind::sendTimeout:
        return QStringLiteral(
                "⏱ Server cavab vermir. İnternet sürətini yoxlayın və yenidən cəhd edin.");
    case ApiErrorKind::receiveTimeout:
        return QStringLiteral("⏱ Server cavabı çox uzun çəkdi. Yenidən cəhd edin.");
    case ApiErrorKind::badCertificate:
        return QStringLiteral("🔒 Server sertifikatı yanlışdır. Orvanta dəstəyə müraciət edin.");
    case ApiErrorKind::badResponse: return forStatus(api->status().value_or(0), api->body());
    case ApiErrorKind::cancelled: return QStringLiteral("Əməliyyat ləğv edildi.");
    case ApiErrorKind::connectionError:
        return QStringLiteral("📡 İnternet bağlantısı yoxdur. Wi-Fi və ya kabeli yoxlayın.");
    case ApiErrorKind::insecureAddress:
        return QStringLiteral("🔒 Server ünvanı %1 https deyil: PIN, parol və məlumatlar ona açıq "
                              "göndərilmir. "
                              "Server ünvanını https ilə təyin edin.")
                .arg(serverAddressOf(api->url()));
    case ApiErrorKind::unknown: break;
    }
    // Only the unknown kind gets this far, so the message text is the last clue. Lower-casing it
    // lets "Network unreachable" match "network".
    const QString lower = api->message().toLower();
    if (lower.contains(QLatin1String("socket")) || lower.contains(QLatin1String("network"))
        || lower.contains(QLatin1String("failed host lookup")))
        return QStringLiteral("📡 İnternet bağlantısı yoxdur. Şəbəkəyə qoşulduğunuzdan əmin olun.");
    return fallback.value_or(QStringLiteral("⚠ Şəbəkə xətası baş verdi. Yenidən cəhd edin."));
}

FriendlyError describeError(const std::exception &error, const Translations &t)
{
    const auto *api = dynamic_cast<const ApiException *>(&error);
    // Built before the cast is tested because it answers for every other exception type, and
    // several kinds below borrow its title or message.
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
    case ApiErrorKind::cancelled:
        return {FriendlyIcon::circularArrow, generic.title, generic.message, FriendlyTone::warning,
                true};
    case ApiErrorKind::connectionError:
        return {FriendlyIcon::wifiOff, t.t(tr::errNoInternetTitle), t.t(tr::errNoInternetMsg),
                FriendlyTone::warning, true};
    case ApiErrorKind::unknown:
        // Unlike friendlyApiError, the unknown kind is shown as a connection problem without
        // searching the message text.
        return {FriendlyIcon::wifiOff, generic.title, t.t(tr::errNoInternetMsg),
                FriendlyTone::warning, true};
    case ApiErrorKind::badResponse: break;
    }
    // Only badResponse arrives here. A missing status becomes 0, which matches none of the status
    // tests and leaves the choice to the server's message.
    const int status = api->status().value_or(0);
    const std::optional<QString> message = serverMessage(api->body());
    if (status == 401 || status == 403)
        return {FriendlyIcon::padlock, t.t(tr::errSessionTitle), t.t(tr::errSessionMsg),
                FriendlyTone::info, true};
    if (status == 404)
        return {FriendlyIcon::inboxTray, t.t(tr::errNotFoundTitle),
                message.value_or(t.t(tr::errNotFoundMsg)), FriendlyTone::neutral, false};
    // Covers the whole range from 500 up, so 501 counts as the server being down here, and the
    // server's message is not shown.
    if (status >= 500)
        return {FriendlyIcon::cloudOff, t.t(tr::errServerDownTitle), t.t(tr::errServerDownMsg),
                FriendlyTone::warning, true};
    // The server's text becomes the title and the message stays empty, as for a 409 or 422 that
    // explains itself.
    if (message)
        return {FriendlyIcon::errorCircle, *message, QString(), FriendlyTone::danger, false};
    return {FriendlyIcon::errorCircle, t.t(tr::errOpFailedTitle), t.t(tr::errGenericMsg),
            FriendlyTone::danger, true};
}

QString friendlyMessageOf(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const ApiException *>(&error)) {
        const QVariant attached = api->extra().value(QStringLiteral("friendlyMessage"));
        // A missing key gives an invalid QVariant, which fails this test like any value that is
        // not a string; both are worked out afresh below.
        if (attached.typeId() == QMetaType::QString)
            return attached.toString();
    }
    return friendlyApiError(error);
}
