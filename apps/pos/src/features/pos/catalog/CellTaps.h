#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>

#include <functional>

class QAbstractItemView;

namespace velmora::pos {

// Turns presses on a grid's cells into taps: a press marks its cell (the
// delegate draws it pressed), a release on the same cell is a tap, a release
// on another cell or a double click does nothing.
class CellTaps : public QObject
{
    Q_OBJECT
public:
    using MarkPressed = std::function<void(const QModelIndex &)>;

    CellTaps(QAbstractItemView *view, MarkPressed markPressed);

signals:
    void tapped(const QModelIndex &index, const QPoint &position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *m_view;
    // Kept: the view is half torn down while its viewport still reports events.
    QWidget *m_viewport;
    MarkPressed m_markPressed;
    QPersistentModelIndex m_pressed;
};

} // namespace velmora::pos
