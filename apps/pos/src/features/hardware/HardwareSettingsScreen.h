#pragma once

#include "features/hardware/HardwarePageFrame.h"

#include "core/hardware/HardwareActions.h"

#include "core/hardware/config/HardwareConfig.h"
#include "printing/DiscoveredPrinter.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::uikit {
class DataLabel;
}
namespace velmora::uikit {
class RoundedPanel;
}
namespace velmora::uikit {
class ToggleSwitch;
}

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace velmora::pos {

class NfcService;

// What the hardware screen reads, saves and tries out through.
struct HardwareSettingsDeps
{
    HardwareActionServices services;
    NfcService &nfc;
    // The USB list's printers (local and the print bridge's).
    std::function<QCoro::Task<QList<velmora::printing::DiscoveredPrinter>>()> usbPrinters;
    // The serial ports a drawer can hang on.
    std::function<QCoro::Task<QStringList>()> serialPorts;
    // Leaves the screen (its own route's back button).
    std::function<void(const QString &)> go;
    // Shown as a tab of another screen: no title bar of its own.
    bool embedded = false;
};

// The devices of this terminal, set and tried out: its name, the main printer
// and how it is reached, paper, beep, control printer, trailing lines, the
// cash drawer and the NFC reader. Works on a copy of the stored configuration;
// every value is checked before it is saved or tried (the message under its
// field), and the tests save first so the printing services use what is shown.
class HardwareSettingsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HardwareSettingsScreen(HardwareSettingsDeps deps, QWidget *parent = nullptr);

    // The configuration the screen would save now (the stored one with this
    // screen's fields replaced); none while a field holds a refused value.
    std::optional<HardwareConfig> currentConfig();
    bool loaded() const { return m_loaded; }
    bool bridgeHealthy() const { return m_bridgeHealthy; }

private:
    void hydrate();
    void buildForm();
    QWidget *buildBanner();
    QWidget *buildTerminalCard();
    QWidget *buildPrinterCard();
    QWidget *buildDrawerCard();
    QWidget *buildNfcCard();
    void refreshModeRows();
    void refreshDrawerRows();
    void refreshUsbList();
    void refreshSerialPorts();
    void refreshNfc();
    void refreshBadge();
    void runHealthCheck();
    void save(bool silent);
    void testPrinter();
    void openDrawer();
    void testNfc();
    void setStatus(const HardwareStatus &status);
    void showFieldError(velmora::uikit::DataLabel *label, const std::optional<QString> &error);
    PrinterMode chosenMode() const;
    CashDrawerMode chosenDrawerMode() const;

    HardwareSettingsDeps m_deps;
    HardwarePageFrame m_frame;
    bool m_loaded = false;
    bool m_bridgeHealthy = false;
    bool m_nfcAvailable = false;
    int m_paperWidth = 80;
    std::optional<QString> m_usbTarget;    // the chosen entry of the USB list
    std::optional<QString> m_serialChosen; // a port chosen on this screen
    std::optional<QString> m_storedSerial;
    QList<velmora::printing::DiscoveredPrinter> m_usbPrinters;
    QStringList m_serialPorts;
    QString m_lastUid;
    QTimer m_healthTimer;

    velmora::uikit::RoundedPanel *m_banner = nullptr;
    velmora::uikit::DataLabel *m_bannerText = nullptr;
    velmora::uikit::DataLabel *m_bridgeBadge = nullptr;
    QComboBox *m_mode = nullptr;
    QWidget *m_usbRow = nullptr;
    QComboBox *m_usbList = nullptr;
    velmora::uikit::DataLabel *m_usbEmpty = nullptr;
    QWidget *m_networkRows = nullptr;
    QLineEdit *m_address = nullptr;
    velmora::uikit::DataLabel *m_addressError = nullptr;
    QLineEdit *m_port = nullptr;
    velmora::uikit::DataLabel *m_portError = nullptr;
    QWidget *m_bridgeRows = nullptr;
    QLineEdit *m_bridgeTarget = nullptr;
    velmora::uikit::DataLabel *m_bridgeTargetError = nullptr;
    QPushButton *m_paper58 = nullptr;
    QPushButton *m_paper80 = nullptr;
    velmora::uikit::ToggleSwitch *m_beep = nullptr;
    QLineEdit *m_control = nullptr;
    velmora::uikit::DataLabel *m_controlError = nullptr;
    QLineEdit *m_trailing = nullptr;
    velmora::uikit::DataLabel *m_trailingError = nullptr;
    QLineEdit *m_terminalName = nullptr;
    velmora::uikit::DataLabel *m_terminalNameError = nullptr;
    QComboBox *m_drawerMode = nullptr;
    QWidget *m_serialRow = nullptr;
    QComboBox *m_serialList = nullptr;
    velmora::uikit::DataLabel *m_noSerial = nullptr;
    QPushButton *m_openDrawer = nullptr;
    velmora::uikit::DataLabel *m_nfcStatus = nullptr;
    velmora::uikit::ToggleSwitch *m_nfcSwitch = nullptr;
    QPushButton *m_testScan = nullptr;
    velmora::uikit::DataLabel *m_lastUidLabel = nullptr;
};

} // namespace velmora::pos
