#pragma once

namespace velmora::pos {

// Registers the program icon resource of the static library (once); call
// before loading ":/assets/branding/app-icon.png".
void ensureBrandingAssets();

} // namespace velmora::pos
