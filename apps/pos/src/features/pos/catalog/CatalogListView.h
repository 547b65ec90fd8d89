#pragma once

class QListView;
class QWidget;

namespace velmora::pos {

// The list view under the catalog's product and combo grids: no frame,
// selection, editing, dragging or horizontal scroll bar; static cells of one
// size that reflow with the width; per-pixel scrolling; the page shows through
// (the delegate paints the cells).
QListView *makeCatalogListView(QWidget *parent);

} // namespace velmora::pos
