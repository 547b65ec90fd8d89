#pragma once

#include "features/hardware/HardwarePageFrame.h"

#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "core/hardware/config/RoutingChoices.h"
#include "printing/DiscoveredPrinter.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::uikit {
class DataLabel;
}
namespace velmora::printing {
class PrintBridgeClient;
}

class QPushButton;
class QTimer;
class QVBoxLayout;

namespace velmora::pos {

class CategoriesFeed;
class HardwareConfigService;
class LanSyncServiceInterface;
class PrintConfigSync;
class PrintDispatch;
class PrintRoutingService;
class PrintSetupSaver;
class RoutingTargetField;
class WaiterPrinterDeviceService;

// What the routing screen reads, saves and tries out through.
struct PrintRoutingDeps
{
    PrintRoutingService &routing;
    HardwareConfigService &hardware;
    PrintSetupSaver &saver;
    PrintConfigSync &configSync;
    WaiterPrinterDeviceService &waiterDevice;
    LanSyncServiceInterface &lan;
    CategoriesFeed &categories;
    velmora::printing::PrintBridgeClient &bridge;
    // The test page's road to a printer of the terminal.
    PrintDispatch &dispatch;
    // The printers to choose from (local and the print bridge's).
    std::function<QCoro::Task<QList<velmora::printing::DiscoveredPrinter>>()> printers;
    // Raw-printing printers on the local network.
    std::function<QCoro::Task<QList<velmora::printing::DiscoveredPrinter>>()> scanNetwork;
    // Installs a found printer into the print service (address, queue name).
    std::function<QCoro::Task<bool>(QString, QString)> installPrinter;
    std::function<void(const QString &)> go;
    bool embedded = false;
};

// This terminal's print routing: the kitchen printer, the stations with their
// printers, which categories go where, the waiter-order printing and the
// order history's printers. Edits a working copy; "Yadda saxla" checks every
// value (the message under its field), stores routing and printers as one
// batch, then uploads them and warns of printers shared with other terminals.
class PrintRoutingSettingsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PrintRoutingSettingsScreen(PrintRoutingDeps deps, QWidget *parent = nullptr);

    bool loaded() const { return m_loaded; }
    bool saving() const { return m_saving; }

private:
    void hydrate();
    void buildBody();
    QWidget *section(const QString &title, const QString &help, QVBoxLayout **rows);
    RoutingTargetField *targetField(const QString &key, const QString &title,
                                    const QString &text = {});
    void rebuildNotice();
    void rebuildNetworkPrinters();
    void rebuildWaiter();
    void rebuildStations();
    void rebuildCategories();
    void loadPrinters();
    void scan();
    void install(const velmora::printing::DiscoveredPrinter &printer);
    void chooseThisTerminal();
    void chooseAutomatic();
    void addStation();
    void deleteStation(const QString &id);
    void pickCategory(const QString &categoryId, const QString &name);
    void testField(RoutingTargetField *field);
    void save();
    QWidget *messageLine();
    // A short message in the line at the bottom of the screen.
    void snack(const QString &text);
    QString stationName(const QString &id) const;
    QString summaryOf(const QString &value) const;

    PrintRoutingDeps m_deps;
    HardwarePageFrame m_frame;
    bool m_loaded = false;
    bool m_saving = false;
    bool m_scanning = false;
    QList<PrintStation> m_stations;
    QMap<QString, QString> m_categoryMap;
    RoutingChoices::WaiterChoice m_waiter;
    QHash<QString, QString> m_fieldTexts; // key -> text, kept while the screen lives
    QHash<QString, RoutingTargetField *> m_fields;
    QHash<QString, velmora::uikit::DataLabel *> m_nameErrors; // station id -> its name's message
    QList<velmora::printing::DiscoveredPrinter> m_printers;
    QSet<QString> m_installing;
    QSet<QString> m_installed;

    QVBoxLayout *m_printerRows = nullptr;
    velmora::uikit::DataLabel *m_notice = nullptr;
    QPushButton *m_scanButton = nullptr;
    velmora::uikit::DataLabel *m_foundCount = nullptr;
    QWidget *m_networkBox = nullptr;
    QVBoxLayout *m_waiterRows = nullptr;
    QWidget *m_waiterBox = nullptr;
    QVBoxLayout *m_stationRows = nullptr;
    QWidget *m_stationsBox = nullptr;
    QVBoxLayout *m_categoryRows = nullptr;
    QWidget *m_categoriesBox = nullptr;
    QPushButton *m_saveButton = nullptr;
    velmora::uikit::DataLabel *m_message = nullptr;
    QTimer *m_messageTimer = nullptr;
};

} // namespace velmora::pos
