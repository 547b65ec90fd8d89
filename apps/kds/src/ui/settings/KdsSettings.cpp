/*
 * Turns the display's stored preference texts into settings values and back. settingChoices() is
 * the table both directions run over: load() reads each key or its fallback, and save() writes
 * each key, so neither has a key list of its own to keep in step. The kitchen name has no choices
 * to pick from and is handled beside the table. displayLanguage() reads its one key directly and
 * shares its default with the table.
 */
#include "ui/settings/KdsSettings.h"

#include "platform/storage/PreferenceStore.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

using namespace velmora::platform;

namespace velmora::kds {

namespace {
// Read by every card, so it does not build the labelled choices.
const QString kDefaultLanguage = QStringLiteral("az");
} // namespace

QList<SettingChoice> settingChoices()
{
    // The order matters to KdsSettingsScreen, which places fields by position: the language lands
    // beside the kitchen name and the other six fill the next three rows. A new entry needs a
    // place there too. The first text of each pair is what gets stored, so renaming one leaves
    // displays that hold the old text with a value no choice names.
    return {
            {PreferenceKeys::kKdsLanguage,
             t(tr::kdsSettingsLanguage),
             {{QStringLiteral("az"), QStringLiteral("Azərbaycan dili")},
              {QStringLiteral("ru"), QStringLiteral("Русский")},
              {QStringLiteral("en"), QStringLiteral("English")},
              {QStringLiteral("tr"), QStringLiteral("Türkçe")}},
             kDefaultLanguage},
            {PreferenceKeys::kKdsAbortSound,
             t(tr::kdsSettingsAbortSound),
             {{QStringLiteral("back_notification"), t(tr::kdsSoundStandard)},
              {QStringLiteral("chime"), t(tr::kdsSoundChime)},
              {QStringLiteral("beep"), t(tr::kdsSoundBeep)},
              {QStringLiteral("none"), t(tr::kdsSoundNone)}},
             QStringLiteral("back_notification")},
            {PreferenceKeys::kKdsNotificationSound,
             t(tr::kdsSettingsNotificationSound),
             {{QStringLiteral("bell_alert"), t(tr::kdsSoundBell)},
              {QStringLiteral("chime"), t(tr::kdsSoundSoftChime)},
              {QStringLiteral("ding"), t(tr::kdsSoundDing)},
              {QStringLiteral("none"), t(tr::kdsSoundNone)}},
             QStringLiteral("bell_alert")},
            {PreferenceKeys::kKdsOrderReceiving,
             t(tr::kdsSettingsOrderReceiving),
             {{QStringLiteral("manual"), t(tr::kdsReceivingManual)},
              {QStringLiteral("auto"), t(tr::kdsReceivingAuto)}},
             QStringLiteral("manual")},
            {PreferenceKeys::kKdsNewOrdersPosition,
             t(tr::kdsSettingsNewOrdersPosition),
             {{QStringLiteral("right"), t(tr::kdsPositionRight)},
              {QStringLiteral("left"), t(tr::kdsPositionLeft)}},
             QStringLiteral("right")},
            {PreferenceKeys::kKdsOrderManagement,
             t(tr::kdsSettingsOrderManagement),
             {{QStringLiteral("bulk"), t(tr::kdsManagementBulk)},
              {QStringLiteral("single"), t(tr::kdsManagementSingle)}},
             QStringLiteral("bulk")},
            {PreferenceKeys::kKdsNotificationDisplay,
             t(tr::kdsSettingsNotificationDisplay),
             {{QStringLiteral("auto_close"), t(tr::kdsDisplayAutoClose)},
              {QStringLiteral("manual_close"), t(tr::kdsDisplayManualClose)},
              {QStringLiteral("persistent"), t(tr::kdsDisplayPersistent)}},
             QStringLiteral("auto_close")},
    };
}

QString displayLanguage()
{
    return PreferenceStore::text(PreferenceKeys::kKdsLanguage).value_or(kDefaultLanguage);
}

KdsSettingValues KdsSettingValues::load()
{
    KdsSettingValues values;
    values.kitchenName = PreferenceStore::text(PreferenceKeys::kKdsKitchenName)
                                 .value_or(t(tr::kdsSettingsKitchenNameDefault));
    // Stored texts are not checked against the choices: an unknown "gong" under the abort sound
    // stays "gong", while an absent key gives "back_notification".
    for (const SettingChoice &setting : settingChoices())
        values.chosen.insert(setting.key,
                             PreferenceStore::text(setting.key).value_or(setting.fallback));
    return values;
}

bool KdsSettingValues::save() const
{
    bool stored = PreferenceStore::write(PreferenceKeys::kKdsKitchenName, kitchenName.trimmed());
    // The write stands left of && so that it runs even after an earlier one failed; swapped, one
    // refusal would skip the rest. If the name is refused and the seven choices are written, those
    // seven are stored and the result is still false.
    for (const SettingChoice &setting : settingChoices())
        stored = PreferenceStore::write(setting.key, chosen.value(setting.key, setting.fallback))
                && stored;
    return stored;
}

} // namespace velmora::kds
