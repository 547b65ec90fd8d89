#pragma once

#include <QString>

namespace velmora::platform {

// Every key of the secure store (AppSecureStorage), spelled once. The stored
// names never change: the backup file and the stores of installed terminals
// hold them. Device keys (see DeviceConfigBackup) are also in the backup file.
namespace SecureStoreKeys {

// Session and tokens.
inline const QString kAccessToken = QStringLiteral("access_token");
inline const QString kRefreshToken = QStringLiteral("refresh_token");
inline const QString kTenantId = QStringLiteral("tenant_id");
inline const QString kTenantName = QStringLiteral("tenant_name");
inline const QString kCachedTenantName = QStringLiteral("cached_tenant_name");
inline const QString kCachedEmail = QStringLiteral("cached_email");
inline const QString kUserId = QStringLiteral("user_id");
inline const QString kUserName = QStringLiteral("user_name");
inline const QString kUserRole = QStringLiteral("user_role");
inline const QString kCanFreeTable = QStringLiteral("user_can_free_table");
inline const QString kCanAcceptPayment = QStringLiteral("user_can_accept_payment");
inline const QString kLastUserPin = QStringLiteral("last_user_pin");
inline const QString kLastUserName = QStringLiteral("last_user_name");
inline const QString kStaffCredentialsCache = QStringLiteral("staff_credentials_cache");

// Device keys (mirrored into the backup file).
inline const QString kBrandSlug = QStringLiteral("brand_slug");
inline const QString kDeviceId = QStringLiteral("device_id");
inline const QString kDeviceName = QStringLiteral("device_name");
inline const QString kDeviceSetupComplete = QStringLiteral("device_setup_complete");
inline const QString kLoginBackgroundUrl = QStringLiteral("login_background_url");
inline const QString kPrinterHost = QStringLiteral("printer_host");
inline const QString kPrinterPort = QStringLiteral("printer_port");
inline const QString kPrinterPaperWidth = QStringLiteral("printer_paper_width");
inline const QString kDrawerType = QStringLiteral("drawer_type");
// Families of device keys: each restaurant setting is "settings_" + its name
// (RestaurantSettings), hardware values "hardware." + a name.
inline const QString kSettingsPrefix = QStringLiteral("settings_");
inline const QString kHardwarePrefix = QStringLiteral("hardware.");

// The hardware configuration (HardwareConfig), one key per field.
inline const QString kHwPrinterMode = QStringLiteral("hardware.printer.mode");
inline const QString kHwPrinterTarget = QStringLiteral("hardware.printer.target");
inline const QString kHwPrinterPort = QStringLiteral("hardware.printer.port");
inline const QString kHwPaperWidth = QStringLiteral("hardware.printer.width");
inline const QString kHwCashDrawerMode = QStringLiteral("hardware.cashdrawer.mode");
inline const QString kHwCashDrawerPort = QStringLiteral("hardware.cashdrawer.port");
inline const QString kHwNfcEnabled = QStringLiteral("hardware.nfc.enabled");
inline const QString kHwKitchenPrinter = QStringLiteral("hardware.printer.kitchen");
inline const QString kHwStationPrinters = QStringLiteral("hardware.station.printers");
inline const QString kHwTerminalName = QStringLiteral("hardware.terminal.name");
inline const QString kHwPrinterBeep = QStringLiteral("hardware.printer.beep");
inline const QString kHwControlPrinter = QStringLiteral("hardware.printer.control");
inline const QString kHwTrailingLines = QStringLiteral("hardware.printer.trailing");
inline const QString kHwReportsPrinter = QStringLiteral("hardware.printer.reports");
inline const QString kHwRasterPrinting = QStringLiteral("hardware.printer.raster");
// The print routing of this terminal (PrintRoutingConfig) as one JSON text.
inline const QString kPrintRouting = QStringLiteral("settings_print_routing");

// A batch of keys being stored all or nothing (AppSecureStorage::writeBatch):
// present only between a batch's commit and its last key.
inline const QString kBatchJournal = QStringLiteral("secure_store_batch_journal");

// A staff card's PIN: "nfc.pin." + the card's UID in upper case.
inline const QString kNfcPinPrefix = QStringLiteral("nfc.pin.");
// The problem log of the service mode.
inline const QString kServiceModeErrorLog = QStringLiteral("service_mode_error_log");
// The service mode's password, as an Argon2id string (an older terminal's
// SHA-256 hex digest until its first unlock), and the wrong-entry count and
// lock of its gate as a JSON object. Not device keys.
inline const QString kServiceModePassword = QStringLiteral("service_mode_password");
inline const QString kServiceModeLockout = QStringLiteral("service_mode_lockout");
// Whether only the cashier and the administrative roles may delete order lines
// and void orders: "0" is off, anything else (or nothing) on.
inline const QString kWaiterDeleteLock = QStringLiteral("waiter_delete_lock");
// The last waiter-printer terminal the server named: its device id, or "<null>"
// when none is chosen. Not a device key: wiping the device forgets it.
inline const QString kWaiterPrinterDeviceCache = QStringLiteral("waiter_printer_device_cache");

} // namespace SecureStoreKeys

} // namespace velmora::platform
