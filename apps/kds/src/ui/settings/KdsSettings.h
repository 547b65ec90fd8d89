#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace velmora::kds {

// One setting the display keeps that is picked from a list: its stored key,
// its label, its choices as (stored value, label) and its default.
struct SettingChoice
{
    QString key;
    QString label;
    QList<QPair<QString, QString>> choices;
    QString fallback;
};

// The display's settings as stored texts, by key. They are kept in the
// display's own preference file; nothing else in the display reads them.
struct KdsSettingValues
{
    QString kitchenName;
    QMap<QString, QString> chosen; // by key, for every choice setting

    // Absent keys give their defaults.
    static KdsSettingValues load();
    // Writes the name trimmed, then each choice as it is held (also one no
    // choice names: it was stored so and is kept). False when the store
    // refused one.
    [[nodiscard]] bool save() const;
};

// The language the display was set to ("kds.language"; Azerbaijani until one
// is chosen): the board's headings are upper-cased by its rules.
QString displayLanguage();

// The seven picked settings in the screen's order, labelled in the language
// shown now.
QList<SettingChoice> settingChoices();

} // namespace velmora::kds
