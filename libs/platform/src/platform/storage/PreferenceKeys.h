#pragma once

#include <QString>

namespace velmora::platform {

// Every key of the preference store (PreferenceStore), spelled once. Values
// that are not secret; the stored names never change, so existing
// preferences survive an update.
namespace PreferenceKeys {

inline const QString kThemeVariant = QStringLiteral("theme_variant");
inline const QString kFeatureFlags = QStringLiteral("pos_feature_flags");
inline const QString kDisplayMode = QStringLiteral("display_mode");
inline const QString kUiFontScale = QStringLiteral("ui_font_scale");
inline const QString kUiIconScale = QStringLiteral("ui_icon_scale");
inline const QString kEnabledPaymentMethods = QStringLiteral("enabled_payment_methods");
inline const QString kSalesChannelsCache = QStringLiteral("sales_channels_cache");
inline const QString kFavoriteProducts = QStringLiteral("pos_favorite_products");
inline const QString kNfcStaffMap = QStringLiteral("nfc.staff_map");
inline const QString kNfcCustomerMap = QStringLiteral("nfc.customer_map");
// The kitchen display's last version handed to its installer.
inline const QString kKdsUpdateLastAttempt = QStringLiteral("kds.update_last_attempt");
// The kitchen display program the launcher starts.
inline const QString kKdsProgramPath = QStringLiteral("kds_program_path");
// The kitchen display's orders taken off its screen (a list of ids).
inline const QString kKdsDismissedOrders = QStringLiteral("kds_dismissed_orders");
// The kitchen display's own settings (stored and shown on its settings screen).
inline const QString kKdsKitchenName = QStringLiteral("kds.kit_name");
inline const QString kKdsLanguage = QStringLiteral("kds.language");
inline const QString kKdsAbortSound = QStringLiteral("kds.abort_sound");
inline const QString kKdsNotificationSound = QStringLiteral("kds.notification_sound");
inline const QString kKdsOrderReceiving = QStringLiteral("kds.order_receiving");
inline const QString kKdsNewOrdersPosition = QStringLiteral("kds.new_orders_position");
inline const QString kKdsOrderManagement = QStringLiteral("kds.order_mgmt_method");
inline const QString kKdsNotificationDisplay = QStringLiteral("kds.notification_display");
// The program version and server address the terminal's sync queue last ran
// under; parked entries go out again when either changes.
inline const QString kSyncQueueRunMark = QStringLiteral("sync.queue_run_mark");

} // namespace PreferenceKeys

} // namespace velmora::platform
