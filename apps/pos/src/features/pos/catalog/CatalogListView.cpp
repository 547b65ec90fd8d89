/*
 * Creates a QListView set up for display and scrolling, leaving the model and the delegate to the
 * caller.
 */
#include "CatalogListView.h"

#include <QListView>

namespace velmora::pos {

QListView *makeCatalogListView(QWidget *parent)
{
    auto *view = new QListView(parent);
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setMovement(QListView::Static);
    view->setResizeMode(QListView::Adjust);
    view->setUniformItemSizes(true);
    view->setDragEnabled(false);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport paints a scroll area's background, so the fill is switched off there.
    view->viewport()->setAutoFillBackground(false);
    return view;
}

} // namespace velmora::pos
