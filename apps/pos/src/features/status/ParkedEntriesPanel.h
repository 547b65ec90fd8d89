#pragma once

#include "platform/result/Result.h"
#include "core/sync/ParkedEntries.h"
#include "uikit/WidgetStyle.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::uikit {
class DataLabel;
}

class QPushButton;
class QVBoxLayout;

namespace velmora::pos {

struct ParkedEntriesSources
{
    // The parked entries; none when they cannot be read.
    std::function<QCoro::Task<std::optional<QList<ParkedEntry>>>()> load;
    // Whether the signed-in staff member may send them again (a manager).
    std::function<bool()> mayManage;
    // Puts them back into the queue, giving how many went back.
    std::function<QCoro::Task<velmora::platform::Result<int>>()> sendAgain;
};

// The queue entries the server refused for good, under the status screen's
// queue row: each with what it is, when it was made and the server's reason,
// and "send again" for a manager. Hidden while nothing is parked.
class ParkedEntriesPanel : public velmora::uikit::RoundedPanel
{
    Q_OBJECT
public:
    explicit ParkedEntriesPanel(ParkedEntriesSources sources, QWidget *parent = nullptr);

    // Reads the parked entries again and shows them.
    void reload();

signals:
    // The entries went back into the queue (the panel reads them again
    // itself); the screen counts the queue again.
    void sentAgain();

private:
    void show(const QList<ParkedEntry> &entries);
    void sendAgain();

    ParkedEntriesSources m_sources;
    velmora::uikit::DataLabel *m_title = nullptr;
    velmora::uikit::DataLabel *m_note = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QPushButton *m_sendAgain = nullptr;
};

} // namespace velmora::pos
