#pragma once

#include <QString>

namespace velmora::pos {

// The combo editor's fixed Azerbaijani texts, the same in every language the
// terminal offers (its other texts are in the text table).
namespace ComboText {
inline QString categoriesLoadFailedPrefix()
{
    return QStringLiteral("Kateqoriyalar yüklənmədi: ");
}
inline QString noCategories()
{
    return QStringLiteral("Hələ Kombo Kateqoriyası yoxdur. Əvvəlcə birini yarat.");
}
inline QString createCategory()
{
    return QStringLiteral("Yarat");
}
inline QString categoryLabel()
{
    return QStringLiteral("Kombo Kateqoriyası *");
}
inline QString newCategoryTip()
{
    return QStringLiteral("Yeni kateqoriya");
}
inline QString addPicture()
{
    return QStringLiteral("Şəkil əlavə et");
}
inline QString activeTitle()
{
    return QStringLiteral("Aktiv");
}
inline QString activeSubtitle()
{
    return QStringLiteral("POS-da satışda görsənir");
}
inline QString inactiveTitle()
{
    return QStringLiteral("Deaktiv");
}
inline QString inactiveSubtitle()
{
    return QStringLiteral("Solğun görsənir, klik etdikdə \"Qüvvədə deyil\" yazır");
}
inline QString productsLoadFailedPrefix()
{
    return QStringLiteral("Məhsullar yüklənmədi: ");
}
inline QString noProducts()
{
    return QStringLiteral("Hələ heç bir məhsul əlavə olunmayıb.\nƏvvəlcə \"Yeni məhsul\" yaradın.");
}
// Above a component whose product is no longer on sale here.
inline QString goneProduct()
{
    return QStringLiteral("Satışda deyil");
}
} // namespace ComboText

} // namespace velmora::pos
