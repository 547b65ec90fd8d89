#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <optional>

namespace velmora::pos {

// How the main (cashier) printer is attached: a printer on this computer (a
// system printer, a driverless USB printer or a device of the local print
// bridge), a network printer the terminal reaches over TCP itself, or a target
// handed to the local print bridge exactly as written.
enum class PrinterMode { usb, network, bridge };

// How the cash drawer is opened: through the receipt printer's drawer port, on
// a serial line of this computer, or not at all.
enum class CashDrawerMode { viaPrinter, serial, disabled };

// This terminal's own record of its printers, cash drawer, NFC switch and
// display name. A target field may join several targets with "|" (they print
// in parallel).
struct HardwareConfig
{
    PrinterMode printerMode = PrinterMode::bridge;
    QString printerTarget; // host in network mode, else a printer target
    int printerPort = 9100;
    int paperWidth = 80; // millimetres, 58 or 80
    CashDrawerMode cashDrawerMode = CashDrawerMode::viaPrinter;
    std::optional<QString> cashDrawerSerialPort;
    bool nfcEnabled = false;
    bool printerBeep = false;               // alert sound after a printed payment receipt
    QString controlPrinterTarget;           // second copy of each payment receipt
    int printerTrailingLines = 0;           // blank lines after a receipt
    QString reportsPrinterTarget;           // empty: the main printer
    bool useRasterPrinting = false;         // documents as pictures instead of printer text
    QString terminalName;                   // shown on sign-in, written into the print audit
    QString kitchenPrinterTarget;           // the main kitchen
    QMap<QString, QString> stationPrinters; // station id -> target

    bool operator==(const HardwareConfig &) const = default;

    // The main printer's target; none when the printer target is blank.
    std::optional<QString> bridgeTarget() const;
    // The printer of a kitchen station (none: the main kitchen): its own
    // printer, else the kitchen printer, else the main printer.
    std::optional<QString> printerForStation(const std::optional<QString> &stationId) const;

    // The record the stored keys give. `stored` holds the keys present in the
    // secure store (the "hardware." keys and the four older printer keys); a
    // key that is missing is absent. Texts that do not parse give the field's
    // default.
    static HardwareConfig fromStored(const QMap<QString, QString> &stored);
    // The keys an update writes, in the order they are written: every
    // "hardware." key (the drawer's serial port only when set), then, in
    // network mode, the four older printer keys.
    QList<QPair<QString, QString>> storedKeys() const;

    // Every key the record is read from, in the order they are read.
    static const QList<QString> &readKeys();
};

} // namespace velmora::pos
