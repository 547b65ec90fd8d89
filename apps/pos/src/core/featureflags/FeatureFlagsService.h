#pragma once

#include "core/featureflags/FeatureFlags.h"

#include <QObject>

#include <QCoroTask>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

// Holds the tenant's feature flags: built-in defaults, then the copy cached
// in the preference store ("pos_feature_flags"), then each server refresh.
// Neither loading nor refreshing ever fails or shows anything.
class FeatureFlagsService : public QObject
{
    Q_OBJECT
public:
    explicit FeatureFlagsService(velmora::platform::ApiClient &api, QObject *parent = nullptr);

    const FeatureFlags &state() const { return m_state; }

    // GET "/tenants/me/features"; on success the new state and cache.
    QCoro::Task<> refresh();
    // The cached flags, unless a server refresh has already set newer ones.
    QCoro::Task<> loadCache();

signals:
    void changed();

private:
    void setState(const FeatureFlags &flags);

    velmora::platform::ApiClient &m_api;
    FeatureFlags m_state;
    bool m_fromServer = false;
};

} // namespace velmora::pos
