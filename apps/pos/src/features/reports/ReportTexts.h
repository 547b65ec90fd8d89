/*
 * Holds the report pages' wording as inline constants, so the sources that include it share one
 * object per text. Some are whole labels; others are pieces to be joined with values and bring
 * their own leading or trailing space, so the joining code adds none. They live as long as the
 * program, which lets the hour presets keep references to them.
 */
#pragma once

#include <QString>

namespace velmora::pos {

// The report pages' fixed Azerbaijani texts, the same in every language.
namespace ReportTexts {

// A Qt date pattern rather than a text to show: 5 March at 14:07 becomes 05.03 14:07. The case
// matters, as MM is the month and mm the minutes.
inline const QString kStaffTimeWithDate = QStringLiteral("dd.MM HH:mm");
// The leading space parts it from the number in front, as in 12 sifariş.
inline const QString kOrdersSuffix = QStringLiteral(" sifariş");
inline const QString kNoSalesToday = QStringLiteral("Bu gün satış yoxdur");
inline const QString kPrintNoteLabel = QStringLiteral("Xüsusi qeyd");
inline const QString kPrintNoteHint = QStringLiteral("Çekin yuxarısında görsənir (istəyə bağlı)");
// The preset titles name no hours: the settings dialog writes those on a second line from its own
// table.
inline const QString kPresetWholeDay = QStringLiteral("Bütün gün");
inline const QString kPresetDaytime = QStringLiteral("Gündüz");
inline const QString kPresetMorningToNight = QStringLiteral("Səhər → Gecə");
inline const QString kPresetLongDay = QStringLiteral("Uzun gündüz");
inline const QString kPresetEveningShift = QStringLiteral("Axşam növbəsi");
inline const QString kPresetRestaurant = QStringLiteral("Restoran (adi)");
inline const QString kReportSettings = QStringLiteral("Hesabat parametrləri");
inline const QString kQuickChoice = QStringLiteral("Sürətli seçim");
inline const QString kManualHours = QStringLiteral("Ya da manual saat aralığı");
inline const QString kHourFrom = QStringLiteral("Başlanğıc");
inline const QString kHourTo = QStringLiteral("Son");
// Heading in the settings dialog; the print dialog uses kPrintNoteLabel.
inline const QString kNoteHeading = QStringLiteral("Xüsusi qeyd (çapda görsənir)");
inline const QString kNoteHint = QStringLiteral("Məs.: Növbətçi menecer — Aysel (istəyə bağlı)");
inline const QString kCancel = QStringLiteral("İmtina");
inline const QString kSave = QStringLiteral("Yadda saxla");
inline const QString kHintWholeDay = QStringLiteral("Bütün gün (defolt — istənilən saat)");
inline const QString kHintSameHours = QStringLiteral("Başlanğıc və son eyni ola bilməz");
// Stands between the two hours of an overnight window: 17 to 3 reads Gecə növbəsi: 17:00 → növbəti
// gün 03:00 (10 saat).
inline const QString kHintNextDay = QStringLiteral(" → növbəti gün ");
inline const QString kHintOvernight = QStringLiteral("Gecə növbəsi: ");
// Followed by the hours and their length, as in Aralıq: 09:00–23:00 (14 saat).
inline const QString kHintSameDay = QStringLiteral("Aralıq: ");
inline const QString kStaffTitle = QStringLiteral("Heyət performansı");
inline const QString kStaffSubtitle = QStringLiteral("Satış · aktiv vaxt · növbə");
inline const QString kRiskyTitle = QStringLiteral("Riskli əməliyyatlar");
inline const QString kRiskySubtitle = QStringLiteral("Silinmə · qiymət/ad dəyişikliyi");
inline const QString kKindDelete = QStringLiteral("Silmə");
inline const QString kKindPrice = QStringLiteral("Qiymət");
inline const QString kKindOther = QStringLiteral("Dəyişiklik");
inline const QString kRetry = QStringLiteral("Yenidən");
inline const QString kNoRisky = QStringLiteral("Riskli əməliyyat yoxdur");
// Ends in a colon and a space, so a detail can follow directly.
inline const QString kRiskyFailedPrefix = QStringLiteral("Yüklənmədi: ");
inline const QString kPreviousDay = QStringLiteral("Əvvəlki gün");
inline const QString kPickDate = QStringLiteral("Tarix seç");
inline const QString kNextDay = QStringLiteral("Sonrakı gün");
inline const QString kRefresh = QStringLiteral("Yenilə");
inline const QString kSalesTypesTitle = QStringLiteral("Satış üsulları");
inline const QString kZReportDateHelp = QStringLiteral("Z-Hesabat tarixi");

inline const QString kRiskyEntrySubtitle =
        QStringLiteral("Çekdən silinən məhsullar, qiymət/ad dəyişiklikləri — kim, nə vaxt, səbəb");
inline const QString kSettingsSaved = QStringLiteral("✓ Hesabat parametrləri yadda saxlanıldı");
inline const QString kSalesTypesSubtitle =
        QStringLiteral("Restoranda, al apar, çatdırılma və öz kanallarınız");

} // namespace ReportTexts

} // namespace velmora::pos
