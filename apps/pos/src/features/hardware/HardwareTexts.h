/*
 * Holds the fixed label, note and placeholder strings used on the hardware page as header
 * constants. Each is an inline variable, so every source file that includes the header shares one
 * QString object per text.
 */
#pragma once

#include <QString>

namespace velmora::pos {

// The hardware screen's fixed Azerbaijani texts, the same in every language;
// the rest comes from the text table.
namespace HardwareTexts {

inline const QString kTerminalCard = QStringLiteral("Terminal");
inline const QString kTerminalName = QStringLiteral("Terminal adı");
inline const QString kTerminalNameHint = QStringLiteral("Terminal 1");
inline const QString kTerminalNameNote =
        QStringLiteral("Bu POS cihazının adı — PIN ekranının altında görünür. Cihaza-lokaldır "
                       "(başqa terminallara sinxron olmur).");
inline const QString kDrawerViaPrinter = QStringLiteral("Printer üzərindən (ESC/POS)");
inline const QString kDrawerSerial = QStringLiteral("USB Serial (COM)");
inline const QString kDrawerDisabled = QStringLiteral("Söndürülmüş");
inline const QString kPaper58 = QStringLiteral("58 mm");
inline const QString kPaper80 = QStringLiteral("80 mm");
inline const QString kAddressHint = QStringLiteral("192.168.1.100");
inline const QString kPortHint = QStringLiteral("9100");
// Shows two accepted shapes in one placeholder: "usb:" followed by two hexadecimal numbers, or
// "printer:" followed by a name.
inline const QString kBridgeTargetHint =
        QStringLiteral("usb:0x04b8:0x0202 və ya printer:Star_TSP143");
inline const QString kControlHint =
        QStringLiteral("məs. system:XP-80  və ya  network:192.168.0.50:9100");
inline const QString kTrailingHint = QStringLiteral("0");

} // namespace HardwareTexts

} // namespace velmora::pos
