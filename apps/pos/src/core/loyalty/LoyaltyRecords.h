#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora::pos {

// The loyalty programme's settings as the loyalty screens read them from the
// server. Not the selling screen's LoyaltyFlags (FeatureFlags): those are the
// switches the till acts on; this is what the programme screen shows.
struct LoyaltyConfig
{
    bool enabled = true;
    bool autoAward = true;
    bool allowRedeem = true;
    double pointsPerManatEarned = 0;
    double bronzeThreshold = 0;
    double silverThreshold = 0;
    double goldThreshold = 0;
    double platinumThreshold = 0;

    // The switches as sent when true or false, else true; the rate from
    // "earned", then "pointsPerManatEarned"; the thresholds from "tiers".
    // Numbers may come as numeric texts; anything else reads 0.
    static LoyaltyConfig fromJson(const QJsonObject &json);
    // What the terminal assumes when the server keeps no programme: all on,
    // 1 point per manat, thresholds 0, 100, 500 and 2000.
    static LoyaltyConfig builtIn();

    friend bool operator==(const LoyaltyConfig &, const LoyaltyConfig &) = default;
};

// One customer of the loyalty list.
struct LoyaltyCustomer
{
    QString id;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    double points = 0;
    double totalSpent = 0;
    int visitsCount = 0;
    // The server's word in upper case; the screens draw every word but
    // PLATINUM, GOLD and SILVER as bronze.
    QString tier = QStringLiteral("BRONZE");

    // Throws DataFormatError for an id that is not text, a name, phone or
    // e-mail that is not text, or a visits count that is not a number.
    static LoyaltyCustomer fromJson(const QJsonObject &json);

    friend bool operator==(const LoyaltyCustomer &, const LoyaltyCustomer &) = default;
};

// One paid order of a customer as a line of the points history.
struct LoyaltyHistoryEntry
{
    QString id;        // the order's
    double points = 0; // to the hundredth (LoyaltyPoints)
    QDateTime time;    // as sent; the screen shows it in local time
    QString type = QStringLiteral("earned");
    QString description;

    friend bool operator==(const LoyaltyHistoryEntry &, const LoyaltyHistoryEntry &) = default;
};

} // namespace velmora::pos
