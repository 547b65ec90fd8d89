#pragma once

#include <QString>
#include <QStringList>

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
} // namespace OrderText
