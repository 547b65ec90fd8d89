/*
 * Turns two build-time macros into strings; QStringLiteral requires both to be literals.
 */
#include "PrintBrand.h"

namespace velmora::printing {

QString PrintBrand::makerDomain()
{
    return QStringLiteral(VELMORA_MAKER_DOMAIN);
}

QString PrintBrand::fiscalCheckHost()
{
    return QStringLiteral(VELMORA_FISCAL_CHECK_HOST);
}

} // namespace velmora::printing
