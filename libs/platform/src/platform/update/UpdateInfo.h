#pragma once

#include <QJsonObject>
#include <QString>

namespace velmora::platform {

// What one update manifest says about the newest release.
struct UpdateInfo
{
    QString latest = QStringLiteral("0.0.0");
    QString current; // the running program's version
    QString downloadUrl;
    QString releaseNotes;
    bool mandatory = false;

    bool isUpdateAvailable() const;

    // Reads "latest", "downloadUrl", "releaseNotes" and "mandatory"; other keys
    // are ignored. A value that is not a text is taken in its text form, and
    // "mandatory" counts only when it is the JSON value true. `running` is the
    // version of the program that reads it.
    static UpdateInfo fromJson(const QJsonObject &json, const QString &running);

    bool operator==(const UpdateInfo &) const = default;
};

} // namespace velmora::platform
