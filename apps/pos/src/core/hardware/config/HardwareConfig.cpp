/*
 * Translates the hardware record to and from the flat text keys of the secure store, and works out
 * which target a print goes to. Reading prefers the newer keys and falls back to the older
 * single-printer ones, so a terminal that holds only the older keys still gets a usable record.
 * Writing produces texts that the reading side recognises, so the mode names in both directions
 * must be changed together. The target methods work on the record alone and treat blank text as no
 * printer.
 */
#include "core/hardware/config/HardwareConfig.h"

#include "platform/storage/SecureStoreKeys.h"
#include "platform/utils/JsonText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

using namespace velmora::platform;

namespace velmora::pos {

namespace Keys = SecureStoreKeys;

namespace {

const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");

// Keeps a missing key apart from one stored with empty text. The fallbacks to the older keys
// depend on that difference.
std::optional<QString> valueOf(const QMap<QString, QString> &stored, const QString &key)
{
    const auto found = stored.constFind(key);
    if (found == stored.constEnd())
        return std::nullopt;
    return *found;
}

// A whole number, or the fallback for a text that is none (the empty text too).
int wholeNumberOr(const QString &text, int fallback)
{
    bool ok = false;
    // The whole trimmed text must be a number: " 58 " gives 58, while "58mm" gives the fallback.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// The new key when it is there (even when it does not parse), else the older one.
int numberWithFallback(const QMap<QString, QString> &stored, const QString &key,
                       const QString &olderKey, int fallback)
{
    // A present new key settles the matter: with "abc" under the new width key and "58" under the
    // older one, the result is the fallback 80, not 58.
    if (const auto text = valueOf(stored, key))
        return wholeNumberOr(*text, fallback);
    if (const auto older = valueOf(stored, olderKey))
        return wholeNumberOr(*older, fallback);
    return fallback;
}

bool isTrue(const std::optional<QString> &text)
{
    // Only the exact text "true" counts. A missing key, "True" or "1" reads as off.
    return text == kTrue;
}

// Missing, empty or malformed text gives an empty map, and printerForStation then sends each
// station to the kitchen or main printer.
QMap<QString, QString> stationPrintersOf(const std::optional<QString> &text)
{
    QMap<QString, QString> printers;
    if (!text || text->isEmpty())
        return printers;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return printers;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        printers.insert(it.key(), jsonValueText(it.value()));
    return printers;
}

// The texts must match those compared in fromStored, which takes any text it does not know as
// bridge. The bridge case shares the final return, which also gives a result for a value outside
// the enum.
QString modeText(PrinterMode mode)
{
    switch (mode) {
    case PrinterMode::usb: return QStringLiteral("usb");
    case PrinterMode::network: return QStringLiteral("network");
    case PrinterMode::bridge: break;
    }
    return QStringLiteral("bridge");
}

QString drawerModeText(CashDrawerMode mode)
{
    switch (mode) {
    case CashDrawerMode::serial: return QStringLiteral("serial");
    case CashDrawerMode::disabled: return QStringLiteral("disabled");
    case CashDrawerMode::viaPrinter: break;
    }
    return QStringLiteral("printer");
}

} // namespace

// The configuration service reads just these keys from the store, so a key that fromStored looks
// up must be listed here too, or it will seem to be missing.
const QList<QString> &HardwareConfig::readKeys()
{
    static const QList<QString> keys = {
            Keys::kHwPrinterMode,   Keys::kHwPrinterTarget,  Keys::kHwPrinterPort,
            Keys::kHwPaperWidth,    Keys::kHwCashDrawerMode, Keys::kHwCashDrawerPort,
            Keys::kHwNfcEnabled,    Keys::kHwKitchenPrinter, Keys::kHwStationPrinters,
            Keys::kHwTerminalName,  Keys::kHwPrinterBeep,    Keys::kHwControlPrinter,
            Keys::kHwTrailingLines, Keys::kHwReportsPrinter, Keys::kHwRasterPrinting,
            Keys::kPrinterHost,     Keys::kPrinterPort,      Keys::kPrinterPaperWidth,
            Keys::kDrawerType,
    };
    return keys;
}

HardwareConfig HardwareConfig::fromStored(const QMap<QString, QString> &stored)
{
    HardwareConfig config;
    const std::optional<QString> olderHost = valueOf(stored, Keys::kPrinterHost);

    // Three cases: a known text gives its mode, an unknown one gives bridge, and without the key
    // the older host decides. A terminal that holds only an older host "till" becomes a network
    // printer with target "till".
    if (const auto mode = valueOf(stored, Keys::kHwPrinterMode)) {
        if (*mode == QLatin1String("usb"))
            config.printerMode = PrinterMode::usb;
        else if (*mode == QLatin1String("network"))
            config.printerMode = PrinterMode::network;
        else
            config.printerMode = PrinterMode::bridge;
    } else {
        config.printerMode =
                olderHost && !olderHost->isEmpty() ? PrinterMode::network : PrinterMode::bridge;
    }

    // Here an empty text counts as missing, unlike the numbers below, where a key that is present
    // wins even when it is empty.
    const std::optional<QString> target = valueOf(stored, Keys::kHwPrinterTarget);
    if (target && !target->isEmpty())
        config.printerTarget = *target;
    else
        config.printerTarget = olderHost.value_or(QString());

    config.printerPort = numberWithFallback(stored, Keys::kHwPrinterPort, Keys::kPrinterPort, 9100);
    config.paperWidth =
            numberWithFallback(stored, Keys::kHwPaperWidth, Keys::kPrinterPaperWidth, 80);

    if (const auto drawer = valueOf(stored, Keys::kHwCashDrawerMode)) {
        if (*drawer == QLatin1String("serial"))
            config.cashDrawerMode = CashDrawerMode::serial;
        else if (*drawer == QLatin1String("disabled"))
            config.cashDrawerMode = CashDrawerMode::disabled;
        else
            config.cashDrawerMode = CashDrawerMode::viaPrinter;
    } else {
        // A missing older key compares unequal to "serial", so with neither drawer key stored the
        // drawer opens through the printer.
        config.cashDrawerMode = valueOf(stored, Keys::kDrawerType) == QLatin1String("serial")
                ? CashDrawerMode::serial
                : CashDrawerMode::viaPrinter;
    }
    // Stays an optional, so that storedKeys can leave out a port that was never set.
    config.cashDrawerSerialPort = valueOf(stored, Keys::kHwCashDrawerPort);

    config.nfcEnabled = isTrue(valueOf(stored, Keys::kHwNfcEnabled));
    config.kitchenPrinterTarget = stored.value(Keys::kHwKitchenPrinter);
    config.stationPrinters = stationPrintersOf(valueOf(stored, Keys::kHwStationPrinters));
    config.terminalName = stored.value(Keys::kHwTerminalName);
    config.printerBeep = isTrue(valueOf(stored, Keys::kHwPrinterBeep));
    config.controlPrinterTarget = stored.value(Keys::kHwControlPrinter);
    // A missing key gives an empty text here, which is no number and so becomes 0.
    config.printerTrailingLines = wholeNumberOr(stored.value(Keys::kHwTrailingLines), 0);
    config.reportsPrinterTarget = stored.value(Keys::kHwReportsPrinter);
    config.useRasterPrinting = isTrue(valueOf(stored, Keys::kHwRasterPrinting));
    return config;
}

// The order of the list matters, since the service writes the keys in this order.
QList<QPair<QString, QString>> HardwareConfig::storedKeys() const
{
    const auto flag = [](bool on) { return on ? kTrue : kFalse; };
    QJsonObject stations;
    for (auto it = stationPrinters.begin(); it != stationPrinters.end(); ++it)
        stations.insert(it.key(), it.value());

    QList<QPair<QString, QString>> keys = {
            {Keys::kHwPrinterMode, modeText(printerMode)},
            {Keys::kHwPrinterTarget, printerTarget},
            {Keys::kHwPrinterPort, QString::number(printerPort)},
            {Keys::kHwPaperWidth, QString::number(paperWidth)},
            {Keys::kHwCashDrawerMode, drawerModeText(cashDrawerMode)},
    };
    // An empty text would read back as a port that is set, so an unset port is left out instead.
    if (cashDrawerSerialPort)
        keys.append({Keys::kHwCashDrawerPort, *cashDrawerSerialPort});
    keys.append({
            {Keys::kHwNfcEnabled, flag(nfcEnabled)},
            {Keys::kHwKitchenPrinter, kitchenPrinterTarget},
            {Keys::kHwStationPrinters,
             QString::fromUtf8(QJsonDocument(stations).toJson(QJsonDocument::Compact))},
            {Keys::kHwTerminalName, terminalName},
            {Keys::kHwPrinterBeep, flag(printerBeep)},
            {Keys::kHwControlPrinter, controlPrinterTarget},
            {Keys::kHwTrailingLines, QString::number(printerTrailingLines)},
            {Keys::kHwReportsPrinter, reportsPrinterTarget},
            {Keys::kHwRasterPrinting, flag(useRasterPrinting)},
    });
    // The older single-printer keys still describe a network printer: the
    // start-up sequence configures the printer and drawer from them.
    if (printerMode == PrinterMode::network) {
        // The older drawer key has no text for a disabled drawer, so that mode is written as
        // "printer". Reading still gives disabled, because fromStored looks at the newer drawer
        // key first.
        keys.append({
                {Keys::kPrinterHost, printerTarget},
                {Keys::kPrinterPort, QString::number(printerPort)},
                {Keys::kPrinterPaperWidth, QString::number(paperWidth)},
                {Keys::kDrawerType,
                 cashDrawerMode == CashDrawerMode::serial ? QStringLiteral("serial")
                                                          : QStringLiteral("printer")},
        });
    }
    return keys;
}

// Gives the target in the form that the dispatcher or the bridge takes. Host "till" with port 9100
// in network mode gives "network:till:9100"; in bridge mode "till" is passed on as it stands.
std::optional<QString> HardwareConfig::bridgeTarget() const
{
    const QString target = printerTarget.trimmed();
    if (target.isEmpty())
        return std::nullopt;
    switch (printerMode) {
    case PrinterMode::bridge: return target;
    case PrinterMode::network:
        // Both values go into one arg() call, which fills the places in a single pass, so a "%2"
        // inside the host would not be replaced.
        return QStringLiteral("network:%1:%2").arg(target, QString::number(printerPort));
    case PrinterMode::usb: {
        static const QStringList kinds = {
                QStringLiteral("usb:"),     QStringLiteral("usbraw:"),  QStringLiteral("system:"),
                QStringLiteral("network:"), QStringLiteral("printer:"),
        };
        // The prefixes are matched with their case and colon: "system:Kassa" is returned
        // unchanged, while a bare "dev1" becomes "usb:dev1".
        for (const QString &kind : kinds) {
            if (target.startsWith(kind))
                return target;
        }
        // A bare device reference of the print bridge.
        return QStringLiteral("usb:") + target;
    }
    }
    return target;
}

// A station without an entry and one with a blank entry are treated alike. With "usb:A" for
// station 1 and kitchen printer "usb:B", station 1 gives "usb:A" and station 2 gives "usb:B".
// These two targets are only trimmed; the mode's prefix is added just for the main printer.
std::optional<QString>
HardwareConfig::printerForStation(const std::optional<QString> &stationId) const
{
    if (stationId) {
        const QString own = stationPrinters.value(*stationId).trimmed();
        if (!own.isEmpty())
            return own;
    }
    const QString kitchen = kitchenPrinterTarget.trimmed();
    if (!kitchen.isEmpty())
        return kitchen;
    return bridgeTarget();
}

} // namespace velmora::pos
