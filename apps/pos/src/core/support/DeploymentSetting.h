#pragma once

#include <QString>

namespace velmora::pos {

// A value the deployment decides (an address, a telephone number): the
// environment variable when it is set, else the value built in.
inline QString deploymentSetting(const char *variable, const QString &builtIn)
{
    const QString value = qEnvironmentVariable(variable).trimmed();
    return value.isEmpty() ? builtIn : value;
}

} // namespace velmora::pos
