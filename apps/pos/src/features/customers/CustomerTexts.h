/*
 * Supplies the user-visible wording of the customer and delivery screens as free inline functions
 * that take no arguments and keep no state. Each call returns a QString built from a
 * QStringLiteral, whose characters are laid down at compile time, so asking for a text again and
 * again costs no conversion. Nothing here passes through a translation lookup, so a changed
 * literal changes the text for every caller. Some texts are whole sentences, while others are
 * fragments with a space at one end, meant to be joined to a value.
 */
#pragma once

#include <QString>

namespace velmora::pos {

// The customer and delivery screens' fixed Azerbaijani texts: the same in
// every language the terminal offers (the courier picker's own texts are in
// the text table).
namespace CustomerText {
// The customer picker.
inline QString pickTitle()
{
    // Shared wording: the delivery customer picker uses this title too, so a change here shows in
    // both pickers.
    return QStringLiteral("Müştəri seç");
}
inline QString newTitle()
{
    return QStringLiteral("Yeni müştəri");
}
inline QString searchHint()
{
    return QStringLiteral("Ad, telefon və ya e-mail...");
}
// Ends in a space because the message is appended straight after it; trimming it would glue the
// two together.
inline QString serverPrefix()
{
    return QStringLiteral("Server: ");
}
inline QString notFound()
{
    return QStringLiteral("Tapılmadı. Yenisini əlavə edin.");
}
inline QString addNew()
{
    return QStringLiteral("Yeni müştəri əlavə et");
}
// The leading space separates the word from the number before it: 3 followed by this text reads "3
// səyahət". The points text below is built the same way.
inline QString visits()
{
    return QStringLiteral(" səyahət");
}
inline QString points()
{
    return QStringLiteral(" bal");
}
inline QString linkCard()
{
    return QStringLiteral("NFC kart bağla");
}
// The asterisk marking a required field is plain text within the label; it enforces nothing, so
// the check has to be made where the form is saved.
inline QString fullNameLabel()
{
    return QStringLiteral("Tam ad *");
}
inline QString phoneLabel()
{
    return QStringLiteral("Telefon");
}
inline QString emailLabel()
{
    return QStringLiteral("E-mail");
}
inline QString noteLabel()
{
    return QStringLiteral("Qeyd");
}
inline QString back()
{
    return QStringLiteral("Geri");
}
inline QString addAndPick()
{
    return QStringLiteral("Əlavə et və seç");
}
inline QString nameRequired()
{
    return QStringLiteral("Müştəri adı tələb olunur");
}
// A prefix with its own closing space, completed by the value that follows the colon.
inline QString cardNotLinked()
{
    return QStringLiteral("Kart heç bir müştəriyə bağlı deyil: ");
}
inline QString notStoredHere()
{
    return QStringLiteral("Müştəri lokal bazada tapılmadı");
}
inline QString nfcMissing()
{
    return QStringLiteral("Bu cihazda NFC dəstəklənmir");
}
// Starts with a space because it continues a sentence whose beginning is put before it.
inline QString holdCard()
{
    return QStringLiteral(" üçün kartı yaxınlaşdırın...");
}
inline QString cardTimeout()
{
    return QStringLiteral("Kart oxunmadı (timeout)");
}
inline QString cardLinked()
{
    return QStringLiteral("NFC bağlandı: ");
}
// An example of the number format, given to the delivery picker's phone field as its hint, never
// as a value.
inline QString phoneSample()
{
    return QStringLiteral("+994 50 123 45 67");
}
inline QString plateHint()
{
    return QStringLiteral("90-XX-123");
}
// The loyalty tiers as the server names them.
inline QString tierPlatinum()
{
    return QStringLiteral("Platinum");
}
inline QString tierGold()
{
    return QStringLiteral("Gold");
}
inline QString tierSilver()
{
    return QStringLiteral("Silver");
}
inline QString tierBronze()
{
    return QStringLiteral("Bronze");
}

// Both delivery pickers' add forms.
inline QString cancel()
{
    return QStringLiteral("Ləğv");
}
inline QString add()
{
    return QStringLiteral("Əlavə et");
}
inline QString saving()
{
    return QStringLiteral("Saxlanılır...");
}

// The delivery customer picker.
inline QString searchNameOrPhone()
{
    return QStringLiteral("Ad və ya telefon...");
}
inline QString newShort()
{
    return QStringLiteral("Yeni");
}
inline QString noCustomer()
{
    return QStringLiteral("Müştəri tapılmadı");
}
// The same words as newTitle(), kept as a separate function: rewording one leaves the other as it
// was.
inline QString newCustomer()
{
    return QStringLiteral("Yeni müştəri");
}
inline QString nameSurname()
{
    return QStringLiteral("Ad Soyad *");
}
// The company and the landmark carry "(opsional)" in the label itself, and the delivery picker
// saves without checking either.
inline QString companyLabel()
{
    return QStringLiteral("Şirkət adı (opsional)");
}
inline QString companyHint()
{
    return QStringLiteral("B2B sifariş üçün");
}
// The starred counterpart of phoneLabel(), for the form where the phone is checked before saving.
inline QString phoneRequiredLabel()
{
    return QStringLiteral("Telefon *");
}
inline QString addressLabel()
{
    return QStringLiteral("Ünvan");
}
inline QString addressHint()
{
    return QStringLiteral("Bakı, Nizami küç. 12, mənzil 5");
}
inline QString landmarkLabel()
{
    return QStringLiteral("Yer nişanı (opsional)");
}
inline QString landmarkHint()
{
    return QStringLiteral("İçəri Şəhər metrosunun yanı");
}
// This text and phoneShort() are handed to formAccepts() by the delivery picker as its two refusal
// messages, name first and phone second.
inline QString nameEmpty()
{
    return QStringLiteral("Ad boş ola bilməz");
}
inline QString phoneShort()
{
    return QStringLiteral("Telefon nömrəsi qısadır");
}
inline QString homeLabel()
{
    return QStringLiteral("Ev");
}

// The delivery details screen.
inline QString deliveryTitle()
{
    return QStringLiteral("Çatdırılma detalları");
}
inline QString customerSection()
{
    return QStringLiteral("Müştəri");
}
inline QString pickOrNew()
{
    return QStringLiteral("Seç / Yeni");
}
inline QString change()
{
    return QStringLiteral("Dəyiş");
}
inline QString customerName()
{
    return QStringLiteral("Müştəri adı");
}
inline QString customerNameHint()
{
    return QStringLiteral("Seçmək üçün yan düyməni vur");
}
inline QString addressSection()
{
    return QStringLiteral("Çatdırılma ünvanı");
}
inline QString fullAddress()
{
    return QStringLiteral("Tam ünvan *");
}
inline QString fullAddressHint()
{
    return QStringLiteral("Bakı, Nizami küç. 12, mənzil 5, 3-cü mərtəbə");
}
inline QString savedAddresses()
{
    return QStringLiteral("Saxlanılmış ünvanlar");
}
// Reads the same as addressLabel() but is a separate text, so the two can be reworded
// independently.
inline QString addressFallback()
{
    return QStringLiteral("Ünvan");
}
inline QString courierSection()
{
    return QStringLiteral("Kuryer");
}
inline QString noCourier()
{
    return QStringLiteral("Kuryer seçilməyib");
}
inline QString feeSection()
{
    return QStringLiteral("Haqqı + təxmini vaxt");
}
inline QString feeLabel()
{
    return QStringLiteral("Çatdırılma haqqı");
}
inline QString etaLabel()
{
    return QStringLiteral("ETA");
}
// Has no leading space, unlike visits() and points(), so a caller that joins it to a number must
// add the gap.
inline QString minutes()
{
    return QStringLiteral("dəq");
}
inline QString noteSection()
{
    return QStringLiteral("Qeyd (kuryer + mətbəx üçün)");
}
inline QString noteHint()
{
    return QStringLiteral("Məs. Domofon 5-i basın. Köpək var, ehtiyatlı.");
}
inline QString confirmSend()
{
    return QStringLiteral("Təsdiq və Göndər");
}
inline QString addressMissing()
{
    return QStringLiteral("Çatdırılma ünvanı boş ola bilməz");
}
// Covers input that is not a number at all; feeNegative() covers a number below zero, so the
// cashier learns which of the two to correct.
inline QString feeUnreadable()
{
    return QStringLiteral("Çatdırılma haqqı rəqəm olmalıdır");
}
inline QString feeNegative()
{
    return QStringLiteral("Çatdırılma haqqı mənfi ola bilməz");
}
inline QString manat()
{
    return QStringLiteral("₼");
}
} // namespace CustomerText

} // namespace velmora::pos
