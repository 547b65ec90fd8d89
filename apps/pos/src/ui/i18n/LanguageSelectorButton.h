#pragma once

#include <QToolButton>

class QMenu;

namespace velmora::pos {

class SettingsService;

// The small language menu of the sign-in screens: shows the current language
// code ("AZ", "RU", "EN", "TR") and switches RestaurantSettings.locale.
class LanguageSelectorButton : public QToolButton
{
    Q_OBJECT
public:
    // The language is kept in `settings`, which outlives the button.
    explicit LanguageSelectorButton(SettingsService &settings, QWidget *parent = nullptr);

    struct Language
    {
        const char *code;
        const char *nativeName;
    };
    static const QList<Language> &languages();

    // Picks a language as the menu does.
    void choose(const QString &code);

private:
    void refresh();

    SettingsService &m_settings;
    QMenu *m_menu = nullptr;
};

} // namespace velmora::pos
