/*
 * Picks the brand field's example: an unset or blank VELMORA_DEMO_BRAND gives the plain hint,
 * otherwise its trimmed value fills the second text's placeholder.
 */
#include "features/auth/BrandFieldHint.h"

#include "platform/i18n/Translations.h"
#include "platform/i18n/keys/flow.h"

using namespace velmora::platform;

namespace velmora::pos {

QString brandFieldHint(const Translations &texts)
{
    const QString demoBrand = qEnvironmentVariable("VELMORA_DEMO_BRAND").trimmed();
    if (demoBrand.isEmpty())
        return texts.t(tr::flowBrandHint);
    return texts.t(tr::flowBrandHintWithBrand).arg(demoBrand);
}

} // namespace velmora::pos
