#pragma once

#include <QWidget>

#include <functional>

namespace velmora::uikit {
class ToggleSwitch;
}

class QLabel;

namespace velmora::pos {

class SettingsService;

// The entry to the integrations: the fiscal switch (whether a paid receipt
// waits for its fiscal id) and the cards to the fiscal receipts, the delivery
// platforms and the notification bot. Follows the settings record; a refused
// write of the switch is shown after "Xəta: " and the switch shows the state
// in force.
class IntegrationsHubScreen : public QWidget
{
    Q_OBJECT
public:
    struct Sources
    {
        SettingsService &settings;
        std::function<void(const QString &location)> open;
        std::function<void()> back;
    };

    explicit IntegrationsHubScreen(Sources sources, QWidget *parent = nullptr);

private:
    void showState();
    void toggle(bool on);

    Sources m_sources;
    velmora::uikit::ToggleSwitch *m_switch = nullptr;
    QLabel *m_switchSub = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace velmora::pos
