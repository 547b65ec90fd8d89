#pragma once

#include <QFrame>

#include <functional>

class QMouseEvent;

namespace velmora::pos {

// A panel that reports a tap released on it (the board's chips, the sheet's
// order rows): a press that slides off before it is released is no tap.
class TapPanel : public QFrame
{
public:
    TapPanel(std::function<void()> tapped, QWidget *parent);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_tapped;
};

} // namespace velmora::pos
