#pragma once

#include "UpdateInfo.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QUrl>

#include <chrono>
#include <optional>

namespace velmora::platform {

// Reads the update manifest from the operator's update server. It has an HTTP
// client of its own: the manifest is public, so no token and no tenant header
// go with it. Each manifest read is compared with `programVersion`, the
// version of the program running.
class UpdateService
{
public:
    explicit UpdateService(QString programVersion);

    // The deployment's manifest address: VELMORA_UPDATE_MANIFEST_URL from the
    // environment when set, else the address built into the program.
    static QUrl manifestUrl();

    // The manifest as an UpdateInfo, or nothing on any failure (no connection,
    // a time-out, a status outside 200-299, a body that is not a JSON object).
    QCoro::Task<std::optional<UpdateInfo>> check();
    // The same from another manifest (a program with a manifest of its own).
    QCoro::Task<std::optional<UpdateInfo>> check(QUrl manifest);

    // A manifest is a few lines of JSON: the whole check ends within this,
    // however slowly the bytes come.
    static constexpr std::chrono::milliseconds kManifestDeadline{20000};
    void setManifestDeadline(std::chrono::milliseconds deadline) { m_manifestDeadline = deadline; }

private:
    QString m_programVersion;
    std::chrono::milliseconds m_manifestDeadline = kManifestDeadline;
    QNetworkAccessManager m_network;
};

} // namespace velmora::platform
