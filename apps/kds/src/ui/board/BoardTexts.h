#pragma once

#include <QString>

// The board's and the order card's fixed Azerbaijani texts, spelled once.
namespace kds::boardtexts {

// Stages and the card's main button.
inline const QString kStageNew = QStringLiteral("YENİ");
inline const QString kStagePreparing = QStringLiteral("HAZIRLANIR");
inline const QString kStageReady = QStringLiteral("HAZIR");
inline const QString kStageServed = QStringLiteral("VERİLDİ");
inline const QString kStageActive = QStringLiteral("AKTİV");
inline const QString kActionStart = QStringLiteral("BAŞLA");
inline const QString kActionReady = QStringLiteral("HAZIR");
inline const QString kActionServed = QStringLiteral("VERİLDİ");
inline const QString kActionContinue = QStringLiteral("DAVAM");
inline const QString kAwaitingPayment = QStringLiteral("ÖDƏNİŞ GÖZLƏNİLİR");
inline const QString kLatePrefix = QStringLiteral("⚠ GECİKİR — ");
inline const QString kAttentionPrefix = QStringLiteral("⏱ DİQQƏT — ");
inline const QString kLateTag = QStringLiteral("GECİKİR");

// Sources.
inline const QString kWolt = QStringLiteral("Wolt");
inline const QString kBoltFood = QStringLiteral("Bolt Food");
inline const QString kYandexFood = QStringLiteral("Yandex Food");
inline const QString kQrMenu = QStringLiteral("QR Menyu");
inline const QString kOnlinePrefix = QStringLiteral("ONLAYN — ");
inline const QString kCourierTakes = QStringLiteral("🚚 Kuryer aparır");
inline const QString kCustomerTakes = QStringLiteral("🛍 Müştəri götürür");

// Header and lines.
inline const QString kReceiptPrefix = QStringLiteral("Çek №");
inline const QString kTablePrefix = QStringLiteral("Stol ");
inline const QString kTakeaway = QStringLiteral("Götür");
inline const QString kDelivery = QStringLiteral("Çatdırılma");
inline const QString kNoPlace = QStringLiteral("—");
inline const QString kWaiterPrefix = QStringLiteral("Ofisiant: ");
inline const QString kOtherCategory = QStringLiteral("DİGƏR");
inline const QString kLineCancelled = QStringLiteral("LƏĞV");
inline const QString kLineReady = QStringLiteral("HAZIR");
inline const QString kQuantitySign = QStringLiteral("×");
inline const QString kLineNotePrefix = QStringLiteral("⚠ ");

// The board.
inline const QString kTabAll = QStringLiteral("Bütün çəklər");
inline const QString kTabPreparing = QStringLiteral("Hazırlanır");
inline const QString kTabDelayed = QStringLiteral("Gecikən");
inline const QString kTabReady = QStringLiteral("Hazır");
inline const QString kAllKitchens = QStringLiteral("Bütün mətbəxlər");
inline const QString kStopList = QStringLiteral("Stop siyahısı");
inline const QString kOnline = QStringLiteral("Onlayn");
inline const QString kOffline = QStringLiteral("Oflayn");
inline const QString kSoundOn = QStringLiteral("Səs aç");
inline const QString kSoundOff = QStringLiteral("Səs bağlıdır");
inline const QString kMenu = QStringLiteral("Menyu");
inline const QString kSettings = QStringLiteral("Tənzimləmələr");
inline const QString kSignOut = QStringLiteral("Çıxış");
inline const QString kEmptyTitle = QStringLiteral("Bu siyahıda sifariş yoxdur");
inline const QString kEmptyHint = QStringLiteral("Yeni sifariş gəldikdə avtomatik göstəriləcək");
inline const QString kRemoveTitle = QStringLiteral("Lövhədən çıxarılsın?");
inline const QString kRemoveTextBefore = QStringLiteral("Sifariş ");
inline const QString kRemoveTextAfter = QStringLiteral(
        " YALNIZ mətbəx lövhəsindən çıxarılacaq. Sifariş silinmir — kassada (Sifarişlər) normal "
        "davam edir.");
inline const QString kRemoveNo = QStringLiteral("İmtina");
inline const QString kRemoveYes = QStringLiteral("Lövhədən çıxar");

} // namespace kds::boardtexts
