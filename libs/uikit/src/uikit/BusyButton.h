#pragma once

#include <QColor>

class QPushButton;

namespace velmora::uikit {

// A push button that is working (a save, a send): a small turning ring in
// `colour` stands in place of its icon until it is done, then its own icon
// comes back. The caller disables it meanwhile (the ring keeps its colour on a
// disabled button). Setting the same state again does nothing.
void setButtonBusy(QPushButton *button, bool busy, const QColor &colour);
bool buttonBusy(const QPushButton *button);

} // namespace velmora::uikit
