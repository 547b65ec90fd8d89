#pragma once

#include "SettingsHubRow.h"

#include "platform/result/Result.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <vector>

namespace velmora::uikit {
class DataLabel;
}
namespace velmora::uikit {
class ToggleSwitch;
}

class QPushButton;
class QVBoxLayout;

namespace velmora::pos {

class AuthService;
class AutoAcceptNotifier;
class SettingsService;
class WaiterDeleteLockNotifier;

// What the hub works with. The rows come from the features that registered a
// settings screen, already limited to what the signed-in member may open.
struct GeneralSettingsSources
{
    AuthService &auth;
    WaiterDeleteLockNotifier &deleteLock;
    AutoAcceptNotifier &autoAccept;
    SettingsService &settings;
    std::function<std::vector<SettingsHubRow>()> rows;
    // Replaces the page stack with a location (the back actions, sign-out).
    std::function<void(const QString &)> go;
    // Empties the local store and syncs again; a failure (unsent work, a
    // failed transaction) comes back with its text.
    std::function<QCoro::Task<velmora::platform::Result<>>()> wipeLocalData;
};

// The settings hub ("/settings"): the waiter delete lock, the two
// auto-accept switches, the language, one row per settings screen, sign-out
// and the wipe of the local store. OWNER, ADMIN and SUPER_ADMIN get all of
// it. A MANAGER gets only the rows of the screens that are theirs (the rows
// given are already limited to them) and sign-out: the switches, the
// language and the wipe change the whole restaurant or terminal. Everyone
// else gets a page that refuses access.
class GeneralSettingsScreen : public QWidget
{
    Q_OBJECT
public:
    enum class Access { refused, rowsOnly, everything };

    explicit GeneralSettingsScreen(GeneralSettingsSources sources, QWidget *parent = nullptr);

    // What a member with `role` gets; the role is compared upper-cased.
    static Access accessOf(const QString &role);

    QString pendingLocale() const { return m_locale; }
    bool saving() const { return m_saving; }

private:
    void rebuild();
    QWidget *buildRefusedPage();
    QWidget *buildHubPage();
    QWidget *buildSwitchesSection();
    QWidget *buildAutoAcceptSection();
    QWidget *buildLanguageSection();
    QWidget *buildRowsSection(SettingsSection section, const QString &title,
                              const std::vector<SettingsHubRow> &rows);
    QWidget *buildAccountSection();
    QWidget *buildDangerSection();
    QWidget *titleBar(bool withSave);
    void refreshSwitches();
    void refreshSaving();
    void save();
    void setDeleteLock(bool on);
    void setAutoAccept(bool qrMenu, bool on);
    void confirmWipe();
    void wipe();
    void showMessageBar(const QString &text, const QColor &fill);

    GeneralSettingsSources m_sources;
    QString m_locale;
    bool m_saving = false;
    Access m_access = Access::refused;
    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_page;
    QPointer<velmora::uikit::ToggleSwitch> m_lockSwitch;
    QPointer<velmora::uikit::ToggleSwitch> m_qrSwitch;
    QPointer<velmora::uikit::ToggleSwitch> m_waiterSwitch;
    QPointer<velmora::uikit::DataLabel> m_autoAcceptError;
    QList<QPointer<QPushButton>> m_saveButtons;
    QPointer<QPushButton> m_bottomBack;
    QList<QPointer<QPushButton>> m_languageChips;
    QPointer<velmora::uikit::DataLabel> m_messageBar;
};

} // namespace velmora::pos
