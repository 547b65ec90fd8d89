#pragma once

#include "core/hardware/diagnostics/PrinterDiagnostics.h"
#include "features/servicemode/TopologyPainter.h"

#include <QList>
#include <QWidget>

namespace velmora::uikit {
class PullToReload;
}

class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace velmora::pos {

class HardwareConfigService;
class LanSyncServiceInterface;
class PrintDispatch;
class PrintRoutingService;

struct ServicePrinterTabDeps
{
    HardwareConfigService &hardware;
    PrintRoutingService &routing;
    LanSyncServiceInterface &lan;
    // The test page's road.
    PrintDispatch &dispatch;
};

// Where this terminal's prints go and whether they can get there now: the
// drawing of this terminal and its destinations, then one card per
// destination with its targets, state and a test print. A run reads the
// configuration once, shows the destinations unprobed, probes them all at the
// same time and shows every result together; a run asked for while one is on
// is ignored. The first run starts after the first frame.
class ServicePrinterTab : public QWidget
{
    Q_OBJECT
public:
    explicit ServicePrinterTab(ServicePrinterTabDeps deps, QWidget *parent = nullptr);

    void probeAll();
    bool isBusy() const { return m_busy; }
    const QList<PrintDestination> &rows() const { return m_rows; }
    TopologyView *topology() const { return m_topology; }
    // The scene the drawing gets for the rows now.
    TopologyScene scene() const;

private:
    void redraw();
    QWidget *destinationCard(const PrintDestination &row, QWidget *parent);
    void testPrint(const PrintDestination &row);

    ServicePrinterTabDeps m_deps;
    QList<PrintDestination> m_rows;
    bool m_busy = false;
    QPushButton *m_refresh = nullptr;
    velmora::uikit::PullToReload *m_pull = nullptr;
    QProgressBar *m_progress = nullptr;
    TopologyView *m_topology = nullptr;
    QVBoxLayout *m_cards = nullptr;
};

} // namespace velmora::pos
