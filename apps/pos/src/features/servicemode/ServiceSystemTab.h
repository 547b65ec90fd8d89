#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace velmora::pos {

class HardwareConfigService;
class LanSyncServiceInterface;
class PrintRoutingService;

struct ServiceSystemTabDeps
{
    HardwareConfigService &hardware;
    PrintRoutingService &routing;
    LanSyncServiceInterface &lan;
    QString version;
};

// Eight facts of this terminal and a note on what the service mode covers.
// Drawn again whenever the hardware or routing configuration changes; the
// local network's facts are read at each drawing.
class ServiceSystemTab : public QWidget
{
    Q_OBJECT
public:
    explicit ServiceSystemTab(ServiceSystemTabDeps deps, QWidget *parent = nullptr);

    // The values shown, in their order.
    QStringList values() const;
    void rebuild();

private:
    ServiceSystemTabDeps m_deps;
    QWidget *m_card = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QStringList m_values;
};

} // namespace velmora::pos
