/*
 * Turns the server's audit JSON into typed records and gives some of them display labels. Each
 * fromJson pulls its fields through small shared readers, which treat an undefined or null value
 * as absent and throw through one refusal helper when a present value has the wrong kind. Nested
 * lists call the element type's own fromJson, so one bad element throws out of the outermost call
 * and no partial record is returned. The labels are worked out on demand from the stored fields.
 */
#include "core/audit/AuditRecords.h"

#include "platform/api/ApiException.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

// Marked noreturn so that readers can go on to use a value right after the check that guards it.
// The message names the field, for example: audit: "id" is missing.
[[noreturn]] void refuseAudit(const QString &key, const char *what)
{
    throw DataFormatError(
            QStringLiteral("audit: \"%1\" %2").arg(key, QLatin1String(what)).toStdString());
}

// A key that is not in the object reads as undefined, a different state from an explicit null;
// both must be tested.
bool auditAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

std::optional<QString> auditText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (auditAbsent(value))
        return std::nullopt;
    if (!value.isString())
        refuseAudit(key, "is not text");
    return value.toString();
}

// Only absence is refused here: an empty text passes as a value.
QString auditRequiredText(const QJsonObject &json, const QString &key)
{
    const std::optional<QString> value = auditText(json, key);
    if (!value)
        refuseAudit(key, "is missing");
    return *value;
}

std::optional<qint64> auditWhole(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (auditAbsent(value))
        return std::nullopt;
    if (!value.isDouble())
        refuseAudit(key, "is not a number");
    // Cuts toward zero: 12.9 gives 12 and -1.5 gives -1.
    const double number = std::trunc(value.toDouble());
    // A number past what a whole count can hold is no count the server meant.
    if (!(std::fabs(number) < 9.0e18))
        refuseAudit(key, "is out of range");
    // The limit of 9.0e18 lies below the largest qint64, about 9.22e18, so this cast stays
    // defined. The negated comparison above also refuses a NaN, which compares false with
    // everything.
    return static_cast<qint64>(number);
}

QDateTime auditParseTime(const QString &text, const QString &key)
{
    // Qt reads milliseconds only: finer fractions are cut to three digits.
    static const QRegularExpression fraction(QStringLiteral("(\\.\\d{3})\\d+"));
    QString trimmed = text.trimmed();
    // Keeps the first three digits of a longer fraction: "10:15:30.123456Z" becomes
    // "10:15:30.123Z". A fraction of three digits or fewer does not match and stays as sent.
    trimmed.replace(fraction, QStringLiteral("\\1"));
    const QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        refuseAudit(key, "is no date-time");
    // An offset or "Z" in the text fixes the instant and this only changes how it is expressed; a
    // text without either was already parsed as local time.
    return parsed.toLocalTime();
}

std::optional<QDateTime> auditTime(const QJsonObject &json, const QString &key)
{
    const std::optional<QString> text = auditText(json, key);
    if (!text)
        return std::nullopt;
    return auditParseTime(*text, key);
}

QDateTime auditRequiredTime(const QJsonObject &json, const QString &key)
{
    return auditParseTime(auditRequiredText(json, key), key);
}

// Reads a list of records in the order sent; T needs a static fromJson taking a QJsonObject. An
// absent list gives an empty one, while an element that is not an object refuses the whole list.
template<typename T>
QList<T> auditRecords(const QJsonObject &json, const QString &key)
{
    QList<T> out;
    const QJsonValue value = json.value(key);
    if (auditAbsent(value))
        return out;
    if (!value.isArray())
        refuseAudit(key, "is not a list");
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isObject())
            refuseAudit(key, "holds an element that is not an object");
        out.append(T::fromJson(item.toObject()));
    }
    return out;
}

QString auditKey(const char *key)
{
    return QString::fromLatin1(key);
}

} // namespace

// Only "id" and "createdAt" must be present. A missing "action" or "entityType" becomes an empty
// text, whereas the other optional texts stay unset, so callers can tell absent from empty there.
AuditEntry AuditEntry::fromJson(const QJsonObject &json)
{
    AuditEntry e;
    e.id = auditRequiredText(json, auditKey("id"));
    e.tenantId = auditText(json, auditKey("tenantId"));
    e.actorId = auditText(json, auditKey("actorId"));
    e.actorEmail = auditText(json, auditKey("actorEmail"));
    e.action = auditText(json, auditKey("action")).value_or(QString());
    e.entityType = auditText(json, auditKey("entityType")).value_or(QString());
    e.entityId = auditText(json, auditKey("entityId"));
    // Read more leniently than the other fields: a list, text or number here is ignored and leaves
    // the map empty instead of refusing the entry.
    const QJsonValue changes = json.value(auditKey("changes"));
    if (changes.isObject())
        e.changes = changes.toObject().toVariantMap();
    e.ipAddress = auditText(json, auditKey("ipAddress"));
    e.userAgent = auditText(json, auditKey("userAgent"));
    e.createdAt = auditRequiredTime(json, auditKey("createdAt"));
    return e;
}

QString AuditEntry::actionLabel() const
{
    // Built on the first call and shared by later ones, so labelling many rows does not rebuild
    // the table.
    static const QHash<QString, QString> labels{
            {QStringLiteral("LOGIN"), QStringLiteral("Giriş")},
            {QStringLiteral("LOGOUT"), QStringLiteral("Çıxış")},
            {QStringLiteral("PIN_LOGIN_FAIL"), QStringLiteral("Uğursuz giriş")},
            {QStringLiteral("CREATE"), QStringLiteral("Yaradıldı")},
            {QStringLiteral("UPDATE"), QStringLiteral("Yeniləndi")},
            {QStringLiteral("DELETE"), QStringLiteral("Silindi")},
            {QStringLiteral("SOFT_DELETE"), QStringLiteral("Ləğv edildi")},
            {QStringLiteral("RESTORE"), QStringLiteral("Bərpa")},
            {QStringLiteral("PASSWORD_CHANGE"), QStringLiteral("Şifrə dəyişdi")},
            {QStringLiteral("PERMISSION_CHANGE"), QStringLiteral("Səlahiyyət dəyişdi")},
    };
    return labels.value(action, action);
}

QString AuditEntry::entityLabel() const
{
    static const QHash<QString, QString> labels{
            {QStringLiteral("auth"), QStringLiteral("Giriş sistemi")},
            {QStringLiteral("order"), QStringLiteral("Sifariş")},
            {QStringLiteral("product"), QStringLiteral("Məhsul")},
            {QStringLiteral("category"), QStringLiteral("Kateqoriya")},
            {QStringLiteral("staff"), QStringLiteral("İşçi")},
            {QStringLiteral("tenant_user"), QStringLiteral("İşçi hesabı")},
            {QStringLiteral("customer"), QStringLiteral("Müştəri")},
            {QStringLiteral("payment"), QStringLiteral("Ödəniş")},
            {QStringLiteral("discount"), QStringLiteral("Endirim")},
            {QStringLiteral("settings"), QStringLiteral("Tənzimləmə")},
    };
    return labels.value(entityType, entityType);
}

StaffSessionEntry StaffSessionEntry::fromJson(const QJsonObject &json)
{
    StaffSessionEntry s;
    s.id = auditRequiredText(json, auditKey("id"));
    s.userId = auditRequiredText(json, auditKey("userId"));
    // The person's details sit in a nested object. Without it the name, email and role stay unset
    // and the session is still accepted, since "userId" comes from the outer object.
    const QJsonValue user = json.value(auditKey("user"));
    if (!auditAbsent(user)) {
        if (!user.isObject())
            refuseAudit(auditKey("user"), "is not an object");
        const QJsonObject u = user.toObject();
        s.fullName = auditText(u, auditKey("fullName"));
        s.email = auditText(u, auditKey("email"));
        s.role = auditText(u, auditKey("role"));
    }
    s.loginAt = auditRequiredTime(json, auditKey("loginAt"));
    s.logoutAt = auditTime(json, auditKey("logoutAt"));
    s.durationSec = auditWhole(json, auditKey("durationSec"));
    s.appType = auditText(json, auditKey("appType"));
    s.ipAddress = auditText(json, auditKey("ipAddress"));
    return s;
}

// A present duration decides the label even when the session has no logout time; `logoutAt`
// matters only without one. Units are cut, not rounded: 3599 seconds gives "59 dəq", and 7325
// gives "2 saat 2 dəq" with the last 5 seconds dropped.
QString StaffSessionEntry::durationLabel() const
{
    if (!durationSec)
        return logoutAt ? QStringLiteral("—") : QStringLiteral("aktiv");
    const qint64 s = *durationSec;
    if (s < 60)
        return QStringLiteral("%1 san").arg(s);
    if (s < 3600)
        return QStringLiteral("%1 dəq").arg(s / 60);
    const qint64 hours = s / 3600;
    const qint64 minutes = (s % 3600) / 60;
    if (minutes == 0)
        return QStringLiteral("%1 saat").arg(hours);
    return QStringLiteral("%1 saat %2 dəq").arg(hours).arg(minutes);
}

UserCount UserCount::fromJson(const QJsonObject &json)
{
    UserCount c;
    c.userId = auditText(json, auditKey("userId"));
    c.userEmail = auditText(json, auditKey("userEmail"));
    // The fallback covers an absent count only; a count of another kind has already thrown inside
    // auditWhole.
    c.count = auditWhole(json, auditKey("count")).value_or(0);
    return c;
}

ActionCount ActionCount::fromJson(const QJsonObject &json)
{
    ActionCount c;
    c.action = auditText(json, auditKey("action"));
    c.count = auditWhole(json, auditKey("count")).value_or(0);
    return c;
}

Anomaly Anomaly::fromJson(const QJsonObject &json)
{
    Anomaly a;
    a.userId = auditText(json, auditKey("userId"));
    a.userEmail = auditText(json, auditKey("userEmail"));
    a.action = auditText(json, auditKey("action"));
    a.count = auditWhole(json, auditKey("count")).value_or(0);
    // An empty severity text is kept as sent, because the default replaces only an absent one.
    a.severity = auditText(json, auditKey("severity")).value_or(QStringLiteral("low"));
    a.detectedAt = auditRequiredTime(json, auditKey("detectedAt"));
    a.reason = auditText(json, auditKey("reason")).value_or(QString());
    return a;
}

// Only "from" is required at this level, but the nested records keep their own rules: a single
// anomaly without "detectedAt" refuses the whole summary.
AuditSummary AuditSummary::fromJson(const QJsonObject &json)
{
    AuditSummary s;
    s.period = auditText(json, auditKey("period"));
    s.from = auditRequiredTime(json, auditKey("from"));
    s.total = auditWhole(json, auditKey("total")).value_or(0);
    s.byAction = auditRecords<ActionCount>(json, auditKey("byAction"));
    s.byUser = auditRecords<UserCount>(json, auditKey("byUser"));
    s.anomalies = auditRecords<Anomaly>(json, auditKey("anomalies"));
    return s;
}

} // namespace velmora::pos
