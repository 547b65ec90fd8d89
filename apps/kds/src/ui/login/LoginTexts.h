#pragma once

#include <QString>

// The sign-in screen's fixed texts.
namespace kds::texts {

inline const QString kLogoTitle = QStringLiteral("Velmora KDS");
inline const QString kLogoSubtitle = QStringLiteral("Kitchen Display System");
inline const QString kBrandTitle = QStringLiteral("Restoran brendi");
inline const QString kBrandSubtitle = QStringLiteral("Mətbəx ekranı üçün brend adınızı yazın");
inline const QString kBrandLabel = QStringLiteral("Brend");
inline const QString kBrandHint = QStringLiteral("məs: harbour-demo");
inline const QString kContinue = QStringLiteral("DAVAM ET");
inline const QString kDefaultRestaurant = QStringLiteral("Restoran");
inline const QString kSignInTitle = QStringLiteral("Daxil ol");
inline const QString kEmailLabel = QStringLiteral("Email");
inline const QString kEmailHint = QStringLiteral("metbex@restoran.az");
inline const QString kPasswordLabel = QStringLiteral("Şifrə");
inline const QString kSignIn = QStringLiteral("GİRİŞ ET");
inline const QString kOtherBrand = QStringLiteral("Başqa brend seç");
inline const QString kBadEmail = QStringLiteral("Email düzgün deyil");
inline const QString kNoPassword = QStringLiteral("Şifrəni daxil edin");
inline const QString kSignInFailed = QStringLiteral("Giriş alınmadı");
inline const QString kStepPrefix = QStringLiteral("Addım ");
inline const QString kStepSuffix = QStringLiteral(" / 2");

} // namespace kds::texts
