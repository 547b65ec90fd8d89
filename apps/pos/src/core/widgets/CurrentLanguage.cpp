/*
 * Keeps one language object that is never deleted and emits changed only after storing a different
 * code.
 */
#include "core/widgets/CurrentLanguage.h"

CurrentLanguage &CurrentLanguage::instance()
{
    static CurrentLanguage *language = new CurrentLanguage;
    return *language;
}

void CurrentLanguage::setCode(const QString &code)
{
    if (code == m_code)
        return;
    m_code = code;
    emit changed();
}
