#include "ui/i18n/LanguageSelectorButton.h"

#include "platform/i18n/LanguageCase.h"
#include "platform/async/Detached.h"
#include "core/settings/SettingsService.h"
#include "uikit/MenuPlacement.h"

#include <QMenu>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::uikit;

namespace velmora::pos {

const QList<LanguageSelectorButton::Language> &LanguageSelectorButton::languages()
{
    static const QList<Language> list = {
            {"az", "Azərbaycan"},
            {"ru", "Русский"},
            {"en", "English"},
            {"tr", "Türkçe"},
    };
    return list;
}

LanguageSelectorButton::LanguageSelectorButton(SettingsService &settings, QWidget *parent)
    : QToolButton(parent)
    , m_settings(settings)
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("languageSelectorButton"));
    setToolTip(QStringLiteral("Dil / Язык / Language"));
    setIcon(QIcon::fromTheme(QStringLiteral("preferences-desktop-locale")));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup); // the menu opens just below the button
    setMenu(m_menu);
    setAutoRaise(false);
    // A small rounded panel in the colours of the current palette (the theme's "selector" look).
    setProperty("selector", true);
    keepMenuInsideWindow(m_menu);

    for (const Language &language : languages()) {
        const QString code = QLatin1String(language.code);
        QAction *action = m_menu->addAction(upperAscii(code) + QStringLiteral("  ")
                                            + QString::fromUtf8(language.nativeName));
        action->setCheckable(true);
        action->setData(code);
        connect(action, &QAction::triggered, this, [this, code] { choose(code); });
    }

    // Only the locale matters here; other settings changes redraw nothing.
    connect(&m_settings, &SettingsService::changed, this, [this] { refresh(); });
    refresh();
}

void LanguageSelectorButton::refresh()
{
    const QString current = m_settings.state().locale;
    bool known = false;
    for (QAction *action : m_menu->actions()) {
        const bool isCurrent = action->data().toString() == current;
        action->setChecked(isCurrent);
        known = known || isCurrent;
    }
    // An unknown code shows as "AZ", with no entry checked.
    setText(known ? upperAscii(current) : QStringLiteral("AZ"));
}

void LanguageSelectorButton::choose(const QString &code)
{
    const RestaurantSettings &current = m_settings.state();
    if (code == current.locale) {
        refresh(); // undo the check mark toggle of the menu entry
        return;
    }
    // Not awaited: the state changes at once, the keys are stored behind it;
    // should storing fail, the new language is still in force for this run.
    startDetached(m_settings.update(current.copyWith({.locale = code})), "storing the language");
}

} // namespace velmora::pos
