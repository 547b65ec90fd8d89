/*
 * Pins down the texts and records shown to a user for failed server calls. Two small builders make
 * the exceptions: answer() for a reply with a status and body, ofKind() for a failure named by its
 * kind. The first three tests compare the plain messages of friendlyApiError() and
 * friendlyMessageOf(); the last compares the full record from describeError(), with its icon,
 * title, message, tone and retry flag.
 */
#include "platform/api/ApiClient.h"
#include "platform/api/FriendlyErrors.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmora::platform;

// The text table is a resource of the static app library; nothing else in this
// test program references it, so pull it in explicitly.
static void initTexts()
{
    // Q_INIT_RESOURCE declares an external function and so must not be used inside a namespace,
    // which is why this helper stands at global scope, before the unnamed namespace opens.
    Q_INIT_RESOURCE(i18n);
}

namespace {

// The default body is a JSON null, which carries no server message, so the text must come from the
// status alone.
ApiException answer(int status, const QJsonValue &body = QJsonValue())
{
    return ApiException(ApiErrorKind::badResponse, QStringLiteral("HTTP"), "GET",
                        QUrl("https://x/api/v1/a"), status, body);
}
// No status or body is given here: the kind, and for an unknown kind the message, must decide the
// text.
ApiException ofKind(ApiErrorKind kind, const QString &message = {})
{
    return ApiException(kind, message, "GET", QUrl("https://x/api/v1/a"));
}

// Each status is tried with and without a server message. For 400, 404, 409, 418 and 422 the
// server's words replace the built-in text; for 401, 403, 429 and the four 5xx codes the built-in
// text stays.
TEST(FriendlyApiErrorTest, TextPerStatusWithTheServerMessageWhereItCounts)
{
    const QJsonObject withMessage{{"message", "Serverin sözü"}};
    const struct
    {
        int status;
        // The expected text for a null body. 418 has no text of its own and gets the general one
        // with the number filled in.
        const char *withoutBody;
        // The expected text when the body holds a message; it repeats withoutBody where the
        // server's words are to be ignored.
        const char *withBody;
    } cases[] = {
            {400, "⚠ Sorğuda problem var. Daxil etdiyiniz məlumatları yoxlayın.", "Serverin sözü"},
            {401, "🔐 İcazə müddətiniz bitib. Yenidən daxil olun.",
             "🔐 İcazə müddətiniz bitib. Yenidən daxil olun."},
            {403, "🔒 Bu əməliyyat üçün icazəniz yoxdur. Menecerə müraciət edin.",
             "🔒 Bu əməliyyat üçün icazəniz yoxdur. Menecerə müraciət edin."},
            {404, "🔍 Axtarılan məlumat tapılmadı.", "Serverin sözü"},
            {409, "⚠ Bu əməliyyat artıq edilib və ya konflikt var.", "Serverin sözü"},
            {422, "⚠ Daxil etdiyiniz məlumatlar düzgün deyil.", "Serverin sözü"},
            {429, "⏳ Çox tez-tez sorğu göndərirsiniz. Bir az gözləyin.",
             "⏳ Çox tez-tez sorğu göndərirsiniz. Bir az gözləyin."},
            {500, "🔧 Server hazırda mövcud deyil. Bir neçə dəqiqə sonra yenidən cəhd edin.",
             "🔧 Server hazırda mövcud deyil. Bir neçə dəqiqə sonra yenidən cəhd edin."},
            {502, "🔧 Server hazırda mövcud deyil. Bir neçə dəqiqə sonra yenidən cəhd edin.",
             "🔧 Server hazırda mövcud deyil. Bir neçə dəqiqə sonra yenidən cəhd edin."},
            {503, "🔧 Server hazırda mövcud deyil. Bir neçə dəqiqə sonra yenidən cəhd edin.",
             "🔧 Server hazırda mövcud deyil. Bir neçə dəqiqə sonra yenidən cəhd edin."},
            {504, "🔧 Server hazırda mövcud deyil. Bir neçə dəqiqə sonra yenidən cəhd edin.",
             "🔧 Server hazırda mövcud deyil. Bir neçə dəqiqə sonra yenidən cəhd edin."},
            {418, "⚠ Server xətası (418). Sonra yenidən cəhd edin.", "Serverin sözü"},
    };
    for (const auto &c : cases) {
        // The fallback "never" must not appear: a known status, and even 418, has a text that goes
        // before the caller's fallback.
        EXPECT_EQ(friendlyApiError(answer(c.status), QStringLiteral("never")),
                  QString::fromUtf8(c.withoutBody))
                << c.status;
        EXPECT_EQ(friendlyApiError(answer(c.status, withMessage)), QString::fromUtf8(c.withBody))
                << c.status;
    }
}

TEST(FriendlyApiErrorTest, ServerMessageInsideErrorWinsAndIsTakenUntrimmed)
{
    // With a message at both levels, the one inside "error" is expected, and its outer spaces must
    // survive: " inner ", not "inner".
    const QJsonObject both{{"message", "outer"}, {"error", QJsonObject{{"message", " inner "}}}};
    EXPECT_EQ(friendlyApiError(answer(409, both)), " inner ");
    // A message that is not text does not count.
    EXPECT_EQ(friendlyApiError(answer(409, QJsonObject{{"message", QJsonArray{"a"}}})),
              "⚠ Bu əməliyyat artıq edilib və ya konflikt var.");
}

TEST(FriendlyApiErrorTest, KindsAndOtherErrors)
{
    // Connecting and sending share one text, while a receive timeout has its own, about an answer
    // that took too long.
    EXPECT_EQ(friendlyApiError(ofKind(ApiErrorKind::connectionTimeout)),
              "⏱ Server cavab vermir. İnternet sürətini yoxlayın və yenidən cəhd edin.");
    EXPECT_EQ(friendlyApiError(ofKind(ApiErrorKind::sendTimeout)),
              "⏱ Server cavab vermir. İnternet sürətini yoxlayın və yenidən cəhd edin.");
    EXPECT_EQ(friendlyApiError(ofKind(ApiErrorKind::receiveTimeout)),
              "⏱ Server cavabı çox uzun çəkdi. Yenidən cəhd edin.");
    EXPECT_EQ(friendlyApiError(ofKind(ApiErrorKind::badCertificate)),
              "🔒 Server sertifikatı yanlışdır. Orvanta dəstəyə müraciət edin.");
    EXPECT_EQ(friendlyApiError(ofKind(ApiErrorKind::cancelled)), "Əməliyyat ləğv edildi.");
    // The address in the text is cut down to scheme, host and port: the "u:p" credentials and the
    // path of the request must not be shown to the user.
    EXPECT_EQ(friendlyApiError(ApiException(ApiErrorKind::insecureAddress, {}, "POST",
                                            QUrl("http://u:p@pos.example:8080/api/v1/auth/login"))),
              "🔒 Server ünvanı http://pos.example:8080 https deyil: PIN, parol və məlumatlar ona "
              "açıq "
              "göndərilmir. Server ünvanını https ilə təyin edin.");
    // An unknown kind is judged by its message: a failed host lookup, here in mixed capitals,
    // gives the no-connection text, while "weird" below does not.
    EXPECT_EQ(friendlyApiError(ofKind(ApiErrorKind::unknown, "Failed HOST Lookup: x")),
              "📡 İnternet bağlantısı yoxdur. Şəbəkəyə qoşulduğunuzdan əmin olun.");
    // The caller's fallback goes before the general network text, which appears only when no
    // fallback is given, as in the next check.
    EXPECT_EQ(friendlyApiError(ofKind(ApiErrorKind::unknown, "weird"), QStringLiteral("fb")), "fb");
    EXPECT_EQ(friendlyApiError(ofKind(ApiErrorKind::unknown, "weird")),
              "⚠ Şəbəkə xətası baş verdi. Yenidən cəhd edin.");

    // A socket error outside ApiException gets a shorter text than the host lookup above, without
    // the advice to check the network.
    EXPECT_EQ(friendlyApiError(NetworkSocketError("reset")), "📡 İnternet bağlantısı yoxdur.");
    EXPECT_EQ(friendlyApiError(DataFormatError("bad")),
              "⚠ Server cavabı düzgün formatda deyil. Orvanta-ə xəbər verin.");
    // An exception of a foreign type has no text of its own, so the fallback is used as given.
    EXPECT_EQ(friendlyApiError(std::runtime_error("x"), QStringLiteral("fb")), "fb");
    EXPECT_EQ(friendlyMessageOf(std::runtime_error("x")),
              "⚠ Naməlum xəta baş verdi. Yenidən cəhd edin.");

    // A message attached to the exception wins over the text for its status: the 500 here must
    // give "attached". The 403 after it has none attached and falls back to its status text.
    ApiException attached = answer(500);
    attached.setFriendlyMessage(QStringLiteral("attached"));
    EXPECT_EQ(friendlyMessageOf(attached), "attached");
    EXPECT_EQ(friendlyMessageOf(answer(403)),
              "🔒 Bu əməliyyat üçün icazəniz yoxdur. Menecerə müraciət edin.");
}

TEST(DescribeErrorTest, RecordsPerFailure)
{
    // The text table has to be registered before a Translations is made from it.
    initTexts();
    const Translations en(QStringLiteral("en"));
    // One row per failure. The two 404 rows show trimming: "   " becomes empty and gives the
    // default sentence, while " gone " becomes "gone". The 401 and 502 rows carry the message "x",
    // which must not appear.
    const struct
    {
        // Printed when a check fails, to tell which row it was.
        const char *name;
        ApiException error;
        FriendlyIcon icon;
        // Usually a fixed heading, but for the 422 row the server's list itself, joined with a
        // comma and a space into "name empty, price < 0", with the message left empty.
        const char *title;
        const char *message;
        FriendlyTone tone;
        // Expected false for both 404 rows, the 422 list, the plain-http address and the refused
        // redirect. The bare 400 is expected to offer a retry although it shares the icon and tone
        // of the 422 row.
        bool retry;
    } cases[] = {
            {"timeout", ofKind(ApiErrorKind::receiveTimeout), FriendlyIcon::clock,
             "Slow connection", "Please try again shortly.", FriendlyTone::warning, true},
            {"no network", ofKind(ApiErrorKind::connectionError), FriendlyIcon::wifiOff,
             "No internet connection", "Check your connection and try again.",
             FriendlyTone::warning, true},
            {"unknown", ofKind(ApiErrorKind::unknown), FriendlyIcon::wifiOff, "Couldn't load",
             "Check your connection and try again.", FriendlyTone::warning, true},
            {"401", answer(401, QJsonObject{{"message", "x"}}), FriendlyIcon::padlock,
             "Session expired", "Please sign in again for security.", FriendlyTone::info, true},
            {"404 blank", answer(404, QJsonObject{{"message", "   "}}), FriendlyIcon::inboxTray,
             "Nothing found", "No data in this section yet.", FriendlyTone::neutral, false},
            {"404 message", answer(404, QJsonObject{{"message", " gone "}}),
             FriendlyIcon::inboxTray, "Nothing found", "gone", FriendlyTone::neutral, false},
            {"502", answer(502, QJsonObject{{"message", "x"}}), FriendlyIcon::cloudOff,
             "Server is a bit slow", "It will recover in a few seconds — try again.",
             FriendlyTone::warning, true},
            {"422 list",
             answer(422, QJsonObject{{"message", QJsonArray{"name empty", "price < 0"}}}),
             FriendlyIcon::errorCircle, "name empty, price < 0", "", FriendlyTone::danger, false},
            {"400 bare", answer(400), FriendlyIcon::errorCircle, "Operation failed",
             "Please try again.", FriendlyTone::danger, true},
            {"plain http elsewhere",
             ApiException(ApiErrorKind::insecureAddress, {}, "GET",
                          QUrl("http://pos.example:8080/api/v1/orders")),
             FriendlyIcon::padlock, "Server address is not secure",
             "Nothing was sent to http://pos.example:8080: it is not an https address. Set an "
             "https server address.",
             FriendlyTone::danger, false},
            {"redirect refused", ofKind(ApiErrorKind::redirectRefused), FriendlyIcon::padlock,
             "Couldn't load",
             "🔒 The server sent the request on to another address. It was not followed, so "
             "nothing was sent there. Check the server address.",
             FriendlyTone::danger, false},
            {"answer too large", ofKind(ApiErrorKind::replyTooLarge), FriendlyIcon::errorCircle,
             "Couldn't load", "⚠ The server's answer is too large to read. Let Orvanta know.",
             FriendlyTone::danger, true},
    };
    for (const auto &c : cases) {
        const FriendlyError record = describeError(c.error, en);
        // EXPECT rather than ASSERT lets the remaining fields and rows be compared after a
        // mismatch.
        EXPECT_EQ(record.icon, c.icon) << c.name;
        EXPECT_EQ(record.title, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(record.message, QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(record.tone, c.tone) << c.name;
        EXPECT_EQ(record.retry, c.retry) << c.name;
    }
    // An exception that is not an ApiException still gets a full record, here in the other
    // language: a general title, the danger tone and a retry.
    const FriendlyError other =
            describeError(std::runtime_error("x"), Translations(QStringLiteral("az")));
    EXPECT_EQ(other.title, "Məlumat alına bilmədi");
    EXPECT_EQ(other.tone, FriendlyTone::danger);
    EXPECT_TRUE(other.retry);
}

} // namespace
