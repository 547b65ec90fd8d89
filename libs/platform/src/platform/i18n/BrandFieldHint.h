#pragma once

#include <QString>

namespace velmora::platform {

// The example in a brand field, in both programs. A demo run names its
// restaurant's brand in VELMORA_DEMO_BRAND, so the example is the brand that
// works there (`withBrand` holds "%1" for it); otherwise it is `madeUp`.
QString brandFieldHint(const QString &madeUp, const QString &withBrand);

} // namespace velmora::platform
