/*
 * Gives the fixed error texts as inline functions that each return a QString. Limits and formats
 * are written out in the texts, so changing a limit elsewhere does not change what is said here.
 */
#pragma once

#include <QString>

// The catalog writes' fixed Azerbaijani error texts, as the editors show them.
namespace CatalogTexts {
inline QString notAllowed()
{
    return QStringLiteral("Menyunu dəyişmək üçün icazəniz yoxdur");
}
inline QString priceInvalid()
{
    return QStringLiteral("Qiymət 0 ilə 999 999.99 arasında, ən çox iki onluq rəqəmlə olmalıdır");
}
inline QString vatInvalid()
{
    return QStringLiteral("ƏDV 0 ilə 100 arasında olmalıdır");
}
// Repeats the limit of CatalogRepository::kMaxImageBytes by hand.
inline QString imageTooBig()
{
    return QStringLiteral("Şəkil 4 MB-dan kiçik olmalıdır");
}
inline QString imageUnsupported()
{
    return QStringLiteral("Yalnız JPEG, PNG və WebP şəkilləri yüklənə bilər");
}
inline QString noImageAddress()
{
    return QStringLiteral("Server cavabında URL tapılmadı");
}
} // namespace CatalogTexts
