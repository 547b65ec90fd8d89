#pragma once

#include <QString>

namespace velmora::platform {
class Translations;
}

namespace velmora::pos {

// The example in the brand field. A demo run names its restaurant's brand in
// VELMORA_DEMO_BRAND, so the example is the brand that works there; otherwise
// it is a made-up one.
QString brandFieldHint(const velmora::platform::Translations &texts);

} // namespace velmora::pos
