#pragma once

#include "core/integrations/bot/BotSettingsClient.h"
#include "uikit/LoadStates.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class ToggleSwitch;
}

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::pos {

// The notification bot's settings: on or off, the bot's key and the phone
// that receives the messages, saved and tried out with a test message. The
// key is never put into its field: the field is for a new key, and a stored
// one is only hinted by its last four characters. Until a reading has
// succeeded, save and test read again instead of writing.
class BotSettingsScreen : public QWidget
{
    Q_OBJECT
public:
    struct Sources
    {
        BotSettingsClient &client;
        std::function<void()> back;
    };

    explicit BotSettingsScreen(Sources sources, QWidget *parent = nullptr);

    void load();
    void save();
    void test();

private:
    void showState();
    BotSettingsChange change() const;

    Sources m_sources;
    velmora::uikit::LoadStates m_pages;
    QWidget *m_form = nullptr;
    velmora::uikit::ToggleSwitch *m_enabled = nullptr;
    QLineEdit *m_key = nullptr;
    QLineEdit *m_phone = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_testButton = nullptr;
    std::optional<BotSettings> m_stored;
    bool m_loading = true;
    bool m_loaded = false;
    bool m_saving = false;
    bool m_testing = false;
};

} // namespace velmora::pos
