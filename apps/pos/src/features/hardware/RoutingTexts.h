/*
 * Holds the wording of the print routing screen as shared string constants, with no logic of its
 * own. The constants run by topic: printers and the network scan, waiter printing, order history
 * buttons, stations, category routing, the target editor and the warning after saving. Some are
 * whole sentences, while others are fragments that start or end with a space, a colon or an open
 * bracket and need a value beside them. Several help texts quote button labels or state printing
 * rules, so a change to a label or to the routing has to be carried into them too.
 */
#pragma once

#include <QString>

namespace velmora::pos {

// The print routing screen's texts: fixed Azerbaijani, the same in every
// language.
namespace RoutingTexts {

// inline gives each constant one object for the whole program, however many files include the
// header. QStringLiteral builds the UTF-16 data at compile time, so the compiler has to read this
// file as UTF-8 or the Azerbaijani letters come out wrong.
inline const QString kTitle = QStringLiteral("Çap Marşrutlaşdırma");
inline const QString kSave = QStringLiteral("Yadda saxla");
inline const QString kSaved = QStringLiteral("Çap marşrutu yadda saxlanıldı ✓");
inline const QString kErrorPrefix = QStringLiteral("Xəta: ");

inline const QString kPrintersSection = QStringLiteral("Printerlər");
// The pieces of a wrapped literal are joined with nothing between them, so each break needs its
// own trailing space or newline, or two words run together. The text promises that a blank field
// means the main (cash desk) printer and that one broken printer does not stop the others.
inline const QString kPrintersHelp = QStringLiteral(
        "Sifariş TƏSDİQLƏNƏNDƏ KOT Mətbəx printerinə çıxır. ÖDƏNİŞ ediləndə çek əsas (Kassa) "
        "printerə çıxır. Hər sahə üçün \"Test\" ilə yoxlayın. Boş = əsas (kassa) printer.\n\n"
        "💡 PARALEL ÇAP: sahəyə \"+\" düyməsi ilə bir neçə printer əlavə etmək olar (məs. Kabab "
        "stansiyası + Əsas mətbəx nüsxəsi). Eyni bilet bütün seçilmiş printerlərə eyni anda "
        "çıxır. Biri sınsa digərləri işləyir.");
inline const QString kKitchenTitle = QStringLiteral("Mətbəx printeri (KOT)");
// Made to be followed by the main printer's name, or by kMainNone when there is none. The gaps
// between the parts come from the trailing space here and the two leading spaces of kMainWhere.
inline const QString kMainNotice = QStringLiteral("Əsas (kassa) printer: ");
inline const QString kMainNone = QStringLiteral("SEÇİLMƏYİB");
inline const QString kMainWhere = QStringLiteral("  (Tənzimləmələr → Printer & Kassa qutusu)");
// Warns that the cash desk and the kitchen share one printer, so payment receipts would come out
// in the kitchen.
inline const QString kSameWarning = QStringLiteral(
        "⚠ DİQQƏT: Kassa və Mətbəx printeri EYNİDİR — ödəniş çeki mətbəxdən çıxacaq!");
inline const QString kScan = QStringLiteral("Şəbəkədə printer axtar");
inline const QString kScanning = QStringLiteral("Axtarılır...");
// Needs a count in front: 3 gives "3 printer tapıldı (sistem + şəbəkə)". It speaks of system and
// network printers together, while kScanFound speaks of network printers alone.
inline const QString kFoundCount = QStringLiteral(" printer tapıldı (sistem + şəbəkə)");
// Port 9100 is also written out in kGuideNetwork and kTargetHint; the three have to agree.
inline const QString kScanNone = QStringLiteral("Şəbəkədə printer tapılmadı (port 9100).");
inline const QString kScanFound = QStringLiteral(" şəbəkə printeri tapıldı ✓");
// Leaves its bracket open, so whoever uses it has to add the count and the closing bracket.
inline const QString kNetworkHead = QStringLiteral("Şəbəkədə tapılan printerlər (");
// Quotes the label in kInstall, so the two have to change together.
inline const QString kNetworkNote =
        QStringLiteral("\"Quraşdır\" ilə çap xidmətinə (CUPS) əlavə et → sonra sistem "
                       "printerləri arasında görünür");
inline const QString kInstall = QStringLiteral("Quraşdır");
inline const QString kInstalling = QStringLiteral("Quraşır...");
inline const QString kInstalled = QStringLiteral("Quraşdı");
inline const QString kNoIp = QStringLiteral("IP oxuna bilmədi: ");
inline const QString kNameTitle = QStringLiteral("Printer adı");
inline const QString kNameNote =
        QStringLiteral("Bu ad çap xidmətində (CUPS) görünəcək (dəyişdirilə bilər).");
inline const QString kInstalledSuffix = QStringLiteral(" çap xidmətinə (CUPS) quraşdırıldı");
// lpadmin is the CUPS command that adds printers and it needs administrative rights, which is why
// the message asks about permission.
inline const QString kInstallFailed =
        QStringLiteral("Quraşdırma alınmadı. lpadmin icazəsi lazımdır? Test çap ilə yoxlayın.");

inline const QString kWaiterSection = QStringLiteral("Ofisiant mobil sifariş çapı");
inline const QString kWaiterIntro =
        QStringLiteral("Ofisiant telefondan sifariş verəndə avtomatik bilet çıxsın:");
// Three title and text pairs follow, one for each answer to who prints the waiters' orders: this
// terminal, one picked automatically, or another one.
inline const QString kThisPosTitle = QStringLiteral("Ofisiant sifarişlərini BU POS çap edir");
inline const QString kThisPosText =
        QStringLiteral("3 POS varsa yalnız bu terminal bilet çıxarır → dublikat yoxdur.");
inline const QString kAutoTitle = QStringLiteral("Avtomatik seçim (LAN-da ən çox açıq olan POS)");
// This text and kOtherText both quote the label in kChooseThis; rename the button and they point
// to one that is not there.
inline const QString kAutoText = QStringLiteral(
        "Restoranda 3 POS varsa, aralarında biri avtomatik seçilir. Konkret POS seçmək üçün "
        "\"Bu POS-u seç\" bas.");
inline const QString kOtherTitle = QStringLiteral("Ofisiant sifarişlərini başqa POS çap edir");
inline const QString kOtherText = QStringLiteral(
        "Bu POS ofisiant biletlərini çap etmir. Bura keçirmək üçün \"Bu POS-u seç\" bas.");
inline const QString kChooseThis = QStringLiteral("Bu POS-u seç");
inline const QString kAutomatic = QStringLiteral("Avtomatik");
inline const QString kLanNotReady = QStringLiteral("LAN servisi hazır deyil — 5 saniyə gözləyin");
inline const QString kChosenThis =
        QStringLiteral("✓ Bu POS ofisiant çapı üçün seçildi — digərləri artıq çap etmir");
inline const QString kChooseFailedOffline = QStringLiteral("Xəta baş verdi (internet yoxdur?)");
inline const QString kChosenAuto =
        QStringLiteral("✓ Avtomatik seçimə keçildi (LAN master election)");
inline const QString kChooseFailed = QStringLiteral("Xəta baş verdi");
// The first part of a sentence closed by kMasterTail, which begins with the full stop. Between
// them fits kMasterPos with a number, such as "POS 2", or kMasterUnseen when the terminal is
// offline or not seen on the LAN.
inline const QString kMasterSet = QStringLiteral("Master POS artıq təyin olunub: ");
inline const QString kMasterPos = QStringLiteral("POS ");
inline const QString kMasterUnseen = QStringLiteral("başqa POS (offline və ya LAN-da görünmür)");
inline const QString kMasterTail =
        QStringLiteral(". Ofisiant biletləri oradan çıxır — filter də orada dəyişilməlidir.");
inline const QString kCashierCopy = QStringLiteral("Kassa nüsxəsi");
inline const QString kCashierCopyText =
        QStringLiteral("Ofisiant sifarişindən bir tam nüsxə əsas (kassa) printerə çıxsın");
inline const QString kStationTicket = QStringLiteral("Stansiya bileti");
inline const QString kStationTicketText =
        QStringLiteral("Ofisiant sifarişi kateqoriyaya görə hansı mətbəx stansiyalarına çıxsın:");
// The three choices for station tickets: off, every station by category route, or the ones ticked
// below.
inline const QString kModeOff = QStringLiteral("Söndürülüb");
inline const QString kModeAll = QStringLiteral("Bütün stansiyalar (kateqoriya marşrutuna görə)");
inline const QString kModeCustom = QStringLiteral("Xüsusi seçim (aşağıdan işarələ)");
inline const QString kNoStations =
        QStringLiteral("Stansiya yaradılmayıb — yuxarıdan yeni stansiya əlavə edin.");
// Stands for the kitchen that takes categories mapped to no station.
inline const QString kDefaultKitchen =
        QStringLiteral("Default mətbəx (xəritələnməyən kateqoriyalar)");
inline const QString kWaiterExample = QStringLiteral(
        "Nümunə: \"Bar\" işarələnməyibsə, ofisiantın Coca-Cola sifarişi Bar printerinə "
        "çıxmayacaq (ofisiant özü verir). Kabab isə Mətbəx printerinə çıxacaq.");

inline const QString kHistorySection = QStringLiteral("Sifariş tarixçəsi düymələri");
inline const QString kHistoryHelp = QStringLiteral(
        "Sifariş tarixçəsində çek açılanda \"Çek çap\" və \"Mətbəx çeki\" düymələri KONKRET "
        "printerə göndərilir. Aşağıdan printeri seçin (oxa basıb tapılanlardan) və \"Test\" ilə "
        "yoxlayın.");
// A blank field means something different in these two titles: the cash desk printer for the
// receipt, but the category route for the kitchen ticket.
inline const QString kHistReceipt = QStringLiteral("Çek çap printeri (boş = kassa)");
inline const QString kHistKot = QStringLiteral("Mətbəx çeki printeri (boş = marşruta görə)");

inline const QString kStationsSection = QStringLiteral("Stansiyalar (əlavə — Bar və s.)");
inline const QString kStationsHelp = QStringLiteral(
        "Bar kimi əlavə stansiya: ad + printer target + Test. Sonra aşağıda kateqoriyaları bu "
        "stansiyaya yönləndirin.");
inline const QString kAddStation = QStringLiteral("Stansiya əlavə et");
inline const QString kStationName = QStringLiteral("Ad");
inline const QString kStationNameHint = QStringLiteral("Bar");
inline const QString kStationPrinter = QStringLiteral("Printer target");
inline const QString kStationBlank = QStringLiteral("Stansiya");

inline const QString kCategoriesSection = QStringLiteral("Kateqoriya → Stansiya");
inline const QString kCategoriesHelp = QStringLiteral(
        "\"Yalnız kassa\" → kateqoriya mətbəx biletinə düşmür, yalnız hesab çekində görünür. Bir "
        "stansiyaya təyin olunsa həm stansiya biletinə, həm hesaba düşür.");
inline const QString kCategoriesFailed = QStringLiteral("Kateqoriyalar yüklənmədi: ");
inline const QString kMainKitchen = QStringLiteral("Mətbəx (əsas)");
inline const QString kCashierOnly = QStringLiteral("KOT çıxmasın (yalnız hesab)");
inline const QString kPickQuestion = QStringLiteral(
        "Bu kateqoriyanın bileti HARALARA çıxsın? Bir neçəsini seçmək olar — hamısına paralel "
        "çıxacaq.");
// Worded apart from kCashierOnly, so a change to one does not reach the other. Its note says that
// choosing it cancels the other choices.
inline const QString kPickCashierOnly = QStringLiteral("KOT çıxmasın (yalnız hesab çeki)");
inline const QString kPickCashierNote = QStringLiteral("Digər seçimləri ləğv edir");

inline const QString kNoTargets =
        QStringLiteral("Printer seçilməyib — əsas (kassa) printerə gedəcək");
// Needs a count in front: 2 gives "2 printer — paralel çap".
inline const QString kParallel = QStringLiteral(" printer — paralel çap");
inline const QString kAddPrinter = QStringLiteral("Printer əlavə et");
inline const QString kManual = QStringLiteral("Əl ilə daxil et...");
inline const QString kEditPrinter = QStringLiteral("Printeri düzəlt");
inline const QString kPrinterAddress = QStringLiteral("Printer ünvanı");
// The two target forms a user can type are a network address with its port and a system printer's
// name; kTargetHint repeats both in one line.
inline const QString kGuideNetwork = QStringLiteral("Şəbəkə printeri: network:IP:9100");
inline const QString kGuideSystem = QStringLiteral("Sistem printeri: system:PrinterAdı");
inline const QString kTargetHint = QStringLiteral("network:192.168.1.50:9100 və ya system:AD");
inline const QString kCancel = QStringLiteral("Ləğv");
inline const QString kKeep = QStringLiteral("Saxla");
inline const QString kTestTip = QStringLiteral("Test çap");
inline const QString kTestEmpty =
        QStringLiteral("Printer target boşdur (əsas printer də seçilməyib).");
inline const QString kTestSent = QStringLiteral("Test çap göndərildi ✓");
inline const QString kTestFailed = QStringLiteral("Test uğursuz — printer/bağlantı yoxlayın.");
inline const QString kTestError = QStringLiteral("Test xətası: ");

inline const QString kConflictTitle = QStringLiteral("Diqqət — çap konflikti mümkündür");
// Tells the user that the settings are already saved and that the conflict is just a warning, so
// it must not be shown for a refused save.
inline const QString kConflictNote =
        QStringLiteral("Ayarlar yadda saxlanıldı — bu, yalnız xəbərdarlıqdır.");
inline const QString kUnderstood = QStringLiteral("Anladım");
inline const QString kUnreachable = QStringLiteral(" → heç bir printerə çatmır");
inline const QString kBullet = QStringLiteral("• ");

} // namespace RoutingTexts

} // namespace velmora::pos
