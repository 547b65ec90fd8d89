#pragma once

#include "core/integrations/delivery/DeliveryIntegration.h"
#include "uikit/LoadStates.h"

#include <QColor>
#include <QMap>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class PullToReload;
}
namespace velmora::uikit {
class ToggleSwitch;
}

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace velmora::pos {

class DeliveryIntegrationService;

// A platform's state at a glance: active (on, with key and venue id),
// incomplete (on without them) or off.
struct DeliveryStatusInfo
{
    QString label;
    QColor colour;
    QString description;
};
DeliveryStatusInfo deliveryStatusInfo(const DeliveryIntegrationConfig &config);

// The time since a platform's last test: "indicə", minutes, hours or days ago.
QString timeSinceTest(const QDateTime &at, const QDateTime &now);

// The three delivery platforms with their state; a platform's card opens its
// settings, and the list loads again when those close. One platform failing
// to load hides all three behind the error.
class DeliveryIntegrationsScreen : public QWidget
{
    Q_OBJECT
public:
    struct Sources
    {
        DeliveryIntegrationService &service;
        std::function<void(DeliveryProvider, std::function<void()> closed)> openProvider;
        std::function<void()> back;
        QString publicApi; // the platforms' webhook address starts with it
    };

    explicit DeliveryIntegrationsScreen(Sources sources, QWidget *parent = nullptr);

    void load();

private:
    void showState();

    Sources m_sources;
    std::optional<velmora::uikit::LoadStates> m_pages;
    QLabel *m_error = nullptr;
    velmora::uikit::PullToReload *m_pull = nullptr;
    QVBoxLayout *m_cards = nullptr;
    QMap<DeliveryProvider, DeliveryIntegrationConfig> m_settings;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    int m_loadNumber = 0; // only the last load started sets the list
};

// One platform's settings: on or off, the API key, venue id and webhook
// secret (the secrets never in a field, only hinted by their last four),
// dry run, auto-accept and preparation time, the webhook address and the
// public menu link, and the connection test. Until a reading has succeeded a
// save reads again instead of writing, so a blank form never overwrites the
// stored settings.
class DeliveryProviderSettingsScreen : public QWidget
{
    Q_OBJECT
public:
    struct Sources
    {
        DeliveryIntegrationService &service;
        DeliveryProvider provider = DeliveryProvider::wolt;
        QString publicApi;
        QString brandSlug;
        std::function<void()> back;
        std::function<QDateTime()> now;
    };

    explicit DeliveryProviderSettingsScreen(Sources sources, QWidget *parent = nullptr);

    void load();
    void save();
    void test();
    void showMenuLink();
    void rotateMenuLink();

private:
    void buildForm(QVBoxLayout *column);
    void showState();
    void takeSettings(const DeliveryIntegrationConfig &config);
    void setError(std::optional<QString> text);
    void setSuccess(std::optional<QString> text);

    Sources m_sources;
    QColor m_brand;
    std::optional<velmora::uikit::LoadStates> m_pages;
    velmora::uikit::ToggleSwitch *m_enabled = nullptr;
    QLabel *m_enabledLine = nullptr;
    QLineEdit *m_apiKey = nullptr;
    QLineEdit *m_venueId = nullptr;
    QLineEdit *m_secret = nullptr;
    QLabel *m_webhook = nullptr;
    QPushButton *m_copyWebhook = nullptr;
    QLabel *m_menuText = nullptr;
    QPushButton *m_menuShow = nullptr;
    QPushButton *m_menuCopy = nullptr;
    QPushButton *m_menuRenew = nullptr;
    QWidget *m_dryRunBox = nullptr;
    QLabel *m_dryRunTitle = nullptr;
    QLabel *m_dryRunText = nullptr;
    QLabel *m_dryRunIcon = nullptr;
    velmora::uikit::ToggleSwitch *m_dryRun = nullptr;
    QLabel *m_autoAcceptLine = nullptr;
    velmora::uikit::ToggleSwitch *m_autoAccept = nullptr;
    QLabel *m_prepTitle = nullptr;
    QSlider *m_prep = nullptr;
    QLabel *m_prepValue = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_errorBox = nullptr;
    QLabel *m_success = nullptr;
    QWidget *m_successBox = nullptr;
    QLabel *m_lastTest = nullptr;
    QPushButton *m_testButton = nullptr;
    QPushButton *m_saveButton = nullptr;

    std::optional<DeliveryIntegrationConfig> m_settings;
    bool m_loading = true;
    bool m_loaded = false; // a reading has succeeded
    bool m_busy = false;
    int m_storedMinutes = 20; // sent while the slider is untouched
    bool m_sliderTouched = false;
    std::optional<QString> m_menuLink;
    bool m_menuLoading = false;
};

} // namespace velmora::pos
