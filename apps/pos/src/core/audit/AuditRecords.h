#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace velmora::pos {

// The server's audit answers as immutable records. One set of reading rules:
// a required field missing or of another kind refuses the whole answer
// (DataFormatError); an optional field is that kind or absent (null counts as
// absent), any other kind refuses the answer too. Whole numbers truncate a
// JSON number. Date-times are ISO-8601 texts, read into local time; one that
// does not parse refuses the answer.

// One operation of the audit log.
struct AuditEntry
{
    QString id;
    std::optional<QString> tenantId;
    std::optional<QString> actorId;
    std::optional<QString> actorEmail; // none: the system did it
    QString action;
    QString entityType;
    std::optional<QString> entityId;
    QVariantMap changes; // empty unless "changes" is an object
    std::optional<QString> ipAddress;
    std::optional<QString> userAgent;
    QDateTime createdAt;

    static AuditEntry fromJson(const QJsonObject &json);
    // Fixed Azerbaijani words; an unknown word (compared exactly) as it is.
    QString actionLabel() const;
    QString entityLabel() const;
    friend bool operator==(const AuditEntry &, const AuditEntry &) = default;
};

// One sign-in session of a staff member.
struct StaffSessionEntry
{
    QString id;
    QString userId;
    std::optional<QString> fullName;
    std::optional<QString> email;
    std::optional<QString> role;
    QDateTime loginAt;
    std::optional<QDateTime> logoutAt; // none: still open
    std::optional<qint64> durationSec;
    std::optional<QString> appType;
    std::optional<QString> ipAddress;

    static StaffSessionEntry fromJson(const QJsonObject &json);
    // "aktiv" / "—" without a duration, else "45 san", "12 dəq", "1 saat", "1 saat 1 dəq".
    QString durationLabel() const;
    friend bool operator==(const StaffSessionEntry &, const StaffSessionEntry &) = default;
};

struct UserCount
{
    std::optional<QString> userId;
    std::optional<QString> userEmail;
    qint64 count = 0;

    static UserCount fromJson(const QJsonObject &json);
    friend bool operator==(const UserCount &, const UserCount &) = default;
};

struct ActionCount
{
    std::optional<QString> action;
    qint64 count = 0; // 0 when absent

    static ActionCount fromJson(const QJsonObject &json);
    friend bool operator==(const ActionCount &, const ActionCount &) = default;
};

// A suspicious pattern the server detected; the terminal computes none.
struct Anomaly
{
    std::optional<QString> userId;
    std::optional<QString> userEmail;
    std::optional<QString> action;
    qint64 count = 0; // 0 when absent
    QString severity; // "low" when absent
    QDateTime detectedAt;
    QString reason;

    static Anomaly fromJson(const QJsonObject &json);
    friend bool operator==(const Anomaly &, const Anomaly &) = default;
};

struct AuditSummary
{
    std::optional<QString> period;
    QDateTime from;
    qint64 total = 0;
    QList<ActionCount> byAction;
    QList<UserCount> byUser;  // as sent
    QList<Anomaly> anomalies; // as sent

    static AuditSummary fromJson(const QJsonObject &json);
    friend bool operator==(const AuditSummary &, const AuditSummary &) = default;
};

} // namespace velmora::pos
