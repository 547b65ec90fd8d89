#pragma once

class QListView;
class QWidget;

// The list view under the catalog's product and combo grids: no frame,
// selection, editing, dragging or horizontal scroll bar; static cells of one
// size that reflow with the width; per-pixel scrolling; the page shows through
// (the delegate paints the cells).
QListView *makeCatalogListView(QWidget *parent);
