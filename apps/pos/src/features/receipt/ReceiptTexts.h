/*
 * Holds the wording of the receipt settings form as string constants, roughly in the order of the
 * form's sections. Being inline, each constant is one object shared by the sources that include
 * this header. Several texts are fragments that a value is joined to, and their leading or
 * trailing spaces count. Others describe limits and printing rules in words, so they have to be
 * edited by hand when those rules change.
 */
#pragma once

#include <QString>

namespace velmora::pos {

// The receipt settings screen's texts: fixed Azerbaijani, the same in every
// language.
namespace ReceiptTexts {

inline const QString kTitle = QStringLiteral("Çek dizaynı və parametrləri");
inline const QString kUnsaved = QStringLiteral("Yadda saxlanmamış");
inline const QString kSave = QStringLiteral("Yadda saxla");
inline const QString kSaving = QStringLiteral("Saxlanılır...");
inline const QString kDeniedTitle = QStringLiteral("Bu səhifəyə girişiniz yoxdur");
// The role names are part of the sentence. They do not follow the check that admits users to the
// form, so a change of that check needs a new sentence here.
inline const QString kDeniedText =
        QStringLiteral("Yalnız Admin və Super Admin rolu çek dizaynını dəyişə bilər");
inline const QString kDeniedBack = QStringLiteral("Geri qayıt");
inline const QString kHeaderSection = QStringLiteral("Üst başlıq və loqo");
inline const QString kHeaderSub = QStringLiteral("Çekin yuxarı hissəsində görünən elementlər");
inline const QString kLogoTitle = QStringLiteral("Restoran loqosu");
// The formats and the 400×200 limit are only words here; a change to what the logo upload accepts
// has to be repeated in this text.
inline const QString kLogoNone = QStringLiteral("PNG/JPG, maks 400×200px");
// Goes after a number, so it starts with a space: 24 in front of it reads "24 KB · termal printer
// üçün ağ-qara". The number must already be in kilobytes.
inline const QString kLogoSizeSuffix = QStringLiteral(" KB · termal printer üçün ağ-qara");
inline const QString kLogoUpload = QStringLiteral("Yüklə");
inline const QString kLogoChange = QStringLiteral("Dəyişdir");
inline const QString kLogoDelete = QStringLiteral("Sil");
inline const QString kShowLogo = QStringLiteral("Loqonu göstər");
inline const QString kAddress = QStringLiteral("Ünvan");
inline const QString kShowAddress = QStringLiteral("Ünvanı çekdə göstər");
inline const QString kPhone = QStringLiteral("Telefon / Əlaqə");
inline const QString kShowPhone = QStringLiteral("Telefonu çekdə göstər");
inline const QString kVatNumber = QStringLiteral("VÖEN");
inline const QString kShowVatNumber = QStringLiteral("VÖEN göstər");
inline const QString kSocialSection = QStringLiteral("Sosial media");
inline const QString kSocialSub = QStringLiteral("Müştəri sizi sosial şəbəkədə tapsın");
inline const QString kShowSocials = QStringLiteral("Sosial media hesablarını göstər");
inline const QString kAccountSection = QStringLiteral("Hesab göstərmə bölməsi");
inline const QString kAccountSub =
        QStringLiteral("Bank hesab nömrəsi və ya IBAN göstərmək istəyirsinizsə");
inline const QString kShowAccount = QStringLiteral("Hesab bölməsini göstər");
inline const QString kLabel = QStringLiteral("Etiket");
inline const QString kAmountSection = QStringLiteral("Məbləğ sətirləri");
inline const QString kAmountSub = QStringLiteral("Yekun məcburidir, qalanları istəyə görə göstər");
inline const QString kShowDiscount = QStringLiteral("Endirim sətrini göstər");
inline const QString kShowService = QStringLiteral("Servis haqqı sətrini göstər");
inline const QString kShowVat = QStringLiteral("ƏDV sətrini göstər");
inline const QString kTotalAlways = QStringLiteral("\"CƏMİ\" (Yekun) sətri həmişə göstərilir");
inline const QString kQrSection = QStringLiteral("QR Menyu");
inline const QString kQrSub = QStringLiteral("Çekin altında QR — müştəri menyunu görsün");
inline const QString kShowQrMenu = QStringLiteral("QR Menyu kodunu göstər");
inline const QString kUrl = QStringLiteral("URL (vacib)");
inline const QString kQrLabelHint = QStringLiteral("QR ilə menyuya bax");
inline const QString kFeedbackSection = QStringLiteral("Rəy bildir QR");
inline const QString kFeedbackSub =
        QStringLiteral("Müştəri QR-ı skan edir və restoran haqqında rəy bildirir");
inline const QString kShowFeedback = QStringLiteral("Rəy QR kodunu göstər");
inline const QString kFeedbackNote =
        QStringLiteral("{orderId} yazsanız hər çekdə real sifariş ID-si ilə əvəzlənəcək.");
inline const QString kUnpaidSection = QStringLiteral("Ödəniş statusu");
inline const QString kUnpaidSub =
        QStringLiteral("Müştəri hesab istəyəndə (hələ ödənilməmiş) — bariz \"ÖDƏNMƏMİŞ\" bloku");
inline const QString kShowUnpaid = QStringLiteral("Ödənməmiş çekdə statusu göstər");
inline const QString kUnpaidNote =
        QStringLiteral("Ödəniş olduqda status avtomatik gizlədilir (ödəniş detalları göstərilir).");
inline const QString kTotalSection = QStringLiteral("Yekun və şrift");
inline const QString kTotalSub = QStringLiteral("Vizual iyerarxiya və şrift ölçüsü");
inline const QString kUnified = QStringLiteral("Vahid ölçü (Apple/Muji minimalist)");
// Explains what the single size would do, while kUnifiedOn says that it is active and that the
// total and font presets are locked. The compiler joins the two literals into one, so the space
// before the first closing quote is what keeps the words apart.
inline const QString kUnifiedOff =
        QStringLiteral("Bütün mətn eyni pixel ölçüsündə. Vurğu ölçü fərqi ilə deyil, invers blok "
                       "və UPPERCASE ilə (peşəkar minimalist üslub — bank çeki kimi).");
inline const QString kUnifiedOn = QStringLiteral("Aktiv: bütün mətn eyni ölçüdə. Vurğu invers blok "
                                                 "+ UPPERCASE ilə. Yekun/Şrift preseti bağlıdır.");
inline const QString kDoubleTotal = QStringLiteral("Yekunu iki dəfə göstər (Cəm + YEKUN böyük)");
inline const QString kPresetCaption = QStringLiteral("Şrift ölçüsü preseti");
inline const QString kPresetCompact = QStringLiteral("Kompakt");
// The multipliers in the three preset lines are text. Compact promises 1× throughout, standard a
// doubled total, and bold a total of double height in bold type, so they must match what the
// presets do on paper.
inline const QString kPresetCompactSub = QStringLiteral("Hamısı 1× (kağız az)");
inline const QString kPresetStandard = QStringLiteral("Standart");
inline const QString kPresetStandardSub = QStringLiteral("YEKUN 2× (default)");
inline const QString kPresetBold = QStringLiteral("Bariz");
inline const QString kPresetBoldSub = QStringLiteral("YEKUN 2× hündür + qalın");
inline const QString kKotSection = QStringLiteral("Mətbəx bileti (KOT) — Dizayn");
inline const QString kKotSub = QStringLiteral("Aşpaz üçün mətbəx biletinin format və ölçüləri");
// The ticket's sizes go one step further than the receipt presets, up to 3×. Here only the largest
// has a name of its own; the two smaller ones have just their sub line.
inline const QString kSizeCompactSub = QStringLiteral("1× (kiçik)");
inline const QString kSizeStandardSub = QStringLiteral("2× (default)");
inline const QString kSizeLarge = QStringLiteral("Nəhəng");
inline const QString kSizeLargeSub = QStringLiteral("3× (uzaqdan görünür)");
// The part in brackets is a sample of the printed line, as in the table and order texts below. It
// is fixed text and does not follow a change in the ticket's real layout.
inline const QString kKotStationSize = QStringLiteral("Stansiya adı ölçüsü (== MƏTBƏX ==)");
inline const QString kKotTableSize = QStringLiteral("Masa nömrəsi ölçüsü (MASA: 5)");
inline const QString kKotTableHint =
        QStringLiteral("Aşpaz ocaq üzərindən görsün — \"Nəhəng\" tövsiyəm");
inline const QString kKotItemSize = QStringLiteral("Məhsul şrift ölçüsü");
inline const QString kKotOrderRef = QStringLiteral("Sifariş kodunu göstər (KOT #...)");
inline const QString kKotOrderType = QStringLiteral("Sifariş növünü göstər (* Restoranda *)");
inline const QString kKotWaiter = QStringLiteral("Ofisiant adını göstər (Ofisiant: Elvin)");
inline const QString kKotChefCaption =
        QStringLiteral("Aşpaz qeyd sətirləri (aşağıda boş nöqtə xətlər)");
inline const QString kKotChefNone = QStringLiteral("Yoxdur");
// Follows a count, with the space in front: 3 gives "3 sətir". Azerbaijani keeps the noun in the
// singular after a number, so one form serves every count, and having no lines has its own word in
// kKotChefNone.
inline const QString kKotChefLines = QStringLiteral(" sətir");
inline const QString kKotChefNote =
        QStringLiteral("Aşpaz qələmi ilə \"dilim qalın olsun / yaddan çıxarma\" yazır.");
inline const QString kKotAutoCut = QStringLiteral("Kağızı avtomatik kəs (auto-cut)");
inline const QString kKotAutoCutNote =
        QStringLiteral("Söndürsəniz KOT-lar bir-birinə birləşəcək. Yalnız cutter-i olmayan köhnə "
                       "printerlərdə söndürün.");
inline const QString kFooterSection = QStringLiteral("Footer və format");
inline const QString kFooter = QStringLiteral("Alt mesaj");
inline const QString kPaperWidth = QStringLiteral("Kağız eni");
inline const QString kPaper58 = QStringLiteral("58mm (kiçik)");
inline const QString kPaper80 = QStringLiteral("80mm (standart)");
inline const QString kFontWidth = QStringLiteral("Şrift eni");
inline const QString kFontNormal = QStringLiteral("Normal");
inline const QString kFontWide = QStringLiteral("Geniş");
inline const QString kEmphasis = QStringLiteral("Çek tünlüyü");
inline const QString kEmphasisStrong = QStringLiteral("Qalın (standart)");
inline const QString kEmphasisNormal = QStringLiteral("Normal — az tünd");
// Names both sides of the choice: the sale method, receipt number, total and headings turn plain,
// while the station, table number, product names and cancellation warning stay bold. A change to
// what is printed in bold has to be carried into this list.
inline const QString kEmphasisNote = QStringLiteral(
        "Normal seçilsə satış üsulu, çek nömrəsi, CƏMİ və başlıqlar adi mətnlə çıxır. Stansiya "
        "adı, MASA nömrəsi, məhsul adları və ləğv xəbərdarlığı hər halda qalın qalır.");
inline const QString kPreviewTitle = QStringLiteral("CANLI ÖNİZLƏMƏ");
inline const QString kPreviewNote = QStringLiteral("Önizləmə bu printerə gedən çekin özüdür.");
// Ends in a colon and a space because the paper of this terminal's printer is written after it.
inline const QString kPreviewPaperDiffers = QStringLiteral("Bu terminalın printerinin kağızı: ");
inline const QString kPreviewRaster = QStringLiteral("Şəkil kimi çap (raster)");
inline const QString kPreviewBridge = QStringLiteral("Çap körpüsü vasitəsilə");
inline const QString kAccountHint = QStringLiteral("Hesab / IBAN / Bank hesabı");

} // namespace ReceiptTexts

} // namespace velmora::pos
