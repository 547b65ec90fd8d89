#include "BrandingAssets.h"

#include <QtGlobal>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void registerBrandingResource()
{
    Q_INIT_RESOURCE(branding);
}

namespace velmora::pos {

void ensureBrandingAssets()
{
    static const bool registered = [] {
        registerBrandingResource();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace velmora::pos
