/*
 * Gives the integration screens their fixed wording as shared string constants; being inline, each
 * is one object for the whole program however many files include it. Some are complete sentences,
 * others are fragments meant to be joined with a value, and these carry their own space at the
 * joining end. Many come in pairs for the two states of a switch, so a change to one side usually
 * calls for a look at the other.
 */
#pragma once

#include <QString>

namespace velmora::pos {

// The integrations' fixed Azerbaijani texts, the same in every language: the
// hub's fiscal switch and bot card, the fiscal statuses, the platform settings
// and the bot screens. The rest comes from the text table.
namespace IntegrationsTexts {

// The hub.
inline const QString kEkassaSwitch = QStringLiteral("E-Kassa istifadə et");
// The two lines state the effect of the switch: on, the payment receipt waits for the fiscal ID;
// off, the receipt comes out at once and has no fiscal ID. They have to change together with that
// behaviour.
inline const QString kEkassaOn = QStringLiteral("Aktiv — ödəniş çekində fiskal ID gözlənilir");
inline const QString kEkassaOff = QStringLiteral("Söndürülü — çek dərhal çıxır (fiskal ID yox)");
inline const QString kNoticesSection = QStringLiteral("BİLDİRİŞLƏR");
inline const QString kBotTitle = QStringLiteral("Bot sistemi");
inline const QString kBotSub =
        QStringLiteral("WhatsApp bildirişləri — məhsul silinməsi və sifariş ləğvi");
inline const QString kBotBadge = QStringLiteral("YENİ");
// Ends in a space, so the error message can follow directly.
inline const QString kErrorPrefix = QStringLiteral("Xəta: ");

// The fiscal statuses.
inline const QString kStatusSent = QStringLiteral("Göndərildi");
inline const QString kStatusPending = QStringLiteral("Gözləyir");
inline const QString kStatusFailed = QStringLiteral("Uğursuz");

// A platform's settings.
inline const QString kIntegrationSuffix = QStringLiteral(" inteqrasiyası");
inline const QString kHeaderLine = QStringLiteral("API açarını platforma admin panelindən alın");
inline const QString kActive = QStringLiteral("Aktiv");
inline const QString kActiveOn = QStringLiteral("Bu platformadan sifarişlər qəbul olunur.");
// Tells the user that a platform switched off has its webhooks ignored, not queued for later.
inline const QString kActiveOff =
        QStringLiteral("Platforma söndürülüb. Webhook-lar ignore edilir.");
inline const QString kApiCard = QStringLiteral("API məlumatları");
inline const QString kApiKey = QStringLiteral("API açarı");
inline const QString kApiKeySample = QStringLiteral("sk_live_xxxxxxxxxxxxxxxx");
// This prefix and the suffix below enclose the stored key's display: with "abc" between them they
// read "Saxlanılıb: abc (boş qoyaraq saxla)". The suffix says that leaving the field empty keeps
// the stored key, so an empty field must not be taken as a wish to delete it.
inline const QString kStoredPrefix = QStringLiteral("Saxlanılıb: ");
inline const QString kKeepEmpty = QStringLiteral(" (boş qoyaraq saxla)");
inline const QString kVenueId = QStringLiteral("Venue ID");
inline const QString kVenueHint = QStringLiteral("Platformada restoran identifikatoru");
inline const QString kSecret = QStringLiteral("Webhook secret");
inline const QString kSecretHint = QStringLiteral("HMAC signature secret");
inline const QString kWebhookLabel = QStringLiteral("Webhook URL (platformaya verin):");
inline const QString kCopy = QStringLiteral("Kopyala");
inline const QString kWebhookCopied = QStringLiteral("Webhook URL kopyalandı");
// A dash for the place of an address when there is none to show.
inline const QString kNoAddress = QStringLiteral("—");
inline const QString kMenuLabel = QStringLiteral("Menyu URL-i (platforma menyunu buradan oxuyur):");
inline const QString kMenuPress = QStringLiteral("Göstərmək üçün düyməni basın");
inline const QString kMenuShow = QStringLiteral("Göstər");
inline const QString kEllipsis = QStringLiteral("...");
// Warns on the button itself that the old URL dies; the question further down, kRenewText, says
// the same at more length.
inline const QString kMenuRenew = QStringLiteral("Tokeni yenilə (köhnə URL ölür)");
inline const QString kMenuCopied = QStringLiteral("Menyu URL kopyalandı");
inline const QString kFlowCard = QStringLiteral("İş axını");
// The trial pair is worded the opposite way round from the other switches: on means that incoming
// orders are only logged and none is created, while off is the live mode, in which they become
// real orders. Swapping the two texts would mislead the user about which state touches the
// restaurant's data.
inline const QString kDryRunOnTitle = QStringLiteral("Sınaq rejimi — AÇIQ");
// The pieces are joined by the compiler into one string, so the space at the end of a piece is
// what keeps the words apart.
inline const QString kDryRunOnText = QStringLiteral(
        "Gələn sifarişlər YALNIZ qeydə alınır — sifariş YARADILMIR, baza toxunulmur. İlk "
        "sifarişlərin düzgün gəldiyini jurnaldan yoxlayın.");
inline const QString kDryRunOffTitle = QStringLiteral("CANLI rejim");
inline const QString kDryRunOffText = QStringLiteral(
        "Gələn sifarişlər birbaşa sifariş kimi yaradılır. Yalnız jurnalda hər şeyin düzgün "
        "olduğunu gördükdən sonra açın.");
// On, a new order goes straight to the PREPARING status; off, a manager accepts each order by
// hand. The button name quoted in the second text has to match the label the manager sees.
inline const QString kAutoAccept = QStringLiteral("Avto-qəbul");
inline const QString kAutoAcceptOn =
        QStringLiteral("Yeni sifariş dərhal PREPARING statusuna keçir.");
inline const QString kAutoAcceptOff =
        QStringLiteral("Manager hər sifariş üçün əl ilə \"Qəbul et\" basır.");
// Goes before the number, with kMinutes after it: for 20 the line reads "Hazırlanma vaxtı: 20
// dəq".
inline const QString kPrepTitle = QStringLiteral("Hazırlanma vaxtı: ");
inline const QString kMinutes = QStringLiteral(" dəq");
inline const QString kPrepLine = QStringLiteral("Müştəri-üzü platformada göstərilən ETA");
// The test lines end in a separator, to be followed by one of the ages below: with 5 and
// kMinutesAgo the line reads "Son test uğurlu · 5 dəq əvvəl". kJustNow stands alone, without a
// number, so it has no leading space.
inline const QString kTestOk = QStringLiteral("Son test uğurlu · ");
inline const QString kTestFailed = QStringLiteral("Son test uğursuz · ");
inline const QString kJustNow = QStringLiteral("indicə");
inline const QString kMinutesAgo = QStringLiteral(" dəq əvvəl");
inline const QString kHoursAgo = QStringLiteral(" saat əvvəl");
inline const QString kDaysAgo = QStringLiteral(" gün əvvəl");
inline const QString kTestButton = QStringLiteral("Bağlantını test et");
inline const QString kSave = QStringLiteral("Yadda saxla");
inline const QString kSaving = QStringLiteral("Saxlanılır...");
inline const QString kLoadFailed = QStringLiteral("Yüklənmədi: ");
inline const QString kSaveFailed = QStringLiteral("Saxlama xətası: ");
inline const QString kTestFailedPrefix = QStringLiteral("Test xətası: ");
inline const QString kMenuFailed = QStringLiteral("Menyu URL alınmadı: ");
inline const QString kRenewFailed = QStringLiteral("Yenilənmədi: ");
inline const QString kSaved = QStringLiteral("Yadda saxlandı");
inline const QString kTick = QStringLiteral("✓ ");
inline const QString kCross = QStringLiteral("✗ ");
inline const QString kRenewTitle = QStringLiteral("Tokeni yeniləmək?");
// Announces that the old URL stops at once and that the menu will not be read until the new one is
// entered in the platform's panel. The user decides on this text, so it has to stay true to what
// renewing does.
inline const QString kRenewText = QStringLiteral(
        "Köhnə URL DƏRHAL işləməyəcək. Yeni URL-i platforma panelində də yeniləməlisiniz, əks "
        "halda menyu oxunmayacaq.");
inline const QString kRenewCancel = QStringLiteral("İmtina");
inline const QString kRenewYes = QStringLiteral("Yenilə");
inline const QString kRenewed = QStringLiteral("Token yeniləndi — platformada da yeniləyin");

// The bot.
inline const QString kBotCardTitle = QStringLiteral("WhatsApp bildirişləri");
inline const QString kBotCardLine =
        QStringLiteral("Aktiv olduqda mühüm əməliyyatlar üçün bildiriş alacaqsınız:");
inline const QString kBotBulletDelete = QStringLiteral("• Sifarişdən məhsul silinməsi (səbəblə)");
inline const QString kBotBulletVoid = QStringLiteral("• Sifarişin ləğvi (səbəblə)");
inline const QString kBotKey = QStringLiteral("Bot API açarı");
inline const QString kBotKeyHint = QStringLiteral("Bot xidmətindən aldığınız açar");
inline const QString kBotPhone = QStringLiteral("Bildiriş nömrəsi");
inline const QString kBotPhoneHint = QStringLiteral("+994...");
inline const QString kBotTest = QStringLiteral("Test mesajı göndər");
inline const QString kBotTesting = QStringLiteral("Göndərilir...");
// Tells the user that the test sends a real message with the current key and number, and that a
// used-up quota shows up as an error.
inline const QString kBotNote = QStringLiteral(
        "Cari açar və nömrə ilə WhatsApp-a real test mesajı göndərir. Kvota bitibsə xəta gəlir.");
// The tick is part of this text, unlike kSaved, so putting kTick before it would show two.
inline const QString kBotSaved = QStringLiteral("✓ Bot sistemi tənzimləndi");
inline const QString kBotTestSent = QStringLiteral("✅ Test mesajı göndərildi — WhatsApp-a baxın");
// Meant to go before a reason, as in "❌ Test göndərilmədi" with the text below. kBotServerError
// already has its own cross and must not be given this prefix as well.
inline const QString kBotTestFailedPrefix = QStringLiteral("❌ ");
inline const QString kBotTestNotSent = QStringLiteral("Test göndərilmədi");
inline const QString kBotServerError = QStringLiteral("❌ Server xətası: ");

} // namespace IntegrationsTexts

} // namespace velmora::pos
