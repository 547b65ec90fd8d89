#pragma once

#include "platform/result/Result.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

// The notification bot's settings as read from the back end: the switch, the
// key as answered (the back end masks it; shown only through
// IntegrationSecrets::masked) and the phone.
struct BotSettings
{
    bool enabled = false;
    QString apiKey;
    QString phone;

    bool operator==(const BotSettings &) const = default;

    // The record is the body's "data" object, or the body when it has none.
    // Each value comes from its plain key, else from the key prefixed
    // "callmebot"; the switch is on only for the JSON true. A key or phone
    // present but not a text ends the reading there: what was read before
    // stays. None when the record is no object.
    static std::optional<BotSettings> read(const QJsonValue &body);
};

// What a save sends: the switch, the key only when one was typed (an empty
// field keeps the stored key), the phone.
struct BotSettingsChange
{
    bool enabled = false;
    QString typedApiKey; // trimmed by the body; empty: not sent
    QString phone;       // trimmed by the body
};

// {"enabled", "apiKey"?, "phone"} in that order, texts trimmed.
QByteArray botSettingsBody(const BotSettingsChange &change);

// A test's answer: "success" as the JSON true; "error" when it is a text.
struct BotTestOutcome
{
    bool success = false;
    std::optional<QString> error;

    bool operator==(const BotTestOutcome &) const = default;

    // A body that is no object counts as an empty one.
    static BotTestOutcome read(const QJsonValue &body);
};

// The terminal's client of the bot's settings on the back end
// ("/tenants/me/callmebot"). Stores nothing. Saves and tests are the owners'
// (owner, admin, super admin): refused before sending for anyone else, as is
// a typed key that cannot be sent (over 256 characters, blanks, control
// characters).
class BotSettingsClient
{
public:
    using MayManage = std::function<bool()>;

    BotSettingsClient(velmora::platform::ApiClient &api, MayManage mayManage);

    QCoro::Task<velmora::platform::Result<BotSettings>> load();
    QCoro::Task<velmora::platform::Result<BotSettings>> save(BotSettingsChange change);
    // Saves first, so the test uses what is on the screen, then asks the back
    // end to send a test message. A failed save requests no test.
    QCoro::Task<velmora::platform::Result<BotTestOutcome>> saveAndTest(BotSettingsChange change);

private:
    std::optional<velmora::platform::Failure> refusal(const BotSettingsChange &change) const;
    QCoro::Task<BotSettings> write(BotSettingsChange change);

    velmora::platform::ApiClient &m_api;
    MayManage m_mayManage;
};

} // namespace velmora::pos
