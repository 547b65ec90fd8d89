#include "ui/settings/KdsSettings.h"

#include "core/storage/PreferenceStore.h"
#include "ui/settings/SettingsTexts.h"

namespace kds {

const QList<SettingChoice> &settingChoices()
{
    static const QList<SettingChoice> choices{
            {PreferenceKeys::kKdsLanguage,
             QStringLiteral("Dil seçimi"),
             {{QStringLiteral("az"), QStringLiteral("Azərbaycan dili")},
              {QStringLiteral("ru"), QStringLiteral("Русский")},
              {QStringLiteral("en"), QStringLiteral("English")},
              {QStringLiteral("tr"), QStringLiteral("Türkçe")}},
             QStringLiteral("az")},
            {PreferenceKeys::kKdsAbortSound,
             QStringLiteral("Ləğv etmə səsi"),
             {{QStringLiteral("back_notification"), QStringLiteral("Standart bildirim")},
              {QStringLiteral("chime"), QStringLiteral("Zəng")},
              {QStringLiteral("beep"), QStringLiteral("Bip")},
              {QStringLiteral("none"), QStringLiteral("Söndür")}},
             QStringLiteral("back_notification")},
            {PreferenceKeys::kKdsNotificationSound,
             QStringLiteral("Bildirim səsi"),
             {{QStringLiteral("bell_alert"), QStringLiteral("Zəng siqnalı")},
              {QStringLiteral("chime"), QStringLiteral("Yumşaq zəng")},
              {QStringLiteral("ding"), QStringLiteral("Ding")},
              {QStringLiteral("none"), QStringLiteral("Söndür")}},
             QStringLiteral("bell_alert")},
            {PreferenceKeys::kKdsOrderReceiving,
             QStringLiteral("Sifariş qəbul üsulu"),
             {{QStringLiteral("manual"), QStringLiteral("Əl ilə")},
              {QStringLiteral("auto"), QStringLiteral("Avtomatik")}},
             QStringLiteral("manual")},
            {PreferenceKeys::kKdsNewOrdersPosition,
             QStringLiteral("Yeni sifarişin mövqeyi"),
             {{QStringLiteral("right"), QStringLiteral("Sağda")},
              {QStringLiteral("left"), QStringLiteral("Solda")}},
             QStringLiteral("right")},
            {PreferenceKeys::kKdsOrderManagement,
             QStringLiteral("Sifariş idarə üsulu"),
             {{QStringLiteral("bulk"), QStringLiteral("Toplu")},
              {QStringLiteral("single"), QStringLiteral("Tək-tək")}},
             QStringLiteral("bulk")},
            {PreferenceKeys::kKdsNotificationDisplay,
             QStringLiteral("Bildirimin görünmə üsulu"),
             {{QStringLiteral("auto_close"), QStringLiteral("Bir neçə saniyə sonra bağlanır")},
              {QStringLiteral("manual_close"), QStringLiteral("Əl ilə bağlanır")},
              {QStringLiteral("persistent"), QStringLiteral("Daimi qalır")}},
             QStringLiteral("auto_close")},
    };
    return choices;
}

QString displayLanguage()
{
    for (const SettingChoice &setting : settingChoices())
        if (setting.key == PreferenceKeys::kKdsLanguage)
            return PreferenceStore::text(setting.key).value_or(setting.fallback);
    return QStringLiteral("az");
}

KdsSettingValues KdsSettingValues::load()
{
    KdsSettingValues values;
    values.kitchenName = PreferenceStore::text(PreferenceKeys::kKdsKitchenName)
                                 .value_or(settingstexts::kKitchenNameDefault);
    for (const SettingChoice &setting : settingChoices())
        values.chosen.insert(setting.key,
                             PreferenceStore::text(setting.key).value_or(setting.fallback));
    return values;
}

bool KdsSettingValues::save() const
{
    bool stored = PreferenceStore::write(PreferenceKeys::kKdsKitchenName, kitchenName.trimmed());
    for (const SettingChoice &setting : settingChoices())
        stored = PreferenceStore::write(setting.key, chosen.value(setting.key, setting.fallback))
                && stored;
    return stored;
}

} // namespace kds
