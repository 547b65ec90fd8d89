#pragma once

#include <QWidget>

#include <functional>

namespace velmora::pos {

class SupportLauncher;

struct SupportSettingsSources
{
    SupportLauncher &launcher;
    // Back to the screen it was opened from (the settings hub).
    std::function<void()> back;
};

// Getting help ("/settings/support"): starts the remote-support tool (or
// opens its download page), opens the chat with the support team, and shows
// the support number. The work is the launcher's; the screen reports whether
// the tool started.
class SupportSettingsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SupportSettingsScreen(SupportSettingsSources sources, QWidget *parent = nullptr);

    void openRemoteSupport();
    void contactSupport();

private:
    QWidget *card(const QString &objectName, const QString &icon, const QColor &colour,
                  const QString &title, const QString &subtitle, const QString &action,
                  std::function<void()> pressed, QWidget *parent);

    SupportSettingsSources m_sources;
};

} // namespace velmora::pos
