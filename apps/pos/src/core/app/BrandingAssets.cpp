#include "BrandingAssets.h"

#include <QtGlobal>

void ensureBrandingAssets()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(branding);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace velmora::pos {

} // namespace velmora::pos
