#include "MenuPlacement.h"

#include <QEvent>
#include <QMenu>

namespace velmora::uikit {

namespace {
class InsideWindow : public QObject
{
public:
    explicit InsideWindow(QMenu *menu)
        : QObject(menu)
    {
        menu->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Checked before the cast: a menu being destroyed with its parent
        // still sends hide events, when it is no longer a QMenu.
        if (event->type() != QEvent::Show)
            return false;
        auto *menu = qobject_cast<QMenu *>(watched);
        if (menu && menu->parentWidget()) {
            QWidget *window = menu->parentWidget()->window();
            const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
            QPoint at = menu->pos();
            at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - menu->width())));
            at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - menu->height())));
            if (at != menu->pos())
                menu->move(at);
        }
        return false;
    }
};
} // namespace

void keepMenuInsideWindow(QMenu *menu)
{
    if (menu)
        new InsideWindow(menu);
}

} // namespace velmora::uikit
