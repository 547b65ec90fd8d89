#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The small preference store for values that are not secret (theme, window
// mode, scale factors, caches); the operating system's own store through
// QSettings. It is not mirrored into the device-config backup file.
class PreferenceStore {
public:
    static inline const QString kThemeVariant = QStringLiteral("theme_variant");
    static inline const QString kFeatureFlags = QStringLiteral("pos_feature_flags");
    static inline const QString kDisplayMode = QStringLiteral("display_mode");
    static inline const QString kUiFontScale = QStringLiteral("ui_font_scale");
    static inline const QString kUiIconScale = QStringLiteral("ui_icon_scale");
    static inline const QString kEnabledPaymentMethods = QStringLiteral("enabled_payment_methods");
    static inline const QString kSalesChannelsCache = QStringLiteral("sales_channels_cache");
    static inline const QString kFavoriteProducts = QStringLiteral("pos_favorite_products");
    static inline const QString kNfcStaffMap = QStringLiteral("nfc.staff_map");
    static inline const QString kNfcCustomerMap = QStringLiteral("nfc.customer_map");

    static bool contains(const QString &key);
    static QVariant value(const QString &key, const QVariant &fallback = {});
    static std::optional<QString> text(const QString &key);
    static void setValue(const QString &key, const QVariant &value);
    static void remove(const QString &key);
};
