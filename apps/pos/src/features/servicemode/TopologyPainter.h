#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace velmora::pos {

// One destination in the drawing: its role, whether it can be printed to
// (none: no target, or not probed yet) and the probe's short text.
struct TopoNode
{
    QString label;
    std::optional<bool> ok;
    QString summary;

    bool operator==(const TopoNode &) const = default;
};

// What the drawing shows: this terminal's box (its title, role line and, with
// other terminals on the network, their count) and one node per destination.
struct TopologyScene
{
    QString title;
    QString roleLine;
    int peerCount = 0;
    QString peerLine;
    QList<TopoNode> nodes;

    bool operator==(const TopologyScene &) const = default;
};

// Draws this terminal on the left and its destinations in a column on the
// right, each joined to it by a curve in the destination's colour. All lengths
// are logical pixels.
class TopologyPainter
{
public:
    static constexpr int kRowHeight = 52;
    static constexpr int kMinHeight = 160;
    static constexpr int kMaxHeight = 640;
    static constexpr qreal kNodeWidth = 190;
    static constexpr qreal kTerminalRight = 136;

    // The drawing's height for `nodeCount` destinations.
    static int heightFor(int nodeCount);
    // The centre of node `index`'s edge end on a canvas of `size`.
    static QPointF nodeAnchor(int index, int nodeCount, QSizeF size);
    // The box of node `index`.
    static QRectF nodeBox(int index, int nodeCount, QSizeF size);

    static void paint(QPainter &painter, QSizeF size, const TopologyScene &scene);
};

// The drawing as a widget as wide as its parent and as high as its nodes
// need. Painted again only when the scene changed.
class TopologyView : public QWidget
{
    Q_OBJECT
public:
    explicit TopologyView(QWidget *parent = nullptr);

    void setScene(TopologyScene scene);
    const TopologyScene &scene() const { return m_scene; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TopologyScene m_scene;
};

} // namespace velmora::pos
