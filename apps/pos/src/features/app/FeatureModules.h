#pragma once

#include "features/module/FeatureModule.h"

#include <memory>
#include <vector>

namespace velmora::uikit {
class NetworkImageLoader;
}

namespace velmora::pos {

class PicturePicker;
struct FeatureServices;
struct FrameServices;

// The terminal's feature modules, in the order they are installed; those that
// need the frame's services get them from `services`, those that need the
// program's from `program`; the catalog editors pick pictures with
// `pictures`; every screen that draws pictures loads them with
// `pictureLoader`. All of them outlive the modules and their pages.
std::vector<std::unique_ptr<FeatureModule>>
featureModules(const FrameServices &services, const FeatureServices &program,
               PicturePicker &pictures, velmora::uikit::NetworkImageLoader &pictureLoader);

} // namespace velmora::pos
