#pragma once

#include <QJsonObject>
#include <QString>

// What one update manifest says about the newest release.
struct UpdateInfo
{
    QString latest = QStringLiteral("0.0.0");
    QString current; // always AppVersion::current()
    QString downloadUrl;
    QString releaseNotes;
    bool mandatory = false;

    bool isUpdateAvailable() const;

    // Reads "latest", "downloadUrl", "releaseNotes" and "mandatory"; other keys
    // are ignored. A value that is not a text is taken in its text form, and
    // "mandatory" counts only when it is the JSON value true.
    static UpdateInfo fromJson(const QJsonObject &json);

    bool operator==(const UpdateInfo &) const = default;
};
