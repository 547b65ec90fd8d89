/*
 * Chooses the hint by an environment variable read at each call; blank counts as unset.
 */
#include "platform/i18n/BrandFieldHint.h"

namespace velmora::platform {

QString brandFieldHint(const QString &madeUp, const QString &withBrand)
{
    const QString demoBrand = qEnvironmentVariable("VELMORA_DEMO_BRAND").trimmed();
    return demoBrand.isEmpty() ? madeUp : withBrand.arg(demoBrand);
}

} // namespace velmora::platform
