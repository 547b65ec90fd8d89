#pragma once

#include <QString>
#include <QStringList>

namespace velmora::pos {

// The line deletion's fixed Azerbaijani texts: the same in every language the
// terminal offers, so the reason stored and sent reads the same everywhere.
namespace OrderText {
inline QString deletionTitle()
{
    return QStringLiteral("Silmə səbəbi");
}
// The fixed reasons, in the order shown.
inline QStringList deletionReasons()
{
    return {QStringLiteral("Müştəri fikir dəyişdi"), QStringLiteral("Səhvən əlavə edildi"),
            QStringLiteral("Stokda yoxdur"), QStringLiteral("Qiymət xətası"),
            QStringLiteral("Müştəri tərk etdi")};
}
inline QString otherReason()
{
    return QStringLiteral("Digər...");
}
inline QString customReasonHint()
{
    return QStringLiteral("Səbəbi qeyd edin...");
}
inline QString cancel()
{
    return QStringLiteral("Ləğv et");
}
inline QString remove()
{
    return QStringLiteral("Sil");
}
// The void reasons' values (what a chip puts in the field), whatever the
// language the chips are shown in.
inline QString voidCustomerRefused()
{
    return QStringLiteral("Müştəri imtina etdi");
}
inline QString voidWrongOrder()
{
    return QStringLiteral("Sifariş səhv yazılıb");
}
inline QString voidOutOfStock()
{
    return QStringLiteral("Məhsul bitib");
}
inline QString voidQuality()
{
    return QStringLiteral("Keyfiyyət problemi");
}
inline QString voidTest()
{
    return QStringLiteral("Test sifarişi");
}
inline QString voidOther()
{
    return QStringLiteral("Digər");
}

// The order history screen: fixed Azerbaijani texts in every language.
namespace History {
inline QString title()
{
    return QStringLiteral("Sifariş tarixçəsi");
}
inline QString today()
{
    return QStringLiteral("Bu günün sifarişləri");
}
inline QString chosenDay()
{
    return QStringLiteral("Seçilmiş gün");
}
inline QString all()
{
    return QStringLiteral("Hamısı");
}
inline QString paidFilter()
{
    return QStringLiteral("Ödənilmiş");
}
inline QString voidFilter()
{
    return QStringLiteral("Ləğv edilmiş");
}
inline QString ordersFigure()
{
    return QStringLiteral("Sifariş");
}
inline QString paidFigure()
{
    return QStringLiteral("Ödənilmiş");
}
inline QString voidFigure()
{
    return QStringLiteral("Ləğv");
}
inline QString revenueFigure()
{
    return QStringLiteral("Cəmi gəlir");
}
inline QString emptyTitle()
{
    return QStringLiteral("Sifariş tapılmadı");
}
inline QString emptyBody()
{
    return QStringLiteral("Bu tarix üçün heç bir sifariş yoxdur");
}
inline QString paidStatus()
{
    return QStringLiteral("ÖDƏNİLDİ");
}
inline QString voidStatus()
{
    return QStringLiteral("LƏĞV");
}
inline QString openStatus()
{
    return QStringLiteral("AÇIQ");
}
inline QString dineIn()
{
    return QStringLiteral("Restoranda");
}
inline QString takeaway()
{
    return QStringLiteral("Götür");
}
inline QString delivery()
{
    return QStringLiteral("Çatdırılma");
}
inline QString express()
{
    return QStringLiteral("Ekspres");
}
inline QString tablePrefix()
{
    return QStringLiteral("Masa ");
}
// The floor whose name a table label leaves out.
inline QString mainFloor()
{
    return QStringLiteral("Salon");
}
inline QString waiterPrefix()
{
    return QStringLiteral("Ofisiant: ");
}
} // namespace History
} // namespace OrderText

} // namespace velmora::pos
