#pragma once

#include <QString>

namespace velmora::uikit {
struct PageTopBar;
}

class QToolButton;

namespace velmora::pos {

// An icon button on the top bar of a report page opened over the reports
// screen, after those added before; `tip` is its tool tip (none when empty).
QToolButton *addReportBarButton(const velmora::uikit::PageTopBar &top, const QString &name,
                                const QString &icon, const QString &tip);

} // namespace velmora::pos
