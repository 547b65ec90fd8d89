/*
 * Holds the print centre's fixed wording as shared QString constants, together with one date
 * format. Many entries are whole labels or messages, while others are fragments that code joins
 * with a number, a name or an error text. In those fragments the spaces, colons and brackets at
 * the edges are part of the result, so trimming them changes what the user reads. The constants
 * are inline, so the source files that include this header share one object for each. The letters
 * are written directly in the source, which must therefore be compiled as UTF-8.
 */
#pragma once

#include <QString>

namespace velmora::pos {

// The print centre's fixed Azerbaijani texts, the same in every language.
namespace PrintCenterTexts {

// These three label the tabs at indexes 4 to 6, after four labels that come from the translations.
inline const QString kTabServices = QStringLiteral("Xidmətlər");
inline const QString kTabEvents = QStringLiteral("Jurnal");
inline const QString kTabReports = QStringLiteral("Hesabatlar");

// The printing method.
inline const QString kMethodTitle = QStringLiteral("Çap üsulu");
// Names the same three replacements as kMethodTextSub below, so the two texts have to be changed
// together.
inline const QString kMethodExplain =
        QStringLiteral("Köhnə üsulda azərbaycan hərfləri əvəz olunur (Ə → E, ş → s, İ → I). "
                       "Yeni üsulda hərflər olduğu kimi çıxır.");
inline const QString kMethodText = QStringLiteral("Köhnə üsul");
inline const QString kMethodTextSub = QStringLiteral("Ə → E, ş → s, İ → I");
inline const QString kMethodRaster = QStringLiteral("Yeni üsul");
inline const QString kMethodRasterSub = QStringLiteral("Ə, ş, İ olduğu kimi");
// The test button's resting label; kRasterSending takes its place while a print is under way, and
// setSending puts this one back.
inline const QString kRasterTest = QStringLiteral("Yeni üsulla test çap et");
inline const QString kRasterSending = QStringLiteral("Göndərilir…");
// Shown when the hardware configuration gives no target, before anything is sent.
inline const QString kNoMainPrinter = QStringLiteral("Əsas printer marşrutu təyin edilməyib.");
inline const QString kRasterSent = QStringLiteral("Raster test çeki göndərildi ✓");
// For a test that ran but reported false. It sends the user to the journal because there is no
// failure text to show in that case.
inline const QString kRasterFailed = QStringLiteral("Test çap alınmadı — jurnalı yoxla.");
// The failure's own message is appended directly, so the colon and the space at the end are the
// separator.
inline const QString kRasterError = QStringLiteral("Raster xətası: ");
inline const QString kRasterLabel = QStringLiteral("Raster test çap");

// The printer services.
inline const QString kFailedSuffix = QStringLiteral(" çap ÇIXMADI");
inline const QString kRetryAll = QStringLiteral("Hamısını təkrar göndər");
inline const QString kToolsHeading = QStringLiteral("Printer alətləri");
inline const QString kResetTitle = QStringLiteral("Printeri sıfırla");
inline const QString kResetSub = QStringLiteral("İlişib qalıbsa təmizləyir");
inline const QString kCheckTitle = QStringLiteral("Hamısını yoxla");
inline const QString kCheckSub = QStringLiteral("Bütün printerlərə əlaqə testi");
inline const QString kFeedTitle = QStringLiteral("Kağız ver");
inline const QString kFeedSub = QStringLiteral("Kağızı irəli sürür");
inline const QString kCutTitle = QStringLiteral("Kağızı kəs");
inline const QString kCutSub = QStringLiteral("Kəsim əmri göndərir");
inline const QString kCheckHeading = QStringLiteral("Yoxlama nəticəsi");
inline const QString kReachable = QStringLiteral("əlaqə var");
inline const QString kUnreachable = QStringLiteral("ƏLAQƏ YOXDUR");
// Ends in a space and reads as unfinished ("the last ...") until a number is appended.
inline const QString kJournalHeading = QStringLiteral("Çap jurnalı — son ");
inline const QString kClear = QStringLiteral("Təmizlə");
inline const QString kReprint = QStringLiteral("Yenidən çap et");
inline const QString kNoPrints = QStringLiteral("Hələ çap edilməyib.");
inline const QString kNoPrinter = QStringLiteral("Heç bir printer təyin olunmayıb.");
inline const QString kCashier = QStringLiteral("Kassa");
inline const QString kMainKitchen = QStringLiteral("Mətbəx (əsas)");
inline const QString kAskReset = QStringLiteral("Hansı printer sıfırlansın?");
inline const QString kAskFeed = QStringLiteral("Hansı printerə kağız verilsin?");
inline const QString kAskCut = QStringLiteral("Hansı printer kəssin?");
// This and kResetDown continue a sentence that starts with other text. This one brings its own
// space, while the next attaches its colon directly.
inline const QString kResetDone = QStringLiteral(" sıfırlandı.");
inline const QString kResetDown = QStringLiteral(": əlaqə yoxdur.");
inline const QString kFed = QStringLiteral("Kağız verildi.");
inline const QString kCut = QStringLiteral("Kəsildi.");
inline const QString kNoConnection = QStringLiteral("Əlaqə yoxdur.");
inline const QString kReprinted = QStringLiteral("Yenidən çap edildi.");
inline const QString kReprintFailed = QStringLiteral("Çap alınmadı.");
inline const QString kNoFailed = QStringLiteral("Uğursuz çap yoxdur.");
// Follows a count in the same way as kFailedSuffix, with the space already in front.
inline const QString kRetriedSuffix = QStringLiteral(" çap təkrar göndərildi.");
inline const QString kRetryFailed = QStringLiteral("Təkrar cəhd alınmadı — printeri yoxlayın.");
inline const QString kCheckFailed = QStringLiteral("Printerləri yoxlamaq alınmadı.");
// When a journal entry was printed.
inline const QString kJournalTime = QStringLiteral("dd.MM HH:mm:ss");

// The print events.
inline const QString kEventsTitle = QStringLiteral("Bu günün çapları — bütün terminallar");
// Prefix and suffix enclose a number: with 2 between them the line reads "⚠ 2 sifarişdə eyni
// stansiyaya TƏKRAR çap var".
inline const QString kDupPrefix = QStringLiteral("⚠ ");
inline const QString kDupSuffix = QStringLiteral(" sifarişdə eyni stansiyaya TƏKRAR çap var");
inline const QString kNoDup = QStringLiteral("Dublikat aşkarlanmayıb");
inline const QString kEventsFailed = QStringLiteral("Jurnal yüklənmədi.");
inline const QString kNoEvents = QStringLiteral("Bu gün çap qeydi yoxdur");
// The two spaces in front set the mark off from the text it is appended to.
inline const QString kDupMark = QStringLiteral("  ⚠ DUBLİKAT");
// The number follows the sign directly, as in " · №12". The leading dot separates it from earlier
// text, so it is not meant to open a line.
inline const QString kNumberMark = QStringLiteral(" · №");
// Can open a line, having no separator in front, whereas kPrinterPrefix starts with a dot and
// continues one.
inline const QString kDevicePrefix = QStringLiteral("🖥 ");
inline const QString kPrinterPrefix = QStringLiteral(" · 🖨 ");

// The day report.
inline const QString kReportsTitle = QStringLiteral("Hesabatlar üçün printer marşrutu");
// Teaches the user the target syntax: a network: or system: prefix, with "|" between several
// printers. The wording must stay in step with what the target field accepts, as must kTargetHint
// and kNoReportPrinter, which show the same forms. It also promises the main cashier printer when
// the field is empty.
inline const QString kReportsExplain = QStringLiteral(
        "Gün sonu (Z-report) çap ediləcək printeri seçin. Boş qalarsa əsas kassa printeri "
        "istifadə olunur. Çoxlu printer üçün \"|\" ilə ayırın (məs: "
        "network:192.168.1.10:9100 | system:XP-80C).");
inline const QString kTargetLabel = QStringLiteral("Printer marşrutu");
inline const QString kTargetHint = QStringLiteral("məs: network:192.168.1.10:9100");
inline const QString kSave = QStringLiteral("Saxla");
inline const QString kKnownPrinters = QStringLiteral("Mövcud printerlər (klik ilə seç):");
inline const QString kTodayReport = QStringLiteral("Bugünkü gün sonu hesabatı");
inline const QString kPrintNow = QStringLiteral("İndi çap et");
inline const QString kPrinting = QStringLiteral("Çap edilir...");
inline const QString kReportNote =
        QStringLiteral("Bu düymə cari günün satış xülasəsini seçilmiş printerə göndərir. Serverdən "
                       "canlı data çəkilir (Manager Analitika endpoint-i).");
inline const QString kTargetSaved = QStringLiteral("✓ Hesabat printeri saxlanıldı");
// Ends in a colon and a space, ready for an error text to be appended.
inline const QString kErrorPrefix = QStringLiteral("Xəta: ");
inline const QString kNoReportPrinter =
        QStringLiteral("Printer seçilməyib — üstdəki xanaya network:IP:PORT və ya system:AD yazın");
// Leaves its bracket open, so the code that appends the detail also has to add the closing one.
inline const QString kReportPrintedPrefix = QStringLiteral("✓ Hesabat çap edildi (");
inline const QString kReportFailed = QStringLiteral("✗ Çap uğursuz — printer əlçatan deyil");
inline const QString kReportLabel = QStringLiteral("Gün sonu hesabatı");

// The trigger chips of the print events.
inline const QString kTriggerLocalSend = QStringLiteral("Lokal göndərmə");
// These chips are short names for what set off a print, written without punctuation so that each
// can stand alone.
inline const QString kTriggerRealtime = QStringLiteral("Şəbəkə hadisəsi");
inline const QString kTriggerMasterWaiter = QStringLiteral("Ofisiant çapı (master)");
inline const QString kTriggerReprint = QStringLiteral("Təkrar çap");
inline const QString kTriggerCancel = QStringLiteral("Ləğv çeki");
inline const QString kTriggerReceipt = QStringLiteral("Ödəniş çeki");
inline const QString kTriggerTest = QStringLiteral("Sınaq");

// The day report's rows.
inline const QString kRowPaidOrders = QStringLiteral("Sifariş sayı");
inline const QString kRowSales = QStringLiteral("Cəm satış");
inline const QString kRowAverage = QStringLiteral("Orta çek");
inline const QString kRowCash = QStringLiteral("Nəğd ödəniş");
inline const QString kRowCard = QStringLiteral("POS terminal");
inline const QString kRowDiscount = QStringLiteral("Endirim");
inline const QString kRowVoidCount = QStringLiteral("Ləğv sayı");
inline const QString kRowVoidAmount = QStringLiteral("Ləğv məbləği");
inline const QString kRowExpenses = QStringLiteral("Xərclər");
inline const QString kRowProfit = QStringLiteral("MƏNFƏƏT");
// The leading space separates the currency from the amount: "12.50" becomes "12.50 AZN".
inline const QString kCurrencySuffix = QStringLiteral(" AZN");

// The raster test page.
inline const QString kTestHeading = QStringLiteral("RASTER TEST");
inline const QString kTestProduct = QStringLiteral("Velmora 2.0");
inline const QString kTestCapitals = QStringLiteral("Ə Ş İ Ğ Ü Ö Ç");
inline const QString kTestSmall = QStringLiteral("ə ş i ğ ü ö ç ı");
// The sample lines use the special letters inside ordinary words, at the start as in "Şirniyyat"
// and "İçkilər" and in the middle as in "yeməkləri". They are fixed texts and do not come from an
// order.
inline const QString kTestLine1 = QStringLiteral("Şirniyyat x1");
inline const QString kTestLine2 = QStringLiteral("İçkilər x2");
inline const QString kTestLine3 = QStringLiteral("Ət yeməkləri x1");
inline const QString kTestWaiter = QStringLiteral("Ofisiant: Günel Əliyeva");
inline const QString kTestTable = QStringLiteral("Masa: 5 · Terras 1");
// Tells the reader how to judge the page: the raster method works if every letter with a diacritic
// can be read correctly. The check is made by eye on the paper, since a successful send says
// nothing about the glyphs.
inline const QString kTestFooter =
        QStringLiteral("Bütün diakritik hərflər düzgün oxunursa raster işləyir.");

} // namespace PrintCenterTexts

} // namespace velmora::pos
