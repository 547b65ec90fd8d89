#pragma once

#include <QObject>

class QAbstractScrollArea;
class QWidget;

namespace velmora::uikit {

class PullRing;

// Pull-down-to-reload on a list: dragging the scroll area's content down past
// its top (with the mouse, or a finger, whose touches reach the list as mouse
// presses) stretches it beyond the top. Let go further than `kThreshold`
// beyond it and `reloadRequested` is emitted once; the screen runs its usual
// reload and calls `finished()` when that has ended. Meanwhile a small turning
// ring shows at the top of the list and further pulls start nothing.
//
// Attaching makes the viewport kinetic (QScroller, left mouse button): a press
// and release without a drag still reach the list as a click, a drag scrolls.
class PullToReload : public QObject
{
    Q_OBJECT
public:
    // How far past the top (in pixels of stretch) a pull must reach on release.
    static constexpr int kThreshold = 56;

    // Owned by `area`.
    explicit PullToReload(QAbstractScrollArea *area);

    // The screen's reload has ended (also after a failure): the ring goes and
    // the next pull reloads again. Nothing happens when no pull is running.
    void finished();
    bool isRunning() const { return m_running; }
    // How far the content is stretched past the top now.
    int pulledBy() const { return m_pulled; }

signals:
    void reloadRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dragEnded();
    void placeRing();

    // Held as plain widgets: the viewport's events still come while the
    // scroll area is being destroyed, when it is no scroll area any more.
    QWidget *m_area;
    QWidget *m_viewport;
    PullRing *m_ring;
    int m_pulled = 0;
    bool m_dragging = false;
    bool m_running = false;
};

} // namespace velmora::uikit
