#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// Every field of the restaurant settings record, in order: its kind, its name,
// its key in the secure store and its default (a fresh terminal, an absent key).
// Kinds: TextKeep and Text are texts (an absent TextKeep key keeps the current
// value, an absent Text key gives the default), OptText is text or none, Bool a
// truth value, Real a 64-bit floating point number, Whole a 64-bit integer.
// kotChefNoteLines has a range (PrintLayoutSettings::kMin/kMaxChefNoteLines)
// that the settings service holds it to.
// clang-format off
#define VELMORA_RESTAURANT_SETTINGS_FIELDS(X) \
    X(TextKeep, name, "settings_name", QStringLiteral("Velmora")) \
    X(OptText, address, "settings_address", std::nullopt) \
    X(OptText, phone, "settings_phone", std::nullopt) \
    X(OptText, vatNumber, "settings_vat_number", std::nullopt) \
    X(Real, vatRate, "settings_vat_rate", 18.0) \
    X(TextKeep, currency, "settings_currency", QStringLiteral("₼")) \
    X(TextKeep, currencyCode, "settings_currency_code", QStringLiteral("AZN")) \
    X(Real, serviceChargePercent, "settings_service_charge", 0.0) \
    X(TextKeep, locale, "settings_locale", QStringLiteral("az")) \
    X(TextKeep, footerMessage, "settings_footer", QStringLiteral("Təşəkkür edirik!")) \
    X(Bool, cashDrawerAutoOpen, "settings_cash_drawer_auto", true) \
    X(Bool, autoPrintReceipt, "settings_auto_receipt", true) \
    X(Bool, autoPrintKot, "settings_auto_kot", true) \
    X(OptText, receiptLogoBase64, "settings_receipt_logo_base64", std::nullopt) \
    X(Bool, receiptShowLogo, "settings_receipt_show_logo", true) \
    X(Bool, receiptShowAddress, "settings_receipt_show_address", true) \
    X(Bool, receiptShowPhone, "settings_receipt_show_phone", true) \
    X(Bool, receiptShowVatNumber, "settings_receipt_show_vat_number", true) \
    X(Bool, receiptShowSocials, "settings_receipt_show_socials", false) \
    X(OptText, receiptInstagram, "settings_receipt_instagram", std::nullopt) \
    X(OptText, receiptFacebook, "settings_receipt_facebook", std::nullopt) \
    X(OptText, receiptWhatsapp, "settings_receipt_whatsapp", std::nullopt) \
    X(OptText, receiptTiktok, "settings_receipt_tiktok", std::nullopt) \
    X(Text, receiptAccountLabel, "settings_receipt_account_label", QStringLiteral("Hesab")) \
    X(Bool, receiptShowAccountSection, "settings_receipt_show_account_section", false) \
    X(Bool, receiptShowDiscount, "settings_receipt_show_discount", true) \
    X(Bool, receiptShowServiceCharge, "settings_receipt_show_service_charge", true) \
    X(Bool, receiptShowVat, "settings_receipt_show_vat", true) \
    X(Bool, receiptShowQrMenu, "settings_receipt_show_qr_menu", false) \
    X(OptText, receiptQrMenuUrl, "settings_receipt_qr_menu_url", std::nullopt) \
    X(Text, receiptQrMenuLabel, "settings_receipt_qr_menu_label", QStringLiteral("QR ilə menyu")) \
    X(Bool, receiptShowFeedbackQr, "settings_receipt_show_feedback_qr", false) \
    X(OptText, receiptFeedbackQrUrl, "settings_receipt_feedback_qr_url", std::nullopt) \
    X(Text, receiptFeedbackQrLabel, "settings_receipt_feedback_qr_label", QStringLiteral("QR kodu skan et · Rəy bildirin")) \
    X(Bool, receiptShowUnpaidStatus, "settings_receipt_show_unpaid_status", true) \
    X(Bool, receiptShowDoubleTotal, "settings_receipt_show_double_total", true) \
    X(Text, receiptFontPreset, "settings_receipt_font_preset", QStringLiteral("standard")) \
    X(Bool, receiptUnifiedMode, "settings_receipt_unified_mode", false) \
    X(Text, receiptFontWidth, "settings_receipt_font_width", QStringLiteral("normal")) \
    X(Text, receiptPaperWidth, "settings_receipt_paper_width", QStringLiteral("80mm")) \
    X(Text, receiptEmphasis, "settings_receipt_emphasis", QStringLiteral("strong")) \
    X(Bool, kotShowOrderRef, "settings_receipt_kot_show_order_ref", true) \
    X(Text, kotStationSize, "settings_receipt_kot_station_size", QStringLiteral("standard")) \
    X(Text, kotItemSize, "settings_receipt_kot_item_size", QStringLiteral("standard")) \
    X(Text, kotTableSize, "settings_receipt_kot_table_size", QStringLiteral("standard")) \
    X(Bool, kotShowOrderType, "settings_receipt_kot_show_order_type", true) \
    X(Bool, kotShowWaiterName, "settings_receipt_kot_show_waiter_name", true) \
    X(Whole, kotChefNoteLines, "settings_receipt_kot_chef_note_lines", 3) \
    X(Bool, kotAutoCut, "settings_receipt_kot_auto_cut", true) \
    X(Bool, kotShowUrgentTag, "settings_receipt_kot_show_urgent_tag", false) \
    X(Text, loginBackground, "settings_login_background", QStringLiteral("template:teal")) \
    X(Whole, reportHourFrom, "settings_report_hour_from", 0) \
    X(Whole, reportHourTo, "settings_report_hour_to", 24) \
    X(Text, reportPrintNote, "settings_report_print_note", QString()) \
    X(Bool, eodCleanupEnabled, "settings_eod_enabled", false) \
    X(Whole, eodCleanupHour, "settings_eod_hour", 4) \
    X(Bool, ekassaEnabled, "settings_ekassa_enabled", false)

namespace velmora::orders {

// clang-format on

using RsTextKeep = QString;
using RsText = QString;
using RsOptText = std::optional<QString>;
using RsBool = bool;
using RsReal = double;
using RsWhole = qint64;

// What copyWith takes for each kind: a text or none field can only be given a
// text (editors store the empty text; none cannot be set back through it).
using RsArgTextKeep = QString;
using RsArgText = QString;
using RsArgOptText = QString;
using RsArgBool = bool;
using RsArgReal = double;
using RsArgWhole = qint64;

// The fields copyWith replaces; an absent member keeps the field's value.
// Written with designated initializers, in field order:
//     settings.copyWith({.locale = QStringLiteral("ru")})
struct RestaurantSettingsChanges
{
#define VELMORA_RS_CHANGE(kind, field, key, def) std::optional<RsArg##kind> field;
    VELMORA_RESTAURANT_SETTINGS_FIELDS(VELMORA_RS_CHANGE)
#undef VELMORA_RS_CHANGE
    // Makes receiptLogoBase64 none, even when a new logo is given as well.
    bool clearLogo = false;
};

// The one record of restaurant and terminal settings of this terminal. Each
// field is stored as text under its own "settings_" key in the secure store.
// Immutable by convention: changes go through copyWith.
struct RestaurantSettings
{
#define VELMORA_RS_FIELD(kind, field, key, def) Rs##kind field = def;
    VELMORA_RESTAURANT_SETTINGS_FIELDS(VELMORA_RS_FIELD)
#undef VELMORA_RS_FIELD

    RestaurantSettings copyWith(const RestaurantSettingsChanges &changes) const;

    // The 57 keys, in field order.
    static const QStringList &storageKeys();
    // Each field's stored text, in field order (text or none: none is "").
    QList<QPair<QString, QString>> toStoredValues() const;
    // The record after reading the stored keys over this one: `stored` maps a
    // key to its text, an absent key is not in it (see the parse rules in the
    // source).
    RestaurantSettings withStoredValues(const QHash<QString, QString> &stored) const;

    // The stored form of a real: the shortest text that reads back as the same
    // number, a whole value with ".0" ("18.0", "12.5").
    static QString realToStored(double value);
};

} // namespace velmora::orders
