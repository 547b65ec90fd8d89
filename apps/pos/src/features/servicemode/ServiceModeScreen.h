#pragma once

#include "core/hardware/diagnostics/ServiceModePassword.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace velmora::platform {
class DiagnosticsLog;
}

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velmora::pos {

class HardwareConfigService;
class LanSyncServiceInterface;
class PrintDispatch;
class PrintRoutingService;
class ServicePanel;

// What the service mode reads and where its back arrows lead.
struct ServiceModeDeps
{
    ServiceModePassword &password;
    velmora::platform::DiagnosticsLog &log;
    LanSyncServiceInterface &lan;
    HardwareConfigService &hardware;
    PrintRoutingService &routing;
    // The test page's road.
    PrintDispatch &dispatch;
    QString version;
    std::function<void()> back;
};

// The service mode: a password gate, then the diagnostics panel in its place.
// Every opening starts locked; being unlocked is never remembered. Until a
// password is stored the gate asks for a new one (twice); after that for the
// password. The checks, the lock after wrong entries and the storing are
// ServiceModePassword's; the screen only shows their answers.
class ServiceModeScreen : public QWidget
{
    Q_OBJECT
public:
    enum class Stage { loading, setPassword, enterPassword, unlocked };

    explicit ServiceModeScreen(ServiceModeDeps deps, QWidget *parent = nullptr);

    Stage stage() const { return m_stage; }
    // The shown error line under the first input (empty when none).
    QString errorText() const;
    ServicePanel *panel() const { return m_panel; }

private:
    QWidget *gateBar();
    void showStage(Stage stage);
    void showLoading();
    void showCard(Stage stage);
    void submit();
    void takeAnswer(const velmora::platform::Result<ServiceGateAnswer> &answer);
    void setBusy(bool busy);
    void setError(const QString &text);
    void clearBody();

    ServiceModeDeps m_deps;
    Stage m_stage = Stage::loading;
    QVBoxLayout *m_root = nullptr;
    QWidget *m_bar = nullptr;
    QWidget *m_body = nullptr;
    QLineEdit *m_first = nullptr;
    QLineEdit *m_second = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_submit = nullptr;
    ServicePanel *m_panel = nullptr;
    bool m_busy = false;
};

} // namespace velmora::pos
