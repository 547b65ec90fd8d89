#pragma once

#include "core/lan/LanPeer.h"
#include "core/lan/LanSyncServiceInterface.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace velmora::pos {

// What the terminals screen reads and where its back button leads.
struct TerminalsSources
{
    LanSyncServiceInterface &lan;
    std::function<void()> back;
    // How often the list is read again (the peers announce every 5 s).
    std::chrono::milliseconds tick = std::chrono::seconds(1);
};

// The terminals this one hears on the local network, live, and which is the
// master: this terminal's address and role, then one row per peer with the
// master marked and its uptime. It only reads; the panel is drawn again when
// what it shows changes, found on every role event and every tick.
class TerminalsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit TerminalsScreen(TerminalsSources sources, QWidget *parent = nullptr);

    // Reads the local network again and redraws the panel if anything shown changed.
    void refresh();

private:
    // Everything the panel shows, to tell whether a redraw is due.
    struct Shown
    {
        LanRole role = LanRole::standalone;
        QString masterDeviceId;
        QString address;
        QList<LanPeer> peers;

        bool operator==(const Shown &other) const;
    };

    void draw(const Shown &shown);

    TerminalsSources m_sources;
    QWidget *m_panel = nullptr;
    QVBoxLayout *m_rows = nullptr;
    std::optional<Shown> m_shown;
    QTimer m_ticker;
};

} // namespace velmora::pos
