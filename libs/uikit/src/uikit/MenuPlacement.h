#pragma once

class QMenu;

namespace velmora::uikit {

// Keeps a popup menu inside the window it opens from: whenever it shows, it is
// moved left (and up) as far as needed so its right (and bottom) edge stays
// within the window of its parent widget.
void keepMenuInsideWindow(QMenu *menu);

} // namespace velmora::uikit
