/*
 * Turns the API base into the realtime origin, with a pattern built on first use.
 */
#include "core/api/KdsApiAddress.h"

#include "platform/api/ApiBase.h"

#include <QRegularExpression>

using namespace velmora::platform;

namespace velmora::kds {

QString realtimeUrlOf(const QString &apiBase)
{
    static const QRegularExpression versionSuffix(QStringLiteral("/api/v\\d+/?$"));
    QString origin = apiBase;
    origin.remove(versionSuffix);
    return origin;
}

const QString &kRealtimeUrl()
{
    // Worked out once; a later change of kApiBaseUrl() would not show.
    static const QString url = realtimeUrlOf(kApiBaseUrl());
    return url;
}

} // namespace velmora::kds
